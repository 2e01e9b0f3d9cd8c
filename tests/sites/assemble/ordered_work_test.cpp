// SPDX-License-Identifier: Apache-2.0
// Results come back in item order whatever the threads, and a failure stops all.
#include "sites/assemble/ordered_work.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <system_error>

#include "support/system_failures.h"

namespace ozone {
namespace {

TEST(OrderedWork, DeliversInOrderFromAnyNumberOfThreads) {
    for (const unsigned jobs : {1u, 2u, 7u}) {
        std::vector<std::size_t> delivered;
        run_in_order<std::size_t>(
            200, jobs,
            [] {
                return [](std::size_t item, std::size_t& result) {
                    // Uneven work, so that later items often finish first.
                    std::this_thread::sleep_for(std::chrono::microseconds((item * 7919) % 300));
                    result = item * item;
                };
            },
            [&](std::size_t item, std::size_t& result) {
                EXPECT_EQ(result, item * item);
                delivered.push_back(item);
            });
        ASSERT_EQ(delivered.size(), 200u) << jobs;
        for (std::size_t i = 0; i < delivered.size(); ++i) ASSERT_EQ(delivered[i], i) << jobs;
    }
}

TEST(OrderedWork, FirstFailureStopsEverythingAndIsRethrown) {
    struct Case {
        const char* where;
        bool in_work;
    } cases[] = {{"work", true}, {"delivery", false}};
    for (const Case& c : cases) {
        std::atomic<std::size_t> worked{0};
        std::size_t delivered = 0;
        EXPECT_THROW(run_in_order<int>(
                         10'000, 3,
                         [&] {
                             return [&](std::size_t item, int&) {
                                 ++worked;
                                 if (c.in_work && item == 50) throw std::runtime_error("work");
                             };
                         },
                         [&](std::size_t item, int&) {
                             if (!c.in_work && item == 50) throw std::runtime_error("delivery");
                             ++delivered;
                         }),
                     std::runtime_error)
            << c.where;
        EXPECT_LE(delivered, 50u) << c.where;
        EXPECT_LT(worked.load(), 200u) << c.where << ": work went on long after the failure";
    }
}

// A thread the system will not start is a failure like any other: the threads already
// running are stopped and joined, and no item is delivered out of order.
TEST(OrderedWork, ThreadThatCannotStartFailsTheWorkCleanly) {
    for (const int refused : {1, 2, 3}) {
        const testing::SystemFailures failures({{sys::Call::thread, refused, EAGAIN}});
        std::size_t delivered = 0;
        try {
            run_in_order<int>(
                1000, 3, [] { return [](std::size_t, int&) {}; }, [&](std::size_t item, int&) { EXPECT_EQ(item, delivered++); });
            ADD_FAILURE() << "thread " << refused << " was refused, and the work went on";
        } catch (const std::system_error& error) {
            EXPECT_EQ(error.code().value(), EAGAIN);
        }
    }
}

}  // namespace
}  // namespace ozone
