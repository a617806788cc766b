/*
 * Starts programs as child processes with posix_spawn and collects what they printed. runProgram
 * sends standard input from /dev/null and writes standard output and standard error to files in a
 * fresh temporary folder. It polls the child until it ends or its deadline passes, then reads
 * those files. runChildCase runs this same test executable on one test, adding an environment
 * variable. In the child, registerChildCase sees that variable and registers the test, so it
 * exists only there.
 */
#include "ChildRun.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "TestEnv.h"

extern char** environ;

namespace testsupport {

namespace {

class ChildCase : public testing::Test {
public:
    explicit ChildCase(void (*run)()) : m_run(run) {}
    void TestBody() override { m_run(); }

private:
    void (*m_run)();
};

}  // namespace

// A timeout, an end by a signal, or a nonzero exit code each count as a failure.
bool ChildRun::failed() const { return timedOut || !WIFEXITED(status) || WEXITSTATUS(status) != 0; }

bool registerChildCase(const char* variable, const char* suite, const char* name, void (*run)())
{
    // In the parent the variable is unset, or names another case, so nothing is registered and the
    // test cannot run outside its child.
    const char* wanted = std::getenv(variable);
    if (!wanted || std::strcmp(wanted, name) != 0)
        return false;
    testing::RegisterTest(suite, name, nullptr, nullptr, __FILE__, __LINE__,
                          [run]() -> testing::Test* { return new ChildCase(run); });
    return true;
}

ChildRun runProgram(const std::vector<std::string>& argv, const std::vector<std::string>& settings, int deadlineSeconds)
{
    ChildRun result;
    // An empty argv gets the default result: status -1, not timed out, and no text.
    if (argv.empty())
        return result;
    const std::string folder = makeTempFolder("child");
    const std::string outputFile = folder + "/output.txt";
    const std::string errorFile = folder + "/errors.txt";
    // The strings are copied so that data() gives the writable char* that spawn takes, and the
    // copies outlive the call.
    std::vector<std::string> arguments = argv;
    std::vector<char*> argumentPointers;
    for (std::string& argument : arguments)
        argumentPointers.push_back(argument.data());
    argumentPointers.push_back(nullptr);
    std::vector<std::string> own = settings;
    const auto setHere = [&own](const char* entry) {
        for (const std::string& setting : own) {
            // The length includes the '=', so the setting "PATH=x" matches only entries starting
            // with "PATH=", and not "PATHS=...".
            const size_t nameLength = setting.find('=') + 1;
            if (std::strncmp(entry, setting.c_str(), nameLength) == 0)
                return true;
        }
        return false;
    };
    std::vector<char*> environment;
    // Inherited entries whose name a setting gives are left out, and the settings are added after
    // them, so each such name appears once with the setting's value.
    for (char** entry = environ; *entry; ++entry) {
        if (!setHere(*entry))
            environment.push_back(*entry);
    }
    for (std::string& setting : own)
        environment.push_back(setting.data());
    environment.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With input from /dev/null the child never waits on a terminal. Its output goes to files
    // rather than pipes, so it cannot stall on a full pipe while the parent only polls.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    // posix_spawnp searches PATH when the name has no slash, and returns an error number instead
    // of setting errno.
    const int error = posix_spawnp(&pid, arguments[0].c_str(), &actions, nullptr, argumentPointers.data(), environment.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        result.errors = arguments[0] + ": " + std::strerror(error);
        return result;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(deadlineSeconds);
    for (;;) {
        // WNOHANG lets the loop check the deadline between 5 ms sleeps. EINTR is retried, and any
        // other error ends the wait.
        const pid_t ended = ::waitpid(pid, &result.status, WNOHANG);
        if (ended == pid || (ended < 0 && errno != EINTR))
            break;
        if (std::chrono::steady_clock::now() > deadline) {
            result.timedOut = true;
            ::kill(pid, SIGKILL);
            // After SIGKILL a blocking wait reaps the child, so no zombie is left and status
            // records the signal.
            while (::waitpid(pid, &result.status, 0) < 0 && errno == EINTR) {
            }
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    result.output = readFileText(outputFile);
    result.errors = readFileText(errorFile);
    if (result.timedOut)
        result.errors += "\n(killed: " + arguments[0] + " ran past its deadline)";
    return result;
}

ChildRun runChildCase(const char* variable, const char* suite, const char* name,
                      const std::vector<std::string>& settings, int deadlineSeconds)
{
    std::vector<std::string> own = settings;
    own.push_back(std::string(variable) + "=" + name);
    ChildRun run = runProgram({QCoreApplication::applicationFilePath().toStdString(),
                               std::string("--gtest_filter=") + suite + "." + name},
                              own, deadlineSeconds);
    // Sanitizer reports go to standard error, so appending it lets a caller search a single
    // string.
    run.output += run.errors;
    return run;
}

}  // namespace testsupport
