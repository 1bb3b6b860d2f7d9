#include "engine/odbc/OdbcDriver.h"

#include "engine/odbc/OdbcConnection.h"

namespace kontrola::engine {

namespace {

class OdbcDriver : public Driver {
public:
    std::unique_ptr<Connection> connect(const ConnectRequest& request) override
    {
        return std::make_unique<OdbcConnection>(request);
    }
};

} // namespace

std::unique_ptr<Driver> makeOdbcDriver()
{
    return std::make_unique<OdbcDriver>();
}

} // namespace kontrola::engine
