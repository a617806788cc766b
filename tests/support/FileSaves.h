#pragma once

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace testsupport {

// Counts the saves of one file while it lives, as the kernel sees them: every save writes the
// file aside and renames it into place, and each rename onto the file's name is one save.
//
//     FileSaves saves(profile.filePath());
//     ... moves of the window ...
//     EXPECT_EQ(saves.count(), 1);
class FileSaves {
public:
    explicit FileSaves(const std::string& path)
    {
        const size_t slash = path.rfind('/');
        m_name = path.substr(slash + 1);
        m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        EXPECT_GE(m_fd, 0) << std::strerror(errno);
        if (m_fd >= 0)
            EXPECT_GE(::inotify_add_watch(m_fd, path.substr(0, slash).c_str(), IN_MOVED_TO | IN_CREATE), 0)
                << path << ": " << std::strerror(errno);
    }
    ~FileSaves()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileSaves(const FileSaves&) = delete;
    FileSaves& operator=(const FileSaves&) = delete;

    // The saves since the start or the last reset (a file made under its own name counts too).
    int count()
    {
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            const ssize_t got = m_fd >= 0 ? ::read(m_fd, buffer, sizeof buffer) : -1;
            if (got <= 0)
                break;
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && m_name == event->name)
                    ++m_count;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return m_count;
    }
    void reset()
    {
        count();
        m_count = 0;
    }

private:
    std::string m_name;
    int m_fd = -1;
    int m_count = 0;
};

}  // namespace testsupport
