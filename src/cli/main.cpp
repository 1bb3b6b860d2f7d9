// kontrola-check: the check run of the window, from the command line.
#include "cli/Commands.h"
#include "cli/DatabaseFailure.h"
#include "cli/ExitStatus.h"
#include "cli/FailureText.h"
#include "cli/HelpText.h"
#include "cli/Options.h"
#include "cli/OutputError.h"
#include "cli/OutputFile.h"
#include "cli/StandardStreams.h"
#include "cli/StopOnSignal.h"
#include "cli/UsageError.h"
#include "engine/Driver.h"
#include "engine/Error.h"

#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <system_error>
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
    case cli::Action::ListCompanies:
        return cli::listCompaniesCommand(options);
    case cli::Action::CheckConfig:
        return cli::checkConfigCommand(options);
    case cli::Action::SetInterbasePassword:
        return cli::setInterbasePasswordCommand();
    case cli::Action::SetMsSqlLogin:
        return cli::setMsSqlLoginCommand(options.msSqlUserName);
    case cli::Action::Check:
        break;
    }
    return cli::runCheckCommand(options);
}

// At the boundary nothing may throw again: what standard output still holds
// goes out if it can, then the message.
void reportAtBoundary(const std::string& text)
{
    std::fflush(stdout);
    std::fputs(text.c_str(), stderr);
    std::fflush(stderr);
}

} // namespace

int main(int argc, char** argv)
{
    // Before any library opens a file.
    const bool outputOpen = cli::openStandardDescriptors();

    engine::prepareDrivers(); // before any thread
    try {
        cli::stopOnSignals();
    } catch (const std::system_error& failure) {
        // No thread can be started (a limit of tasks or memory): a run that a
        // signal could not stop cleanly is not started.
        reportAtBoundary(cli::failureText("Cannot start a thread: " + failure.code().message()));
        return cli::exitFailure;
    }
    // Report lines go out as they are found but in blocks, not one write each.
    static char outputBuffer[1 << 16];
    std::setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);

    // The boundary: as the window's error box, every failure ends the run
    // with its message; the silent abort is not reported.
    std::optional<cli::OutputFile> output;
    int status = cli::exitFailure;
    try {
        const cli::Options options = cli::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
        if (!outputOpen && !options.output) {
            reportAtBoundary(cli::failureText("Standard output is closed, so the report has nowhere to go"));
            return cli::exitFailure;
        }
        if (options.config)
            cli::useEngineConfig(*options.config);
        if (options.output)
            output.emplace(*options.output);
        status = run(options);
    } catch (const cli::UsageError& bad) {
        reportAtBoundary(cli::usageErrorText(bad.what()));
        status = cli::exitFailure;
    } catch (const engine::Abort&) {
        std::fflush(stdout);
        status = cli::exitFailure;
    } catch (const cli::OutputError& failure) {
        // With -o the cut report is thrown away and the previous one stays.
        const bool replaced = output && !output->leftAsItWas().empty();
        reportAtBoundary(cli::failureText(replaced ? failure.reason() : std::string(failure.what())));
        status = cli::exitFailure;
    } catch (const std::exception& failure) {
        reportAtBoundary(cli::failureText(cli::configFailureText(failure)));
        status = cli::exitFailure;
    }
    if (output) {
        try {
            output->finish(status);
        } catch (const std::exception& failure) {
            reportAtBoundary(cli::failureText(failure.what()));
            status = cli::exitFailure;
        }
        // Cron mail says what the nightly report now is.
        if (status == cli::exitFailure && !output->leftAsItWas().empty())
            reportAtBoundary(cli::failureText(output->leftAsItWas()));
    }
    return status;
}
