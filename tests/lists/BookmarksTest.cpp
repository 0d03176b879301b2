// The bookmark store: ordering, range and distance selection, removals and tags.
#include "lists/Bookmarks.h"
#include "QtPrinters.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Sets only the frequency, the name and the distance. The distance defaults to 0, which the range
// test shows passes any distance limit, so a default entry is never filtered out by distance.
BookmarkEntry entryAt(qint64 frequency, const QString& name = QString(), float distance = 0.0f)
{
    BookmarkEntry entry;
    entry.frequency = frequency;
    entry.name = name;
    entry.distance = distance;
    return entry;
}

// Reduces entries to plain lists so that EXPECT_EQ can compare whole sequences and print them when
// they differ.
QList<qint64> frequencies(const QList<BookmarkEntry>& entries)
{
    QList<qint64> list;
    for (const BookmarkEntry& entry : entries)
        list.append(entry.frequency);
    return list;
}

QStringList names(const QList<BookmarkEntry>& entries)
{
    QStringList list;
    for (const BookmarkEntry& entry : entries)
        list.append(entry.name);
    return list;
}

QStringList tagNames(const QList<BookmarkTag*>& tags)
{
    QStringList list;
    for (const BookmarkTag* tag : tags)
        list.append(tag->name);
    return list;
}

} // namespace

// An entry as a producer makes it when it sets nothing (a frequency of 0 Hz)
// or only a frequency and a name: in the store it is no memory, linked to no
// row, of unknown distance (kept by any distance limit), shown by no tag of its
// own, drawn light grey, with no band width and no broadcast station.
TEST(BookmarksTest, AnEntryLeftAsMadeIsAPlainUnlinkedBookmark)
{
    Bookmarks store;
    BookmarkEntry unset;
    unset.name = "unset";
    store.addBookmark(unset);
    store.addBookmark(entryAt(145000000, "plain"));
    BookmarkEntry memory = entryAt(145000001, "memory");
    memory.memory = true;
    store.addBookmark(memory);

    // A range of 0..0 with no distance limit finds only "unset", so an entry whose frequency was
    // never set sits at 0 Hz.
    EXPECT_EQ(names(store.bookmarksInRange(0, 0, -1.0f)), QStringList{"unset"});
    // A limit of 1 m still keeps all three entries, because none of them has a known distance
    // beyond it.
    EXPECT_EQ(names(store.bookmarksInRange(0, 200000000, 1.0f)), (QStringList{"unset", "plain", "memory"}));
    // Only the entry flagged as a memory goes. The two plain entries stay in their order.
    store.clearMemories();
    ASSERT_EQ(names(store.bookmarks()), (QStringList{"unset", "plain"}));
    for (const BookmarkEntry& kept : store.bookmarks()) {
        SCOPED_TRACE(kept.name.toStdString());
        EXPECT_FALSE(kept.hasShownTag());
        EXPECT_TRUE(kept.tags.isEmpty());
        EXPECT_EQ(kept.color(), QColor(Qt::lightGray));
        EXPECT_EQ(kept.bandwidth, 0);
        EXPECT_EQ(kept.scheduleKey, 0);
        EXPECT_EQ(kept.beacon, nullptr);
    }
    // No kept entry is linked to a row (beacon is null), so clearing 0..200 MHz empties the store.
    store.removeUnlinkedInRange(0, 200000000);
    EXPECT_EQ(store.count(), 0);
}

TEST(BookmarksTest, InstanceIsOneStoreStartingWithUntagged)
{
    // Every call to instance() returns the same object. The local store below is a separate object
    // that starts with no bookmarks and only the shown, light grey "Untagged" tag.
    EXPECT_EQ(Bookmarks::instance(), Bookmarks::instance());
    Bookmarks store;
    EXPECT_EQ(store.count(), 0);
    EXPECT_EQ(tagNames(store.tags()), QStringList{"Untagged"});
    EXPECT_TRUE(store.tags().first()->shown);
    EXPECT_EQ(store.tags().first()->color, QColor(Qt::lightGray));
}

