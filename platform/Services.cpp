#include "platform/Services.h"

#include <QApplication>
#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QBuffer>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMediaDevices>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QSpacerItem>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <mutex>
#include <thread>

#include "platform/DesktopWallpaper.h"
#include "platform/FileOps.h"
#include "platform/PageOutput.h"
#include "platform/Sound.h"

namespace platform {

namespace {

QString qs(const std::string& s) { return QString::fromStdString(s); }

// A short message under a long title would make a box too narrow for its title, which the
// window manager then cuts ("Video Pr...p Maker"): the box is made as wide as its title needs.
void keepTitleWhole(QMessageBox& box)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    const int width = messageBoxWidthForTitle(box.windowTitle(), box.font());
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

class RealMessageBox final : public MessageBoxService {
public:
    Answer show(QWidget* parent, const std::string& text, const std::string& caption, Buttons buttons,
                Icon icon) override
    {
        QMessageBox box(parent);
        box.setText(qs(text));
        box.setWindowTitle(qs(caption));
        keepTitleWhole(box);
        switch (icon) {
        case Icon::None: break;
        case Icon::Information: box.setIcon(QMessageBox::Information); break;
        case Icon::Warning: box.setIcon(QMessageBox::Warning); break;
        case Icon::Error: box.setIcon(QMessageBox::Critical); break;
        case Icon::Question: box.setIcon(QMessageBox::Question); break;
        }
        switch (buttons) {
        case Buttons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
        case Buttons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
        case Buttons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
        case Buttons::YesNoCancel:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
        case Buttons::RetryCancel: box.setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel); break;
        }
        switch (box.exec()) {
        case QMessageBox::Ok: return Answer::Ok;
        case QMessageBox::Yes: return Answer::Yes;
        case QMessageBox::No: return Answer::No;
        case QMessageBox::Retry: return Answer::Retry;
        default: return buttons == Buttons::Ok ? Answer::Ok : Answer::Cancel;
        }
    }
};

}  // namespace

int messageBoxWidthForTitle(const QString& title, const QFont& font)
{
    // Window managers draw titles in a bolder face than a dialog's text, and put buttons and
    // an icon beside them.
    constexpr double kTitleFace = 1.2;
    constexpr int kTitleBarExtras = 160;
    QFont bold = font;
    bold.setBold(true);
    return int(QFontMetrics(bold).horizontalAdvance(title) * kTitleFace) + kTitleBarExtras;
}

std::unique_ptr<QFileDialog> makeFileDialog(QWidget* parent, const FileDialogRequest& request)
{
    auto dialog = std::make_unique<QFileDialog>(parent, qs(request.title), qs(request.startFolder));
    QStringList filters;
    for (const std::string& f : qtNameFilters(request.filter))
        filters << qs(f);
    if (!filters.isEmpty())
        dialog->setNameFilters(filters);
    if (!request.defaultSuffix.empty())
        dialog->setDefaultSuffix(qs(request.defaultSuffix));
    switch (request.mode) {
    case FileDialogRequest::Mode::OpenOne: dialog->setFileMode(QFileDialog::ExistingFile); break;
    case FileDialogRequest::Mode::OpenMany: dialog->setFileMode(QFileDialog::ExistingFiles); break;
    case FileDialogRequest::Mode::Save:
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        if (!request.confirmOverwrite)
            dialog->setOption(QFileDialog::DontConfirmOverwrite);
        break;
    case FileDialogRequest::Mode::Folder:
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        break;
    }
    if (!request.fileName.empty())
        dialog->selectFile(qs(request.fileName));
    return dialog;
}

