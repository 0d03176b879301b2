#pragma once

// The sound server's lock, as Qt's PulseAudio back-end takes it: the lock of the
// sound library's threaded main loop, taken with pa_threaded_mainloop_lock and
// given back with pa_threaded_mainloop_unlock. Qt's write, on a stream the server
// has ended, returns with the lock still taken (once more for each of its own
// retries), and nothing in Qt gives it back: every later call into the back-end,
// its reconnection to a restarted server among them, would then wait for it for
// ever, and no sound would be heard again until the program is restarted.
//
// The program defines those two calls (its definitions come before the sound
// library's, which Qt's back-end calls through them), counts what each thread
// holds, and passes them on; the thread that Qt's failed write left holding the
// lock then gives back what it holds.
namespace SoundServerLock {
// Gives back every hold of the sound server's lock the calling thread has, and
// returns how many it gave back (0 when it held none).
int releaseHeldByThisThread();
} // namespace SoundServerLock
