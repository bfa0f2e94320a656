#include "core/ProcessGuard.h"

#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/resource.h>

namespace {

TEST(ProcessGuard, TurnsCoreDumpsOff)
{
    ASSERT_TRUE(KeepSecretsOutOfCoreDumps());
    EXPECT_EQ(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
    rlimit core{};
    ASSERT_EQ(getrlimit(RLIMIT_CORE, &core), 0);
    EXPECT_EQ(core.rlim_cur, rlim_t(0));
    EXPECT_EQ(core.rlim_max, rlim_t(0));
}

} // namespace