namespace {

class RealFilePicker final : public FilePickerService {
public:
    FileDialogResult run(QWidget* parent, const FileDialogRequest& request) override
    {
        const std::unique_ptr<QFileDialog> made = makeFileDialog(parent, request);
        QFileDialog& dialog = *made;
        FileDialogResult result;
        result.accepted = dialog.exec() == QDialog::Accepted;
        result.folder = dialog.directory().absolutePath().toStdString();
        if (result.accepted) {
            for (const QString& f : dialog.selectedFiles())
                result.files.push_back(f.toStdString());
        }
        return result;
    }
};

// Sound effects play on a thread of their own, with its own event loop driving the audio sink,
// so a synchronous play can wait without pumping the caller's queue.
class RealSound final : public SoundService {
public:
    ~RealSound() override { shutdown(); }

    void play(const std::string& path, bool asynchronous) override
    {
        if (QMediaDevices::defaultAudioOutput().isNull())
            return;  // no device: nothing plays and nothing waits
        Result<std::vector<uint8_t>> bytes = readFile(path, 64u << 20);
        if (!bytes)
            return;
        Result<WavData> wav = parseWav(*bytes);
        if (!wav)
            return;
        const double seconds = wav->seconds();
        startThread();
        auto data = std::make_shared<WavData>(std::move(wav.value()));
        QMetaObject::invokeMethod(m_worker, [this, data] { playOnWorker(*data); }, Qt::QueuedConnection);
        if (!asynchronous)
            std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    }

    void shutdown()
    {
        if (!m_thread)
            return;
        QMetaObject::invokeMethod(
            m_worker,
            [this] {
                delete m_sink;
                m_sink = nullptr;
                delete m_buffer;
                m_buffer = nullptr;
            },
            Qt::BlockingQueuedConnection);
        m_thread->quit();
        m_thread->wait();
        delete m_worker;
        m_worker = nullptr;
        m_thread.reset();
    }

private:
    void startThread()
    {
        if (m_thread)
            return;
        m_thread = std::make_unique<QThread>();
        m_worker = new QObject;
        m_worker->moveToThread(m_thread.get());
        m_thread->start();
    }

    // Runs on the sound thread: a new sound replaces the one playing.
    void playOnWorker(const WavData& wav)
    {
        delete m_sink;
        m_sink = nullptr;
        delete m_buffer;
        QAudioFormat format;
        format.setSampleRate(wav.sampleRate);
        format.setChannelCount(wav.channels);
        format.setSampleFormat(wav.bitsPerSample == 8 ? QAudioFormat::UInt8 : QAudioFormat::Int16);
        m_buffer = new QBuffer;
        m_buffer->setData(reinterpret_cast<const char*>(wav.samples.data()), qsizetype(wav.samples.size()));
        m_buffer->open(QIODevice::ReadOnly);
        m_sink = new QAudioSink(QMediaDevices::defaultAudioOutput(), format);
        m_sink->start(m_buffer);
    }

    std::unique_ptr<QThread> m_thread;
    QObject* m_worker = nullptr;    // lives on m_thread
    QAudioSink* m_sink = nullptr;   // touched only on m_thread
    QBuffer* m_buffer = nullptr;    // touched only on m_thread
};

bool isWebAddress(const std::string& s) { return s.rfind("http://", 0) == 0 || s.rfind("https://", 0) == 0; }

class RealShell final : public ShellService {
public:
    bool open(const std::string& target) override
    {
        if (isWebAddress(target))
            return QDesktopServices::openUrl(QUrl(qs(target)));
        if (!pathExists(target))
            return false;
        return QDesktopServices::openUrl(QUrl::fromLocalFile(qs(target)));
    }

