#pragma once
#include "engine/Driver.h"

#include <memory>

namespace kontrola::engine {

// Driver of MSSQL aliases, over unixODBC (FreeTDS by default).
std::unique_ptr<Driver> makeOdbcDriver();

} // namespace kontrola::engine
