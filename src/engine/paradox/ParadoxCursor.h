#pragma once
#include "engine/Cursor.h"
#include "engine/paradox/CodePageDecoder.h"
#include "engine/paradox/ParadoxDriver.h"
#include "engine/paradox/ParadoxHeader.h"
#include "engine/paradox/ParadoxSource.h"

#include <memory>
#include <string>
#include <vector>

namespace kontrola::engine {

// Streams the records of a Paradox table block by block along the block
// chain, through a fixed read-ahead window: memory does not grow with the
// file. Values are decoded only when asked for.
class ParadoxCursor : public Cursor {
public:
    ParadoxCursor(ParadoxSource source, const ParadoxOpenOptions& options);

    const std::vector<FieldInfo>& fields() const override { return fields_; }
    bool eof() const override { return eof_; }
    void first() override;
    void next() override;
    std::string_view text(std::size_t column) override;
    void appendText(std::size_t column, std::string& out) override;

private:
    // `column`, when there is a current record and such a column; else fails.
    std::size_t requireColumn(std::size_t column) const;
    // Makes `block` current (reading it if the window lacks it) and skips
    // forward over empty blocks; at the chain's end sets eof. The records the
    // chain yields must match the header's count: a chain that ends early or
    // runs on, or a block that claims more records than it holds, fails
    // rather than giving a short or padded table.
    void enterBlock(std::uint32_t block);
    const unsigned char* blockData(std::uint32_t block);
    [[noreturn]] void fail(const std::string& what) const;

    ParadoxSource source_;
    ParadoxHeader header_;
    std::unique_ptr<CodePageDecoder> decoder_;
    std::vector<FieldInfo> fields_;
    std::vector<std::string> values_;

    std::vector<unsigned char> window_;
    std::uint32_t windowFirst_ = 0; // first block held, 0 = none
    std::uint32_t windowBlocks_ = 0;
    std::vector<bool> visited_;

    bool eof_ = true;
    std::uint32_t block_ = 0;
    const unsigned char* blockBytes_ = nullptr;
    std::size_t recordsInBlock_ = 0;
    std::size_t recordIndex_ = 0;
    const unsigned char* record_ = nullptr;
    std::uint64_t recordsInChain_ = 0; // of the blocks entered so far
    std::uint32_t lastBlockEntered_ = 0;  // the last block entered, for errors
};

} // namespace kontrola::engine
