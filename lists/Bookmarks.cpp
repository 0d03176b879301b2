/*
 * Keeps the shared bookmark store. Entries sit in a QList sorted by frequency. Tags are owned
 * through unique_ptrs in m_tags, and entries point at them. Each mutator changes the lists under a
 * one-permit semaphore and releases it. Then announceChange raises the revision and emits
 * BookmarksChanged, and changes to the tag list also emit TagListChanged. Methods ending in Locked
 * expect the caller to hold the lock already: the semaphore is not reentrant, and a second acquire
 * on the same thread would block for good. The "Untagged" tag is made in the constructor.
 */
#include "lists/Bookmarks.h"

#include <QDebug>
#include <QSet>
#include <algorithm>

const QString Bookmarks::untaggedName = QStringLiteral("Untagged");

Bookmarks* Bookmarks::instance()
{
    static Bookmarks store; // made once, safely against two first callers
    return &store;
}

Bookmarks::Bookmarks()
{
    // Created first, so "Untagged" sits at index 0 and tags() lists it first.
    auto untagged = std::make_unique<BookmarkTag>();
    untagged->name = untaggedName;
    m_tags.push_back(std::move(untagged));
}

Bookmarks::~Bookmarks() = default;

void Bookmarks::announceChange()
{
    // The revision rises before the signal, so slots that read revision() see the new value.
    ++m_revision;
    emit BookmarksChanged();
}

void Bookmarks::addBookmark(const BookmarkEntry& entry)
{
    {
        LockGuard guard(m_lock);
        // upper_bound puts the copy after every entry that compares equal. For example, with 7000,
        // 7000 and 7100 stored, a new 7000 lands at index 2.
        m_entries.insert(std::upper_bound(m_entries.begin(), m_entries.end(), entry), entry);
    }
    announceChange();
}

void Bookmarks::addBookmarks(const QList<BookmarkEntry>& entries)
{
    if (entries.isEmpty())
        return;
    {
        LockGuard guard(m_lock);
        // The new ones in order among themselves, then merged behind the equal ones already kept.
        const int kept = m_entries.size();
        m_entries.append(entries);
        // Both steps are stable, and on ties inplace_merge takes from the first range. For
        // example, kept [7000a] plus new [7100, 7000b] sorts the new part to [7000b, 7100] and
        // merges to 7000a, 7000b, 7100.
        std::stable_sort(m_entries.begin() + kept, m_entries.end());
        std::inplace_merge(m_entries.begin(), m_entries.begin() + kept, m_entries.end());
    }
    announceChange();
}

QList<BookmarkEntry> Bookmarks::bookmarksInRange(qint64 low, qint64 high, float maxDistance)
{
    QList<BookmarkEntry> found;
    LockGuard guard(m_lock);
    for (const BookmarkEntry& entry : qAsConst(m_entries)) {
        if (entry.frequency < low || entry.frequency > high)
            continue;
        // A distance of 0 or less means unknown, and such an entry is always kept. With
        // maxDistance 500, a distance of 0 stays and a distance of 600 is dropped.
        const bool tooFar = maxDistance > 0 && entry.distance > 0 && entry.distance > maxDistance;
        if (!tooFar)
            found.append(entry);
    }
    return found;
}

QList<BookmarkEntry> Bookmarks::bookmarks() const
{
    LockGuard guard(m_lock);
    return m_entries;
}

int Bookmarks::count() const
{
    LockGuard guard(m_lock);
    return m_entries.size();
}

void Bookmarks::clearMemories()
{
    {
        LockGuard guard(m_lock);
        int i = 0;
        // The index only advances past a kept entry, because removeAt shifts the next entry into
        // slot i.
        while (i < m_entries.size()) {
            if (m_entries.at(i).memory) {
                qDebug().noquote().nospace() << "clearing " << m_entries.at(i).name;
                m_entries.removeAt(i);
            } else {
                ++i;
            }
        }
    }
    announceChange();
}

void Bookmarks::removeAt(int index)
{
    {
        LockGuard guard(m_lock);
        // An index out of range removes nothing, but the change is still announced.
        if (index >= 0 && index < m_entries.size())
            m_entries.removeAt(index);
    }
    announceChange();
}

bool Bookmarks::removeFirst(const std::function<bool(const BookmarkEntry&)>& match)
{
    {
        LockGuard guard(m_lock);
        // match runs while the lock is held, so it must not call back into the store or it would
        // block.
        const auto found = std::find_if(m_entries.begin(), m_entries.end(), match);
        if (found == m_entries.end())
            return false;
        m_entries.erase(found);
    }
    announceChange();
    return true;
}

