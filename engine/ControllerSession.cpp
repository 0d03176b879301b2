// The engine as the handler of a remote server's session channel, and its
// following of a remote receiver's centre.
#include "engine/Controller.h"

#include "engine/ReceiverHardware.h"
#include "engine/record/RfFormat.h"

#include "core/OutsideText.h"
#include "core/QLogger.h"

#include <QDebug>

namespace {

// What the session brings is cut to what a panel keeps before it waits for the window.
QString localText(const char* text)
{
    return text != nullptr ? OutsideText::plainOutsideText(QString::fromLocal8Bit(text), OutsideText::MaxLineChars)
                           : QString();
}

QString lineText(const QString& text)
{
    return OutsideText::plainOutsideText(text, OutsideText::MaxLineChars);
}

} // namespace

void Controller::attachRemoteSession()
{
    if (hardware->getType() != ReceiverHardware::Orvex_Remote)
        return;
    // The remote receiver lives in a library above the engine: it is reached
    // through its meta-object only.
    auto* remote = dynamic_cast<QObject*>(hardware);
    if (remote == nullptr)
        return;
    if (!QMetaObject::invokeMethod(remote, "setSessionHandler", Qt::DirectConnection,
                                   Q_ARG(VantorCBHandler*, this)))
        qWarning() << "Controller::attachRemoteSession the remote receiver takes no session handler";
    connect(remote, SIGNAL(RemoteWasRetuned(qlonglong, int)), this,
            SLOT(SLOT_RemoteWasRetuned(qlonglong, int)), Qt::QueuedConnection);
}

void Controller::resumeRemoteSession()
{
    auto* remote = dynamic_cast<QObject*>(hardware);
    if (remote == nullptr || hardware->getType() != ReceiverHardware::Orvex_Remote)
        return;
    // Served on the receiver's own thread, which runs its session stream.
    QMetaObject::invokeMethod(remote, "resumeSession", Qt::QueuedConnection);
}

void Controller::detachRemoteSession()
{
    auto* remote = dynamic_cast<QObject*>(hardware);
    if (remote == nullptr || hardware->getType() != ReceiverHardware::Orvex_Remote)
        return;
    QMetaObject::invokeMethod(remote, "setSessionHandler", Qt::DirectConnection,
                              Q_ARG(VantorCBHandler*, nullptr));
}

int Controller::offsetAfterMove(int offset, qint64 moved, const TuningBand& band)
{
    // A channel the new band no longer covers comes to its nearest edge.
    return band.holds(double(moved)) ? int(band.nearest(offset + moved)) : 0;
}

void Controller::SLOT_RemoteWasRetuned(qlonglong newF, int newSR)
{
    // Only a centre a receiver can have: the move below must not overflow.
    if (newF < 0 || double(newF) > RfFormat::MaxCenterHz) {
        qWarning() << "Controller::SLOT_RemoteWasRetuned a remote centre out of range is ignored:" << newF;
        return;
    }
    if (centreFromRecording.load()) {
        // The live receiver moved under a playback: the recording's band stays
        // in force, and the live offsets its end returns to follow the move.
        const qint64 moved = liveCentre.exchange(newF) - newF;
        if (newSR > 0) {
            for (int channel = 0; channel < ChannelCount; ++channel)
                liveOffsetHz[channel] = offsetAfterMove(liveOffsetHz[channel], moved, {newF, newSR / 2});
        }
        return;
    }
    const qint64 moved = hwCenter.load() - newF;
    hwCenter = newF;
    // The stream's rate may have changed with it (the receiver took the
    // report's rate before sending it).
    if (hardware != nullptr)
        followReceiverRate();
    if (newSR > 0) {
        for (int channel = 0; channel < ChannelCount; ++channel)
            setChannelOffset(channel, float(offsetAfterMove(getRxOffset(channel), moved, {newF, newSR / 2})));
    }
    for (int channel = 0; channel < ChannelCount; ++channel)
        announceChannel(channel);
}

void Controller::linkClosed()
{
    sessionEvents.post({{[this] {
                             turnChannelOff(0);
                             turnChannelOff(1);
                             emit MSG_VantorLinkClosed();
                         },
                         false}});
}

void Controller::linkLost()
{
    sessionEvents.post({{[this] {
                             turnChannelOff(0);
                             turnChannelOff(1);
                             emit MSG_VantorLinkLost();
                         },
                         false}});
}

void Controller::sessionUnavailable()
{
    sessionEvents.post({{[this] {
                             ++sessionUnavailableEmitted;
                             emit MSG_VantorSessionUnavailable();
                         },
                         false}});
}

void Controller::txtMsg(const char* from, const char* msg)
{
    const QString sender = localText(from);
    const QString text = lineText(msg != nullptr ? QString::fromUtf8(msg) : QString());
    sessionEvents.post({{[this, sender, text] { emit MSG_VantorTxtMsg(sender, text); }, false}});
}

void Controller::spot(const char* name, double latitude, double longitude, double frequencyMHz,
                      int lifeTimeMinutes)
{
    const QString spotName = localText(name);
    sessionEvents.post(
        {{[=] { emit MSG_VantorSpot(spotName, latitude, longitude, frequencyMHz, lifeTimeMinutes); }, true}});
}

void Controller::updateIndicator(const char* name, const char*, double value)
{
    const QString indicator = localText(name);
    sessionEvents.post({{[this, indicator, value] { emit MSG_VantorUpdateIndicator(indicator, value); }, false}});
}

void Controller::deliverSessionEvents(const QList<SessionEvent>& events)
{
    int lastSpot = -1;
    for (int i = 0; i < events.size(); ++i)
        lastSpot = events[i].spot ? i : lastSpot;
    for (int i = 0; i < events.size(); ++i) {
        events[i].emitIt();
        // The displays take the batch's spots from the bookmark store in one redraw.
        if (i == lastSpot)
            emit MSG_RefreshBookmarks();
    }
    const qint64 leftOut = sessionEvents.leftOut();
    if (leftOut > leftOutReported && leftOutReports.arrive(steadyClockMs())) {
        QLogger::logWarning(LogModule,
                            QStringLiteral("Controller: %1 session messages of the server left out, more than %2 "
                                           "waited for the window")
                                .arg(leftOut - leftOutReported)
                                .arg(SessionKept));
        leftOutReported = leftOut;
    }
}
