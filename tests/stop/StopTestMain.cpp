#include "engine/firebird/FirebirdEnvironment.h"

#include <gtest/gtest.h>

// The test program reads embedded databases as kontrola's programs do, so
// that it can hold one open while they read it too.
int main(int argc, char** argv)
{
    kontrola::engine::prepareFirebirdEnvironment();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
