// kontrola-demo-data DIR: writes a demo installation of Zorvak databases into
// DIR and prints the engine configuration line to use with it.
#include "DemoInstallation.h"

#include <exception>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 2 || std::string_view(argv[1]).starts_with("-")) {
        std::cerr << "usage: kontrola-demo-data DIR\n"
                     "Writes a demo installation into DIR: engine.ini, Firebird and Paradox company\n"
                     "databases and the company register c:\\Podjetje.DB (DIR/c/Podjetje.DB).\n";
        return 2;
    }
    try {
        const auto summary = kontrola::demo::writeDemoInstallation(argv[1]);
        for (const auto& line : summary.lines)
            std::cout << line << "\n";
        std::cout << "\nTo use it:\nexport KONTROLA_ENGINE_CONFIG=" << summary.engineConfig.string() << "\n";
    } catch (const std::exception& error) {
        std::cerr << "kontrola-demo-data: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
