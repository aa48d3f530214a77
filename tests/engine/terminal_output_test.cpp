// What reaches the terminal: warnings and errors, each text once, unless verbose; the log file
// always has every line. And the stop signals' bookkeeping.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/stop_signals.h"

namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Standard error into a file while alive.
class StderrToFile {
public:
    explicit StderrToFile(const fs::path& file) : file_(file) {
        std::fflush(stderr);
        saved_ = ::dup(2);
        int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, 2);
        ::close(fd);
    }
    ~StderrToFile() { restore(); }
    std::string text() {
        restore();
        return readFile(file_);
    }

private:
    void restore() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        ::dup2(saved_, 2);
        ::close(saved_);
        saved_ = -1;
    }
    fs::path file_;
    int saved_ = -1;
};

class TerminalOutput : public ::testing::Test {
protected:
    void SetUp() override {
        base = fs::temp_directory_path() / ("ws_term_" + std::to_string(::getpid()));
        eng::Log::setEcho(true);
        eng::Log::setVerbose(false);
        eng::Log::setFile((base.string() + ".log"));
    }
    void TearDown() override {
        eng::Log::setFile("");
        eng::Log::setVerbose(false);
        fs::remove(base.string() + ".log");
        fs::remove(base.string() + ".err");
    }
    fs::path base;
};

TEST_F(TerminalOutput, WarningsAndErrorsOnceInfoOnlyInTheLog) {
    StderrToFile err(base.string() + ".err");
    eng::Log::info("Loading banner ad.");
    eng::Log::warning("no sound device (ALSA: no card); playing silently");
    eng::Log::warning("no sound device (ALSA: no card); playing silently");
    eng::Log::error("cannot save: disk full");
    eng::Log::error("cannot save: disk full");
    eng::Log::warning("cannot save: disk full");  // the same text at another level is another line
    std::string shown = err.text();
    EXPECT_EQ(shown,
              "warning: no sound device (ALSA: no card); playing silently\n"
              "error: cannot save: disk full\n"
              "warning: cannot save: disk full\n");
    std::string log = readFile(base.string() + ".log");
    EXPECT_NE(log.find("Loading banner ad.\n"), std::string::npos);
    // Repeats are all in the file.
    EXPECT_NE(log.find("error: cannot save: disk full\nerror: cannot save: disk full\n"), std::string::npos) << log;
}

TEST_F(TerminalOutput, VerboseShowsEveryLine) {
    eng::Log::setVerbose(true);
    StderrToFile err(base.string() + ".err");
    eng::Log::info("Loading banner ad.");
    eng::Log::info("Loading banner ad.");
    eng::Log::warning("a warning seen before in another test");
    EXPECT_EQ(err.text(), "Loading banner ad.\nLoading banner ad.\nwarning: a warning seen before in another test\n");
}

// The game opens its log file after starting its helpers: what they log before is in the file,
// first and in order, and a flood before it opens is cut short rather than kept in memory.
TEST_F(TerminalOutput, LinesBeforeTheFileOpensAreHeldForIt) {
    const std::string file = base.string() + ".log";
    eng::Log::setFile("");
    fs::remove(file);
    eng::Log::setEcho(false);
    eng::Log::holdForFile();
    eng::Log::info("held 1");
    std::thread([] { eng::Log::warning("held 2, from a helper"); }).join();
    const std::string filler(1000, 'x');
    for (int i = 0; i < 400; ++i) eng::Log::info(filler);  // 400 KB: beyond what is held
    eng::Log::setFile(file);
    eng::Log::info("after");
    eng::Log::setEcho(true);
    const std::string log = readFile(file);
    EXPECT_EQ(log.rfind("held 1\nwarning: held 2, from a helper\nxxx", 0), 0u) << log.substr(0, 80);
    EXPECT_LT(log.size(), size_t{300} << 10);
    EXPECT_GT(log.size(), size_t{200} << 10);
    EXPECT_EQ(log.substr(log.size() - 6), "after\n");

    // Nothing is held once the file is open, or when the log has no file.
    eng::Log::setFile("");
    eng::Log::info("to no file");
    eng::Log::setFile(file);
    EXPECT_EQ(readFile(file).find("to no file"), std::string::npos);
}

TEST(StopSignals, FirstSignalDecidesTheExitCode) {
    eng::StopSignals::reset();
    EXPECT_FALSE(eng::StopSignals::stopRequested());
    EXPECT_EQ(eng::StopSignals::exitCode(0), 0);
    EXPECT_EQ(eng::StopSignals::exitCode(1), 1);
    eng::StopSignals::simulate(SIGINT);
    EXPECT_TRUE(eng::StopSignals::stopRequested());
    EXPECT_EQ(eng::StopSignals::exitCode(0), 130);
    eng::StopSignals::reset();
    eng::StopSignals::simulate(SIGTERM);
    EXPECT_EQ(eng::StopSignals::exitCode(1), 143);
    eng::StopSignals::reset();
}

TEST(StopSignals, ARealSignalIsCaughtAndWakesTheLoop) {
    eng::StopSignals::reset();
    std::atomic<int> woken{0};
    eng::StopSignals::install([&] { ++woken; });
    ::raise(SIGTERM);  // handled: the test process lives on
    for (int i = 0; i < 2000 && woken == 0; ++i) ::usleep(1000);
    EXPECT_TRUE(eng::StopSignals::stopRequested());
    EXPECT_EQ(eng::StopSignals::signalNumber(), SIGTERM);
    EXPECT_EQ(woken.load(), 1);
    eng::StopSignals::uninstall();
    eng::StopSignals::reset();
    // The previous handler (the default) is back.
    struct sigaction now {};
    sigaction(SIGTERM, nullptr, &now);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

}  // namespace
