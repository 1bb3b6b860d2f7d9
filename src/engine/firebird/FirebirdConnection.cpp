#include "engine/firebird/FirebirdConnection.h"

#include "engine/Error.h"
#include "engine/KeyedCursor.h"
#include "engine/ParamLine.h"
#include "engine/firebird/FirebirdColumn.h"
#include "engine/firebird/FirebirdCursor.h"
#include "engine/firebird/FirebirdPrimaryKey.h"
#include "engine/firebird/FirebirdReadTransaction.h"
#include "engine/firebird/FirebirdStatus.h"
#include "engine/firebird/FirebirdTextDecoder.h"

#include <utility>
#include <vector>

namespace kontrola::engine {
namespace {

std::string paramValue(const ParamList& params, std::string_view name)
{
    const Param* param = findParam(params, name);
    return param ? param->value : std::string();
}

// The raw (connection character set) and UTF-8 names of a statement's columns.
struct ColumnName {
    std::string raw;
    std::string utf8;
};

std::vector<ColumnName> columnNames(Firebird::IStatement* statement, const FirebirdTextDecoder& decoder)
{
    FirebirdStatus status;
    Firebird::IMessageMetadata* metadata = statement->getOutputMetadata(&status);
    std::vector<ColumnName> names;
    const unsigned count = metadata->getCount(&status);
    for (unsigned i = 0; i < count; ++i) {
        ColumnName name;
        name.raw = metadata->getField(&status, i);
        if (name.raw.empty())
            name.raw = metadata->getAlias(&status, i);
        decoder.decode(name.raw, name.utf8);
        names.push_back(std::move(name));
    }
    metadata->release();
    return names;
}

bool requested(const std::vector<std::string>& columns, std::string_view name)
{
    for (const auto& column : columns)
        if (equalsIgnoreAsciiCase(column, name))
            return true;
    return false;
}

} // namespace

FirebirdConnection::FirebirdConnection(const ConnectRequest& request)
{
    FirebirdAttachment::Settings settings;
    settings.database = paramValue(request.params, "SERVER NAME");
    if (settings.database.empty())
        throw Error("The alias " + request.aliasName + " names no database in SERVER NAME");
    settings.userName = paramValue(request.params, "USER NAME");
    settings.password = request.password;
    settings.characterSet = paramValue(request.params, "CHARACTER SET");
    if (settings.characterSet.empty())
        settings.characterSet = "UTF8";
    if (request.defaultCodePage > 0)
        legacyCodePage_ = request.defaultCodePage;
    attachment_ = std::make_shared<FirebirdAttachment>(settings);
    // Column names are plain ASCII in practice; a character set Firebird
    // accepts under a name of its own passes them as they come.
    nameDecoder_ = std::make_unique<FirebirdTextDecoder>(
        FirebirdTextDecoder::charsetId(settings.characterSet).value_or(4), legacyCodePage_);
}

std::string FirebirdConnection::quoted(const std::string& identifier) const
{
    // Dialect 1 has no quoted names: there a name stands as it is.
    if (attachment_->dialect() < 3)
        return identifier;
    std::string out = "\"";
    for (char c : identifier) {
        out += c;
        if (c == '"')
            out += '"';
    }
    return out + "\"";
}

std::unique_ptr<Cursor> FirebirdConnection::openTable(const TableRequest& request)
{
    if (!request.primaryKey)
        return openColumns(request);
    const std::vector<std::string> key = firebirdPrimaryKey(attachment_, asciiUpper(request.tableName), legacyCodePage_);
    return withKeyColumns(openColumns(withKeyColumns(request, key)), key, request.tableName);
}

std::unique_ptr<Cursor> FirebirdConnection::openColumns(const TableRequest& request)
{
    Firebird::IAttachment* attachment = attachment_->get();
    const unsigned dialect = attachment_->dialect();
    // Unquoted names are stored upper case; the table is named the same way.
    const std::string from = " FROM " + quoted(asciiUpper(request.tableName));
    auto transaction = std::make_unique<FirebirdReadTransaction>(attachment);
    FirebirdStatus status;
    Firebird::IStatement* statement = nullptr;
    try {
        const std::string describe = "SELECT *" + from;
        statement = attachment->prepare(&status, transaction->get(), 0, describe.c_str(), dialect,
                                        Firebird::IStatement::PREPARE_PREFETCH_METADATA);
        if (!request.columns.empty()) {
            const FirebirdTextDecoder& nameDecoder = *nameDecoder_;
            std::string list;
            bool all = true;
            for (const auto& name : columnNames(statement, nameDecoder)) {
                if (!requested(request.columns, name.utf8)) {
                    all = false;
                    continue;
                }
                list += (list.empty() ? "" : ", ") + quoted(name.raw);
            }
            if (!all) {
                const std::string select = "SELECT " + (list.empty() ? std::string("1") : list) + from;
                statement->free(&status);
                statement = nullptr;
                statement = attachment->prepare(&status, transaction->get(), 0, select.c_str(), dialect,
                                                Firebird::IStatement::PREPARE_PREFETCH_METADATA);
                if (list.empty()) {
                    // Only the rows count: the cursor delivers no columns.
                    Firebird::IStatement* owned = std::exchange(statement, nullptr);
                    return std::make_unique<FirebirdCursor>(attachment_, std::move(transaction), owned,
                                                            std::vector<FirebirdColumn>{});
                }
            }
        }
        Firebird::IMessageMetadata* metadata = statement->getOutputMetadata(&status);
        std::vector<FirebirdColumn> columns;
        try {
            const unsigned count = metadata->getCount(&status);
            const FirebirdTextDecoder& nameDecoder = *nameDecoder_;
            for (unsigned i = 0; i < count; ++i) {
                std::string name;
                nameDecoder.decode(metadata->getField(&status, i), name);
                columns.emplace_back(metadata, i, std::move(name), legacyCodePage_);
            }
        } catch (...) {
            metadata->release();
            throw;
        }
        metadata->release();
        Firebird::IStatement* owned = std::exchange(statement, nullptr);
        return std::make_unique<FirebirdCursor>(attachment_, std::move(transaction), owned, std::move(columns));
    } catch (const Firebird::FbException& failure) {
        if (statement)
            statement->release();
        throwFirebirdError(failure);
    } catch (...) {
        if (statement)
            statement->release();
        throw;
    }
}

} // namespace kontrola::engine
