/*
 * Registers a QSQLITE connection to a file for the life of the object, and runs statements through
 * it with Google Test assertions.
 */
#include "SqliteFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

SqliteFile::SqliteFile(const QString& path, const QString& connectionName)
    : m_connection(connectionName.isEmpty() ? QString::fromLatin1(QSqlDatabase::defaultConnection)
                                            : connectionName)
{
    // The parent folder is made first, since SQLite creates the file but no missing folders.
    QDir().mkpath(QFileInfo(path).path());
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", m_connection);
    db.setDatabaseName(path);
}

SqliteFile::~SqliteFile()
{
    // Fetched without opening, so a connection that was never used is not opened just to be
    // closed.
    QSqlDatabase::database(m_connection, false).close();
    QSqlDatabase::removeDatabase(m_connection);
}

void SqliteFile::exec(const QString& statement, const QVariantList& values)
{
    QSqlQuery query(QSqlDatabase::database(m_connection));
    // ASSERT_TRUE returns from exec, so a statement that fails to prepare is never bound or run.
    ASSERT_TRUE(query.prepare(statement))
        << statement.toStdString() << ": " << query.lastError().text().toStdString();
    for (const QVariant& value : values)
        query.addBindValue(value);
    ASSERT_TRUE(query.exec()) << statement.toStdString() << ": " << query.lastError().text().toStdString();
}

QStringList SqliteFile::column(const QString& statement)
{
    QStringList values;
    QSqlQuery query(QSqlDatabase::database(m_connection));
    // EXPECT_TRUE is used because ASSERT_TRUE cannot return a value; a failed query gives an empty
    // list.
    EXPECT_TRUE(query.exec(statement)) << query.lastError().text().toStdString();
    while (query.next())
        values.append(query.value(0).toString());
    return values;
}

void SqliteFile::makeReadOnly()
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    db.close();
    // Write permission is dropped while the connection is closed, then the connection is reopened
    // read-only.
    QFile::setPermissions(db.databaseName(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
}
