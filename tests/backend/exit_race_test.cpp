// Starting and ending the game over and over: the remote-configuration request starts an HTTP
// worker, which loads libcurl (and OpenSSL) while the short run is already on its way out. Before
// the workers were shut down ahead of exit, about one run in 25 under AddressSanitizer ended in a
// SEGV inside libcrypto, a double free or a hang. The sanitizer build runs it 500 times; the normal
// build a few dozen, to keep the suite fast.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

#include "tests/support/run_wordsight.h"

namespace {

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
constexpr int kRuns = 500;
#else
constexpr int kRuns = 40;
#endif

TEST(ExitRace, ShortRunsEndCleanlyWhileHttpStartsUp) {
    fs::path dir = fs::temp_directory_path() / ("ws_exit_race_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    unsigned threads = std::clamp(std::thread::hardware_concurrency() / 2, 2u, 6u);
    std::atomic<int> next{0}, failed{0};
    std::vector<std::string> failures(kRuns);
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            for (int i = next++; i < kRuns; i = next++) {
                fs::path run = dir / std::to_string(i);
                fs::create_directories(run);
                // Frame counts around the moment the request starts, so exits land before, during
                // and after libcurl's start-up.
                std::string frames = std::to_string(1 + i % 24);
                auto r = wstest::runWordsight({"--headless", "--frames", frames, "--data-dir", (run / "data").string()},
                                              run / "stderr.txt");
                bool sanitizerReport =
                    r.err.find("Sanitizer") != std::string::npos || r.err.find("runtime error") != std::string::npos;
                if (r.code != 0 || sanitizerReport) {
                    ++failed;
                    failures[static_cast<size_t>(i)] = "run " + std::to_string(i) + " (--frames " + frames +
                                                       "): exit " + std::to_string(r.code) + "\n" +
                                                       r.err.substr(0, 2000);
                } else {
                    fs::remove_all(run);
                }
            }
        });
    for (auto& t : pool) t.join();
    for (const auto& f : failures)
        if (!f.empty()) ADD_FAILURE() << f;
    EXPECT_EQ(failed.load(), 0) << "of " << kRuns << " runs";
    fs::remove_all(dir);
}

}  // namespace
