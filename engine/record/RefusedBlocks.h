#pragma once

#include <QString>

#include <atomic>

// The blocks a recorder's queue refused during one recording. The file
// formats carry no sequence number to show the hole, so the recording's end
// tells how many blocks are missing and about how long they lasted. Counted
// on the thread that feeds the queue, reported on the recorder's.
class RefusedBlocks
{
public:
    // A refused block of count samples at rate samples per second; a rate
    // that is not above 0 counts the block without its length.
    void add(qint64 count, double rate);
    void clear();
    // The refused blocks of the recording that ended, logged as recorder's
    // (file: the recording), and the message (French, for the user) that
    // tells them; empty, and nothing logged, when none was refused. The count
    // starts again from zero.
    QString report(const QString& recorder, const QString& file);

private:
    std::atomic<qint64> m_blocks{0};
    std::atomic<qint64> m_microseconds{0};
};
