/*
 * Supplies the test doubles for the platform services and the accessors that reach them.
 * installFakes creates a fresh fake of each kind and passes ownership to platform::Services. It
 * keeps a raw pointer to each one in g_current, which the accessor functions dereference. The
 * scripted fakes take answers from the front of their queues and fall back to a fixed default once
 * a queue is empty. The recorders append every call they receive. RecordingPageOutput counts each
 * document start it is asked for and checks that number against its refuse and fail lists. It then
 * hands out a RecordedJob that writes its pages back into the owner's jobs.
 */
#include "Fakes.h"

#include <algorithm>

namespace testsupport {

namespace {

// These pointers do not own the fakes; Services owns them once they are installed.
struct Current {
    ScriptedMessageBox* messageBox = nullptr;
    ScriptedFilePicker* filePicker = nullptr;
    RecordingSound* sound = nullptr;
    RecordingShell* shell = nullptr;
    FakeClock* clock = nullptr;
    FakeRandom* random = nullptr;
    RecordingScreenSaver* screenSaver = nullptr;
    RecordingLauncher* launcher = nullptr;
    RecordingPageOutput* pageOutput = nullptr;
};

Current g_current;

template <typename Fake, typename Setter>
Fake* install(Setter setter)
{
    auto fake = std::make_unique<Fake>();
    // The raw pointer is taken before the move, because the unique_ptr is empty afterwards.
    Fake* raw = fake.get();
    setter(std::move(fake));
    return raw;
}

}  // namespace

platform::Answer ScriptedMessageBox::show(QWidget*, const std::string& text, const std::string& caption,
                                          platform::Buttons buttons, platform::Icon)
{
    // The text and caption are recorded before answering, even when an answer is scripted, so a
    // test can count the boxes shown.
    texts.push_back(text);
    captions.push_back(caption);
    if (whileShown)
        whileShown(text);
    if (!answers.empty()) {
        const platform::Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    // Without a script the answer is Ok for Ok and OkCancel, No for YesNo, and Cancel for any
    // other button set.
    switch (buttons) {
    case platform::Buttons::Ok:
    case platform::Buttons::OkCancel: return platform::Answer::Ok;
    case platform::Buttons::YesNo: return platform::Answer::No;
    default: return platform::Answer::Cancel;
    }
}

platform::FileDialogResult ScriptedFilePicker::run(QWidget*, const platform::FileDialogRequest& request)
{
    requests.push_back(request);
    // An empty script returns a default-constructed result.
    if (results.empty())
        return {};
    platform::FileDialogResult r = results.front();
    results.pop_front();
    return r;
}

bool RecordingShell::open(const std::string& target)
{
    opened.push_back(target);
    return answer;
}

bool RecordingShell::openFolder(const std::string& folder)
{
    folders.push_back(folder);
    return answer;
}

bool RecordingShell::setWallpaper(const std::string& path)
{
    wallpapers.push_back(path);
    return answer;
}

int FakeRandom::next()
{
    // For example, values {3, 5} give 3, then 5, then 5 on every later call.
    if (!values.empty()) {
        m_last = values.front();
        values.pop_front();
    }
    return m_last;
}

uint32_t RecordingScreenSaver::inhibit(const std::string& reason)
{
    reasons.push_back(reason);
    active.push_back(m_next);
    // Cookies count up from 1, and each one stays in active until it is released.
    return m_next++;
}

void RecordingScreenSaver::uninhibit(uint32_t cookie)
{
    // An unknown cookie, or one already released, is ignored, and only the first match is removed.
    const auto it = std::find(active.begin(), active.end(), cookie);
    if (it != active.end())
        active.erase(it);
}

int RecordingLauncher::runAndWait(const std::string& executable, const std::vector<std::string>& argv)
{
    // Every launch is recorded, whether or not a result is scripted for it.
    launches.push_back(Launch{executable, argv});
    if (results.empty())
        return 0;
    const int result = results.front();
    results.pop_front();
    return result;
}

namespace {

// Holds an index into the owner's jobs rather than a reference to the Job, because later
// startDocument calls push to that vector and can move its elements.
class RecordedJob final : public platform::PageJob {
public:
    RecordedJob(RecordingPageOutput& owner, size_t index, bool refusePage, bool failEnd)
        : m_owner(owner), m_index(index), m_refusePage(refusePage), m_failEnd(failEnd)
    {
    }
    QImage* startPage() override
    {
        if (m_owner.onPageStart)
            m_owner.onPageStart();
        if (m_refusePage)
            return nullptr;
        // Each start gives a new white page of the metrics' size, so no drawing carries over from
        // the previous page.
        m_page = QImage(m_owner.metrics.width, m_owner.metrics.height, QImage::Format_RGB32);
        m_page.fill(Qt::white);
        return &m_page;
    }
    bool endPage(platform::PageFacing facing) override
    {
        // Ending a page that never started, because it was refused or already ended, records
        // nothing and reports failure.
        if (m_page.isNull())
            return false;
        job().pages.push_back(m_page);
        job().facings.push_back(facing);
        // The page is cleared so that a second endPage for the same page fails.
        m_page = QImage();
        return true;
    }
    void abort() override { job().aborted = true; }
    bool end() override
    {
        // The job fails at its end after an abort or when its number is in failEnds; only a
        // successful end sets ended.
        if (job().aborted || m_failEnd)
            return false;
        job().ended = true;
        return true;
    }
    std::string where() const override { return "recorder"; }

private:
    RecordingPageOutput::Job& job() { return m_owner.jobs[m_index]; }

    RecordingPageOutput& m_owner;
    size_t m_index;
    bool m_refusePage;
    bool m_failEnd;
    QImage m_page;
};

bool listed(const std::vector<int>& numbers, int n)
{
    return std::find(numbers.begin(), numbers.end(), n) != numbers.end();
}

}  // namespace

std::optional<platform::PageMetrics> RecordingPageOutput::measure(const platform::PageSetup&)
{
    if (measureFails)
        return std::nullopt;
    return metrics;
}

std::unique_ptr<platform::PageJob> RecordingPageOutput::startDocument(const platform::PageSetup& setup,
                                                                      const std::string& name)
{
    // Refused requests are counted too, so the numbers in the lists refer to every request. For
    // example, with refuseDocuments {0} the first call returns null and stores its name in
    // refusedNames, and the second call becomes jobs[0] as request 1.
    const int n = documentsAsked++;
    if (listed(refuseDocuments, n)) {
        refusedNames.push_back(name);
        return nullptr;
    }
    jobs.push_back(Job{name, setup, {}, {}, false, false});
    // jobs.size() - 1 is the job that was just pushed.
    return std::make_unique<RecordedJob>(*this, jobs.size() - 1, listed(refusePages, n), listed(failEnds, n));
}

void installFakes()
{
    using platform::Services;
    g_current.messageBox = install<ScriptedMessageBox>([](auto f) { Services::setMessageBox(std::move(f)); });
    g_current.filePicker = install<ScriptedFilePicker>([](auto f) { Services::setFilePicker(std::move(f)); });
    g_current.sound = install<RecordingSound>([](auto f) { Services::setSound(std::move(f)); });
    g_current.shell = install<RecordingShell>([](auto f) { Services::setShell(std::move(f)); });
    g_current.clock = install<FakeClock>([](auto f) { Services::setClock(std::move(f)); });
    g_current.random = install<FakeRandom>([](auto f) { Services::setRandom(std::move(f)); });
    g_current.screenSaver = install<RecordingScreenSaver>([](auto f) { Services::setScreenSaver(std::move(f)); });
    g_current.launcher = install<RecordingLauncher>([](auto f) { Services::setProcessLaunch(std::move(f)); });
    g_current.pageOutput = install<RecordingPageOutput>([](auto f) { Services::setPageOutput(std::move(f)); });
}

// These accessors dereference the stored pointers, which start out null, so installFakes must have
// run first.
ScriptedMessageBox& messageBoxes() { return *g_current.messageBox; }
ScriptedFilePicker& filePicker() { return *g_current.filePicker; }
RecordingSound& sounds() { return *g_current.sound; }
RecordingShell& shell() { return *g_current.shell; }
FakeClock& clock() { return *g_current.clock; }
FakeRandom& random() { return *g_current.random; }
RecordingScreenSaver& screenSaver() { return *g_current.screenSaver; }
RecordingLauncher& launcher() { return *g_current.launcher; }
RecordingPageOutput& pageOutput() { return *g_current.pageOutput; }

std::string systemDataFolder() { return QUORVANE_TEST_DATA_DIR; }

}  // namespace testsupport
