#include "cli/Commands.h"

#include "cli/ExitStatus.h"
#include "cli/FailureText.h"
#include "engine/Session.h"

#include <cstdio>

namespace kontrola::cli {

int listAliasesCommand(const Options& options)
{
    const engine::Session session;
    for (const std::string& name : session.aliasNames()) {
        const std::string line = formatAlias(options.format, name, session.driverName(name)) + '\n';
        std::fwrite(line.data(), 1, line.size(), stdout);
    }
    flushStandardOutput();
    return exitNoRepeats;
}

} // namespace kontrola::cli