    // The desktop's opener, run by us rather than through QDesktopServices, which only says
    // whether the opener started: xdg-open ends with a failure when it finds no program.
    void openOrReport(const std::string& target, std::function<void()> failed) override
    {
        const bool web = isWebAddress(target);
        const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
        if ((!web && !pathExists(target)) || opener.isEmpty() || !QCoreApplication::instance()) {
            if (!open(target) && failed)
                failed();
            return;
        }
        // Owned by the application: one still running at the end (xdg-open waits for a browser
        // it started itself) is stopped then, the browser it started is not.
        auto* process = new QProcess(QCoreApplication::instance());
        process->setProgram(opener);
        process->setArguments({web ? qs(target) : QString::fromLatin1(QUrl::fromLocalFile(qs(target)).toEncoded())});
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->setStandardInputFile(QProcess::nullDevice());
        // Exactly one of the two ends a run: a start that failed finishes nothing. An opener
        // stopped because the program ends reports nothing.
        const auto done = [process, failed](bool nothingOpened) {
            if (nothingOpened && failed && !QCoreApplication::closingDown())
                failed();
            process->deleteLater();
        };
        QObject::connect(process, &QProcess::finished, process, [done](int code, QProcess::ExitStatus status) {
            done(status != QProcess::NormalExit || code != 0);
        });
        QObject::connect(process, &QProcess::errorOccurred, process, [done](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                done(true);
        });
        process->start();
    }

    bool openFolder(const std::string& folder) override
    {
        if (!isDirectory(folder))
            return false;
        return QDesktopServices::openUrl(QUrl::fromLocalFile(qs(folder)));
    }

    // The desktop's opener watched to its end, as for a file.
    void openFolderOrReport(const std::string& folder, std::function<void()> failed) override
    {
        if (!isDirectory(folder)) {
            if (failed)
                failed();
            return;
        }
        openOrReport(folder, std::move(failed));
    }

    // The desktop portal where there is one (its answer decides), else GNOME's setting as the
    // desktop's store holds it afterwards.
    bool setWallpaper(const std::string& path) override
    {
        if (!isRegularFile(path))
            return false;
        const std::string uri = QUrl::fromLocalFile(qs(path)).toString().toStdString();
        const wallpaper::Outcome portal = wallpaper::throughPortal(uri);
        if (portal != wallpaper::Outcome::NoWay)
            return portal == wallpaper::Outcome::Set;
        return wallpaper::throughGsettings(uri) == wallpaper::Outcome::Set;
    }
};

class RealClock final : public ClockService {
public:
    int64_t now() override { return static_cast<int64_t>(std::time(nullptr)); }
    double counterSeconds() override
    {
        using namespace std::chrono;
        return duration<double>(steady_clock::now().time_since_epoch()).count();
    }
};

// The C runtime's linear congruential generator, so that sequences do not depend on the C library.
class RealRandom final : public RandomService {
public:
    void seed(uint32_t value) override { m_state = value; }
    int next() override
    {
        m_state = m_state * 214013u + 2531011u;
        return static_cast<int>((m_state >> 16) & 0x7FFF);
    }

private:
    uint32_t m_state = 1;
};

// org.freedesktop.ScreenSaver on the session bus; silent where there is none.
class RealScreenSaver final : public ScreenSaverService {
public:
    uint32_t inhibit(const std::string& reason) override
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected())
            return 0;
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.ScreenSaver"),
                                                           QStringLiteral("/org/freedesktop/ScreenSaver"),
                                                           QStringLiteral("org.freedesktop.ScreenSaver"),
                                                           QStringLiteral("Inhibit"));
        call << QCoreApplication::applicationName() << QString::fromStdString(reason);
        const QDBusMessage reply = bus.call(call, QDBus::Block, 2000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return 0;
        return reply.arguments().first().toUInt();
    }

    void uninhibit(uint32_t cookie) override
    {
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (cookie == 0 || !bus.isConnected())
            return;
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.ScreenSaver"),
                                                           QStringLiteral("/org/freedesktop/ScreenSaver"),
                                                           QStringLiteral("org.freedesktop.ScreenSaver"),
                                                           QStringLiteral("UnInhibit"));
        call << cookie;
        bus.call(call, QDBus::Block, 2000);
    }
};

// Drops the user's input to every window while installed.
class InputSwallower final : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::ContextMenu:
            return true;
        default:
            return false;
        }
    }
};

