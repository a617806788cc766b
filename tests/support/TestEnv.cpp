/*
 * Helpers that tests use to make and read files and to observe the program. They cover folders
 * under the shared test root and a save killed at its rename by a seccomp filter in a forked
 * child. They also capture log lines through the platform log hook, set an alarm against hangs,
 * switch to a Turkish C locale, and close a modal dialog left open. Each guard type undoes its
 * effect in its destructor.
 */
#include "TestEnv.h"

#include <gtest/gtest.h>

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cstddef>
#include <iterator>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include "platform/FileOps.h"
#include "platform/LogHook.h"
#include "platform/WindowSurface.h"

namespace testsupport {

std::string makeTempFolder(const std::string& name)
{
    // The counter keeps names unique within the process even when a name repeats, as in "t3-save".
    static std::atomic<int> counter{0};
    const std::string path = testRoot() + "/t" + std::to_string(++counter) + "-" + name;
    std::filesystem::create_directories(path);
    return path;
}

void writeFile(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // As an ASSERT inside a void helper, a failure returns from writeFile only, not from the
    // calling test.
    ASSERT_TRUE(out.good()) << "cannot write " << path;
}

namespace {

// Makes the kernel kill this process the moment it renames a file: no rename runs after this.
bool dieAtTheNextRename()
{
    // The filter loads the syscall number, and each rename variant jumps to the final kill
    // instruction. The offsets count skipped instructions, 3, 2 and 1 from the three checks.
    struct sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(struct seccomp_data, nr)),
#ifdef __NR_rename
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_rename, 3, 0),
#else
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat2, 3, 0),
#endif
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat2, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
    };
    struct sock_fprog program = {static_cast<unsigned short>(std::size(filter)), filter};
    // The kernel requires no_new_privs before an unprivileged process installs a filter.
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

}  // namespace

std::string leaveAsideOfAKilledSave(const std::string& path, const std::string& bytes)
{
    const std::filesystem::path target(path);
    const std::string folder = target.parent_path().string();
    // Every entry, hidden ones too: the aside file is a hidden temporary of the saving process.
    auto asides = [&] {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.is_regular_file() && entry.path().filename() != target.filename())
                found.push_back(entry.path().filename().string());
        }
        return found;
    };
    // The listing taken before the save makes only an entry that the killed save created count.
    const std::vector<std::string> before = asides();
    const pid_t child = ::fork();
    if (child == 0) {
        // A zero core limit keeps the killed child from dumping core.
        const struct rlimit noCore = {0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        platform::AtomicFile file(path);
        // The filter goes in after open and write, so only the rename in commit meets it. Any
        // earlier failure exits with status 1, which the SIGSYS expectation then reports.
        if (file.open() && file.writeBytes(bytes.data(), bytes.size()) && dieAtTheNextRename())
            file.commit();
        ::_exit(1);
    }
    int status = 0;
    EXPECT_EQ(::waitpid(child, &status, 0), child);
    // SECCOMP_RET_KILL_PROCESS ends the child with SIGSYS.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSYS) << "the save did not get as far as its rename";
    for (const std::string& name : asides()) {
        if (std::find(before.begin(), before.end(), name) == before.end())
            return folder + "/" + name;
    }
    ADD_FAILURE() << "the killed save left nothing beside " << path;
    return {};
}

std::string readFileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

uint32_t surfacePixel(const platform::WindowSurface& window, int x, int y) { return window.pixel(x, y); }

LogCapture::LogCapture()
{
    // The hook captures this object, so the destructor clears the hook before the object goes
    // away.
    platform::setLogHook([this](const std::string& line) { lines.push_back(line); });
}

LogCapture::~LogCapture() { platform::setLogHook({}); }

bool LogCapture::mentions(const std::string& text) const
{
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

// Left at its default, SIGALRM ends the process after 20 seconds; the destructor cancels the
// alarm.
HangGuard::HangGuard() { ::alarm(20); }

HangGuard::~HangGuard() { ::alarm(0); }

// The locale name is copied because the next setlocale call may overwrite the string it returned.
TurkishLocale::TurkishLocale() : m_before(std::setlocale(LC_ALL, nullptr))
{
    inForce = std::setlocale(LC_ALL, "tr_TR.UTF-8") != nullptr;
    EXPECT_TRUE(inForce) << "scripts/install-deps.sh makes tr_TR.UTF-8";
    if (inForce)
        EXPECT_NE(std::tolower('I'), 'i') << "the locale folds its own way";
}

TurkishLocale::~TurkishLocale() { std::setlocale(LC_ALL, m_before.c_str()); }

ModalDeadline::ModalDeadline(int milliseconds) : m_timer(std::make_unique<QTimer>())
{
    // The timer repeats; on each timeout only an active modal QDialog is ended, with result 0, and
    // the end is recorded.
    QObject::connect(m_timer.get(), &QTimer::timeout, [this] {
        if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            m_ended = true;
            modal->done(0);
        }
    });
    m_timer->start(milliseconds);
}

ModalDeadline::~ModalDeadline() = default;

}  // namespace testsupport
