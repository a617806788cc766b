#include "collection/ImportPipeline.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

#include "collection/CAssetBase.h"
#include "collection/CDirTree.h"
#include "collection/CameraTurn.h"
#include "collection/FileKinds.h"
#include "imaging/formats/PictureFormat.h"
#include "platform/Parallel.h"

namespace {

// Pictures started but not yet handed over, per worker: enough that no worker waits while the
// calling thread takes a result, few enough that memory stays that of the workers' pictures.
constexpr int kInFlightPerWorker = 2;

// How long the calling thread waits for a result before it lets its window breathe.
constexpr auto kIdleSlice = std::chrono::milliseconds(10);

}  // namespace

// The memory the workers' decodes may hold between them. A worker asks before the first
// picture of a job and waits while others hold too much; once it holds some, its further asks
// (the same picture's next buffer) are granted at once, so no two workers wait on each other.
class ImportPipeline::DecodeBudget {
public:
    explicit DecodeBudget(int64_t limit) : m_limit(limit) {}

    // One worker's view of the budget: what it holds, given back when its job is done.
    class Worker final : public imaging::DecodeMemory {
    public:
        explicit Worker(DecodeBudget& budget) : m_budget(budget) { imaging::setDecodeMemory(this); }
        ~Worker() override
        {
            releaseAll();
            imaging::setDecodeMemory(nullptr);
        }
        void reserve(int64_t bytes) override
        {
            std::unique_lock lock(m_budget.m_mutex);
            if (m_held == 0) {
                m_budget.m_freed.wait(lock, [&] {
                    return m_budget.m_inUse == 0 || m_budget.m_inUse + bytes <= m_budget.m_limit;
                });
            }
            m_budget.m_inUse += bytes;
            m_held += bytes;
        }
        void releaseAll()
        {
            {
                std::lock_guard lock(m_budget.m_mutex);
                m_budget.m_inUse -= m_held;
                m_held = 0;
            }
            m_budget.m_freed.notify_all();
        }

    private:
        DecodeBudget& m_budget;
        int64_t m_held = 0;
    };

private:
    int64_t m_limit;
    std::mutex m_mutex;
    std::condition_variable m_freed;
    int64_t m_inUse = 0;
};

// The state of one run, shared by the calling thread and the workers under the pipeline's mutex.
struct ImportPipeline::Run {
    std::vector<ImportJob> jobs;
    std::vector<std::optional<ImportResult>> results;
    // Jobs the workers left to the calling thread (videos and shows).
    std::vector<char> forOwner;
    std::unique_ptr<DecodeBudget> decodeBudget;
    int next = 0;        // the next job a worker takes
    int handedOver = 0;  // results the calling thread has taken
    int window = 0;      // jobs that may be in flight at once
    bool stop = false;
};

ImportPipeline::ImportPipeline(int displayWidth, int displayHeight, int threads, int64_t decodeMemory)
    : m_width(std::max(0, displayWidth)),
      m_height(std::max(0, displayHeight)),
      m_threads(threads > 0 ? threads : platform::usableCores()),
      m_decodeMemory(std::max<int64_t>(decodeMemory, 1))
{
}

ImportPipeline::~ImportPipeline() = default;

std::unique_ptr<CAssetBase> ImportPipeline::makeItem(const std::string& path)
{
    std::unique_ptr<CAssetBase> item = filekinds::makeItem(filekinds::kindOf(path), path);
    if (item)
        cameraturn::applyTo(*item);
    return item;
}

// Pictures only: a video's frame and a show's cover go through the media layer, the work
// folders and the collection database, which belong to the calling thread.
bool ImportPipeline::rendersOnWorkers(const CAssetBase& item) { return item.GetType() == CAssetBase::kTypeImage; }

void ImportPipeline::render(ImportJob& job, ImportResult& result) const
{
    if (job.item && job.cameraTurn)
        cameraturn::applyTo(*job.item);
    result.item = job.item ? std::move(job.item) : makeItem(job.path);
    if (!result.item || m_width <= 0 || m_height <= 0)
        return;
    result.rendered = result.item->PrepareDisplay(m_width, m_height);
}

void ImportPipeline::cancel()
{
    {
        std::lock_guard lock(m_mutex);
        m_cancelled = true;
    }
    m_resultReady.notify_all();
    m_roomForWork.notify_all();
}

void ImportPipeline::work(Run& run)
{
    // Every core already has a worker: the pixel loops inside a render stay on this thread.
    platform::SerialScope serial;
    DecodeBudget::Worker memory(*run.decodeBudget);
    for (;;) {
        int index;
        {
            std::unique_lock lock(m_mutex);
            m_roomForWork.wait(lock, [&] {
                return run.stop || run.next >= int(run.jobs.size()) || run.next < run.handedOver + run.window;
            });
            if (run.stop || run.next >= int(run.jobs.size()))
                return;
            index = run.next++;
        }
        // Job index is this worker's alone until its result is stored.
        ImportJob& job = run.jobs[size_t(index)];
        ImportResult result;
        result.index = index;
        const bool here = job.item ? rendersOnWorkers(*job.item)
                                   : !CDirTree::IsVideoFile(job.path) && !CDirTree::IsSlideShowFile(job.path);
        if (here)
            render(job, result);
        memory.releaseAll();
        {
            std::lock_guard lock(m_mutex);
            run.forOwner[size_t(index)] = !here;
            run.results[size_t(index)] = std::move(result);
        }
        m_resultReady.notify_all();
    }
}

int ImportPipeline::run(std::vector<ImportJob> jobs, const Handlers& handlers)
{
    m_cancelled = false;
    Run state;
    const int count = int(jobs.size());
    state.jobs = std::move(jobs);
    state.results.resize(size_t(count));
    state.forOwner.resize(size_t(count));
    const int workers = std::clamp(m_threads, 1, std::max(1, count));
    state.window = workers * kInFlightPerWorker;
    state.decodeBudget = std::make_unique<DecodeBudget>(m_decodeMemory);

    std::vector<std::jthread> pool;
    pool.reserve(size_t(workers));
    for (int w = 0; w < workers && count > 0; ++w)
        pool.emplace_back([this, &state] { work(state); });

    int handed = 0;
    for (int i = 0; i < count && !m_cancelled; ++i) {
        if (handlers.before && !handlers.before(i, count))
            break;
        if (handlers.idle)
            handlers.idle();
        std::optional<ImportResult> result;
        bool forOwner = false;
        {
            std::unique_lock lock(m_mutex);
            while (!state.results[size_t(i)] && !m_cancelled) {
                if (m_resultReady.wait_for(lock, kIdleSlice) == std::cv_status::timeout && handlers.idle) {
                    lock.unlock();
                    handlers.idle();
                    lock.lock();
                }
            }
            if (m_cancelled)
                break;
            result = std::move(state.results[size_t(i)]);
            state.results[size_t(i)].reset();
            forOwner = state.forOwner[size_t(i)];
            state.handedOver = i + 1;
        }
        m_roomForWork.notify_all();
        if (forOwner)
            render(state.jobs[size_t(i)], *result);
        ++handed;
        if (handlers.ready && !handlers.ready(*result))
            break;
    }
    {
        std::lock_guard lock(m_mutex);
        state.stop = true;
    }
    m_roomForWork.notify_all();
    pool.clear();  // joins: the workers finish the picture in their hands and leave
    return handed;
}