TEST(BookmarksTest, AddKeepsAscendingFrequencyAndEqualFrequencies)
{
    Bookmarks store;
    // The spy counts BookmarksChanged signals. Each addBookmark signals once, so four adds give 4.
    QSignalSpy changed(&store, &Bookmarks::BookmarksChanged);
    store.addBookmark(entryAt(145000000, "b"));
    store.addBookmark(entryAt(144000000, "a"));
    store.addBookmark(entryAt(146000000, "c"));
    // "b2" has the same frequency as "b", so it goes after "b". Here only the frequencies are
    // checked.
    store.addBookmark(entryAt(145000000, "b2"));
    EXPECT_EQ(frequencies(store.bookmarks()), (QList<qint64>{144000000, 145000000, 145000000, 146000000}));
    EXPECT_EQ(changed.count(), 4);
}

// A server's lists, the band plan and the beacons come in many entries of one
// frequency (the end of a band where the next begins, a beacon heard on a
// spot's frequency): each is inserted where its frequency sorts, after the
// entries already there, whether one at a time or a list at once (announced
// once), so the store keeps the order they came in and no later addition
// reorders it.
TEST(BookmarksTest, EntriesOfOneFrequencyKeepTheOrderTheyCameIn)
{
    // Every entry is at 145 MHz and is named by its number, so reading the names back shows the
    // order in which the entries were inserted.
    const auto sameFrequency = [](int first, int last) {
        QList<BookmarkEntry> list;
        for (int i = first; i <= last; ++i)
            list.append(entryAt(145000000, QString::number(i)));
        return list;
    };
    QStringList expected;
    for (int i = 1; i <= 300; ++i)
        expected.append(QString::number(i));

    Bookmarks store;
    QSignalSpy changed(&store, &Bookmarks::BookmarksChanged);
    // Each same-frequency entry is added between entries below and above it. Three adds per round,
    // each signalling once, give 450 signals.
    for (int i = 0; i < 150; ++i) {
        store.addBookmark(sameFrequency(i + 1, i + 1).first());
        // i % 7 spreads the "below" entries over 144.000–144.006 MHz. The "above" entries use i %
        // 5 to cover 145.996–146.000 MHz.
        store.addBookmark(entryAt(144000000 + 1000 * (i % 7), "below"));
        store.addBookmark(entryAt(146000000 - 1000 * (i % 5), "above"));
    }
    EXPECT_EQ(changed.count(), 450);
    QList<BookmarkEntry> list = sameFrequency(151, 300);
    // Inserting at 2*i makes the list alternate "between", 151, "between", 152, and so on. The
    // list is therefore unsorted, and the store must still sort it.
    for (int i = 0; i < 150; ++i)
        list.insert(2 * i, entryAt(144500000 + 1000 * (i % 3), "between"));
    changed.clear();
    store.addBookmarks(list);
    EXPECT_EQ(changed.count(), 1);
    // The exact range 145..145 MHz must return "1" to "300" in order: the single adds first, then
    // the list, in the order the list gave them.
    EXPECT_EQ(names(store.bookmarksInRange(145000000, 145000000, -1.0f)), expected);
    const QList<qint64> stored = frequencies(store.bookmarks());
    EXPECT_TRUE(std::is_sorted(stored.begin(), stored.end()));
    // 450 single entries plus 300 from the list.
    EXPECT_EQ(stored.size(), 750);
    // An empty list adds nothing and sends no signal.
    store.addBookmarks({});
    EXPECT_EQ(changed.count(), 1);
}

