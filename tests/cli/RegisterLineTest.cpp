// A register line that does not fit the alias: a Paradox alias over a
// register of SERVER NAME lines changes nothing, so the alias's own folder
// would be reported under every company's name.
#include "CliFixture.h"

#include <gmock/gmock.h>

namespace kontrola::clitest {
namespace {

using ::testing::HasSubstr;

class RegisterLine : public CliFixture {
protected:
    void SetUp() override
    {
        CliFixture::SetUp();
        own_ = paradoxDatabase("own", {"Mlin", "MLIN"});
        const auto alfa = firebirdDatabase("alfa", {"Cena", "CENA"});
        const auto beta = paradoxDatabase("beta", {"Žaga", "žaga"});
        writeEngineConfig("[alias Par]\nTYPE = STANDARD\nPATH = " + own_.string() + "\nDEFAULT DRIVER = PARADOX\n\n");
        // Alfa's line names a parameter the alias lacks; Beta's fits; the
        // empty line and the line without "=" are meant to change nothing.
        writeRegister({{"Alfa", "SERVER NAME=" + alfa.string()}, {"Beta", "PATH=" + beta.string()},
            {"Gama", ""}, {"Delta", "just a note"}, {"Eta", "SERVER NAME=" + alfa.string()}});
    }

    std::string warning(const std::string& company) const
    {
        return "kontrola-check: company \"" + company
            + "\": the register line sets SERVER NAME, a parameter the alias Par does not have; "
              "checked the alias's own database instead (PATH="
            + own_.string() + ")\n";
    }

    std::filesystem::path own_;
};

TEST_F(RegisterLine, WarnedOncePerCompanyThatItDoesNotFit)
{
    for (const auto& args : std::vector<std::vector<std::string>>{{"--alias", "Par"}, {"--alias", "Par", "--keep-going"},
             {"--alias", "Par", "--jobs", "3"}}) {
        SCOPED_TRACE(::testing::PrintToString(args));
        const auto result = run(args);
        EXPECT_EQ(result.out, "Pod: Alfa <---> Mlin <---> MLIN\n"
                              "Pod: Beta <---> Žaga <---> žaga\n"
                              "Pod: Gama <---> Mlin <---> MLIN\n"
                              "Pod: Delta <---> Mlin <---> MLIN\n"
                              "Pod: Eta <---> Mlin <---> MLIN\n");
        EXPECT_EQ(result.err, warning("Alfa") + warning("Eta"));
        EXPECT_EQ(result.exitStatus, 1);
    }
}

TEST_F(RegisterLine, StrictRegisterMakesItTheCompanysFailure)
{
    const std::string refused = "the register line sets SERVER NAME, a parameter the alias Par does not have, so only "
                                "the alias's own database (PATH=" + own_.string()
        + ") could be checked, which --strict-register refuses.\n";

    // The same report whether companies are checked one by one or at once.
    for (const std::string jobs : {"1", "4"}) {
        SCOPED_TRACE(jobs);
        // Without --keep-going the first such company ends the run.
        const auto stopped = run({"--alias", "Par", "--strict-register", "--jobs", jobs});
        EXPECT_EQ(stopped.out, "");
        EXPECT_EQ(stopped.err, "kontrola-check: company \"Alfa\": " + refused);
        EXPECT_EQ(stopped.exitStatus, 2);

        // With it, that company fails and the others are checked.
        const auto kept = run({"--alias", "Par", "--strict-register", "--keep-going", "--jobs", jobs});
        EXPECT_EQ(kept.out, "Pod: Beta <---> Žaga <---> žaga\n"
                            "Pod: Gama <---> Mlin <---> MLIN\n"
                            "Pod: Delta <---> Mlin <---> MLIN\n");
        EXPECT_EQ(kept.err, "kontrola-check: company \"Alfa\": " + refused + "kontrola-check: company \"Eta\": " + refused);
        EXPECT_EQ(kept.exitStatus, 3);
    }
}

TEST_F(RegisterLine, ALineTheChecksOwnLoginLineSetsFirstDoesNotFitEither)
{
    const auto alfa = firebirdDatabase("ib", {"Kos", "KOS"});
    writeEngineConfig("[alias IBZorvak]\nTYPE = INTRBASE\nSERVER NAME = " + alfa.string() + "\nUSER NAME = SYSDBA\n\n");
    writeRegister({{"Alfa", "USER NAME=other"}});
    const auto result = run({});
    EXPECT_EQ(result.out, "Pod: Alfa <---> Kos <---> KOS\n");
    EXPECT_EQ(result.err, "kontrola-check: company \"Alfa\": the register line sets USER NAME, which the check's own "
                          "USER NAME line sets first; checked the alias's own database instead (SERVER NAME="
            + alfa.string() + ")\n");
    EXPECT_THAT(result.err, ::testing::Not(HasSubstr("PASSWORD")));
    EXPECT_EQ(result.exitStatus, 1);
}

} // namespace
} // namespace kontrola::clitest
