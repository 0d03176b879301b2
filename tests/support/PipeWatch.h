#pragma once

// Header-only: used by the test programs that show a peer's text in widgets.

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// A named pipe that tells whether anything opened it for reading: a text with
// markup naming it as an image would make a widget read it. A reader blocked
// in its open is let go at once (it then reads an empty pipe), so a fault
// fails the test instead of hanging it.
class PipeWatch
{
public:
    explicit PipeWatch(std::string path) : m_path(std::move(path))
    {
        m_made = ::mkfifo(m_path.c_str(), 0600) == 0;
        m_thread = std::thread([this] {
            while (!m_stop) {
                const int fd = ::open(m_path.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    m_opened = true;
                    ::close(fd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    ~PipeWatch()
    {
        m_stop = true;
        m_thread.join();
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
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_opened{false};
    std::thread m_thread;
};
