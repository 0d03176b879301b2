#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

// A real SQLite file registered as a Qt connection for the life of the object
// (the default connection when the name is empty), removed again afterwards.
class SqliteFile
{
public:
    SqliteFile(const QString& path, const QString& connectionName = QString());
    ~SqliteFile();
    SqliteFile(const SqliteFile&) = delete;
    SqliteFile& operator=(const SqliteFile&) = delete;

    // Runs one statement with positional values; fails the test on error.
    void exec(const QString& statement, const QVariantList& values = {});
    // The first column of every result row, as text.
    QStringList column(const QString& statement);

    // From now on the file refuses every write, as a read-only file does: the
    // connection is opened again read-only (file modes alone do not stop root,
    // as which tests may run) and the file loses its write permissions.
    void makeReadOnly();

private:
    QString m_connection;
};
