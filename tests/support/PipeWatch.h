#pragma once

// Header-only: used by the test programs that show a peer's text in widgets,
// and by the benchmark that runs the program against such a peer.

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// A named pipe that tells whether anything opened it: a text with markup naming
// it as an image would make a widget read it. The kernel reports every open
// that completes (inotify), however short; a reader blocked in its open, waiting
// for a writer, is let go at once (it then reads an empty pipe), so a fault
// fails the test instead of hanging it. The watch's own opens succeed only
// when a reader is there already.
class PipeWatch
{
public:
    explicit PipeWatch(std::string path) : m_path(std::move(path))
    {
        m_made = ::mkfifo(m_path.c_str(), 0600) == 0;
        m_opens = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        m_made = m_made && m_opens >= 0 && ::inotify_add_watch(m_opens, m_path.c_str(), IN_OPEN) >= 0;
        m_thread = std::thread([this] {
            while (!m_stop) {
                const int fd = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    m_opened = true;
                    ::close(fd);
                }
                alignas(inotify_event) char events[4096];
                if (m_opens >= 0 && ::read(m_opens, events, sizeof events) > 0)
                    m_opened = true;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    ~PipeWatch()
    {
        m_stop = true;
        m_thread.join();
        if (m_opens >= 0)
            ::close(m_opens);
        ::unlink(m_path.c_str());
    }
    PipeWatch(const PipeWatch&) = delete;
    PipeWatch& operator=(const PipeWatch&) = delete;

    const std::string& path() const { return m_path; }
    bool made() const { return m_made; }
    bool opened() const { return m_opened; }

private:
    const std::string m_path;
    bool m_made = false;
    int m_opens = -1; // the inotify descriptor
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_opened{false};
    std::thread m_thread;
};
