// A short spin before a blocking wait: it reports whether the condition came true, and gives up at
// its limit instead of spinning on (a machine without processors to spare checks only once).
#include <gtest/gtest.h>

#include <chrono>

#include "engine/core/threads.h"

namespace {

TEST(SpinUntil, ReportsWhetherTheConditionCameTrueAndGivesUpAtItsLimit) {
    using std::chrono::microseconds;
    int checks = 0;
    EXPECT_FALSE(eng::threads::spinUntil([&] { return ++checks < 0; }, microseconds(200)));
    EXPECT_GE(checks, 1);

    checks = 0;
    const bool cameTrue = eng::threads::spinUntil([&] { return ++checks == 3; }, std::chrono::seconds(30));
    if (eng::threads::spinningPays()) {
        EXPECT_TRUE(cameTrue);
        EXPECT_EQ(checks, 3);
    } else {
        EXPECT_FALSE(cameTrue);
        EXPECT_EQ(checks, 1);
    }
    EXPECT_TRUE(eng::threads::spinUntil([] { return true; }));
}

}  // namespace
