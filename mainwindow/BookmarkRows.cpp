/*
 * Turns beacon rows, personal memories and a remote server's bookmark list into bookmark entries
 * and hands them to the Bookmarks singleton. Every entry points at a row object parented to a
 * Keeper; the Keeper's destructor removes the entries linked to its direct children before Qt
 * deletes those children. baseEntry gives all entries CW, bandwidth 10 and schedule key 0.
 * loadMemories clears earlier memory entries before deleting earlier memory rows, so no entry
 * outlives the row it points at.
 */
#include "BookmarkRows.h"

#include "lists/BookmarkEntry.h"
#include "lists/Bookmarks.h"
#include "lists/DB.h"
#include "lists/dbBeacon.h"
#include "lists/dbUserFreq.h"
#include "srvlib/SrvBookmark.h"
#include "srvlib/SrvServer.h"

#include <cstdlib>

namespace BookmarkRows {

namespace {

BookmarkEntry baseEntry(qint64 frequency, const QString& name, dbBeacon* row)
{
    BookmarkEntry entry;
    entry.frequency = frequency;
    entry.name = name;
    entry.modulation = QStringLiteral("CW");
    entry.bandwidth = 10;
    entry.beacon = row;
    entry.scheduleKey = 0;
    return entry;
}

float distanceOf(const dbBeacon* row)
{
    // -1 stands for no distance.
    return row->hasPosition() ? float(row->distanceFromStation()) : -1.0f;
}

} // namespace

Keeper::~Keeper()
{
    // The rows are the keeper's children, freed only after this body.
    Bookmarks::instance()->removeLinkedTo(findChildren<dbBeacon*>(QString(), Qt::FindDirectChildrenOnly));
}

BookmarkEntry fromBeacon(dbBeacon* beacon)
{
    const qint64 frequency = qint64(beacon->FREQ);
    BookmarkEntry entry = baseEntry(frequency, beacon->CALLSIGN, beacon);
    entry.distance = distanceOf(beacon);
    // Beacons outside DistanceLowHz to DistanceHighHz get no distance, even with a position.
    if (frequency < DistanceLowHz || frequency > DistanceHighHz)
        entry.distance = -1.0f;
    if (beacon->isAmateur())
        entry.labelColor = QColor("lime");
    return entry;
}

BookmarkEntry fromMemory(dbUserFreq* memory)
{
    BookmarkEntry entry = baseEntry(qint64(memory->FREQ), memory->CALLSIGN, memory);
    entry.distance = distanceOf(memory);
    entry.labelColor = memory->color;
    entry.memory = true;
    return entry;
}

int loadBeacons(qint64 low, qint64 high, Keeper* keeper)
{
    DB db;
    const QList<dbBeacon*> rows = db.select_all_beacons();
    QString lastCallsign;
    qint64 lastFrequency = 0;
    QList<BookmarkEntry> added;
    for (dbBeacon* row : rows) {
        // Reparented before the range test, so skipped rows also belong to the keeper and are
        // freed with it.
        row->setParent(keeper);
        const qint64 frequency = qint64(row->FREQ);
        if (frequency < low || frequency > high)
            continue;
        // Only neighbouring duplicates are dropped: two rows "X" at the same frequency are merged
        // only when select_all_beacons returns them one after the other.
        if (row->CALLSIGN == lastCallsign && frequency == lastFrequency)
            continue;
        lastCallsign = row->CALLSIGN;
        lastFrequency = frequency;
        added.append(fromBeacon(row));
    }
    Bookmarks::instance()->addBookmarks(added);
    return added.size();
}

int loadMemories(qint64 low, qint64 high, Keeper* keeper)
{
    Bookmarks::instance()->clearMemories();
    // No entry points at the rows of an earlier load any more.
    qDeleteAll(keeper->findChildren<dbUserFreq*>(QString(), Qt::FindDirectChildrenOnly));
    dbUserFreq query;
    const QList<dbUserFreq*> rows = query.select_all(low, high);
    QList<BookmarkEntry> added;
    for (dbUserFreq* row : rows) {
        row->setParent(keeper);
        const qint64 frequency = qint64(row->FREQ);
        // select_all treats a bound of 0 or below as open, but this test does not: a high of 0
        // drops every row here.
        if (frequency < low || frequency > high)
            continue;
        added.append(fromMemory(row));
    }
    Bookmarks::instance()->addBookmarks(added);
    return added.size();
}

int loadRemote(SrvServer* server, Keeper* keeper)
{
    if (server == nullptr)
        return 0;
    int count = 0;
    // requestBookmarks sets count. This function then owns both the array, released with free, and
    // each item, released with delete.
    SrvBookmark** list = server->requestBookmarks(&count);
    if (list == nullptr)
        return 0;
    QList<BookmarkEntry> added;
    for (int i = 0; i < count; ++i) {
        const SrvBookmark* mark = list[i];
        if (mark == nullptr) // a list item that was no object
            continue;
        auto* row = new dbBeacon(keeper);
        row->FREQ = quint64(mark->frequency);
        row->latitude = mark->latitude;
        row->longitude = mark->longitude;
        row->CALLSIGN = QString::fromStdString(mark->name);
        row->comment = QStringLiteral("Fom Remote");
        // Remote marks get no distance even when they carry coordinates.
        BookmarkEntry entry = baseEntry(mark->frequency, row->CALLSIGN, row);
        entry.distance = -1.0f;
        entry.labelColor = QColor("lime");
        added.append(entry);
        delete mark;
    }
    free(list);
    Bookmarks::instance()->addBookmarks(added);
    return added.size();
}

} // namespace BookmarkRows
