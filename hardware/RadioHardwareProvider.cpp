/*
 * Fills one heap-owned list with receivers: each board of each matching driver library in a
 * folder, then the channelizer streams of the saved servers or of one server added later,
 * recording in m_places where it looked. Driver boards are probed by loading the library once per
 * board index, and a board of the unusable type is deleted on the spot. Saved servers are
 * connected and then handed to RemoteServerReceivers::discard; appendRemoteReceivers then lists
 * what newChannelizerReceivers reports for the list. After the choice, clearExceptSelected shrinks
 * the list to the selected receiver.
 */
#include "hardware/RadioHardwareProvider.h"

#include "core/OutsideText.h"
#include "core/QLogger.h"
#include "hardware/HardwareLoader.h"
#include "hardware/RemoteReceiverHardware.h"
#include "hardware/RemoteServerReceivers.h"
#include "hardware/dbRemoteSDR.h"
#include "srvlib/SrvServer.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSqlDatabase>

namespace {

void trace(const QString& text)
{
    // The text quotes a file name of the working folder: kept on one line.
    QLogger::logTrace(LogModule, QStringLiteral("RadioHardwareProvider::loadFromFile ") +
                                     OutsideText::loggableOutsideText(text));
}

} // namespace

RadioHardwareProvider::RadioHardwareProvider(QObject* parent)
    : QObject(parent), m_list(std::make_unique<QVector<ReceiverHardware*>>())
{
}

RadioHardwareProvider::~RadioHardwareProvider() = default;

// driverFolder is recorded even when no library matches, for the nothing-found text. The count is
// the whole list size, so receivers listed before the scan are counted too.
int RadioHardwareProvider::scanDirectory(const QString& directory)
{
    m_places.driverFolder = QDir(directory).absolutePath();
    QDirIterator files(directory, {QStringLiteral("EXTSDR_*.dll")}, QDir::Files);
    while (files.hasNext())
        loadFromFile(files.next());
    return m_list->size();
}

// Board 0 is loaded first to learn the board count; a failed load or zero boards lists nothing.
// Boards 1 to count-1 each get their own loader, and the first that fails to load stops the loop:
// with 3 boards and board 2 failing, boards 0 and 1 are kept.
void RadioHardwareProvider::loadFromFile(const QString& path)
{
    if (path.isEmpty())
        return;
    trace(path);
    auto* first = new HardwareLoader(0);
    if (!first->loadDLL(path)) {
        trace(path + " loadDLL failed");
        delete first;
        return;
    }
    trace(path + " ok");
    const int boards = first->getBoardCount();
    if (boards == 0) {
        trace(path + " boardCount=0");
        delete first;
        return;
    }
    // A board of type 0 is not usable: loaded, but neither listed nor kept.
    auto keep = [this](HardwareLoader* loader) {
        if (loader->getType() != ReceiverHardware::NotUsable)
            m_list->append(loader);
        else
            delete loader;
    };
    keep(first);
    for (int board = 1; board < boards; ++board) {
        auto* loader = new HardwareLoader(board);
        if (!loader->loadDLL(path)) {
            delete loader;
            break;
        }
        keep(loader);
    }
}

// Returns only the number added by this call, unlike scanDirectory's total.
int RadioHardwareProvider::appendRemoteReceivers(const RemoteServerReceivers::DebugLines& lines)
{
    const QVector<RemoteReceiverHardware*> added =
        RemoteServerReceivers::newChannelizerReceivers(*m_list, lines);
    for (RemoteReceiverHardware* receiver : added)
        m_list->append(receiver);
    return added.size();
}

// Each saved row goes into m_places.servers before its connect, so an unreachable server still
// appears in the nothing-found text. An empty alias is passed as null. The server is discarded
// right after its connect, whatever the outcome, and the rows are deleted; receivers are gathered
// once, after all rows.
int RadioHardwareProvider::loadRemoteServers()
{
    dbRemoteSDR table;
    const QList<dbRemoteSDR*> rows = table.select();
    // With open set to false the existing connection is only looked up; when there is none its
    // name is empty, and so is serversDatabase.
    const QString database = QSqlDatabase::database(dbRemoteSDR::connectionName, false).databaseName();
    m_places.serversDatabase = database.isEmpty() ? QString() : QFileInfo(database).absoluteFilePath();
    for (dbRemoteSDR* row : rows) {
        m_places.servers.append(row->address() + QLatin1Char(':') + QString::number(row->port()));
        const QByteArray alias = row->alias().toLocal8Bit();
        auto* server = new SrvServer(row->makeClient());
        if (server->connect(alias.isEmpty() ? nullptr : alias.constData()))
            qDebug().noquote() << "one remote available at " + row->apiUrl();
        else
            qDebug().noquote() << "connection to " + row->address() + " not ok";
        RemoteServerReceivers::discard(server);
        delete row;
    }
    RemoteServerReceivers::DebugLines lines;
    lines.adding = true;
    lines.notChannelizer = " not channelizer , skipped";
    return appendRemoteReceivers(lines);
}

// A null server or a failed connect returns 0 without discarding the server.
int RadioHardwareProvider::addTempRemote(SrvServer* server)
{
    if (server == nullptr || !server->connect(nullptr)) {
        qDebug() << "RadioHardwareProvider::addTempRemote() connect returns false";
        return 0;
    }
    RemoteServerReceivers::DebugLines lines;
    lines.adding = true;
    lines.alreadyListed = "already added in list from db";
    lines.notChannelizer = " not channlizer , skipped"; // kept as spelled: log readers search for it
    return appendRemoteReceivers(lines);
}

// Only the two listed types are deleted; others leave the list but stay allocated. A list of four
// with the second selected ends holding just that one; with nothing selected it ends empty.
void RadioHardwareProvider::clearExceptSelected()
{
    for (ReceiverHardware* receiver : *m_list) {
        if (receiver == m_selected || receiver == nullptr)
            continue;
        const int type = receiver->getType();
        if (type == ReceiverHardware::LocalDefault || type == ReceiverHardware::Orvex_Remote)
            delete receiver;
    }
    m_list->clear();
    if (m_selected != nullptr)
        m_list->append(m_selected);
}

// Falls back to the list's first entry only when nothing was chosen; an empty list leaves it null.
void RadioHardwareProvider::selectFirstIfNone()
{
    if (m_selected == nullptr && !m_list->isEmpty())
        m_selected = m_list->first();
}
