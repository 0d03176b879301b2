// Attaching the engine: gain sliders, the frequency entry's range, the engine's
// signals, every panel, the remote receiver's extras, the stored squelch
// levels, the threads beside the engine, the bookmarks, then the engine thread.
#include "FrontPanel.h"

#include "BookmarkRows.h"
#include "ReceiverRange.h"
#include "TimeDomain.h"
#include "core/OutsideText.h"
#include "core/QLogger.h"
#include "decoders/adsb/ADSBReceiver.h"
#include "engine/Controller.h"
#include "engine/ReceiverHardware.h"
#include "engine/ReceiverReach.h"
#include "engine/audio/AudioOutput.h"
#include "engine/board/BoardSettings.h"
#include "engine/record/Mp3FileWriter.h"
#include "engine/record/SDRFileReader.h"
#include "engine/record/SDRFileWriter.h"
#include "hardware/RemoteReceiverHardware.h"
#include "hardware/accessory/AccessoryComm.h"
#include "map/gps/GPSD.h"
#include "scripting/ScriptCore.h"
#include "ui/remoteui/RemoteChatUI.h"
#include "lists/UserNotice.h"
#include "lists/dbRadioSegment.h"
#include "mappanel/DemUI.h"
#include "ui/panels/MainReceiver.h"
#include "ui/panels/SubReceiver.h"
#include "ui/remoteui/RemoteSpectrumView.h"
#include "ui/scanner/SpottedList.h"
#include "ui/widgets/CFreqCtrl.h"
#include "ui/widgets/CMeter.h"
#include "ui/widgets/HWSettingWrapper.h"
#include "ui/widgets/IndicatorPanel.h"
#include "ui/widgets/LayoutPanels.h"
#include "ui/widgets/zxPushButton.h"
#include "ui/widgets/zxSlider.h"

#include <QComboBox>
#include <QDebug>
#include <QFontMetrics>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>

#include <algorithm>

namespace {

// Ties a front panel to its engine once, and keeps the band box and frequency entry in step with
// it. setController takes the first non-null engine that has receiver hardware. It builds gain
// sliders, sets the entry's range and wires the engine's messages, most of them queued so their
// slots run on this window's thread. It then attaches the recorders, panels, remote extras, stored
// squelch levels, side threads, volume and bookmarks, and only then starts the engine and hands it
// to the script core. setEntryRange runs again on each sampling-rate change.
constexpr int FrequencyDigits = 11;
constexpr int FrequencyResolution = 10;
constexpr int UnitMHz = 2;
// Average characters of a band's name the band box shows: a server's names
// may be long enough to make the window wider than the screen.
constexpr int BandNameShownChars = 24;

} // namespace

// Rebuilds the band box: index 0 is always "General" with no data, then each non-null segment
// follows in list order with its pointer stored as a void* item datum, so the segments must
// outlive their items. Nulls are kept in bandPlan but skipped in the box, so an item's index can
// differ from its segment's position in bandPlan.
void FrontPanel::setBandPlan(const QList<dbRadioSegment*>& segments)
{
    bandPlan = segments;
    bandCombo->clear();
    bandCombo->addItem(tr("General"));
    const QFontMetrics metrics = bandCombo->fontMetrics();
    // With an average character width of 7 px this gives 168 px; a longer name is cut at the right
    // with an ellipsis, and its full text stays in the tooltip.
    const int shownWidth = metrics.averageCharWidth() * BandNameShownChars;
    for (dbRadioSegment* segment : segments) {
        if (segment == nullptr)
            continue;
        bandCombo->addItem(metrics.elidedText(segment->NAME, Qt::ElideRight, shownWidth),
                           QVariant::fromValue(static_cast<void*>(segment)));
        // A server's band name may hold markup: its tip shows it as written.
        bandCombo->setItemData(bandCombo->count() - 1, OutsideText::shownAsWritten(segment->NAME),
                               Qt::ToolTipRole);
    }
    // Each rebuild starts on "General", whatever band was selected before.
    bandCombo->setCurrentIndex(0);
}

