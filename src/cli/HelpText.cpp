#include "cli/HelpText.h"

#ifndef KONTROLA_VERSION
#define KONTROLA_VERSION "unknown"
#endif

namespace kontrola::cli {

std::string usageText()
{
    return "Usage: kontrola-check [--alias NAME] [--kind interbase|mssql|paradox] [--directory DIR]\n"
           "                      [--all-companies | --one-database] [--format text|tsv|json] [--keep-going]\n"
           "       kontrola-check --list-aliases [--format text|tsv|json]\n"
           "       kontrola-check --set-interbase-password\n"
           "       kontrola-check --help | --version\n";
}

std::string helpText()
{
    return usageText()
        + "\n"
          "Finds business subjects whose names repeat, ignoring case, in table SUBJEKT of\n"
          "one database or of every company of the company register c:\\Podjetje.DB, and\n"
          "prints one line per repeat, as the window's check does.\n"
          "\n"
          "  --alias NAME            engine alias to check (default IBZorvak)\n"
          "  --kind KIND             database kind: interbase, mssql or paradox\n"
          "                          (default: detected from the alias's driver)\n"
          "  --directory DIR         Paradox data directory to check in single-database\n"
          "                          mode instead of the alias's PATH (default: the\n"
          "                          directory the alias's PATH names, wherever the\n"
          "                          program runs; for an alias without PATH, the\n"
          "                          working directory)\n"
          "  --all-companies         check every company of the register\n"
          "                          (default when the register is found)\n"
          "  --one-database          check only the database the alias names\n"
          "  --format FORMAT         text: the report lines (default);\n"
          "                          tsv: company, first name, repeated name;\n"
          "                          json: one object per line with company, first, name\n"
          "  --keep-going            in all-companies mode, report a failing company on\n"
          "                          standard error and go on with the next\n"
          "  --list-aliases          print the engine's aliases and their drivers\n"
          "  --set-interbase-password\n"
          "                          read the InterbasePassword setting from standard\n"
          "                          input and store it in the user's settings file\n"
          "  --help                  print this help\n"
          "  --version               print the version\n"
          "\n"
          "Exit status: 0 no repeats, 1 repeats found, 2 a failure or a bad command line.\n";
}

std::string versionText()
{
    return std::string(programName) + " " + KONTROLA_VERSION + "\n";
}

} // namespace kontrola::cli
