/*
 * Opens a pseudo-terminal with posix_openpt, keeps the master as the far end in non-blocking mode,
 * and links dosdevices/com<port+1> to the slave's name. Tests write and read the master, read the
 * rate through a termios2 ioctl, and close the master to hang up.
 */
#include "PtyPort.h"
#include "WaitFor.h"

#include <QDir>
// posix_openpt rather than openpty: <pty.h> brings glibc's termios, which
// cannot live beside the kernel's termios2 used by baud().
#include <asm/termbits.h>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

PtyPort::PtyPort(int port)
{
    m_far = posix_openpt(O_RDWR | O_NOCTTY);
    char name[256];
    // Any failure here leaves m_ok false and makes no link; a master already opened is still
    // closed by the destructor.
    if (m_far < 0 || grantpt(m_far) != 0 || unlockpt(m_far) != 0 || ptsname_r(m_far, name, sizeof(name)) != 0)
        return;
    // The far end answers at once and must not turn bytes around.
    fcntl(m_far, F_SETFL, fcntl(m_far, F_GETFL) | O_NONBLOCK);
    QDir().mkpath("dosdevices");
    // Port index 0 becomes com1.
    std::string link = "dosdevices/com" + std::to_string(port + 1);
    m_deviceName = name;
    m_ok = symlink(name, link.c_str()) == 0;
}

PtyPort::~PtyPort()
{
    hangUp();
}

int PtyPort::deviceDescriptorInUse() const
{
    // Only descriptors 0 to 1023 are scanned, each compared by its /proc link target with the
    // slave's path.
    for (int fd = 0; fd < 1024; ++fd) {
        char target[256];
        std::string path = "/proc/self/fd/" + std::to_string(fd);
        ssize_t n = readlink(path.c_str(), target, sizeof(target) - 1);
        if (n > 0 && std::string(target, static_cast<size_t>(n)) == m_deviceName)
            return fd;
    }
    return -1;
}

unsigned PtyPort::baud() const
{
    struct termios2 tio
    {
    };
    // termios2's c_ospeed holds the rate as a plain number; an ioctl failure gives 0.
    if (ioctl(m_far, TCGETS2, &tio) != 0)
        return 0;
    return tio.c_ospeed;
}

void PtyPort::send(const std::vector<unsigned char>& bytes) const
{
    // More than the terminal holds goes in as the device end reads it.
    size_t sent = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitBoundMs);
    while (sent < bytes.size() && std::chrono::steady_clock::now() < deadline) {
        const ssize_t n = ::write(m_far, bytes.data() + sent, bytes.size() - sent);
        if (n > 0) {
            sent += size_t(n);
            continue;
        }
        struct pollfd wait = {m_far, POLLOUT, 0};
        // A full terminal makes the non-blocking write fail, so the loop waits up to 50 ms for
        // room and tries again until the deadline.
        poll(&wait, 1, 50);
    }
    // ASSERT_EQ fails the test and returns only from send.
    ASSERT_EQ(sent, bytes.size()) << "the device end stopped reading";
}

void PtyPort::sendText(const std::string& text) const
{
    send(std::vector<unsigned char>(text.begin(), text.end()));
}

std::vector<unsigned char> PtyPort::receive(size_t count) const
{
    std::vector<unsigned char> got;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitBoundMs);
    while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
        struct pollfd wait = {m_far, POLLIN, 0};
        // Timed-out polls simply loop again until the deadline.
        if (poll(&wait, 1, 50) <= 0)
            continue;
        unsigned char buffer[512];
        // Each read takes up to 512 bytes, so the result may hold fewer than count bytes on
        // timeout, or more than count.
        ssize_t n = ::read(m_far, buffer, sizeof(buffer));
        if (n > 0)
            got.insert(got.end(), buffer, buffer + n);
    }
    return got;
}

std::string PtyPort::readNow() const
{
    std::string got;
    char buffer[512];
    ssize_t n;
    // The master is non-blocking, so the loop ends as soon as nothing is left to read.
    while ((n = ::read(m_far, buffer, sizeof(buffer))) > 0)
        got.append(buffer, static_cast<size_t>(n));
    return got;
}

void PtyPort::hangUp()
{
    if (m_far >= 0)
        ::close(m_far);
    // Setting -1 makes the destructor's second hangUp do nothing.
    m_far = -1;
}
