// Writes a Paradox table SUBJEKT with the column Naziv holding the names
// given on the command line (UTF-8, stored in code page 1250), so the package
// test can run the installed kontrola-check over a real table.
#include "paradoxwriter/ParadoxWriter.h"

#include <cstdio>
#include <exception>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "Usage: %s SUBJEKT.DB NAME...\n", argv[0]);
        return 2;
    }
    try {
        kontrola::paradoxwriter::ParadoxWriter writer({.version = 12, .codePage = 1250, .tableName = "SUBJEKT.DB"});
        writer.addField("Naziv", 'A', 60);
        for (int i = 2; i < argc; ++i)
            writer.addRecord({std::string(argv[i])});
        writer.write(argv[1]);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s: %s\n", argv[0], failure.what());
        return 1;
    }
    return 0;
}
