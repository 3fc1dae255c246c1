// Start to first paint of the main window on the simulated keyboard: starts the program
// again and again, each time as a user would (a fresh process, the simulated keyboard's
// memory in a file), and takes the moment the program reports its first paint
// (QORVANT_EXIT_AFTER_FIRST_PAINT). Prints every run and the median and best of the wall
// time from start to first paint and of the CPU time the program had used by then.
//
//     bench-startup [RUNS]       (default 15; runs on the display of the environment)

#include "TempDir.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

long long monotonicNs() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

struct Run {
    double wallMs = -1;
    double cpuMs = -1;
};

Run startOnce(const std::string& program, const fs::path& state) {
    int out[2];
    if (::pipe(out) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    ::posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.push_back(*e);
    env.push_back("QORVANT_EXIT_AFTER_FIRST_PAINT=1");
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string stateArg = state.string();
    char simulate[] = "--simulate";
    char stateOption[] = "--state";
    std::vector<char*> argv{const_cast<char*>(program.c_str()), simulate, stateOption,
                            stateArg.data(), nullptr};
    const long long started = monotonicNs();
    pid_t pid = -1;
    const int rc =
        ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    Run run;
    if (rc == 0) {
        std::string text;
        char buf[256];
        for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;)
            text.append(buf, std::size_t(n));
        long long paintedNs = 0;
        double cpu = 0;
        if (const auto at = text.find("first-paint");
            at != std::string::npos &&
            std::sscanf(text.c_str() + at, "first-paint monotonic-ns=%lld cpu-ms=%lf", &paintedNs,
                        &cpu) == 2) {
            run.wallMs = double(paintedNs - started) / 1e6;
            run.cpuMs = cpu;
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
    }
    ::close(out[0]);
    return run;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 15;
    const fs::path program = fs::read_symlink("/proc/self/exe").parent_path() / "QORVANT";
    const TempDir tmp("qorvant-startup");
    std::vector<double> wall, cpu;
    std::printf("start to first paint of the main window (%s)\n",
                std::getenv("DISPLAY")           ? std::getenv("DISPLAY")
                : std::getenv("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM")
                                                 : "default platform");
    for (int i = 0; i < runs; ++i) {
        const Run r = startOnce(program.string(), tmp.path() / "keyboard.state");
        if (r.wallMs < 0) {
            std::fprintf(stderr, "run %d: no first paint reported\n", i + 1);
            return 1;
        }
        std::printf("run %2d: %7.1f ms wall, %7.1f ms CPU\n", i + 1, r.wallMs, r.cpuMs);
        wall.push_back(r.wallMs);
        cpu.push_back(r.cpuMs);
    }
    std::printf("median: %7.1f ms wall, %7.1f ms CPU\n", median(wall), median(cpu));
    std::printf("best:   %7.1f ms wall, %7.1f ms CPU\n",
                *std::min_element(wall.begin(), wall.end()),
                *std::min_element(cpu.begin(), cpu.end()));
    return 0;
}
