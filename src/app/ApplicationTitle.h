#pragma once
#include <QString>

#include <string_view>

namespace kontrola::app {

// The application title from the program file's path: the file name without
// its folder and without everything from its first "."; the first character
// as it is, every later one in lower case ("/opt/KONTROLA.bin" -> "Kontrola").
QString applicationTitle(std::string_view programPath);

} // namespace kontrola::app