class RealProcessLaunch final : public ProcessLaunchService {
public:
    int runAndWait(const std::string& executable, const std::vector<std::string>& argv) override
    {
        return runProgramWithInput(executable, argv, {});
    }
};

template <typename Interface, typename Real>
struct Slot {
    std::unique_ptr<Interface> installed;
    Interface& get()
    {
        if (!installed)
            installed = std::make_unique<Real>();
        return *installed;
    }
};

struct Registry {
    Slot<MessageBoxService, RealMessageBox> messageBox;
    Slot<FilePickerService, RealFilePicker> filePicker;
    Slot<SoundService, RealSound> sound;
    Slot<ShellService, RealShell> shell;
    Slot<ClockService, RealClock> clock;
    Slot<RandomService, RealRandom> random;
    Slot<ProcessLaunchService, RealProcessLaunch> processLaunch;
    bool randomSeeded = false;  // belongs to the random source installed
    Slot<ScreenSaverService, RealScreenSaver> screenSaver;
    std::unique_ptr<PageOutputService> pageOutput;
};

Registry& registry()
{
    static Registry r;
    static const bool cleanup = [] {
        // Audio objects must go before the application object does.
        qAddPostRoutine([] { registry().sound.installed.reset(); });
        return true;
    }();
    (void)cleanup;
    return r;
}

}  // namespace

void ShellService::openOrReport(const std::string& target, std::function<void()> failed)
{
    if (!open(target) && failed)
        failed();
}

void ShellService::openFolderOrReport(const std::string& folder, std::function<void()> failed)
{
    if (!openFolder(folder) && failed)
        failed();
}

MessageBoxService& Services::messageBox() { return registry().messageBox.get(); }
FilePickerService& Services::filePicker() { return registry().filePicker.get(); }
SoundService& Services::sound() { return registry().sound.get(); }
ShellService& Services::shell() { return registry().shell.get(); }
ClockService& Services::clock() { return registry().clock.get(); }
RandomService& Services::random() { return registry().random.get(); }
ScreenSaverService& Services::screenSaver() { return registry().screenSaver.get(); }
ProcessLaunchService& Services::processLaunch() { return registry().processLaunch.get(); }
PageOutputService& Services::pageOutput()
{
    std::unique_ptr<PageOutputService>& slot = registry().pageOutput;
    if (!slot)
        slot = makeSystemPageOutput();
    return *slot;
}
void Services::setPageOutput(std::unique_ptr<PageOutputService> s) { registry().pageOutput = std::move(s); }

void Services::setMessageBox(std::unique_ptr<MessageBoxService> s) { registry().messageBox.installed = std::move(s); }
void Services::setFilePicker(std::unique_ptr<FilePickerService> s) { registry().filePicker.installed = std::move(s); }
void Services::setSound(std::unique_ptr<SoundService> s) { registry().sound.installed = std::move(s); }
void Services::setShell(std::unique_ptr<ShellService> s) { registry().shell.installed = std::move(s); }
void Services::setClock(std::unique_ptr<ClockService> s) { registry().clock.installed = std::move(s); }
void Services::setProcessLaunch(std::unique_ptr<ProcessLaunchService> s)
{
    registry().processLaunch.installed = std::move(s);
}
void Services::setRandom(std::unique_ptr<RandomService> s)
{
    registry().random.installed = std::move(s);
    registry().randomSeeded = false;
}

void Services::seedRandomFromClockOnce()
{
    Registry& r = registry();
    if (r.randomSeeded)
        return;
    r.random.get().seed(uint32_t(clock().now()));
    r.randomSeeded = true;
}

void Services::setScreenSaver(std::unique_ptr<ScreenSaverService> s)
{
    registry().screenSaver.installed = std::move(s);
}

