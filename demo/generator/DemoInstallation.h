#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace kontrola::demo {

// What was written, for the generator's summary.
struct DemoSummary {
    std::filesystem::path engineConfig;
    std::vector<std::string> lines; // one per database or file written
};

// Writes into `dir` (made when missing) what a real installation looks like:
// engine.ini with drive C at dir/c, the Firebird aliases "IBZorvak" and
// "IBArhiv" (embedded database files), the Paradox alias "ZorvakParadox"
// (C:\ZORVAK\PARADOX), and the company register c:\Podjetje.DB listing two
// Firebird and two Paradox companies. Files of an earlier demo in `dir` are
// replaced.
DemoSummary writeDemoInstallation(const std::filesystem::path& dir);

} // namespace kontrola::demo
