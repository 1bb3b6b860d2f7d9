// Placeholder until the driver lands; replaced by the driver's own sources.
#include "engine/Error.h"
#include "engine/paradox/ParadoxDriver.h"

namespace kontrola::engine {
std::unique_ptr<Driver> makeParadoxDriver()
{
    throw Error("The Paradox driver is not available in this build");
}
} // namespace kontrola::engine
namespace kontrola::engine {
std::unique_ptr<Cursor> openParadoxTable(const std::filesystem::path&, const ParadoxOpenOptions&)
{
    throw Error("The Paradox driver is not available in this build");
}
} // namespace kontrola::engine