void FrontPanel::setController(Controller* engine)
{
    // Attaches once only: a null engine or a second call leaves everything unchanged.
    if (engine == nullptr || controller != nullptr)
        return;
    if (engine->getReceiverHardware() == nullptr) {
        qDebug() << "FrontPanel::setController rx NULL ???";
        // Returns before controller is stored, so a later call with a usable engine can still
        // attach.
        return;
    }
    // Stored before any helper runs, since every helper below reads controller.
    controller = engine;
    buildGainSliders();

    setEntryRange();
    // A rate that changes (a remote receiver, a recording) changes how far RX A reaches.
    connect(
        controller, &Controller::MSG_SamplingRateChanged, this,
        [this] {
            setEntryRange();
            // The tuned frequency is shown again once the new range is in place.
            freqCtrl->showFrequency(rxA->getTunedFrequency());
        },
        Qt::QueuedConnection);

    connect(controller, &Controller::MSG_ChannelizerIsRetuned, this, &FrontPanel::SLOT_ChannelizerIsRetuned,
            Qt::QueuedConnection);
    // No connection type is given, so Qt uses AutoConnection: a direct call when emitted on this
    // object's thread, queued otherwise.
    connect(controller, &Controller::MSG_ChannelTurnedOnOff, this, &FrontPanel::SLOT_ChannelTurnedOnOff);
    connect(controller, &Controller::MSG_FileWriterStarts, this, &FrontPanel::SLOT_FileWriterStarts,
            Qt::QueuedConnection);
    connect(controller, &Controller::MSG_FileWriterStops, this, &FrontPanel::SLOT_FileWriterStops,
            Qt::QueuedConnection);
    connect(controller, &Controller::MSG_FileReaderStarts, this, &FrontPanel::SLOT_FileReaderStarts,
            Qt::QueuedConnection);
    connect(controller, &Controller::MSG_FileReaderStops, this, &FrontPanel::SLOT_FileReaderStops,
            Qt::QueuedConnection);
    connect(controller, &Controller::MSG_UpdatePowerLevelMain, meter, &CMeter::setLevel, Qt::QueuedConnection);
    connect(controller, &Controller::MSG_StepSizeSet, this, &FrontPanel::SLOT_StepSizeSet, Qt::QueuedConnection);
    connect(controller, &Controller::MSG_SquelchLevelSet, this, &FrontPanel::SLOT_SquelchLevelSet,
            Qt::QueuedConnection);
    connect(controller, &Controller::MSG_ReceiverStreamEnded, this, &FrontPanel::tellStreamEnded,
            Qt::QueuedConnection);
    connect(controller, &Controller::MSG_ReceiverStartFailed, this, &FrontPanel::tellReceiverDidNotStart,
            Qt::QueuedConnection);
    attachRecorders();

    attachPanels();
    // The remote tab, chat and session signals are set up only for the remote hardware type.
    if (controller->getReceiverHardware()->getType() == ReceiverHardware::Orvex_Remote)
        attachRemoteReceiver();
    restoreSquelchLevels();
    attachSideThreads();
    // Without an audio output the volume slider stays unconnected.
    if (controller->audioOutput != nullptr) {
        // The volume in use is the one shown.
        controller->audioOutput->setVolumePrct(int(volume->value()));
        connect(volume, &zxSlider::valueChanged, controller->audioOutput, &AudioOutput::setVolumePrct);
    }
    loadBookmarks();
    // Started after every connection is made, so messages emitted while it starts reach slots that
    // are already connected.
    controller->startEngine();
    // Comes last, once the engine is running.
    attachScriptCore();
}

