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

bool ChildRun::failed() const { return timedOut || !WIFEXITED(status) || WEXITSTATUS(status) != 0; }

bool registerChildCase(const char* variable, const char* suite, const char* name, void (*run)())
{
    const char* wanted = std::getenv(variable);
    if (!wanted || std::strcmp(wanted, name) != 0)
        return false;
    testing::RegisterTest(suite, name, nullptr, nullptr, __FILE__, __LINE__,
                          [run]() -> testing::Test* { return new ChildCase(run); });
    return true;
}

// Started with posix_spawn, not QProcess: under ThreadSanitizer the runtime's handling of a clone
// made inside Qt fails its own checks in a process where Qt's calls are left out.
ChildRun runChildCase(const char* variable, const char* suite, const char* name,
                      const std::vector<std::string>& settings, int deadlineSeconds)
{
    const std::string log = makeTempFolder("child") + "/output.txt";
    std::string program = QCoreApplication::applicationFilePath().toStdString();
    std::string filter = std::string("--gtest_filter=") + suite + "." + name;
    char* argv[] = {program.data(), filter.data(), nullptr};
    std::vector<std::string> own = settings;
    own.push_back(std::string(variable) + "=" + name);
    const auto setHere = [&own](const char* entry) {
        for (const std::string& setting : own) {
            const size_t nameLength = setting.find('=') + 1;
            if (std::strncmp(entry, setting.c_str(), nameLength) == 0)
                return true;
        }
        return false;
    };
    std::vector<char*> environment;
    for (char** entry = environ; *entry; ++entry) {
        if (!setHere(*entry))
            environment.push_back(*entry);
    }
    for (std::string& setting : own)
        environment.push_back(setting.data());
    environment.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    ChildRun result;
    pid_t pid = -1;
    const int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environment.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        result.output = std::string("posix_spawn: ") + std::strerror(error);
        return result;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(deadlineSeconds);
    for (;;) {
        const pid_t ended = ::waitpid(pid, &result.status, WNOHANG);
        if (ended == pid || (ended < 0 && errno != EINTR))
            break;
        if (std::chrono::steady_clock::now() > deadline) {
            result.timedOut = true;
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, &result.status, 0) < 0 && errno == EINTR) {
            }
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    result.output = readFileText(log);
    if (result.timedOut)
        result.output += "\n(killed: the child ran past its deadline)";
    return result;
}

}  // namespace testsupport
