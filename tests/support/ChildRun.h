#pragma once

#include <string>
#include <vector>

// Faults that end a process (a sanitizer's report, a crash) are proven in a child: the test
// program runs itself again on one test that only the child registers, and the parent reads what
// the child printed.

namespace testsupport {

struct ChildRun {
    int status = -1;     // as waitpid gives it
    bool timedOut = false;
    std::string output;  // standard output and error together

    // Whether the child ended other than by passing: a failed test, a sanitizer's report, a signal.
    bool failed() const;
};

// In the child only (where the variable is set in the environment): registers the test
// Suite.Name that runs `run`, for the case the variable names. Returns whether it did.
bool registerChildCase(const char* variable, const char* suite, const char* name, void (*run)());

// Runs this program on the test Suite.Name with variable=name added to the environment, and the
// settings ("NAME=value") in place of the environment's own; a child that runs past the deadline
// is killed (timedOut).
ChildRun runChildCase(const char* variable, const char* suite, const char* name,
                      const std::vector<std::string>& settings = {}, int deadlineSeconds = 120);

}  // namespace testsupport