void FrontPanel::setEntryRange()
{
    // The entry shows RX A wherever it listens, and takes what can be tuned:
    // around the recording's centre while one plays.
    ReceiverReach reach = ReceiverReach::of(controller);
    if (controller->playsRecording()) {
        const qint64 centre = controller->getRxCenterFreq();
        // Example: a centre of 100,000,000 Hz at a rate of 2,000,000 gives 99,000,000 to
        // 101,000,000; a negative rate counts as 0, so the range shrinks to the centre alone.
        const qint64 halfRate = std::max(controller->getSampleRate(), 0) / 2;
        reach = {centre - halfRate, centre + halfRate};
    }
    freqCtrl->setup(FrequencyDigits, reach.low, reach.high, FrequencyResolution, UnitMHz);
}

// One slider per hardware gain stage, with its range and starting value read from that stage. Each
// slider gets its own wrapper, parented to this panel, that holds the hardware and stage index and
// passes each new value to SLOT_setGain.
void FrontPanel::buildGainSliders()
{
    ReceiverHardware* hw = controller->getReceiverHardware();
    for (int stage = 0; stage < hw->getRxGainStageCount(); ++stage) {
        // Stage names come from the hardware, so they are reduced to plain text and capped at
        // MaxNameChars.
        const QString name =
            OutsideText::plainOutsideText(hw->getRxGainStageName(stage), OutsideText::MaxNameChars);
        auto* slider = new zxSlider(name, gainPanel);
        slider->setRange(hw->getMinGainValue(stage), hw->getMaxGainValue(stage));
        slider->setValueQuiet(hw->getRxGainValue(stage));
        gainPanel->addWidget(slider);
        auto* wrapper = new HWSettingWrapper(this);
        wrapper->hardware = hw;
        wrapper->stage = stage;
        connect(slider, &zxSlider::valueChanged, wrapper, &HWSettingWrapper::SLOT_setGain);
    }
}

void FrontPanel::attachPanels()
{
    rxA->setController(controller);
    // RX A's frequency is the centre plus channel 0's offset.
    freqCtrl->showFrequency(controller->getRxCenterFreq() + controller->getRxOffset(0));
    // The step used is the step shown.
    SLOT_setStep(stepCombo->currentIndex());
    rxB->setController(controller);
    // The spotted list follows channel 0.
    spotList->setController(controller, 0);
    attachMapPanel();
    timeDomain->setController(controller);
}

void FrontPanel::attachRecorders()
{
    // The threads report from their own thread: queued here, each reaction
    // reads the engine's state as it is when it runs.
    const auto tellUser = [this](const QString& message) { UserNotice::show(this, message); };
    connect(controller->rfWriter, &SDRFileWriter::recordingFailed, this, tellUser);
    connect(controller->rfWriter, &SDRFileWriter::blocksMissing, this, tellUser);
    // The button reads the recording state back from the engine when the thread ends, so a
    // recording that failed and stopped shows as stopped.
    connect(controller->rfWriter, &QThread::finished, this,
            [this] { recordButton->setState(controller->isRFRecording()); });
    connect(controller->mp3Writer, &Mp3FileWriter::recordingFailed, this, tellUser);
    connect(controller->mp3Writer, &Mp3FileWriter::blocksMissing, this, tellUser);
    connect(controller->mp3Writer, &QThread::finished, this,
            [this] { mp3Button->setState(controller->isMp3Recording()); });
    connect(controller->rfReader, &SDRFileReader::SIG_playbackFailed, this, [this](const QString& message) {
        UserNotice::show(this, tr("La lecture s'est arretee : l'enregistrement est endommage ou illisible.\n%1")
                                   .arg(message));
    });
    connect(controller->rfReader, &QThread::finished, this,
            [this] { playButton->setState(controller->isRFPlaying()); });
}

void FrontPanel::attachMapPanel()
{
    mapPanel->setController(controller);
    connect(this, &FrontPanel::SIG_UserSelectsBand, mapPanel, &DemUI::SLOT_BandSelected, Qt::QueuedConnection);
}

