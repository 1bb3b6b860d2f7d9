#include "app/ApplicationTitle.h"

namespace kontrola::app {

QString applicationTitle(std::string_view programPath)
{
    const auto slash = programPath.find_last_of('/');
    std::string_view name = slash == std::string_view::npos ? programPath : programPath.substr(slash + 1);
    name = name.substr(0, name.find('.'));
    const QString text = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    if (text.isEmpty())
        return text;
    // The first character is one code point, which may take two UTF-16 units.
    const qsizetype first = text.at(0).isHighSurrogate() && text.size() > 1 ? 2 : 1;
    return text.left(first) + text.mid(first).toLower();
}

} // namespace kontrola::app
