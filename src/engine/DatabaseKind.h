#pragma once

namespace kontrola::engine {

// The database kind as the window's radio group holds it.
enum class DatabaseKind : int { Interbase = 0, MsSql = 1, Paradox = 2 };

} // namespace kontrola::engine