void FrontPanel::attachRemoteReceiver()
{
    // Calibration is turned off for a remote receiver, and its tooltip says why.
    calibrateButton->setEnabled(false);
    calibrateButton->setToolTip(tr("Calibration RX - uniquement recepteurs locaux"));
    auto* remoteView = new RemoteSpectrumView();
    remoteSpectrum = remoteView;
    tabs->addTab(remoteView, tr("Remote Spectrum"));
    remoteView->setController(controller);
    chat->setController(controller);
    // The server's bookmarks can change, so both receivers reload theirs on this message.
    connect(controller, &Controller::MSG_RefreshBookmarks, rxA, &MainReceiver::SLOT_RefreshBookmarks,
            Qt::QueuedConnection);
    connect(controller, &Controller::MSG_RefreshBookmarks, rxB, &SubReceiver::SLOT_RefreshBookmarks,
            Qt::QueuedConnection);
    connect(controller, &Controller::MSG_VantorUpdateIndicator, this, &FrontPanel::SLOT_VantorUpdateIndicator,
            Qt::QueuedConnection);
    connect(controller, &Controller::MSG_VantorLinkLost, this, &FrontPanel::SLOT_VantorConnectionLost,
            Qt::QueuedConnection);
    connect(controller, &Controller::MSG_VantorSessionUnavailable, this, &FrontPanel::tellSessionUnavailable,
            Qt::QueuedConnection);
    // Without a session the server's last values are no longer live.
    for (auto ended : {&Controller::MSG_VantorLinkLost, &Controller::MSG_VantorLinkClosed,
                       &Controller::MSG_VantorSessionUnavailable})
        connect(controller, ended, indicators, &IndicatorPanel::SLOT_sessionEnded, Qt::QueuedConnection);
    // Refused as the receiver was attached, before this window was.
    if (controller->sessionUnavailableTold() > 0)
        tellSessionUnavailable();
    // Gives null if the hardware is not a RemoteReceiverHardware; loadRemote then receives a null
    // server.
    auto* remote = dynamic_cast<RemoteReceiverHardware*>(controller->getReceiverHardware());
    BookmarkRows::loadRemote(remote != nullptr ? remote->server() : nullptr, bookmarkRows);
}

// Reads the board's stored squelch levels for channels 0 and 1; a missing key leaves that slider
// as it is.
void FrontPanel::restoreSquelchLevels()
{
    std::unique_ptr<QSettings> board = BoardSettings::open(controller->getReceiverHardware());
    const struct
    {
        int channel;
        zxSlider* slider;
    } squelches[] = {{0, squelchA}, {1, squelchB}};
    for (const auto& squelch : squelches) {
        const QString key = BoardSettings::channelKey(squelch.channel, BoardSettings::ChannelSquelch);
        if (!board->contains(key))
            continue;
        const double level = board->value(key).toDouble();
        // Only a change reaches the engine: the slider emits nothing for its own value.
        if (int(level) != int(squelch.slider->value()))
            squelch.slider->setValue(float(level));
    }
}

void FrontPanel::attachSideThreads()
{
    if (accessory != nullptr) {
        accessory->setController(controller);
        accessory->loadSettings();
    }
    // Starts the GPS thread at lowest priority only when its port is open and it is not already
    // running, so a second call starts nothing.
    if (gps != nullptr && !gps->isRunning() && gps->isPortOpen())
        gps->start(QThread::LowestPriority);
}

void FrontPanel::loadBookmarks()
{
    QLogger::logTrace(LogModule, "Loading beacon def");
    // Beacon bookmarks are limited to the range the hardware can tune, and the stored memories are
    // reloaded afterwards.
    const ReceiverRange range = ReceiverRange::of(controller->getReceiverHardware());
    BookmarkRows::loadBeacons(range.low, range.high, bookmarkRows);
    reloadMemories();
}

void FrontPanel::attachScriptCore()
{
    // The script core gets the engine together with the RX A panel.
    ScriptCore::instance()->setController(controller, rxA);
}

void FrontPanel::setADSBReceiver(QObject* receiver)
{
    // The map panel shows the receiver's aircraft and starts it.
    mapPanel->setADSBReceiver(qobject_cast<ADSBReceiver*>(receiver));
}
