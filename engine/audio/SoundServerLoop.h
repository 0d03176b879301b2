#pragma once

#include <atomic>

// The program's terms with the sound library's threaded main loop, the one Qt's
// PulseAudio back-end talks to the sound server through. The program defines the
// library's calls that make, take, give back, wait in and free a main loop, that
// make, connect, end and release a connection to the server and that read a stream's
// state (its definitions come before
// the library's, and Qt's back-end calls them), counts what each thread holds, passes
// the calls on, and keeps four promises Qt's back-end does not:
//
// - No thread of the program stays inside a main loop waiting for what cannot come.
//   Qt's opening waits, holding the lock, until its stream is ready, and never looks
//   for a stream the server failed (a sink gone, a request the server let time out,
//   the connection lost) or ended: such a stream is never ready. A thread that reads
//   such a state while it holds the lock gives back every hold it has and is parked
//   for good, outside the main loop.
// - A main loop and its connection are freed only once no thread of the program is
//   inside it. Qt's engine ends a connection that failed (outside the lock) and frees
//   its main loop, on its own thread, whatever the program's threads do in them (the
//   sound library aborts on a main loop freed while one waits in it or holds it, and
//   on a connection freed while a failed write, under the lock, reads its error): the
//   connection is ended with its main loop, and that is left to the last thread out.
// - A main loop already freed is never taken. A thread that read Qt's main loop just
//   before Qt's engine freed it takes nothing, and gives back nothing it never took.
// - A connection the server refuses at once fails as one it refuses later. Qt's
//   engine, connecting to a server that is not there (not started yet, or restarting),
//   gives up for good when the library's connect fails at once, and tries again three
//   seconds later when the connection fails while it waits: the connect is told as
//   begun, and the engine's wait that follows returns at once to a failed connection.
//
// Qt's write, on a stream the server has ended, returns with the lock still taken
// (once more for each of its own retries): the thread it was left with gives back
// what it holds.
namespace SoundServerLoop {

// Gives back every hold of a main loop's lock the calling thread has, and returns how
// many it gave back (0 when it held none).
int releaseHeldByThisThread();

// parked is set, from the calling thread, when that thread is parked for good.
void reportParkingTo(std::atomic<bool>* parked);

// How many times Qt's engine has begun a connection to a server, or freed the main
// loop of one it had begun (it gives a connection up so, once the program's threads
// have left it). A connect refused at once, with no server there, changes nothing:
// Qt's engine tries one every three seconds while the server is away.
unsigned changes();

// Whether Qt's engine holds a connection that reached a server (begun, and its main
// loop not freed): the server's devices may then come and go without a change.
bool serverReached();

} // namespace SoundServerLoop
