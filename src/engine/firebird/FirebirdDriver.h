#pragma once
#include "engine/Driver.h"

#include <memory>

namespace kontrola::engine {

// Driver of INTRBASE aliases, over libfbclient's object interface.
std::unique_ptr<Driver> makeFirebirdDriver();

} // namespace kontrola::engine
