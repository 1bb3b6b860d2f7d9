#pragma once
#include "engine/FieldInfo.h"
#include "engine/firebird/FirebirdTextDecoder.h"

#include <firebird/Interface.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kontrola::engine {

// One column of a result row: where its value lies in the row buffer and how
// it reads as UTF-8 text.
class FirebirdColumn {
public:
    // Column `index` of `metadata`; `name` is its UTF-8 name. `storedCharset`:
    // the column's text comes as its stored bytes (OCTETS) of that character set.
    FirebirdColumn(Firebird::IMessageMetadata* metadata, unsigned index, std::string name, int legacyCodePage,
                   std::optional<unsigned> storedCharset = std::nullopt);

    const FieldInfo& info() const { return info_; }

    // The value in `row` as text; null reads empty. Blobs are read through
    // `attachment` in `transaction`. The view lives until the next call.
    std::string_view text(const unsigned char* row, Firebird::IAttachment* attachment,
                          Firebird::ITransaction* transaction);

private:
    std::string_view decoded(std::string_view bytes);
    std::string_view scaledInteger(long long value);
    std::string_view blobText(const unsigned char* value, Firebird::IAttachment* attachment,
                              Firebird::ITransaction* transaction);

    FieldInfo info_;
    unsigned type_ = 0;
    int scale_ = 0;
    int subType_ = 0;
    unsigned offset_ = 0;
    unsigned nullOffset_ = 0;
    unsigned length_ = 0;
    std::unique_ptr<FirebirdTextDecoder> decoder_; // text and text blobs
    std::string scratch_;
};

} // namespace kontrola::engine
