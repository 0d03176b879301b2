/*
 * Turns registered remote streams into receivers and keeps alive the clients behind them.
 * newChannelizerReceivers walks the registry's stream list and skips streams that isListed finds
 * already wrapped. It keeps a new receiver only when that receiver has a source of kind 1.
 * keepForTheRun holds clients in a list that is never freed, and discard frees only servers that
 * registered nothing.
 */
#include "hardware/RemoteServerReceivers.h"

#include "core/OutsideText.h"
#include "hardware/RemoteReceiverHardware.h"
#include "srvlib/RemoteStream.h"
#include "srvlib/SrvHttpClient.h"
#include "srvlib/SrvRegistry.h"
#include "srvlib/SrvServer.h"
#include "srvlib/SrvSource.h"

#include <QDebug>

#include <memory>
#include <vector>

namespace RemoteServerReceivers {

bool isListed(const QVector<ReceiverHardware*>& listed, const RemoteStream* stream)
{
    for (ReceiverHardware* receiver : listed) {
        // Receivers of other kinds are skipped, and streams are compared by pointer, not by UID.
        auto* remote = dynamic_cast<RemoteReceiverHardware*>(receiver);
        if (remote != nullptr && remote->stream() == stream)
            return true;
    }
    return false;
}

QVector<RemoteReceiverHardware*> newChannelizerReceivers(const QVector<ReceiverHardware*>& listed,
                                                         const DebugLines& lines)
{
    // The lines quote the server's UIDs: kept on one line each.
    const auto write = [](const QString& line) {
        qDebug().noquote() << OutsideText::loggableOutsideText(line);
    };
    QVector<RemoteReceiverHardware*> added;
    // The list returned by listStreams is freed when this function returns.
    std::unique_ptr<std::vector<RemoteStream*>> streams(listStreams());
    for (RemoteStream* stream : *streams) {
        if (lines.adding)
            write("adding RemoteReceiverHardware " + QString::fromStdString(stream->uid()));
        if (isListed(listed, stream)) {
            if (lines.alreadyListed != nullptr)
                write(lines.alreadyListed);
            continue;
        }
        auto* receiver = new RemoteReceiverHardware(stream);
        // The receiver is built before the check because the source it reports is the one it found
        // for the stream; one with no source or another kind is deleted at once.
        if (receiver->source() != nullptr && receiver->source()->kind() == 1) {
            added.append(receiver);
        } else {
            if (lines.notChannelizer != nullptr)
                write(lines.notChannelizer);
            delete receiver;
        }
    }
    return added;
}

void keepForTheRun(SrvHttpClient* client)
{
    // Never destroyed, and neither are the clients it holds.
    static auto* kept = new std::vector<SrvHttpClient*>();
    // A null client is ignored, so discard may pass a server's client without checking it.
    if (client != nullptr)
        kept->push_back(client);
}

void discard(SrvServer* server)
{
    if (server == nullptr)
        return;
    keepForTheRun(server->client());
    if (server->ownSources().empty() && server->ownStreams().empty())
        delete server;
}

} // namespace RemoteServerReceivers
