// Reference counts of an object whose interfaces the free-threaded marshaler hands to every thread.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "tests/platform/sample_server_test.h"

namespace {

using test::SampleServer;

TEST_F(SampleServer, CountsReferencesFromManyThreadsAtOnce) {
    platform::ComPtr<ISample> sample = NewSample();
    ISample* shared = sample.Get();
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    threads.reserve(8);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            while (!go) std::this_thread::yield();
            for (int i = 0; i < 100000; ++i) {
                shared->AddRef();
                shared->Release();
            }
        });
    }
    go = true;
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(2u, shared->AddRef());
    EXPECT_EQ(1u, shared->Release());
    // TearDown checks that the last release destroyed the object.
}

}  // namespace
