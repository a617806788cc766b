#pragma once

#include <string>

// One program keeps a collection at a time. The main program holds its collection's lock from its
// start to its end, and a second one started on the same collection ends at once; the gallery,
// the screen saver and the player take it only around what they write into the collection, and
// leave the files alone while another program holds it. The lock is a lock file's flock in the
// data folder, so a program that is killed leaves no stale lock. Every holder in one process
// shares the process's one lock (two objects of one program never lock each other out).
class CollectionLock {
public:
    // The lock file in the data folder: hidden, so that no listing of the folder shows it.
    static constexpr const char* kFileName = ".quorvane.lock";

    // Takes the lock of the collection whose data folder is given, without waiting.
    explicit CollectionLock(const std::string& dataFolder);
    ~CollectionLock();
    CollectionLock(const CollectionLock&) = delete;
    CollectionLock& operator=(const CollectionLock&) = delete;

    // Whether this process may write into the collection: it holds the lock, or no lock can be
    // made there at all (a missing or read-only data folder, where no other program can write
    // either).
    bool held() const { return m_held; }

private:
    std::string m_path;
    bool m_held = false;
};
