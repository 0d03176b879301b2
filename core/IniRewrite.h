#pragma once

#include "IniText.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <optional>

// Writes settings into a file that users also edit by hand, changing only what
// the program changes.
namespace IniRewrite {

// text holding values (every key, as Qt's reader takes them) instead of what
// it holds now. A key whose value is written alike keeps its line as it
// stands; a changed key's line is replaced where it stands (its name and '='
// as written, its value as Qt writes it, without its comment); a key no longer
// in values loses its lines; a new key goes after the last line of its group,
// a new group at the end of the text (before a line that runs open to the end,
// which would take in whatever follows it). Every other byte stays where it
// was: comments, blank lines, lines Qt cannot read, keys written twice, the
// line ends, a byte order mark. Nothing, with *why saying why, where that
// cannot be done: a key to change or remove whose value runs over several
// lines of the file, or a text that Qt's reader would not read as values.
std::optional<QByteArray> rewritten(const IniText& text, const QVariantMap& values, QString* why);

} // namespace IniRewrite
