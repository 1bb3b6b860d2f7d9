#include "cli/Commands.h"

#include "check/Settings.h"
#include "cli/ExitStatus.h"
#include "cli/PasswordInput.h"
#include "engine/Error.h"

#include <unistd.h>

namespace kontrola::cli {

int setInterbasePasswordCommand()
{
    const auto password = readPassword(STDIN_FILENO, STDERR_FILENO, "InterbasePassword: ");
    if (!password)
        throw engine::Error("No password was given on standard input");
    check::Settings::setInterbasePassword(*password);
    return exitNoRepeats;
}

} // namespace kontrola::cli