TEST(BookmarksTest, RangeIncludesBothEndsAndFiltersByKnownDistance)
{
    Bookmarks store;
    store.addBookmark(entryAt(100, "below"));
    store.addBookmark(entryAt(200, "low end"));
    store.addBookmark(entryAt(250, "far", 150000.0f));
    store.addBookmark(entryAt(260, "unknown", -1.0f));
    store.addBookmark(entryAt(270, "zero", 0.0f));
    store.addBookmark(entryAt(280, "at limit", 100000.0f));
    store.addBookmark(entryAt(300, "high end"));
    store.addBookmark(entryAt(301, "above"));

    // Both ends of the range are included. A reversed range finds nothing. A limit of 0 or less
    // applies no limit. A positive limit keeps entries whose distance is at most the limit, and
    // keeps entries whose distance is -1 or 0.
    const struct
    {
        qint64 low, high;
        float maxDistance;
        QStringList expected;
    } cases[] = {
        {200, 300, -1.0f, {"low end", "far", "unknown", "zero", "at limit", "high end"}},
        {200, 300, 0.0f, {"low end", "far", "unknown", "zero", "at limit", "high end"}},
        {200, 300, 100000.0f, {"low end", "unknown", "zero", "at limit", "high end"}},
        {300, 200, -1.0f, {}},
        {301, 301, -1.0f, {"above"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(names(store.bookmarksInRange(c.low, c.high, c.maxDistance)), c.expected)
            << c.low << ".." << c.high << " max " << c.maxDistance;
}

TEST(BookmarksTest, ClearMemoriesRemovesAdjacentMemoriesAndAlwaysSignals)
{
    Bookmarks store;
    QSignalSpy changed(&store, &Bookmarks::BookmarksChanged);
    // Even with nothing to remove, the store signals once.
    store.clearMemories();
    EXPECT_EQ(changed.count(), 1);

    for (int i = 0; i < 6; ++i) {
        BookmarkEntry entry = entryAt(1000 + i, QString::number(i));
        // Entries 1, 2 and 3 are neighbouring memories and 5 is the last entry, so removal must go
        // through a run of neighbours and reach the end. Only "0" and "4" remain.
        entry.memory = (i >= 1 && i <= 3) || i == 5;
        store.addBookmark(entry);
    }
    changed.clear();
    store.clearMemories();
    EXPECT_EQ(names(store.bookmarks()), (QStringList{"0", "4"}));
    EXPECT_EQ(changed.count(), 1);
}

TEST(BookmarksTest, RemoveAtOutsideTheListRemovesNothingButSignals)
{
    Bookmarks store;
    store.addBookmark(entryAt(1, "a"));
    store.addBookmark(entryAt(2, "b"));
    QSignalSpy changed(&store, &Bookmarks::BookmarksChanged);
    // In a store of two entries, -1 and 2 both lie outside the list. Each call still signals,
    // giving 3 signals with the valid removal.
    store.removeAt(-1);
    store.removeAt(2);
    EXPECT_EQ(store.count(), 2);
    store.removeAt(0);
    EXPECT_EQ(names(store.bookmarks()), QStringList{"b"});
    EXPECT_EQ(changed.count(), 3);
}

TEST(BookmarksTest, RemoveUnlinkedInRangeKeepsLinkedAndOutsideEntries)
{
    Bookmarks store;
    // A non-null value is enough to mark the entry as linked.
    auto* row = reinterpret_cast<dbBeacon*>(0x1); // only compared, never dereferenced
    BookmarkEntry linked = entryAt(150, "linked");
    linked.beacon = row;
    store.addBookmark(entryAt(99, "outside"));
    store.addBookmark(entryAt(100, "a"));
    store.addBookmark(entryAt(120, "b"));
    store.addBookmark(linked);
    store.addBookmark(entryAt(200, "c"));
    store.addBookmark(entryAt(201, "outside too"));
    QSignalSpy changed(&store, &Bookmarks::BookmarksChanged);
    // The range 100..200 includes both ends, so "a", "b" and "c" go. 99 and 201 lie outside, and
    // "linked" has a beacon, so those three stay. There is one signal for the whole removal.
    store.removeUnlinkedInRange(100, 200);
    EXPECT_EQ(names(store.bookmarks()), (QStringList{"outside", "linked", "outside too"}));
    EXPECT_EQ(changed.count(), 1);
}

TEST(BookmarksTest, TagNamesAreTrimmedAndCaseSensitive)
{
    Bookmarks store;
    QSignalSpy tagsChanged(&store, &Bookmarks::TagListChanged);
    // A name that is blank once trimmed gives the first tag, "Untagged", and creates nothing.
    EXPECT_EQ(store.findOrCreateTag("   "), store.tags().first());
    EXPECT_EQ(tagsChanged.count(), 0);

    BookmarkTag* a = store.findOrCreateTag(" a ");
    EXPECT_EQ(tagsChanged.count(), 1);
    EXPECT_EQ(a->name, "a");
    EXPECT_EQ(store.findOrCreateTag("a"), a);
    // Case matters, so "A" creates a second tag. This is the second TagListChanged.
    EXPECT_NE(store.findOrCreateTag("A"), a);
    EXPECT_EQ(tagsChanged.count(), 2);
    // tagIndex trims its argument too. "a" sits at index 1, after "Untagged".
    EXPECT_EQ(store.tagIndex("  a"), 1);
    EXPECT_EQ(store.tagIndex("missing"), -1);
}

TEST(BookmarksTest, SetTagShownSignalsOnlyOnSuccess)
{
    Bookmarks store;
    BookmarkEntry entry = entryAt(1);
    entry.tags.append(store.findOrCreateTag("x"));
    store.addBookmark(entry);
    QSignalSpy changed(&store, &Bookmarks::BookmarksChanged);
    QSignalSpy tagsChanged(&store, &Bookmarks::TagListChanged);

    // An unknown tag changes nothing, so it returns false and sends neither signal.
    EXPECT_FALSE(store.setTagShown("nope", false));
    EXPECT_EQ(changed.count() + tagsChanged.count(), 0);

    EXPECT_TRUE(store.bookmarks().first().hasShownTag());
    // Hiding the entry's only tag leaves it with no shown tag. One BookmarksChanged and one
    // TagListChanged follow.
    EXPECT_TRUE(store.setTagShown(" x ", false));
    EXPECT_FALSE(store.bookmarks().first().hasShownTag());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(tagsChanged.count(), 1);
}

TEST(BookmarksTest, DeleteTagRetagsEntriesLeftWithoutATag)
{
    Bookmarks store;
    BookmarkTag* gone = store.findOrCreateTag("gone");
    BookmarkTag* kept = store.findOrCreateTag("kept");
    BookmarkEntry only = entryAt(1, "only");
    only.tags = {gone};
    BookmarkEntry two = entryAt(2, "two");
    two.tags = {gone, kept};
    BookmarkEntry twice = entryAt(3, "twice");
    twice.tags = {gone, gone};
    store.addBookmark(only);
    store.addBookmark(two);
    store.addBookmark(twice);

    // Records the order in which the two signals arrive.
    QList<int> order; // 1: BookmarksChanged, 2: TagListChanged
    QObject::connect(&store, &Bookmarks::BookmarksChanged, [&] { order.append(1); });
    QObject::connect(&store, &Bookmarks::TagListChanged, [&] { order.append(2); });
    EXPECT_TRUE(store.deleteTag(" gone "));
    EXPECT_EQ(order, (QList<int>{1, 2}));

    const QList<BookmarkEntry> entries = store.bookmarks();
    // "only" and "twice" are left with no tag, even though "twice" held "gone" twice, so both get
    // "Untagged". "two" keeps "kept".
    EXPECT_EQ(tagNames(entries.at(0).tags), QStringList{"Untagged"});
    EXPECT_EQ(tagNames(entries.at(1).tags), QStringList{"kept"});
    EXPECT_EQ(tagNames(entries.at(2).tags), QStringList{"Untagged"});
    EXPECT_EQ(tagNames(store.tags()), (QStringList{"Untagged", "kept"}));
}

TEST(BookmarksTest, DeleteTagRefusesUntaggedAndUnknownNames)
{
    Bookmarks store;
    QSignalSpy changed(&store, &Bookmarks::BookmarksChanged);
    // "Untagged" is refused even when padded with spaces. With nothing deleted, no signal is sent.
    for (const char* name : {"Untagged", "  Untagged ", "unknown"})
        EXPECT_FALSE(store.deleteTag(name)) << name;
    EXPECT_EQ(tagNames(store.tags()), QStringList{"Untagged"});
    EXPECT_EQ(changed.count(), 0);
}
