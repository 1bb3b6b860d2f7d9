#pragma once
#include "RecordingAliasWindow.h"
#include "TempDir.h"

#include "engine/Error.h"
#include "engine/Session.h"

#include <gtest/gtest.h>

// A real engine configuration in a folder of its own, with drives C and D
// mapped to folders there.
class AliasTestBase : public ::testing::Test {
protected:
    AliasTestBase()
        : env_("KONTROLA_ENGINE_CONFIG", (dir_ / "engine.ini").string()),
          window_((dir_.makeDir("start")).string())
    {
        dir_.makeDir("d/Data");
        dir_.makeDir("c/X");
    }

    // Writes the configuration: the drives, then the given alias sections.
    void configure(const std::string& aliases)
    {
        dir_.write("engine.ini", "[drives]\nC = " + (dir_ / "c").string() + "\nD = " + (dir_ / "d").string() + "\n" + aliases);
    }

    std::string local(const std::string& relative) const { return (dir_ / relative).string(); }

    template <typename F>
    static std::string errorOf(F&& f)
    {
        try {
            f();
        } catch (const kontrola::engine::Error& e) {
            return e.what();
        }
        return "(no error)";
    }

    kontrola::testing::TempDir dir_;
    kontrola::testing::ScopedEnv env_;
    kontrola::engine::Session session_;
    RecordingAliasWindow window_;
};
