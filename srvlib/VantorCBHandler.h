#pragma once

// What a server's session channel reports. Every call comes on the session
// stream's thread, one at a time, in message order, and must not block for
// long. The texts are valid only during the call. The bodies do nothing.
class VantorCBHandler
{
public:
    // The session stream ended after a close (or a new start) was requested.
    virtual void linkClosed() {}
    // A session stream that ran (its messages came) broke or fell silent
    // without a close request: the server or the network is gone.
    virtual void linkLost() {}
    virtual void txtMsg(const char* from, const char* msg) { (void)from, (void)msg; }
    virtual void spot(const char* name, double latitude, double longitude, double frequencyMHz,
                      int lifeTimeMinutes)
    {
        (void)name, (void)latitude, (void)longitude, (void)frequencyMHz, (void)lifeTimeMinutes;
    }
    virtual void updateIndicator(const char* name, const char* unit, double value)
    {
        (void)name, (void)unit, (void)value;
    }
    // The server offers no session: its session stream was refused, could
    // not be opened, brought no message, or the server ended it, without a
    // close request. Called once, then not again until a session stream has
    // run (brought a message) since.
    virtual void sessionUnavailable() {}

protected:
    ~VantorCBHandler() = default;
};
