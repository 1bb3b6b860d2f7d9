#include "cli/Commands.h"

#include "cli/ExitStatus.h"
#include "cli/FailureText.h"
#include "engine/Session.h"

#include <cstdio>

namespace kontrola::cli {

int listAliasesCommand(const Options& options)
{
    // One reading of the configuration for the whole list.
    const engine::AliasRegistry registry = engine::Session().read();
    for (const std::string& name : registry.aliasNames()) {
        const std::string line = formatAlias(options.format, name, registry.driverName(name)) + '\n';
        std::fwrite(line.data(), 1, line.size(), stdout);
    }
    flushStandardOutput();
    return exitNoRepeats;
}

} // namespace kontrola::cli
