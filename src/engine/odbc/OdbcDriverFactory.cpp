// Placeholder until the driver lands; replaced by the driver's own sources.
#include "engine/Error.h"
#include "engine/odbc/OdbcDriver.h"

namespace kontrola::engine {
std::unique_ptr<Driver> makeOdbcDriver()
{
    throw Error("The Odbc driver is not available in this build");
}
} // namespace kontrola::engine