int runProgramWithInput(const std::string& executable, const std::vector<std::string>& argv,
                        const std::string& inputFile)
{
    // The program is spawned, not forked from this process: nothing of ours (nor of a library's
    // fork handlers) runs in the child between the start and the program taking over. Its
    // output goes where ours goes; its signals start from their defaults.
    std::vector<std::string> arguments = argv;
    if (arguments.empty())
        arguments.emplace_back();
    arguments[0] = executable;
    std::vector<char*> pointers;
    for (std::string& argument : arguments)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return -1;
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return -1;
    }
    sigset_t none;
    sigset_t defaults;
    sigemptyset(&none);
    sigfillset(&defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    bool prepared = true;
    if (!inputFile.empty())
        prepared = posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, inputFile.c_str(), O_RDONLY, 0) == 0;
    pid_t child = -1;
    // A bare name is looked for on PATH, a path is taken as it is.
    const bool started =
        prepared && posix_spawnp(&child, executable.c_str(), &actions, &attributes, pointers.data(), environ) == 0;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (!started)
        return -1;

    int status = 0;
    bool reaped = false;
    // True once the child has ended (or can no longer be waited for). A handler's own loop
    // (a dialog, a pump) can run the look below again after that: the status stays.
    const auto ended = [&](int options) {
        if (reaped)
            return true;
        pid_t result;
        do
            result = ::waitpid(child, &status, options);
        while (result < 0 && errno == EINTR);
        if (result < 0)
            status = -1;
        reaped = result != 0;
        return reaped;
    };
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) {
        ended(0);
    } else if (!ended(WNOHANG)) {
        // The caller's windows go on painting; clicks and keys meant for them are dropped, not
        // kept for later, until the program has ended.
        InputSwallower swallower;
        application->installEventFilter(&swallower);
        QEventLoop waiting;
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, &waiting, [&] {
            if (ended(WNOHANG))
                waiting.quit();
        });
        look.start(20);
        waiting.exec();
        application->removeEventFilter(&swallower);
    }
    if (status < 0 || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

std::string findExecutable(const std::string& name, const std::vector<std::string>& extraFolders)
{
    if (name.empty() || name.find('/') != std::string::npos)
        return {};
    QString found = QStandardPaths::findExecutable(qs(name));
    if (found.isEmpty() && !extraFolders.empty()) {
        QStringList folders;
        for (const std::string& folder : extraFolders)
            folders << qs(folder);
        found = QStandardPaths::findExecutable(qs(name), folders);
    }
    return found.toStdString();
}

Answer messageBox(QWidget* parent, const std::string& text, const std::string& caption, Buttons buttons, Icon icon)
{
    return Services::messageBox().show(parent, text, caption, buttons, icon);
}

std::vector<std::string> qtNameFilters(const std::string& filter)
{
    // Pairs of "description|patterns", ended by an empty pair.
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= filter.size()) {
        const size_t bar = filter.find('|', start);
        parts.push_back(filter.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    std::vector<std::string> out;
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        const std::string& description = parts[i];
        if (description.empty())
            break;
        std::string patterns;
        for (char c : parts[i + 1]) {
            if (c == ';')
                continue;
            patterns += c;
        }
        // Fold runs of blanks into one.
        std::string folded;
        for (char c : patterns) {
            if (c == ' ' && (folded.empty() || folded.back() == ' '))
                continue;
            folded += c;
        }
        while (!folded.empty() && folded.back() == ' ')
            folded.pop_back();
        // A Windows description names its patterns itself ("Images (*.bmp; *.jpg)"); Qt's
        // form puts them in parentheses at the end: they are said once, in Qt's form.
        std::string label = description;
        if (!label.empty() && label.back() == ')') {
            const size_t open = label.rfind('(');
            if (open != std::string::npos && label.find('*', open) != std::string::npos) {
                label.erase(open);
                while (!label.empty() && label.back() == ' ')
                    label.pop_back();
            }
        }
        out.push_back(label + " (" + folded + ")");
    }
    return out;
}

}  // namespace platform
