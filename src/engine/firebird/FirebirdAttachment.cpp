#include "engine/firebird/FirebirdAttachment.h"

#include "engine/firebird/FirebirdStatus.h"

#include <ibase.h>

namespace kontrola::engine {
namespace {

unsigned readDialect(Firebird::IAttachment* attachment)
{
    FirebirdStatus status;
    const unsigned char items[] = {isc_info_db_sql_dialect, isc_info_end};
    unsigned char buffer[32] = {};
    attachment->getInfo(&status, sizeof items, items, sizeof buffer, buffer);
    if (buffer[0] != isc_info_db_sql_dialect)
        return 3;
    const int length = isc_portable_integer(buffer + 1, 2);
    return static_cast<unsigned>(isc_portable_integer(buffer + 3, static_cast<short>(length)));
}

} // namespace

FirebirdAttachment::FirebirdAttachment(const Settings& settings)
{
    FirebirdStatus status;
    Firebird::IXpbBuilder* dpb = nullptr;
    try {
        provider_ = firebirdMaster()->getDispatcher();
        dpb = firebirdMaster()->getUtilInterface()->getXpbBuilder(&status, Firebird::IXpbBuilder::DPB, nullptr, 0);
        if (!settings.userName.empty()) {
            dpb->insertString(&status, isc_dpb_user_name, settings.userName.c_str());
            dpb->insertString(&status, isc_dpb_password, settings.password.c_str());
        }
        dpb->insertString(&status, isc_dpb_lc_ctype, settings.characterSet.c_str());
        attachment_ = provider_->attachDatabase(&status, settings.database.c_str(), dpb->getBufferLength(&status),
                                                dpb->getBuffer(&status));
        dpb->dispose();
        dpb = nullptr;
        dialect_ = readDialect(attachment_);
    } catch (const Firebird::FbException& failure) {
        if (dpb)
            dpb->dispose();
        if (attachment_) {
            Firebird::CheckStatusWrapper detachStatus(firebirdMaster()->getStatus());
            attachment_->detach(&detachStatus);
            if (detachStatus.getState() & Firebird::IStatus::STATE_ERRORS)
                attachment_->release();
            detachStatus.dispose();
            attachment_ = nullptr;
        }
        if (provider_)
            provider_->release();
        throwFirebirdError(failure);
    }
}

FirebirdAttachment::~FirebirdAttachment()
{
    Firebird::CheckStatusWrapper status(firebirdMaster()->getStatus());
    attachment_->detach(&status);
    if (status.getState() & Firebird::IStatus::STATE_ERRORS)
        attachment_->release();
    status.dispose();
    provider_->release();
}

} // namespace kontrola::engine
