// kontrola-check: the check run of the window, from the command line.
#include "cli/Commands.h"
#include "cli/ExitStatus.h"
#include "cli/FailureText.h"
#include "cli/HelpText.h"
#include "cli/Options.h"
#include "cli/StopOnSignal.h"
#include "cli/UsageError.h"
#include "engine/Error.h"

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

using namespace kontrola;

namespace {

int run(const cli::Options& options)
{
    switch (options.action) {
    case cli::Action::Help:
        std::fputs(cli::helpText().c_str(), stdout);
        cli::flushStandardOutput();
        return cli::exitNoRepeats;
    case cli::Action::Version:
        std::fputs(cli::versionText().c_str(), stdout);
        cli::flushStandardOutput();
        return cli::exitNoRepeats;
    case cli::Action::ListAliases:
        return cli::listAliasesCommand(options);
    case cli::Action::SetInterbasePassword:
        return cli::setInterbasePasswordCommand();
    case cli::Action::Check:
        break;
    }
    return cli::runCheckCommand(options);
}

} // namespace

int main(int argc, char** argv)
{
    cli::stopOnSignals();
    // Report lines go out as they are found but in blocks, not one write each.
    static char outputBuffer[1 << 16];
    std::setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);

    cli::Options options;
    try {
        options = cli::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const cli::UsageError& bad) {
        std::fprintf(stderr, "%s: %s\n%sTry '%s --help' for more information.\n", cli::programName, bad.what(),
            cli::usageText().c_str(), cli::programName);
        return cli::exitFailure;
    }

    // The boundary: as the window's error box, every failure ends the run
    // with its message; the silent abort is not reported.
    try {
        return run(options);
    } catch (const engine::Abort&) {
        std::fflush(stdout);
        return cli::exitFailure;
    } catch (const std::exception& failure) {
        cli::printToStandardError(cli::failureText(failure.what()));
        return cli::exitFailure;
    }
}
