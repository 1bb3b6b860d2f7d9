// Placeholder until the driver lands; replaced by the driver's own sources.
#include "engine/Error.h"
#include "engine/firebird/FirebirdDriver.h"

namespace kontrola::engine {
std::unique_ptr<Driver> makeFirebirdDriver()
{
    throw Error("The Firebird driver is not available in this build");
}
} // namespace kontrola::engine
