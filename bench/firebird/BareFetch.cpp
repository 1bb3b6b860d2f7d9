#include "BareFetch.h"

#include <firebird/Interface.h>
#include <ibase.h>

#include <stdexcept>
#include <vector>

namespace kontrola::fbbench {

std::size_t bareFetch(const std::string& database, const std::string& column, const std::string& table)
{
    using namespace Firebird;
    IMaster* master = fb_get_master_interface();
    ThrowStatusWrapper status(master->getStatus());
    IProvider* provider = master->getDispatcher();
    std::size_t rows = 0;
    try {
        IXpbBuilder* dpb = master->getUtilInterface()->getXpbBuilder(&status, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&status, isc_dpb_lc_ctype, "UTF8");
        IAttachment* attachment = provider->attachDatabase(&status, database.c_str(), dpb->getBufferLength(&status),
                                                           dpb->getBuffer(&status));
        dpb->dispose();
        const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version};
        ITransaction* transaction = attachment->startTransaction(&status, sizeof tpb, tpb);
        const std::string sql = "SELECT " + column + " FROM " + table;
        IStatement* statement = attachment->prepare(&status, transaction, 0, sql.c_str(), 3, 0);
        IMessageMetadata* metadata = statement->getOutputMetadata(&status);
        std::vector<unsigned char> row(metadata->getMessageLength(&status));
        IResultSet* cursor = statement->openCursor(&status, transaction, nullptr, nullptr, metadata, 0);
        while (cursor->fetchNext(&status, row.data()) == IStatus::RESULT_OK)
            ++rows;
        cursor->close(&status);
        metadata->release();
        statement->free(&status);
        transaction->commit(&status);
        attachment->detach(&status);
    } catch (const FbException& failure) {
        char text[2048];
        master->getUtilInterface()->formatStatus(text, sizeof text, failure.getStatus());
        provider->release();
        status.dispose();
        throw std::runtime_error(text);
    }
    provider->release();
    status.dispose();
    return rows;
}

} // namespace kontrola::fbbench
