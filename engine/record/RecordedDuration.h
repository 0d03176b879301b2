#pragma once

#include <QtGlobal>

// The time a recording holds, for its elapsed counter: each stretch of blocks
// at one rate counts at that rate, so a rate that changes during the recording
// (another width, a server's new rate) moves the counter on from where it was,
// never back or ahead. Used on the recorder's thread only.
class RecordedDuration
{
public:
    // A block of count samples at rate samples per second; a block without a
    // known rate (not above 0, or not finite) adds no time.
    void add(qint64 count, double rate);
    // Whole seconds recorded so far.
    int seconds() const;

private:
    double m_earlierSeconds = 0.0; // the stretches before the current one
    qint64 m_stretchSamples = 0;
    double m_stretchRate = 0.0;
};
