#pragma once

#include <string>
#include <vector>

// Programs run from tests, started with posix_spawn. Not with QProcess: its fork of a process
// that runs threads fails the ThreadSanitizer runtime's checks (a clone made inside Qt, whose
// calls the threads build leaves out), and only a spawn keeps the child to what it asks for.
//
// Faults that end a process (a sanitizer's report, a crash) are proven in a child: the test
// program runs itself again on one test that only the child registers, and the parent reads what
// the child printed.

namespace testsupport {

struct ChildRun {
    int status = -1;     // as waitpid gives it
    bool timedOut = false;
    std::string output;  // standard output (a child case's: its standard error after it)
    std::string errors;  // standard error

    // Whether the child ended other than by passing: a failed test, a sanitizer's report, a signal.
    bool failed() const;
};

// Runs the program (argv[0], looked up on PATH when it has no '/') with the settings
// ("NAME=value") in place of the environment's own, and waits for it; a program that runs past
// the deadline is killed (timedOut). A program that cannot be started has status -1 and its
// reason as output.
ChildRun runProgram(const std::vector<std::string>& argv, const std::vector<std::string>& settings = {},
                    int deadlineSeconds = 120);

// In the child only (where the variable is set in the environment): registers the test
// Suite.Name that runs `run`, for the case the variable names. Returns whether it did.
bool registerChildCase(const char* variable, const char* suite, const char* name, void (*run)());

// Runs this program on the test Suite.Name with variable=name added to the environment, and the
// settings ("NAME=value") in place of the environment's own; a child that runs past the deadline
// is killed (timedOut).
ChildRun runChildCase(const char* variable, const char* suite, const char* name,
                      const std::vector<std::string>& settings = {}, int deadlineSeconds = 120);

}  // namespace testsupport
