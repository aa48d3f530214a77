#pragma once
// Runs the wordsight binary of this build with arguments (no shell in between), standard output
// dropped and standard error kept for the test's messages.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace wstest {

struct ProgramRun {
    int code = -1;    // exit code; 128 + signal when killed
    std::string err;  // standard error
};

// A started run; finish() waits for it.
struct StartedRun {
    pid_t pid = -1;
    std::filesystem::path errFile;
    std::string error;  // set when it could not start
};

// `env` empty: this process's environment. Standard output goes to `outFile` (dropped when empty).
inline StartedRun startWordsight(std::vector<std::string> args, const std::filesystem::path& errFile,
                                 std::vector<std::string> env = {}, const std::filesystem::path& outFile = {}) {
    std::string bin = WS_TEST_BINARY_DIR "/wordsight";
    args.insert(args.begin(), bin);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Sanitizer settings carry over into a given environment.
    for (const char* keep : {"ASAN_OPTIONS", "UBSAN_OPTIONS"})
        if (const char* v = std::getenv(keep); v && !env.empty()) env.push_back(std::string(keep) + "=" + v);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (outFile.empty())
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    else
        posix_spawn_file_actions_addopen(&fa, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    StartedRun s;
    s.errFile = errFile;
    int rc = posix_spawn(&s.pid, bin.c_str(), &fa, nullptr, argv.data(), env.empty() ? environ : envp.data());
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) {
        s.pid = -1;
        s.error = "cannot start " + bin;
    }
    return s;
}

inline ProgramRun finishWordsight(const StartedRun& s) {
    ProgramRun r;
    if (s.pid < 0) {
        r.err = s.error;
        return r;
    }
    int status = 0;
    waitpid(s.pid, &status, 0);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::ifstream in(s.errFile);
    r.err.assign(std::istreambuf_iterator<char>(in), {});
    return r;
}

// `env` empty: this process's environment. Standard output goes to `outFile` (dropped when empty).
inline ProgramRun runWordsight(std::vector<std::string> args, const std::filesystem::path& errFile,
                               std::vector<std::string> env = {}, const std::filesystem::path& outFile = {}) {
    return finishWordsight(startWordsight(std::move(args), errFile, std::move(env), outFile));
}

}  // namespace wstest
