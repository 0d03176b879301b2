/*
 * Implements the comport_* serial API on top of the serial:: device layer, keeping one atomic
 * handle per port index from 0 to 15. comport_open checks the index and the baud rate, refuses an
 * index that already holds a handle, opens the device, and stores the handle. It then applies the
 * line settings and immediate-return reads; if either step fails, it closes the device and clears
 * the slot. Every other call fetches the handle through handleOf, so an out-of-range index and a
 * closed index take the same early-failure path. Failure messages go to standard output and, when
 * asked, into the caller's reason string.
 */
#include "ComPort.h"

#include "platform/SerialDevice.h"

#include <atomic>
#include <cstdio>

namespace {

constexpr int PortCount = 16;

// Only these exact values pass; any other rate, such as 14400, makes comport_open refuse with
// "invalid baudrate".
constexpr int AcceptedRates[] = {110,   300,   600,    1200,   2400,   4800,   9600,   19200,
                                 38400, 57600, 115200, 128000, 256000, 500000, 1000000};

// One descriptor per index, InvalidHandle while the index is not open. Reads
// and writes happen on the owner's thread while the GUI thread opens others.
constexpr serial::Handle Closed = serial::InvalidHandle;
// The slots are atomic so that a load on one owner's thread sees either a whole handle or
// InvalidHandle while the GUI thread stores into another slot.
std::atomic<serial::Handle> handles[PortCount] = {Closed, Closed, Closed, Closed, Closed, Closed,
                                                  Closed, Closed, Closed, Closed, Closed, Closed,
                                                  Closed, Closed, Closed, Closed};

bool isAcceptedRate(int baud)
{
    for (int rate : AcceptedRates)
        if (rate == baud)
            return true;
    return false;
}

serial::Handle handleOf(int port)
{
    // An out-of-range index maps to InvalidHandle, so callers need only one check.
    if (port < 0 || port >= PortCount)
        return serial::InvalidHandle;
    return handles[port].load();
}

void say(const std::string& text)
{
    std::printf("%s\n", text.c_str());
    // The flush makes each message appear at once, even when standard output is buffered or
    // redirected.
    std::fflush(stdout);
}

// Says why the open failed, and hands the reason to the caller.
int refuse(std::string* reason, const std::string& why)
{
    say(why);
    if (reason != nullptr)
        *reason = why;
    return 1;
}

int failOpen(int port, serial::Handle handle, std::string* reason, const std::string& why)
{
    serial::closeDevice(handle);
    // Clearing the slot lets the index be opened again after a failed setup.
    handles[port] = serial::InvalidHandle;
    return refuse(reason, why);
}

int modemLine(int port, unsigned bit)
{
    serial::Handle handle = handleOf(port);
    unsigned bits = 0;
    if (handle == serial::InvalidHandle || !serial::modemStatus(handle, &bits))
        return 0;
    // Returns 0 both when the line is off and when the status cannot be read.
    return (bits & bit) ? 1 : 0;
}

void escape(int port, serial::Escape function)
{
    serial::Handle handle = handleOf(port);
    if (handle != serial::InvalidHandle)
        serial::escapeFunction(handle, function);
}

} // namespace

int comport_open(int port, int baud, std::string* reason)
{
    if (port < 0 || port >= PortCount)
        return refuse(reason, "illegal comport number");
    std::string device = serial::devicePathForPort(port);
    std::printf("Using [%d]=%s\n", port, device.c_str());
    if (!isAcceptedRate(baud))
        return refuse(reason, "invalid baudrate");
    // A second open would take the port from its first owner.
    if (handles[port] != serial::InvalidHandle)
        return refuse(reason, "unable to open comport " + device + ": already open");
    std::string why;
    serial::Handle handle = serial::openDevice(device, &why);
    if (handle == serial::InvalidHandle)
        return refuse(reason, "unable to open comport " + device + ": " + why);
    // The handle is stored before setup so that failOpen can find and clear this slot.
    handles[port] = handle;
    if (!serial::applyLineSettings(handle, baud))
        return failOpen(port, handle, reason, "unable to set comport cfg settings on " + device);
    if (!serial::setReadsReturnImmediately(handle))
        return failOpen(port, handle, reason, "unable to set comport time-out settings on " + device);
    return 0;
}

int comport_read(int port, void* buffer, int size)
{
    serial::Handle handle = handleOf(port);
    if (size <= 0 || !buffer || handle == serial::InvalidHandle)
        return 0;
    int got = serial::readAvailable(handle, buffer, size);
    // A negative result from readAvailable becomes 0, the same value as "nothing waiting".
    return got > 0 ? got : 0;
}

int comport_wait(int port, int timeoutMs)
{
    serial::Handle handle = handleOf(port);
    if (handle == serial::InvalidHandle)
        return -1;
    // A negative timeout is passed on as 0.
    return serial::waitReadable(handle, timeoutMs < 0 ? 0 : timeoutMs);
}

int comport_send_buffer(int port, const void* buffer, int size)
{
    serial::Handle handle = handleOf(port);
    if (size < 0 || (!buffer && size > 0) || handle == serial::InvalidHandle)
        return -1;
    return serial::writeAll(handle, buffer, size);
}

int comport_send_byte(int port, unsigned char byte)
{
    // The write's result is discarded, which keeps the documented return of 0 whether or not the
    // byte went out.
    comport_send_buffer(port, &byte, 1);
    return 0;
}

void comport_puts(int port, const char* text)
{
    if (!text)
        return;
    // Each character becomes its own one-byte write.
    for (; *text; ++text)
        comport_send_byte(port, static_cast<unsigned char>(*text));
}

void comport_close(int port)
{
    if (port < 0 || port >= PortCount)
        return;
    // exchange reads the handle and clears the slot in one atomic step, so the same handle is not
    // handed out again once closing has begun.
    serial::closeDevice(handles[port].exchange(serial::InvalidHandle));
}

int comport_is_dcd(int port)
{
    return modemLine(port, serial::ModemRlsdOn);
}

int comport_is_cts(int port)
{
    return modemLine(port, serial::ModemCtsOn);
}

int comport_is_dsr(int port)
{
    return modemLine(port, serial::ModemDsrOn);
}

void comport_dtr_on(int port)
{
    escape(port, serial::Escape::SetDtr);
}

void comport_dtr_off(int port)
{
    escape(port, serial::Escape::ClearDtr);
}

void comport_rts_on(int port)
{
    escape(port, serial::Escape::SetRts);
}

void comport_rts_off(int port)
{
    escape(port, serial::Escape::ClearRts);
}
