/*
 * Keeps personal memories in the table FREQS, opening the connection named by connectionName
 * through SqlConnection::open in each method and running one prepared query there. Constructions
 * make the table; select_all and fromRecord build parentless row objects, and loadData refills one
 * in place. The setters go through updateColumn, which writes the row first, and they change the
 * field only once that has worked, so a refused change leaves object and row alike. createUser
 * inserts a row and takes its ID, after which loadData(-1) reads back the defaults the insert
 * wrote. The fields shared with beacon rows come from fillSharedFields; the colour is the one
 * field read here.
 */
#include "lists/dbUserFreq.h"

#include "lists/SqlConnection.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

// Every open in this file goes through this connection name, so all memories live in the one
// personal database.
const QString dbUserFreq::connectionName = QStringLiteral("MY");
// Written into each new row, and used in place of any stored colour name that QColor cannot read.
const QString dbUserFreq::defaultColor = QStringLiteral("#FF0066");

namespace {

// Set once a construction has made sure the table exists: after that it is
// not made again in the process. Until then every construction tries, so a
// database that could not be opened at first still gets its table.
bool tableReady = false;

} // namespace

dbUserFreq::dbUserFreq(QObject* parent) : dbBeacon(parent)
{
    if (tableReady)
        return;
    QSqlDatabase db;
    if (!SqlConnection::open(connectionName, &db)) {
        qDebug() << "dbUserFreq::dbUserFreq db not opened";
        return;
    }
    QSqlQuery query(db);
    // "if not exists" lets this succeed when the table is already there, so only a real error
    // leaves tableReady false.
    if (!query.exec(createTableStatement())) {
        qDebug().noquote().nospace() << "dbUserFreq::dbUserFreq CREATE TABLE ? " << query.lastError().text();
        return;
    }
    tableReady = true;
}

QString dbUserFreq::createTableStatement()
{
    // ID is the key that every update, delete and loadData binds as :id.
    return QStringLiteral("CREATE TABLE if not exists FREQS ("
                          "\"ID\" INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,"
                          "\"FREQ\" UNSIGNED BIG INT,"
                          "\"CALLSIGN\" VARCHAR(20),"
                          "\"LAT\" REAL,"
                          "\"LON\" REAL,"
                          "\"COMMENT\" VARCHAR(100),"
                          "\"LOCATOR\" VARCHAR(10),"
                          "\"COLOR\" VARCHAR(10)"
                          ");");
}

void dbUserFreq::fillFromRecord(const QSqlRecord& record)
{
    fillSharedFields(record);
    const QString colorName = SqlConnection::value(record, "COLOR").toString();
    // A COLOR of "#00FF00" is kept; an empty or unreadable name gives #FF0066.
    color = QColor(QColor::isValidColor(colorName) ? colorName : defaultColor);
}

dbUserFreq* dbUserFreq::fromRecord(const QSqlRecord& record)
{
    // Construction runs the table check only until tableReady is set. The object has no parent, so
    // whoever calls this owns it.
    auto* memory = new dbUserFreq(nullptr);
    memory->fillFromRecord(record);
    return memory;
}

void dbUserFreq::loadData(int id)
{
    // After createUser has returned 7, loadData(-1) reads row 7.
    if (id < 0)
        id = ID;
    QSqlDatabase db;
    if (!SqlConnection::open(connectionName, &db)) {
        qDebug() << "dbUserFreq::loadData all db not opened";
        return;
    }
    QSqlQuery query(db);
    query.prepare("select * from FREQS where ID=:id");
    query.bindValue(":id", id);
    // A failed query and a missing row both leave every field as it was, and neither is logged.
    if (query.exec() && query.next())
        fillFromRecord(query.record());
}

bool dbUserFreq::updateColumn(const char* operation, const QString& statement, const QVariant& value)
{
    if (ID < 0)
        return true; // not stored yet: the object alone changes
    QSqlDatabase db;
    if (!SqlConnection::open(connectionName, &db)) {
        qDebug() << operation << "db not opened";
        return false;
    }
    QSqlQuery query(db);
    query.prepare(statement);
    // Every statement passed in uses :value and :id, so this one binding serves all the setters.
    query.bindValue(":value", value);
    query.bindValue(":id", ID);
    if (!query.exec()) {
        qDebug().noquote().nospace() << operation << " " << query.lastError().text();
        return false;
    }
    // True even when no row has that ID: the update runs and changes nothing.
    return true;
}

