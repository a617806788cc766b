// The main of every test program: each test process gets its own temporary HOME and XDG
// folders, TZ=UTC, LC_ALL=C and the offscreen platform; before every test that environment is
// put back, the settings are emptied and a fresh set of service fakes is installed, so no test
// depends on the ones before it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "Fakes.h"
#include "TestEnv.h"
#include "platform/ProgramKind.h"
#include "platform/Settings.h"

// The sanitizers' options and the leaks of system libraries that tests/lsan.supp names, built
// in: the discovered tests take their environment as one flat list, so *SAN_OPTIONS does not
// reach them.
extern "C" const char* __ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}

// GLib's own leaks (per-thread data it holds only in thread-local storage, which the OpenGL
// programs leave out of the check) are left out by the functions that allocate them: GLib's
// allocator. The check's unwinder follows frame pointers, which GLib does not keep, so a stack
// through GLib ends at its first frame and one of GLib's blocks shows as calloc <- g_malloc0.
// Our code never allocates through GLib's allocator, so a leak of ours stays in sight wherever
// it runs, in a slot that GLib's event loop calls too; a suppression by the library's name
// (leak:libglib-2.0) matched any stack with a GLib frame in it and hid exactly those
// (tests/support/MemoryReportTest.cpp proves it with the full unwinder).
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\nleak:libdbus\nleak:libEGL\nleak:libGLX\nleak:libgallium\nleak:swrast_dri\n"
           "leak:libassimp\nleak:add_to_global_resize\nleak:libsrt-gnutls\nleak:libpulse\n"
           "leak:^g_malloc$\nleak:^g_malloc0$\nleak:^g_malloc_n$\nleak:^g_malloc0_n$\nleak:^g_realloc$\n"
           "leak:^g_realloc_n$\nleak:^g_try_malloc$\nleak:^g_try_malloc0$\nleak:^g_slice_alloc$\n"
           "leak:^g_slice_alloc0$\n";
}

// Defined in the OpenGL test programs only (tests/support/OpenGlChecks.cpp): the driver's locks
// are left out with its calls, but the GLX library takes some that the driver releases, which
// the deadlock detector cannot balance (it stops once it counts 64 held); those programs run
// without it.
extern "C" __attribute__((weak)) const bool quorvane_opengl_program;

// ThreadSanitizer (the threads build): a report fails the test. The libraries that are not
// built with it show it nothing of their own memory and locking (Qt's and glib's locks are
// futexes it cannot see); all it sees of them are their calls into the C library (malloc, free,
// memcpy), which then look like races when their threads hand memory over. Those calls are left
// out, library by library: Qt and the plugins and libraries Qt loads for a platform, fonts and
// picture writers (glib's allocator under Qt's threads was one), FFmpeg, PulseAudio, and the
// software OpenGL driver (Mesa's swrast_dri, whose worker threads sync through futexes of their
// own). Not the GL dispatch and GLX libraries around the driver: they are unloaded at exit, and
// the runtime stops when a library it leaves out is unloaded; nor do they report anything.
// called_from_lib leaves out only calls made from that library itself, never our own code,
// wherever it runs: a race of ours on a thread Qt started or in a slot Qt's event loop calls
// is still reported (tests/support/ThreadReportTest.cpp). Suppressions by a library's frames in
// a stack (race:) would hide exactly those, and ignore_noninstrumented_modules would hide the
// C-library calls our own code makes. Each name must match one library only, or the runtime
// stops: hence the leading '/' and the '.so.' or '.so$' endings.
extern "C" const char* __tsan_default_options()
{
    if (&quorvane_opengl_program != nullptr)
        return "halt_on_error=1:detect_deadlocks=0";
    return "halt_on_error=1:second_deadlock_stack=1";
}

