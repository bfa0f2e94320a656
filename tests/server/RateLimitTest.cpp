/*
 * Tests how Retry-After values are read and how long TRateLimit::NextWait waits after each answer.
 * Both are checked against a fixed instant, kNow. TFakeClock serves that instant and records
 * sleeps instead of waiting. In each NextWait case, one TRateLimit sees attempts numbered from 1,
 * so any state it keeps between attempts shapes the expected sequence.
 */
#include "server/RateLimit.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using std::chrono::seconds;

// 16 Dec 2026 10:00:00 GMT.
const auto kNow = std::chrono::system_clock::time_point(seconds(1797415200));

// Now always returns kNow, and Sleep only records the wait and reports true, so no test spends
// real time.
class TFakeClock : public IWaitClock
{
public:
    std::chrono::system_clock::time_point Now() const override { return kNow; }
    bool Sleep(seconds wait, const std::atomic<bool>*) override
    {
        slept.push_back(wait);
        return true;
    }
    std::vector<seconds> slept;
};

struct TRetryAfterCase
{
    const char* value;
    std::optional<seconds> wait;
};

class RetryAfter : public testing::TestWithParam<TRetryAfterCase>
{
};

TEST_P(RetryAfter, IsSecondsOrAnHttpDate)
{
    EXPECT_EQ(ParseRetryAfter(GetParam().value, kNow), GetParam().wait) << GetParam().value;
}

// Whole seconds may be surrounded by spaces. An HTTP date is measured from kNow, so one 30 seconds
// later gives 30 and one in the past gives 0. Negative, fractional, worded and empty values give
// no wait.
INSTANTIATE_TEST_SUITE_P(Values, RetryAfter,
                         testing::Values(TRetryAfterCase{"5", seconds(5)}, TRetryAfterCase{" 120 ", seconds(120)},
                                         TRetryAfterCase{"0", seconds(0)},
                                         TRetryAfterCase{"Wed, 16 Dec 2026 10:00:30 GMT", seconds(30)},
                                         TRetryAfterCase{"Wed, 16 Dec 2026 09:00:00 GMT", seconds(0)},
                                         TRetryAfterCase{"-1", std::nullopt}, TRetryAfterCase{"1.5", std::nullopt},
                                         TRetryAfterCase{"soon", std::nullopt}, TRetryAfterCase{"", std::nullopt}));

struct TWaitsCase
{
    const char* label;
    long status;
    const char* retryAfter;
    int attempts;
    // One expected result per attempt, where nullopt means NextWait gives up.
    std::vector<std::optional<seconds>> waits; // one per attempt
};

class RateLimitWaits : public testing::TestWithParam<TWaitsCase>
{
};

TEST_P(RateLimitWaits, FollowTheServerWithinTheBounds)
{
    const auto& c = GetParam();
    TFakeClock clock;
    // A single TRateLimit serves every attempt of a case, so the back-off and the overall cap
    // accumulate across calls.
    TRateLimit limit(clock);
    std::vector<std::optional<seconds>> waits;
    for (int attempt = 1; attempt <= c.attempts; ++attempt)
        waits.push_back(limit.NextWait(c.status, c.retryAfter, attempt));
    EXPECT_EQ(waits, c.waits);
}

std::vector<std::optional<seconds>> SixtyTenTimesThenNone()
{
    // Ten waits of 60 seconds add up to 600 seconds, so the eleventh attempt is refused.
    std::vector<std::optional<seconds>> waits(10, seconds(60));
    waits.push_back(std::nullopt);
    return waits;
}

// A 429 without Retry-After doubles from 1 second and gives up at attempt 6. Retry-After is used
// as given but cut to 60 seconds. A 503 waits only when Retry-After is present, and other statuses
// such as 500 get no wait even with one.
INSTANTIATE_TEST_SUITE_P(
    Answers, RateLimitWaits,
    testing::Values(
        TWaitsCase{"too_many_without_retry_after_backs_off_five_times", 429, "", 6,
                   {seconds(1), seconds(2), seconds(4), seconds(8), seconds(16), std::nullopt}},
        TWaitsCase{"retry_after_is_obeyed", 429, "7", 2, {seconds(7), seconds(7)}},
        TWaitsCase{"a_long_retry_after_is_cut_to_a_minute", 429, "3600", 1, {seconds(60)}},
        TWaitsCase{"unavailable_with_retry_after_waits", 503, "Wed, 16 Dec 2026 10:00:03 GMT", 1, {seconds(3)}},
        TWaitsCase{"unavailable_without_retry_after_is_a_failure", 503, "", 1, {std::nullopt}},
        TWaitsCase{"other_answers_never_wait", 500, "5", 1, {std::nullopt}},
        TWaitsCase{"ten_minutes_per_run_at_most", 429, "60", 11, SixtyTenTimesThenNone()}),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace
