#pragma once

// The thread on which the process first uses Qt's sound system. Qt's sound back-end
// does its own work on the thread that first used it: its PulseAudio engine connects to
// the sound server there, tears the connection down there when the server goes away
// (taking the lock that its write leaves held after a failed write) and connects again
// there three seconds later. Used first here, a sound server that does not answer, or
// comes and goes, holds this thread and never the window's.
namespace SoundSystem {

// The longest a first look at the devices waits for the sound system to answer.
constexpr int kFirstAnswerBoundMs = 20000;

// Starts the thread (once) and waits at most boundMs for it to have set Qt's sound
// system up; true once it has. A bound of 0 only asks.
bool ready(int boundMs = 0);

} // namespace SoundSystem
