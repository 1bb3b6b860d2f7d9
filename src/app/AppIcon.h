#pragma once
#include <QIcon>

namespace kontrola::app {

// The program's icon: 32 by 32, a few plain colours: a table of names with
// two rows marked as repeats under a magnifying glass.
QIcon appIcon();

} // namespace kontrola::app
