#include "engine/firebird/FirebirdConnection.h"
#include "engine/firebird/FirebirdDriver.h"

namespace kontrola::engine {
namespace {

class FirebirdDriver : public Driver {
public:
    std::unique_ptr<Connection> connect(const ConnectRequest& request) override
    {
        return std::make_unique<FirebirdConnection>(request);
    }
};

} // namespace

std::unique_ptr<Driver> makeFirebirdDriver()
{
    return std::make_unique<FirebirdDriver>();
}

} // namespace kontrola::engine
