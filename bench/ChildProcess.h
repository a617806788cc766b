#pragma once

#include <sched.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

// Runs a program in a process of its own (no shell), optionally held to one core, and tells how
// long it took from start to exit and the most memory it had resident: how the benchmarks
// measure a fresh process, and how they run the outside tools they compare with.
struct ChildRun {
    bool ok = false;        // started, and exited with 0
    double seconds = 0;     // wall time from fork to exit
    double peakMB = 0;      // the child's largest resident set
    std::string output;     // what it wrote to its standard output
};

inline ChildRun runChild(const std::vector<std::string>& argv, const std::vector<std::pair<std::string, std::string>>& env = {},
                         bool oneCore = false)
{
    ChildRun run;
    int pipeFds[2];
    if (argv.empty() || ::pipe(pipeFds) != 0)
        return run;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return run;
    }
    if (pid == 0) {
        ::dup2(pipeFds[1], STDOUT_FILENO);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        for (const auto& [name, value] : env)
            ::setenv(name.c_str(), value.c_str(), 1);
        if (oneCore) {
            cpu_set_t set;
            CPU_ZERO(&set);
            CPU_SET(sched_getcpu() < 0 ? 0 : sched_getcpu(), &set);
            ::sched_setaffinity(0, sizeof set, &set);
        }
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        run.output.append(buffer, size_t(n));
    ::close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakMB = double(usage.ru_maxrss) / 1024.0;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// This benchmark program's own path, for running itself as a child.
inline std::string selfPath()
{
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    return n > 0 ? std::string(path, size_t(n)) : std::string();
}
