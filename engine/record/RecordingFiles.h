#pragma once

#include <QDateTime>
#include <QString>

#include <cstdio>
#include <functional>

// Names and opening of the recordings in "./record" (a folder the recorders
// never create: without it, no recording starts).
namespace RecordingFiles {

// The local date and time in the form recordings are named with: ddMMyyyy_hhmmss.
QString stamp();
// The clock stamp() reads: the local time unless another is set (tests set
// one to start recordings in the same second); null puts the local time back.
void setClock(std::function<QDateTime()> clock);

// "./record/RX_" + frequency in MHz with three decimals + "_" + stamp + ending,
// the ending being for instance ".mp3" or "_2.orvex".
QString path(qint64 frequencyHz, const QString& stamp, const QString& ending);

// The name with "-n" before its extension, the part from its last '.' (at
// its end without one): what a recording is named when an earlier one has the
// name. n = 1 leaves the name as it is.
QString withSuffix(const QString& name, int n);

// Opens the file with the name encoded as the file system expects it, so the
// name reads back the same (never as Latin-1 bytes).
FILE* open(const QString& path, const char* mode);

// Creates a file that did not exist, so that no recording ever replaces
// another: tries nameFor(*n), nameFor(*n + 1)... and creates the first name no
// file has yet, leaving *n at it and the name in *path. mode is a write mode
// ("wb", "w+b"). Null when the file cannot be created (errno says why).
FILE* createNew(const std::function<QString(int)>& nameFor, int* n, QString* path, const char* mode);

// Creates the recording file path(frequencyHz, stamp, ending), or when an
// earlier recording has that name the first free withSuffix() of it, n = 2,
// 3...; *path gets the name and *suffix (when given) the n taken.
FILE* createRecording(qint64 frequencyHz, const QString& stamp, const QString& ending, const char* mode,
                      QString* path, int* suffix = nullptr);

// What the user is told when a recording ends on a file error: the file could
// not be created (the folder "record" missing, for instance), or a write
// failed (a full disk).
QString cannotCreateText(const QString& path);
QString writeErrorText(const QString& path);
// What the user is told when a raw-RF recording ended with blocks that could
// not be queued to its writer in time, and about how long they lasted.
QString missingBlocksText(qint64 blocks, double seconds);

} // namespace RecordingFiles