extern "C" const char* __tsan_default_suppressions()
{
    return
        // Qt
        "called_from_lib:/libQt6Core.so.\ncalled_from_lib:/libQt6Gui.so.\ncalled_from_lib:/libQt6Widgets.so.\n"
        "called_from_lib:/libQt6Multimedia.so.\ncalled_from_lib:/libQt6DBus.so.\ncalled_from_lib:/libQt6Network.so.\n"
        "called_from_lib:/libQt6OpenGL.so.\ncalled_from_lib:/libQt6PrintSupport.so.\ncalled_from_lib:/libQt6Test.so.\n"
        "called_from_lib:/libQt6XcbQpa.so.\n"
        // the event loop's and the platform's libraries under Qt
        "called_from_lib:/libglib-2.0.so.\ncalled_from_lib:/libgobject-2.0.so.\ncalled_from_lib:/libgio-2.0.so.\n"
        "called_from_lib:/libgmodule-2.0.so.\ncalled_from_lib:/libdbus-1.so.\n"
        "called_from_lib:/libfontconfig.so.\ncalled_from_lib:/libfreetype.so.\ncalled_from_lib:/libharfbuzz.so.\n"
        // Qt's platform and picture format plugins and the libraries they write and read with
        "called_from_lib:/libqoffscreen.so$\ncalled_from_lib:/libqxcb.so$\n"
        "called_from_lib:/libqgif.so$\ncalled_from_lib:/libqicns.so$\ncalled_from_lib:/libqico.so$\n"
        "called_from_lib:/libqjpeg.so$\ncalled_from_lib:/libqmng.so$\ncalled_from_lib:/libqtga.so$\n"
        "called_from_lib:/libqtiff.so$\ncalled_from_lib:/libqwbmp.so$\ncalled_from_lib:/libqwebp.so$\n"
        "called_from_lib:/libpng16.so.\ncalled_from_lib:/libtiff.so.\ncalled_from_lib:/libwebp.so.\n"
        "called_from_lib:/libwebpdemux.so.\ncalled_from_lib:/libwebpmux.so.\ncalled_from_lib:/libmng.so.\n"
        // FFmpeg and PulseAudio
        "called_from_lib:/libavcodec.so.\ncalled_from_lib:/libavformat.so.\ncalled_from_lib:/libavutil.so.\n"
        "called_from_lib:/libswscale.so.\ncalled_from_lib:/libswresample.so.\n"
        "called_from_lib:/libpulse.so.\ncalled_from_lib:/libpulsecommon-\n"
        // the software OpenGL driver
        "called_from_lib:/swrast_dri.so$\n";
}

namespace {

std::string g_root;

// The environment every test starts from: a test that changes one of these (to point the cache
// somewhere else, say) changes it for itself only.
std::vector<std::pair<std::string, std::string>> g_environment;

// Each test gets a home folder of its own, so the default collection root (under the pictures
// folder) holds nothing an earlier test left there.
void restoreEnvironment()
{
    static int tests = 0;
    for (const auto& [name, value] : g_environment)
        ::setenv(name.c_str(), value.c_str(), 1);
    const std::string home = g_root + "/home/" + std::to_string(++tests);
    std::filesystem::create_directories(home);
    ::setenv("HOME", home.c_str(), 1);
    ::tzset();
}

// Every test starts as the main program on its first start: no stored settings, whatever the
// tests before it saved.
void startAsFreshMainProgram()
{
    using platform::ProgramKind;
    platform::setProgramKind(ProgramKind::Main);
    for (ProgramKind kind : {ProgramKind::Main, ProgramKind::Gallery, ProgramKind::ScreenSaver, ProgramKind::Player}) {
        QSettings settings(QSettings::NativeFormat, QSettings::UserScope, platform::SettingsStore::organisation(),
                           platform::SettingsStore::profileApplication(kind));
        settings.clear();
    }
}

void setUpEnvironment()
{
    char pattern[] = "/tmp/quorvane-test-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    if (!made)
        std::abort();
    g_root = made;
    for (const char* sub : {"home", "config", "cache", "data", "runtime"})
        std::filesystem::create_directories(g_root + "/" + sub);
    std::filesystem::permissions(g_root + "/runtime", std::filesystem::perms::owner_all);
    ::setenv("HOME", (g_root + "/home").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (g_root + "/config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (g_root + "/cache").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (g_root + "/data").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (g_root + "/runtime").c_str(), 1);
    ::setenv("TZ", "UTC", 1);
    ::setenv("LC_ALL", "C", 1);
    ::setenv("QUORVANE_SYSTEM_DIR", QUORVANE_TEST_DATA_DIR, 0);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "TZ",
                             "LC_ALL", "QUORVANE_SYSTEM_DIR", "QT_QPA_PLATFORM"})
        g_environment.emplace_back(name, std::getenv(name));
    restoreEnvironment();
    ::tzset();
}

class FreshFakes : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override
    {
        restoreEnvironment();
        startAsFreshMainProgram();
        testsupport::installFakes();
    }
};

}  // namespace

namespace testsupport {

const std::string& testRoot() { return g_root; }

}  // namespace testsupport

int main(int argc, char** argv)
{
    setUpEnvironment();
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    std::setlocale(LC_TIME, "C");
    testing::UnitTest::GetInstance()->listeners().Append(new FreshFakes);
    testsupport::installFakes();
    const int result = RUN_ALL_TESTS();
    std::error_code ec;
    std::filesystem::remove_all(g_root, ec);
    return result;
}
