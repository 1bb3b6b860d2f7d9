#pragma once
#include "RecordingReport.h"
#include "RecordingWindow.h"
#include "TempDir.h"
#include "check/Components.h"
#include "engine/Database.h"
#include "engine/Table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kontrola::checktest {

using Names = std::vector<std::optional<std::string>>;

// One company of a register: its display name and its register line.
struct RegisterRow {
    std::optional<std::string> podjetje;
    std::optional<std::string> database;
};

// Writes SUBJEKT.DB: a code field first, then Naziv (alpha 60), then a town,
// in Windows-1250 as old installations hold it.
void writeSubjekt(const std::filesystem::path& file, const Names& names);
// A SUBJEKT.DB without a Naziv column.
void writeSubjektWithoutNaziv(const std::filesystem::path& file, std::size_t records);
// A company register with the given field sizes (and an extra field after them).
void writeRegister(const std::filesystem::path& file, const std::vector<RegisterRow>& rows,
    int podjetjeSize = 30, int databaseSize = 255);

// A temporary installation: the engine configuration with drive C mapped to
// <tmp>/c, the components set up as the window sets them, a recording window
// and report.
class CheckFixture : public ::testing::Test {
protected:
    CheckFixture();

    // Writes the engine configuration: [drives] C, then `aliases` (INI text).
    void writeEngineConfig(const std::string& aliases);
    // <tmp>/c/<relative>, with backslashes taken as folder separators.
    std::filesystem::path onDriveC(const std::string& relative) const;
    // The register c:\Podjetje.DB.
    std::filesystem::path registerFile() const { return onDriveC("Podjetje.DB"); }

    check::Components components() { return {database, tbSubj, tbPodjetje}; }

    testing::TempDir temp;
    std::unique_ptr<testing::ScopedEnv> configEnv;
    engine::Database database;
    engine::Table tbSubj{"tbSubj"};
    engine::Table tbPodjetje{"tbPodjetje"};
    RecordingWindow window;
    RecordingReport report;
};

} // namespace kontrola::checktest
