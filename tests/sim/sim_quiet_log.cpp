// The simulator logs every refused line; the tests of refusals would flood the output.
#include <gtest/gtest.h>

#include "runtime/logger.h"

namespace {

class QuietLog : public ::testing::Environment {
public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QV_SIM_TEST_LOG"))
            logger().setSink([](const QString&) {});
    }
    void TearDown() override { logger().setSink(nullptr); }
};

[[maybe_unused]] auto* const quiet = ::testing::AddGlobalTestEnvironment(new QuietLog);

} // namespace
