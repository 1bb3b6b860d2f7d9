#pragma once
#include "engine/Cursor.h"
#include "engine/Driver.h"

#include <filesystem>
#include <memory>
#include <span>
#include <string>

namespace kontrola::engine {

struct ParadoxOpenOptions {
    int forcedCodePage = 0;      // the alias's CODE PAGE: wins over the header; 0 = none
    int fallbackCodePage = 1250; // for a header that names no code page
};

// A read-only cursor over one Paradox .DB file; the file is never written or locked.
std::unique_ptr<Cursor> openParadoxTable(const std::filesystem::path& file, const ParadoxOpenOptions& options);

// The same over a table's bytes in memory (kept alive by the caller while the
// cursor lives); `name` stands for the file in error messages.
std::unique_ptr<Cursor> openParadoxTable(std::span<const unsigned char> bytes, const std::string& name,
                                         const ParadoxOpenOptions& options);

// Driver of STANDARD aliases: the table NAME is the file NAME.DB in the
// directory of the effective PATH (the working directory when PATH is empty).
std::unique_ptr<Driver> makeParadoxDriver();

} // namespace kontrola::engine