void Bookmarks::removeUnlinkedInRange(qint64 low, qint64 high)
{
    {
        LockGuard guard(m_lock);
        auto unlinkedInRange = [low, high](const BookmarkEntry& entry) {
            // A null beacon marks an unlinked entry. Both bounds are inclusive.
            return entry.beacon == nullptr && entry.frequency >= low && entry.frequency <= high;
        };
        m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(), unlinkedInRange), m_entries.end());
    }
    announceChange();
}

void Bookmarks::removeLinkedTo(const QList<dbBeacon*>& rows)
{
    {
        LockGuard guard(m_lock);
        // The rows go into a set so that each entry costs one lookup. Entries are matched by
        // pointer value alone.
        const QSet<const dbBeacon*> linked(rows.cbegin(), rows.cend());
        auto linkedToRows = [&linked](const BookmarkEntry& entry) { return linked.contains(entry.beacon); };
        m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(), linkedToRows), m_entries.end());
    }
    announceChange();
}

// The caller passes a trimmed name and holds the lock. The search is linear and compares names
// exactly, case included.
int Bookmarks::tagIndexLocked(const QString& trimmedName) const
{
    for (size_t i = 0; i < m_tags.size(); ++i) {
        if (m_tags[i]->name == trimmedName)
            return static_cast<int>(i);
    }
    return -1;
}

int Bookmarks::tagIndex(const QString& name)
{
    LockGuard guard(m_lock);
    return tagIndexLocked(name.trimmed());
}

BookmarkTag* Bookmarks::findOrCreateTagLocked(const QString& name, bool* created)
{
    // A blank name maps to "Untagged". The created flag lets the caller emit TagListChanged after
    // releasing the lock.
    QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        trimmed = untaggedName;
    *created = false;
    const int index = tagIndexLocked(trimmed);
    if (index >= 0)
        return m_tags[index].get();
    auto tag = std::make_unique<BookmarkTag>();
    tag->name = trimmed;
    m_tags.push_back(std::move(tag));
    *created = true;
    return m_tags.back().get();
}

BookmarkTag* Bookmarks::findOrCreateTag(const QString& name)
{
    bool created = false;
    BookmarkTag* tag = nullptr;
    {
        LockGuard guard(m_lock);
        tag = findOrCreateTagLocked(name, &created);
    }
    // TagListChanged is emitted only when a tag was actually made, and always outside the lock.
    if (created)
        emit TagListChanged();
    return tag;
}

bool Bookmarks::setTagShown(const QString& name, bool shown)
{
    {
        LockGuard guard(m_lock);
        const int index = tagIndexLocked(name.trimmed());
        if (index < 0)
            return false;
        m_tags[index]->shown = shown;
    }
    // Shown changes what the displays draw, so both the entries' revision and the tag list are
    // announced.
    announceChange();
    emit TagListChanged();
    return true;
}

bool Bookmarks::deleteTag(const QString& name)
{
    const QString trimmed = name.trimmed();
    // The name is trimmed first, so " Untagged " is refused as well.
    if (trimmed == untaggedName)
        return false;
    bool untaggedCreated = false;
    {
        LockGuard guard(m_lock);
        const int index = tagIndexLocked(trimmed);
        if (index < 0)
            return false;
        BookmarkTag* doomed = m_tags[index].get();
        // The doomed tag is removed from every entry. An entry with tags [A, doomed] keeps [A],
        // and one with only [doomed] gets "Untagged", which is made here if absent.
        for (BookmarkEntry& entry : m_entries) {
            int i = 0;
            while (i < entry.tags.size()) {
                if (entry.tags.at(i) != doomed) {
                    ++i;
                } else if (entry.tags.size() < 2) {
                    // The entry's last tag: it falls back to "Untagged".
                    bool created = false;
                    entry.tags[i] = findOrCreateTagLocked(untaggedName, &created);
                    untaggedCreated = untaggedCreated || created;
                    ++i;
                } else {
                    entry.tags.removeAt(i);
                }
            }
        }
        // Erased only after no entry points at it. doomed stays valid even if adding "Untagged"
        // grew m_tags, because only the owning pointers move.
        m_tags.erase(
            std::find_if(m_tags.begin(), m_tags.end(),
                         [doomed](const std::unique_ptr<BookmarkTag>& tag) { return tag.get() == doomed; }));
    }
    if (untaggedCreated)
        emit TagListChanged();
    announceChange();
    emit TagListChanged();
    return true;
}

QList<BookmarkTag*> Bookmarks::tags() const
{
    LockGuard guard(m_lock);
    // The pointers stay owned by the store. They are valid until the tag is deleted or loadFile
    // clears the tags.
    QList<BookmarkTag*> list;
    for (const auto& tag : m_tags)
        list.append(tag.get());
    return list;
}
