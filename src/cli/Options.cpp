#include "cli/Options.h"

#include "cli/UsageError.h"

#include <string_view>

namespace kontrola::cli {

namespace {

using engine::DatabaseKind;

engine::DatabaseKind parseKind(const std::string& value)
{
    if (value == "interbase")
        return DatabaseKind::Interbase;
    if (value == "mssql")
        return DatabaseKind::MsSql;
    if (value == "paradox")
        return DatabaseKind::Paradox;
    throw UsageError("invalid kind '" + value + "' (interbase, mssql or paradox)");
}

OutputFormat parseFormat(const std::string& value)
{
    if (value == "text")
        return OutputFormat::Text;
    if (value == "tsv")
        return OutputFormat::Tsv;
    if (value == "json")
        return OutputFormat::Json;
    throw UsageError("invalid format '" + value + "' (text, tsv or json)");
}

bool takesValue(std::string_view name)
{
    return name == "--alias" || name == "--kind" || name == "--directory" || name == "--format";
}

void setAction(Options& options, std::optional<Action>& chosen, Action action, const std::string& name)
{
    if (chosen && *chosen != action)
        throw UsageError(name + " cannot be combined with another action");
    chosen = action;
    options.action = action;
}

void setMode(Options& options, bool allCompanies)
{
    if (options.allCompanies && *options.allCompanies != allCompanies)
        throw UsageError("--all-companies and --one-database exclude each other");
    options.allCompanies = allCompanies;
}

} // namespace

Options parseOptions(const std::vector<std::string>& args)
{
    Options options;
    std::optional<Action> chosen;
    bool checkOptionGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg.size() < 3 || arg.compare(0, 2, "--") != 0)
            throw UsageError("unexpected argument '" + arg + "'");

        std::string name = arg;
        std::optional<std::string> value;
        if (const auto eq = arg.find('='); eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
        }
        if (takesValue(name)) {
            if (!value) {
                if (i + 1 >= args.size())
                    throw UsageError("option " + name + " needs a value");
                value = args[++i];
            }
        } else if (value) {
            throw UsageError("option " + name + " takes no value");
        }

        if (name == "--alias") {
            options.alias = *value;
            checkOptionGiven = true;
        } else if (name == "--kind") {
            options.kind = parseKind(*value);
            checkOptionGiven = true;
        } else if (name == "--directory") {
            options.directory = *value;
            checkOptionGiven = true;
        } else if (name == "--format") {
            options.format = parseFormat(*value);
        } else if (name == "--all-companies") {
            setMode(options, true);
            checkOptionGiven = true;
        } else if (name == "--one-database") {
            setMode(options, false);
            checkOptionGiven = true;
        } else if (name == "--keep-going") {
            options.keepGoing = true;
            checkOptionGiven = true;
        } else if (name == "--list-aliases") {
            setAction(options, chosen, Action::ListAliases, name);
        } else if (name == "--set-interbase-password") {
            setAction(options, chosen, Action::SetInterbasePassword, name);
        } else if (name == "--help") {
            setAction(options, chosen, Action::Help, name);
        } else if (name == "--version") {
            setAction(options, chosen, Action::Version, name);
        } else {
            throw UsageError("unknown option '" + name + "'");
        }
    }
    if (options.action != Action::Check && checkOptionGiven)
        throw UsageError("the check options cannot be combined with another action");
    if (options.keepGoing && options.allCompanies == false)
        throw UsageError("--keep-going applies to the all-companies mode only");
    return options;
}

} // namespace kontrola::cli
