/*
 * Builds recording names from a frequency and a time stamp, and creates their files without ever
 * opening one that exists. createRecording() forms the base name with path(), then createNew()
 * tries withSuffix() of it for n = 1, 2... with an exclusive open until one open succeeds or fails
 * for another reason. The clock behind stamp() is shared by all recorder threads and guarded by
 * one mutex.
 */
#include "engine/record/RecordingFiles.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>

#include <cerrno>
#include <climits>

namespace RecordingFiles {

namespace {

// Guards the call of the clock as well as the variable, so setClock() cannot swap the function
// while stamp() is calling it.
QMutex clockLock; // the recorders read the clock from their own threads
std::function<QDateTime()> clock;

} // namespace

QString stamp()
{
    QMutexLocker locker(&clockLock);
    const QDateTime now = clock ? clock() : QDateTime::currentDateTime();
    return now.toString(QStringLiteral("ddMMyyyy_hhmmss"));
}

void setClock(std::function<QDateTime()> newClock)
{
    QMutexLocker locker(&clockLock);
    clock = std::move(newClock);
}

QString path(qint64 frequencyHz, const QString& stamp, const QString& ending)
{
    // For instance 145500000 Hz with the ending ".mp3" gives ./record/RX_145.500_<stamp>.mp3;
    // dividing as a double keeps the kHz digits.
    return QStringLiteral("./record/RX_") + QString::number(double(frequencyHz) / 1e6, 'f', 3) +
           QStringLiteral("_") + stamp + ending;
}

QString withSuffix(const QString& name, int n)
{
    if (n <= 1)
        return name;
    int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        dot = name.size();
    // For instance ("rec.mp3", 2) gives "rec-2.mp3".
    return name.left(dot) + QLatin1Char('-') + QString::number(n) + name.mid(dot);
}

FILE* open(const QString& path, const char* mode)
{
    return std::fopen(QFile::encodeName(path).constData(), mode);
}

FILE* createNew(const std::function<QString(int)>& nameFor, int* n, QString* path, const char* mode)
{
    // "x": the open fails with EEXIST instead of emptying a file that exists.
    const QByteArray exclusive = QByteArray(mode) + 'x';
    for (;; ++*n) {
        *path = nameFor(*n);
        FILE* file = open(*path, exclusive.constData());
        // Stops on success, on any failure other than a name already taken (errno left as fopen
        // set it), or at INT_MAX so that ++*n cannot overflow.
        if (file != nullptr || errno != EEXIST || *n == INT_MAX)
            return file;
    }
}

FILE* createRecording(qint64 frequencyHz, const QString& stamp, const QString& ending, const char* mode,
                      QString* path, int* suffix)
{
    const QString name = RecordingFiles::path(frequencyHz, stamp, ending);
    // n starts at 1, whose name withSuffix() leaves unchanged, so the plain name is tried first.
    int n = 1;
    FILE* file = createNew([&](int k) { return withSuffix(name, k); }, &n, path, mode);
    if (suffix != nullptr)
        *suffix = n;
    return file;
}

QString cannotCreateText(const QString& path)
{
    return QCoreApplication::translate("RecordingFiles",
                                       "Enregistrement impossible : le fichier %1 ne peut pas etre cree. "
                                       "Le dossier \"record\" doit exister dans le dossier de travail.")
        .arg(path);
}

QString writeErrorText(const QString& path)
{
    return QCoreApplication::translate("RecordingFiles",
                                       "Erreur d'ecriture dans %1 (disque plein ?) : l'enregistrement "
                                       "s'est arrete, le fichier contient ce qui precede.")
        .arg(path);
}

QString missingBlocksText(qint64 blocks, double seconds)
{
    return QCoreApplication::translate("RecordingFiles",
                                       "Enregistrement incomplet : %1 blocs d'echantillons (environ %2 s) n'ont "
                                       "pas pu etre ecrits a temps et manquent dans le fichier.")
        .arg(blocks)
        .arg(seconds, 0, 'f', 1);
}

} // namespace RecordingFiles