bool dbUserFreq::setFrequency(qint64 freqHz)
{
    // typedMhzToHz gives 0 for text it cannot read, so such an edit changes nothing and is not
    // reported as refused.
    if (freqHz == 0)
        return true;
    if (!updateColumn("dbUserFreq::setFrequency", "update FREQS set FREQ= :value where ID= :id;", freqHz))
        return false;
    FREQ = static_cast<quint64>(freqHz);
    return true;
}

bool dbUserFreq::setCallsign(const QString& callsign)
{
    if (!updateColumn("dbUserFreq::setCallsign", "update FREQS set callsign=:value where ID= :id;", callsign))
        return false;
    CALLSIGN = callsign;
    return true;
}

bool dbUserFreq::setComment(const QString& newComment)
{
    qDebug().noquote().nospace() << "dbUserFreq::setComment " << newComment;
    if (!updateColumn("dbUserFreq::setComment", "update FREQS set COMMENT=:value where ID= :id;", newComment))
        return false;
    comment = newComment;
    return true;
}

int dbUserFreq::createUser(qint64 freqHz, const QString& callsign)
{
    QSqlDatabase db;
    if (!SqlConnection::open(connectionName, &db)) {
        qDebug() << "dbUserFreq::createUser db not opened";
        // On failure ID keeps its old value.
        return 0;
    }
    QSqlQuery query(db);
    query.prepare("insert into FREQS (FREQ,CALLSIGN,COMMENT,COLOR) values (:FREQ,:CALLSIGN,:COMMENT,:COLOR)");
    query.bindValue(":FREQ", freqHz);
    query.bindValue(":CALLSIGN", callsign);
    // A new memory starts with comment "RX" and the default colour; position and locator stay
    // empty in the row.
    query.bindValue(":COMMENT", "RX");
    query.bindValue(":COLOR", defaultColor);
    if (!query.exec()) {
        qDebug().noquote().nospace() << "dbUserFreq::createUser " << query.lastError().text();
        return 0;
    }
    // A driver that gives no insert ID yields 0 here, which callers treat as failure.
    ID = query.lastInsertId().toInt();
    qDebug().nospace() << " createUser() " << ID;
    return ID;
}

bool dbUserFreq::deleteEntry(int id)
{
    QSqlDatabase db;
    if (!SqlConnection::open(connectionName, &db)) {
        qDebug() << "dbUserFreq::deleteEntry db not opened";
        return false;
    }
    QSqlQuery query(db);
    query.prepare("delete from FREQS where ID= :id;");
    query.bindValue(":id", id);
    // A delete that matches no row still counts as done.
    if (!query.exec()) {
        qDebug().noquote().nospace() << "dbUserFreq::deleteEntry " << query.lastError().text();
        return false;
    }
    return true;
}

QList<dbUserFreq*> dbUserFreq::select_all(qint64 mini, qint64 maxi)
{
    qDebug().nospace() << " dbUserFreq::select_all " << mini << " " << maxi;
    QList<dbUserFreq*> memories;
    QSqlDatabase db;
    if (!SqlConnection::open(connectionName, &db)) {
        qDebug() << "dbUserFreq::select all db not opened";
        return memories;
    }
    // FREQ>0 also drops rows whose FREQ is null, since null compares as neither true nor false.
    QString statement = "select * from FREQS  where (FREQ>0) ";
    // Each placeholder enters the text and is bound under the same test. With mini=7000000 and
    // maxi=0 the statement ends "AND (FREQ >= :mini) ORDER BY FREQ ASC".
    if (mini > 0)
        statement += " AND (FREQ >= :mini) ";
    if (maxi > 0)
        statement += " AND (FREQ <= :maxi) ";
    statement += " ORDER BY FREQ ASC";

    QSqlQuery query(db);
    query.prepare(statement);
    if (mini > 0)
        query.bindValue(":mini", mini);
    if (maxi > 0)
        query.bindValue(":maxi", maxi);
    if (!query.exec()) {
        qDebug().noquote().nospace() << "dbUserFreq::select_all " << query.lastError().text();
        return memories;
    }
    while (query.next())
        memories.append(fromRecord(query.record()));
    return memories;
}

bool dbUserFreq::isAmateur() const
{
    return true;
}
