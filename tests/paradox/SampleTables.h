#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace kontrola::testing {

// The real sample tables (read in place, never written) and their dumps.
std::filesystem::path samplesDir();
std::filesystem::path sample(const std::string& file);
std::filesystem::path expectedDump(const std::string& file);

struct SampleCase {
    std::string file;
    int codePage; // the code page its text is in
};
// Every sample that has a dump under expected/.
const std::vector<SampleCase>& dumpedSamples();

// The UTF-8 text of `bytes` in `codePage`, converted by ICU directly.
std::string decodeWithIcu(const std::string& bytes, int codePage);
// The bytes behind a dump's Latin-1 view of a field name.
std::string latin1Bytes(const std::string& utf8);

} // namespace kontrola::testing
