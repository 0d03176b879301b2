// The bookmarks file: a tag section (name; colour), an empty line, then a
// bookmark section (frequency; name; modulation; bandwidth; tags), in UTF-8.
#include "lists/Bookmarks.h"

#include <QFile>
#include <QSaveFile>
#include <QTextStream>
#include <algorithm>
#include <cstdio>

namespace {

// Used only for writing. Reading splits on ';' alone and trims each field, which absorbs the
// blank.
const QString fieldSeparator = QStringLiteral("; ");

// A number column: blanks around the digits are allowed, anything else reads as 0.
qint64 readNumber(const QString& text)
{
    bool ok = false;
    // For example, " 7074000 " reads as 7074000, while "7.074e6" or an empty field reads as 0.
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

qint64 readInt32(const QString& text)
{
    bool ok = false;
    // A value beyond the int range fails toInt and reads as 0.
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

void reportIgnoredLine(const QString& line)
{
    // toLatin1 replaces characters outside Latin-1, so the report may show a line differently from
    // the file.
    std::printf("\nBookmarks: Ignoring Line:\n  %s\n", line.toLatin1().constData());
    std::fflush(stdout);
}

// One line of the file: white space trimmed, decoded as UTF-8 up to a NUL byte.
QString decodeLine(QByteArray bytes)
{
    // Trimming also drops the line ending that readLine keeps.
    bytes = bytes.trimmed();
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    return QString::fromUtf8(bytes);
}

} // namespace

void Bookmarks::setBookmarksDir(const QString& dir)
{
    // No check is made that the directory exists; loadFile and saveFile find out.
    m_file = dir + "/bookmarks.csv";
    std::printf("BookmarksFile is %s\n", m_file.toUtf8().constData());
    std::fflush(stdout);
}

QString Bookmarks::bookmarksFile() const
{
    return m_file;
}

void Bookmarks::parseTagLine(const QString& line)
{
    const QStringList parts = line.split(';');
    // A tag name containing ';' gives more than two parts, and the line is ignored.
    if (parts.size() != 2) {
        reportIgnoredLine(line);
        return;
    }
    BookmarkTag* tag = findOrCreateTag(parts.at(0));
    // A colour name QColor cannot parse leaves an invalid colour.
    tag->color = QColor(parts.at(1).trimmed());
}

void Bookmarks::parseBookmarkLine(const QString& line)
{
    const QStringList parts = line.split(';');
    if (parts.size() != 5) {
        reportIgnoredLine(line);
        return;
    }
    BookmarkEntry entry;
    entry.frequency = readNumber(parts.at(0));
    entry.name = parts.at(1).trimmed();
    entry.modulation = parts.at(2).trimmed();
    entry.bandwidth = readInt32(parts.at(3));
    // An empty tags field splits into one blank name, which findOrCreateTag maps to "Untagged".
    for (const QString& tagName : parts.at(4).split(','))
        entry.tags.append(findOrCreateTag(tagName));
    // Taken only after the tags are resolved, since findOrCreateTag takes the same lock itself.
    LockGuard guard(m_lock);
    m_entries.append(entry);
}

bool Bookmarks::loadFile()
{
    QFile file(m_file);
    // With no path or an unreadable file, the store is left as it was.
    if (m_file.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;

    {
        LockGuard guard(m_lock);
        m_entries.clear();
        m_tags.clear();
    }
    // Recreated first so "Untagged" stays at index 0 whatever the file lists.
    findOrCreateTag(untaggedName);

    // The first empty line ends the tag section. Lines starting with '#' are skipped in both
    // sections. Without an empty line, every line is read as a tag line.
    bool inTagSection = true;
    while (!file.atEnd()) {
        const QString line = decodeLine(file.readLine());
        if (inTagSection) {
            if (line.isEmpty())
                inTagSection = false;
            else if (!line.startsWith('#'))
                parseTagLine(line);
        } else if (!line.isEmpty() && !line.startsWith('#')) {
            parseBookmarkLine(line);
        }
    }
    file.close();

    {
        LockGuard guard(m_lock);
        // Entries are appended in file order, and the stable sort keeps that order among equal
        // frequencies. The whole load is announced once.
        std::stable_sort(m_entries.begin(), m_entries.end());
    }
    announceChange();
    return true;
}

bool Bookmarks::saveFile()
{
    if (m_file.isEmpty())
        return false;
    // Written beside the old file and renamed over it, so a failed write keeps it.
    QSaveFile file(m_file);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;

    // Snapshots are taken through the locking getters, so the file is written without holding the
    // lock.
    const QList<BookmarkEntry> entries = bookmarks();
    QList<BookmarkTag*> usedTags;
    // Only tags that some entry references are written. Unused tags, "Untagged" included, are left
    // out of the file.
    for (BookmarkTag* tag : tags()) {
        const bool used = std::any_of(entries.begin(), entries.end(),
                                      [tag](const BookmarkEntry& entry) { return entry.tags.contains(tag); });
        if (used)
            usedTags.append(tag);
    }

    QTextStream out(&file);
    out.setCodec("UTF-8");
    // The header lines start with '#', so loadFile skips them.
    out << QStringLiteral("# Tag name").leftJustified(20) << fieldSeparator << " color\n";
    for (const BookmarkTag* tag : qAsConst(usedTags))
        out << tag->name.leftJustified(20) << fieldSeparator << tag->color.name() << "\n";
    out << "\n";

    out << QStringLiteral("# Frequency").leftJustified(12) << fieldSeparator
        << QStringLiteral("Name").leftJustified(25) << fieldSeparator
        << QStringLiteral("Modulation").leftJustified(20) << fieldSeparator
        << QStringLiteral("Bandwidth").rightJustified(10) << fieldSeparator << "Tags\n";
    for (const BookmarkEntry& entry : entries) {
        QStringList tagNames;
        for (const BookmarkTag* tag : entry.tags)
            tagNames.append(tag->name);
        out << QString::number(entry.frequency).rightJustified(12) << fieldSeparator
            << entry.name.leftJustified(25) << fieldSeparator << entry.modulation.leftJustified(20)
            << fieldSeparator << QString::number(entry.bandwidth).rightJustified(10) << fieldSeparator
            << tagNames.join(',') << "\n";
    }
    out.flush();
    // commit() runs only when the stream reported no error. Otherwise the unfinished file is
    // discarded and the old one stays.
    return out.status() == QTextStream::Ok && file.commit();
}
