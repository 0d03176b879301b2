#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

// One value of a settings file in the text form of Qt's INI format, which the
// program has always read and written its settings in: a ',' outside double
// quotes makes a list, double quotes are dropped, a '\' starts an escape, and
// values of other types are written as "@Type(...)". The text is UTF-8.
namespace IniValue {

// What Qt's INI reader makes of the bytes of one value, from after the '=' to
// where its reader ends the line (before a ';' comment).
QVariant read(const QByteArray& bytes);

// The bytes Qt's INI writer writes for value, which read() gives back; where
// Qt's writer loses a character (one beyond the basic plane, a byte order
// mark), it is written whole, or as an escape.
QByteArray written(const QVariant& value);

// Whether two values are written alike, so that a file holding one holds the
// other (a number set by the program and the same number read as text).
bool sameWhenWritten(const QVariant& a, const QVariant& b);

// Whether bytes (a value as it stands on its line, without the spaces around
// it) are what Qt's writer writes for text, give or take double quotes around
// the whole: the form in which the program, or a user who quoted the value,
// wrote text. Qt's writer without a text codec, as earlier versions of the
// program used it, wrote the characters beyond ASCII as "\x" escapes; that
// form counts too.
bool isWrittenForm(const QByteArray& bytes, const QString& text);

// The value of a hexadecimal digit; -1 for any other character.
int hexDigit(char c);

} // namespace IniValue
