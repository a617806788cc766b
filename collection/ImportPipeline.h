#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "collection/CAssetBase.h"

// One piece of an import: an item to make from a file, or an item of a list to render.
struct ImportJob {
    // The file to make a new item from (picture, video or show, told as the scan tells them);
    // read only when no item is given.
    std::string path;
    // An item to render as it is: its texts, rank, edits and identity stay the caller's.
    std::unique_ptr<CAssetBase> item;
    // The item is a new picture: it takes the turn its camera names (cameraturn::applyTo) on
    // the worker, before it is rendered. Never set for an item the collection holds. An item
    // made from the path is new and always takes it.
    bool cameraTurn = false;
};

// What comes back for one job, in the order the jobs were given.
struct ImportResult {
    int index = -1;
    // Null when the job's file is no picture, video or show.
    std::unique_ptr<CAssetBase> item;
    // The item's display image was made at the pipeline's size (false: its file could not be
    // read; the item comes back all the same, without a display image).
    bool rendered = false;
};

// The one way files become rendered items: the folder scan's import, the thumbnail strips'
// loading and the CHOOSE screen's waiting files all go through it.
//
// Pictures are decoded and rendered on a pool of worker threads (one per core, capped by
// QUORVANE_THREADS); videos and shows are rendered on the calling thread, which owns the
// database and the lists. Every result is handed to the calling thread in job order, one at a
// time, through the handlers. At most a few pictures more than there are workers are in flight
// (started but not handed over), so memory does not grow with the length of the list, and a
// slow picture holds back only the hand-over, not the workers.
class ImportPipeline {
public:
    struct Handlers {
        // Before result index of count is waited for: progress. Returning false stops the run
        // there; that result and every later one are dropped.
        std::function<bool(int index, int count)> before;
        // Result index, on the calling thread, in order. Returning false stops after it.
        std::function<bool(ImportResult& result)> ready;
        // Called before each result is taken and every 10 ms while it is not there yet: the
        // place to pump the window's events (a handler may call cancel()).
        std::function<void()> idle;
    };

    // Pictures decoded at once may hold this much between them (a picture that needs more
    // is decoded alone); reduced decodes of photographs take a few megabytes each.
    static constexpr int64_t kDecodeMemory = int64_t(256) << 20;

    // Results carry display images of width x height (0 x 0: items are made, not rendered).
    // threads 0 means one per usable core.
    ImportPipeline(int displayWidth, int displayHeight, int threads = 0, int64_t decodeMemory = kDecodeMemory);
    ~ImportPipeline();
    ImportPipeline(const ImportPipeline&) = delete;
    ImportPipeline& operator=(const ImportPipeline&) = delete;

    // Works through the jobs and returns the number of results handed over. Results not
    // handed over when the run stops (cancel, or a handler's false) are deleted, and with them
    // the items their jobs carried. Runs one list at a time.
    int run(std::vector<ImportJob> jobs, const Handlers& handlers);

    // Stops the run from any thread: nothing further is handed over, and run() returns as soon
    // as the workers have put down the pictures in their hands.
    void cancel();
    bool cancelled() const { return m_cancelled.load(); }

    int threads() const { return m_threads; }

    // A new item for the file, its kind told by name and content (the scan's typing), with
    // its camera's turn; null for a file that is none of the three.
    static std::unique_ptr<CAssetBase> makeItem(const std::string& path);

private:
    struct Run;

    void work(Run& run);
    void render(ImportJob& job, ImportResult& result) const;
    static bool rendersOnWorkers(const CAssetBase& item);

    class DecodeBudget;

    int m_width;
    int m_height;
    int m_threads;
    int64_t m_decodeMemory;
    std::atomic<bool> m_cancelled{false};
    // Guard the run's shared state; they live as long as the pipeline, so cancel() may wake a
    // run from any thread at any time.
    std::mutex m_mutex;
    std::condition_variable m_resultReady;
    std::condition_variable m_roomForWork;
};
