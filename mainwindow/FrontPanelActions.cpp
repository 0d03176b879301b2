// What the window does when the operator uses a control, presses a key, or
// when the engine, the GPS reader, the accessory link, the remote server or
// the version check report something.
#include "FrontPanel.h"

#include "BookmarkRows.h"
#include "IQCorrectionWidget.h"
#include "ReceiverRange.h"
#include "SpotName.h"
#include "UtcClockText.h"
#include "core/OutsideText.h"
#include "core/ProgramSettings.h"
#include "core/QLogger.h"
#include "core/SettingsAsWritten.h"
#include "engine/Controller.h"
#include "engine/ReceiverHardware.h"
#include "engine/ReceiverReach.h"
#include "engine/audio/AudioOutput.h"
#include "engine/plugins/PluginManager.h"
#include "hardware/RemoteReceiverHardware.h"
#include "hardware/version/zxVersionChecker.h"
#include "lists/UserNotice.h"
#include "lists/dbRadioSegment.h"
#include "lists/memories/MemoryManagementWindow.h"
#include "map/geo/GeoTools.h"
#include "mappanel/DemUI.h"
#include "scripting/ScriptCore.h"
#include "srvlib/SrvHttpClient.h"
#include "srvlib/SrvServer.h"
#include "ui/panels/MainReceiver.h"
#include "ui/panels/SubReceiver.h"
#include "ui/scanner/SpottedList.h"
#include "ui/widgets/CFreqCtrl.h"
#include "ui/widgets/CMeter.h"
#include "ui/widgets/IndicatorPanel.h"
#include "ui/widgets/StepChoice.h"
#include "ui/widgets/zxPushButton.h"
#include "ui/widgets/zxSlider.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLCDNumber>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QStringList>
#include <QTabWidget>
#include <QTextEdit>

namespace {

// Balance ends: all of the sound from RX A, or from RX B.
constexpr int BalanceAllA = -10;
constexpr int BalanceAllB = 10;

// A text entry or a number box the user can type into: its keys are its own.
bool takesTypedKeys(const QWidget* widget)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(widget))
        return !line->isReadOnly();
    if (const auto* number = qobject_cast<const QAbstractSpinBox*>(widget))
        return !number->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(widget))
        return !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
        return !plain->isReadOnly();
    if (const auto* box = qobject_cast<const QComboBox*>(widget))
        return box->isEditable();
    // The frequency entries: digits, and the arrows that move between them.
    return qobject_cast<const CFreqCtrl*>(widget) != nullptr;
}

// A key of the key map as the map names it: without Ctrl, Alt or Meta (a
// control's own shortcut: copy, select-all, word moves), and with Shift only
// for the characters, which some layouts type with it (a capital letter, '+').
// Shift with an arrow extends a selection.
bool isPlainKey(int key, Qt::KeyboardModifiers modifiers)
{
    if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    if (!(modifiers & Qt::ShiftModifier))
        return true;
    return (key >= Qt::Key_A && key <= Qt::Key_Z) || key == Qt::Key_Plus || key == Qt::Key_Minus;
}

} // namespace

void FrontPanel::SLOT_userTunesFreqWidget(qlonglong newFrequency)
{
    if (controller == nullptr)
        return;
    const qint64 centre = controller->getRxCenterFreq();
    const int halfRate = controller->getSampleRate() / 2;
    if (qAbs(newFrequency - centre) > halfRate)
        controller->tuneChannel(newFrequency, 0, 0);
    else
        controller->setRxOffset(int(newFrequency - centre), 0);
}

void FrontPanel::tuneBothChannels(qint64 offset)
{
    if (controller == nullptr)
        return;
    controller->setRxOffset(int(offset), 0);
    controller->setRxOffset(int(offset), 1);
}

void FrontPanel::SLOT_PrimaryToSecondary()
{
    if (controller != nullptr)
        controller->setRxOffset(controller->getRxOffset(0), 1);
}

void FrontPanel::SLOT_SecondaryToPrimary()
{
    if (controller != nullptr)
        controller->setRxOffset(controller->getRxOffset(1), 0);
}

void FrontPanel::SLOT_SwapPrimarySecondary()
{
    if (controller == nullptr)
        return;
    const int offsetA = controller->getRxOffset(0);
    const int offsetB = controller->getRxOffset(1);
    controller->setRxOffset(offsetB, 0);
    controller->setRxOffset(offsetA, 1);
}

void FrontPanel::SLOT_balancePrimSecChanged(int value)
{
    if (controller != nullptr && controller->audioOutput != nullptr)
        controller->audioOutput->setBalance(value);
    if (value == BalanceAllA)
        tabs->setCurrentIndex(0);
    else if (value == BalanceAllB)
        tabs->setCurrentIndex(1);
}

void FrontPanel::SLOT_ChannelizerIsRetuned(qlonglong hwRXCenter, float newFrequency, int channel)
{
    if (channel != 0)
        return;
    // A recording's band moves with its centre.
    if (hwRXCenter != lastRetunedCentre && controller != nullptr && controller->playsRecording())
        setEntryRange();
    freqCtrl->showFrequency(hwRXCenter + qint64(newFrequency));
    // The engine clears the locks when reception starts, and reports the channels then.
    if (controller != nullptr)
        showLock(controller->isChannelLocked(0));
    if (hwRXCenter != lastRetunedCentre) {
        lastRetunedCentre = hwRXCenter;
        spotList->resetThreshold();
    }
}

void FrontPanel::SLOT_accessoryCommand(QString cmd, int arg, int value)
{
    if (cmd == QLatin1String("FRQ")) {
        if (controller == nullptr)
            return;
        const int channel = activePanel == 0 ? 0 : 1;
        controller->setRxOffset(controller->getRxOffset(channel) + arg, channel);
    } else if (cmd == QLatin1String("INDICATOR")) {
        indicators->SLOT_updateIndicator(arg, value);
    }
}

void FrontPanel::SLOT_setSMeterLevel(float dbfs)
{
    meter->setLevel(dbfs);
}

void FrontPanel::SLOT_RXcoverageUpdated(int channel, double fstart, double fstop)
{
    emit SIG_VisibleSegmentsChanged(channel, fstart, fstop);
}

void FrontPanel::SLOT_ChannelTurnedOnOff(int, bool on_off)
{
    if (controller == nullptr)
        return;
    if (!on_off) {
        recordButton->setState(controller->isRFRecording());
        playButton->setState(controller->isRFPlaying());
        mp3Button->setState(controller->isMp3Recording());
        controller->saveSettings();
    }
    shareTheSound();
}

void FrontPanel::shareTheSound()
{
    if (controller->audioOutput == nullptr)
        return;
    // One channel on: all of the sound is that channel's; both: as the slider shares them.
    const bool onA = controller->channelOn[0].load();
    const bool onB = controller->channelOn[1].load();
    if (onA && onB)
        controller->audioOutput->setBalance(balance->value());
    else if (onA || onB)
        controller->audioOutput->setBalance(onA ? BalanceAllA : BalanceAllB);
}

void FrontPanel::SLOT_FileReaderStarts()
{
    playButton->setState(true);
    setEntryRange();
}

void FrontPanel::SLOT_FileReaderStops()
{
    playButton->setState(false);
    // Back to the live receiver's range, RX A shown in it.
    setEntryRange();
    freqCtrl->showFrequency(rxA->getTunedFrequency());
}

void FrontPanel::SLOT_FileWriterStarts()
{
    recordButton->setState(true);
}

void FrontPanel::SLOT_FileWriterStops()
{
    recordButton->setState(false);
}

void FrontPanel::endProgram()
{
    // Leaves through the event loop, so that the window's orderly end runs.
    close();
}

void FrontPanel::SLOT_ChangeActivePanel(int index)
{
    activePanel = index;
}

void FrontPanel::SLOT_doIQCorrection()
{
    delete iqCorrection.data();
    if (controller == nullptr || controller->getReceiverHardware() == nullptr)
        return;
    iqCorrection = new IQCorrectionWidget(controller, this);
    iqCorrection->setTargetBoard(controller->getReceiverHardware(), controller->getRxOffset(0));
    iqCorrection->show();
}

void FrontPanel::SLOT_rewind2()
{
    if (controller != nullptr && controller->audioOutput != nullptr)
        controller->audioOutput->audioRewind(2);
}

void FrontPanel::SLOT_rewind4()
{
    if (controller != nullptr && controller->audioOutput != nullptr)
        controller->audioOutput->audioRewind(4);
}

void FrontPanel::SLOT_selectBand(int index)
{
    if (index == 0) {
        bandChosen = 0;
        emit SIG_UserSelectsBand(-1, -1);
        return;
    }
    if (index < 0 || controller == nullptr)
        return;
    auto* segment = static_cast<dbRadioSegment*>(bandCombo->itemData(index).value<void*>());
    if (segment == nullptr)
        return;
    const qint64 start = qint64(segment->FSTART);
    const qint64 stop = qint64(segment->FSTOP);
    // The middle of any two limits a band file may hold, without overflow.
    const qint64 middle = start / 2 + stop / 2 + (start % 2 + stop % 2) / 2;
    if (!controller->setHwCenterFreq(middle, true)) {
        // Refused (a channel locked, a recording playing): the box, and the map
        // with it, stay on the band chosen before.
        const QSignalBlocker blocker(bandCombo);
        bandCombo->setCurrentIndex(bandChosen);
        return;
    }
    bandChosen = index;
    emit SIG_UserSelectsBand(start, stop);
}

void FrontPanel::SLOT_startStopRecordToFile()
{
    if (controller == nullptr)
        return;
    if (controller->isRFRecording()) {
        controller->stopRFRecording();
        recordButton->setState(false);
    } else {
        controller->startRFRecording(0);
        // A recording that cannot start (its thread still ending) leaves it off.
        recordButton->setState(controller->isRFRecording());
    }
}

void FrontPanel::SLOT_startStopReadFromFile()
{
    if (controller == nullptr)
        return;
    if (controller->isRFPlaying()) {
        controller->stopRFPlayback();
        playButton->setState(false);
    } else {
        controller->playRFFile();
        // Cancelling the file dialog, or a file that does not play, leaves it off.
        playButton->setState(controller->isRFPlaying());
        // A playback ends the live recordings before it starts: their buttons
        // go off with it, not once their threads' ends come through the queue.
        recordButton->setState(controller->isRFRecording());
        mp3Button->setState(controller->isMp3Recording());
    }
}

void FrontPanel::SLOT_startStopSaveMP3()
{
    if (controller == nullptr)
        return;
    if (controller->isMp3Recording()) {
        controller->stopMp3Recording();
        mp3Button->setState(false);
    } else {
        controller->startMp3Recording();
        mp3Button->setState(controller->isMp3Recording());
    }
}

void FrontPanel::SLOT_gps_hasError(int) {}

void FrontPanel::SLOT_gps_hasGpsFix(float latitude, float longitude)
{
    GeoTools::instance().setStationLocation(longitude, latitude);
}

void FrontPanel::SLOT_gps_hasGpsTime(int, int, int, int hour, int min, int sec, int msec)
{
    utcClock->display(utcClockText(hour, min, sec, msec));
}

void FrontPanel::SLOT_rpc_SetModulation(int channel, QString modulation_name, int low, int high)
{
    if (channel == 0)
        rxA->SLOT_setModulatorByName(modulation_name, low, high);
}

void FrontPanel::SLOT_NewVersionAvailable(double)
{
    // A notice: the window stays free to be closed meanwhile.
    UserNotice::show(new QMessageBox(QMessageBox::NoIcon, QStringLiteral("Tarnx"),
                                     tr("Nouvelle version disponible<br/>Rendez-vous sur ") +
                                         OutsideText::escapedForRichText(zxVersionChecker::webSiteAddress()),
                                     QMessageBox::Yes, this));
}

void FrontPanel::SLOT_setSquelch(int level)
{
    if (controller != nullptr)
        controller->setSquelchLevel(float(level), 0);
}

void FrontPanel::SLOT_setSquelchB(int level)
{
    if (controller != nullptr)
        controller->setSquelchLevel(float(level), 1);
}

void FrontPanel::SLOT_setStep(int index)
{
    const QVariant data = stepCombo->itemData(index);
    if (data.isNull() || controller == nullptr)
        return;
    const int step = data.toInt();
    if (step > 0)
        controller->setStepSize(step, 0);
}

void FrontPanel::SLOT_StepSizeSet(int stepHz, int channel)
{
    if (channel == 0)
        showStepChoice(stepCombo, stepHz);
}

void FrontPanel::SLOT_SquelchLevelSet(float dbfs, int channel)
{
    zxSlider* slider = channel == 0 ? squelchA : squelchB;
    slider->setValueQuiet(dbfs);
    if (channel == 0)
        meter->SLOT_setSquelch(int(dbfs));
    else
        rxB->SLOT_setSquelch(int(dbfs));
}

void FrontPanel::SLOT_lockChannelizer()
{
    if (controller == nullptr)
        return;
    controller->setChannelLock(!controller->isChannelLocked(0), 0);
    showLock(controller->isChannelLocked(0));
}

void FrontPanel::showLock(bool locked)
{
    freqCtrl->setLocked(locked);
    rxA->setTuningLocked(locked);
    lockButton->setText(locked ? "UNLOCK" : "LOCK");
    lockButton->setToolTip(locked ? tr("Deverouiller le recepteur") : tr("Verouiller le recepteur"));
}

void FrontPanel::SLOT_stepUp()
{
    if (controller != nullptr && !controller->isChannelLocked(0))
        controller->stepUp(0);
}

void FrontPanel::SLOT_stepDown()
{
    if (controller != nullptr && !controller->isChannelLocked(0))
        controller->stepDown(0);
}

void FrontPanel::SLOT_manageMemories()
{
    if (controller == nullptr)
        return;
    {
        MemoryManagementWindow dialog(controller, 0);
        dialog.setCurrentFrequency(rxA->getTunedFrequency());
        dialog.exec();
    }
    memoriesChanged();
}

void FrontPanel::reloadMemories()
{
    const ReceiverReach reach = ReceiverReach::of(controller);
    BookmarkRows::loadMemories(reach.low, reach.high, bookmarkRows);
}

void FrontPanel::memoriesChanged()
{
    if (controller == nullptr)
        return;
    reloadMemories();
    mapPanel->reloadMemories();
    emit SIG_RefreshBookmarks();
}

void FrontPanel::SLOT_SpotThis()
{
    if (controller == nullptr)
        return;
    auto* remote = dynamic_cast<RemoteReceiverHardware*>(controller->getReceiverHardware());
    if (remote == nullptr || remote->getType() != ReceiverHardware::Orvex_Remote ||
        remote->server() == nullptr)
        return;
    bool accepted = false;
    const QString text = QInputDialog::getText(nullptr, tr("Partager frequence"), tr("Nom:"),
                                               QLineEdit::Normal, QString(), &accepted);
    if (!accepted)
        return;
    bool shortened = false;
    const QByteArray name = SpotName::forServer(text, &shortened);
    const bool sent = remote->server()->sendSpot(name.constData(), rxA->getTunedFrequency());
    QStringList problems;
    if (!sent)
        problems << tr("Le serveur n'a pas accepte la frequence : elle n'est pas partagee.");
    if (shortened)
        problems << tr("Le nom est trop long : il a ete raccourci a %1 octets (%2).")
                        .arg(SpotName::MaxBytes)
                        .arg(QString::fromLocal8Bit(name));
    if (!problems.isEmpty())
        UserNotice::show(this, problems.join('\n'));
}

void FrontPanel::SLOT_userButton(int choice)
{
    std::unique_ptr<QSettings> settings = ProgramSettings::open();
    settings->beginGroup("Interface");
    const QString action =
        ProgramSettings::actionAsWritten(*settings, "ACTION_" + QString::number(choice + 1))
            .value_or(QString());
    settings->endGroup();
    if (action.isEmpty())
        return;
    // Script source when it begins with "orvex.", otherwise a script file's path.
    ScriptCore::instance()->runAction(action);
}

void FrontPanel::SLOT_WHATSONRequest(int key)
{
    // The broadcast-schedule plug-in shows the station; without it, nothing happens.
    PluginManager::instance()->invokePluginMethod("WHATSON", "showStation", {key}, Qt::AutoConnection);
}

void FrontPanel::SLOT_muteAudio()
{
    if (controller == nullptr || controller->audioOutput == nullptr)
        return;
    if (!controller->audioOutput->mixdown().isMuted()) {
        controller->audioOutput->mute();
        muteButton->setState(true);
    } else {
        controller->audioOutput->unmute();
        muteButton->setState(false);
    }
}

void FrontPanel::SLOT_VantorUpdateIndicator(QString name, double value)
{
    if (indicators != nullptr)
        indicators->SLOT_updateIndicatorValue(name, value);
}

void FrontPanel::SLOT_VantorConnectionLost()
{
    // The report is queued and may come again while the box is open: the box
    // runs no event loop of its own, and one is enough.
    if (linkLostBox != nullptr)
        return;
    // A notice: the window stays free to be closed meanwhile.
    linkLostBox = UserNotice::show(new QMessageBox(
        QMessageBox::NoIcon, QStringLiteral("Tarnx"),
        tr("La connection avec le serveur Beamhost est interrompue"), QMessageBox::Yes, this));
}

void FrontPanel::tellOnce(QPointer<QMessageBox>& box, const QString& text, const QString& logLine)
{
    // Like a lost link: a script that switches RX A on in a loop against a
    // receiver that fails at once would stack boxes faster than they are read.
    if (box != nullptr) {
        QLogger::logWarning(LogModule, logLine);
        return;
    }
    box = UserNotice::show(this, text);
}

void FrontPanel::tellStreamEnded()
{
    tellOnce(streamEndedBox,
             tr("Le flux du recepteur s'est arrete : la reception est coupee.\n"
                "Appuyez sur Marche pour la reprendre."),
             QStringLiteral("FrontPanel: the receiver's stream ended again while its notice is open"));
}

void FrontPanel::tellReceiverDidNotStart()
{
    // A board of this computer, or a server's stream refused or silent, is
    // named to the user (a server's receiver with its server).
    ReceiverHardware* receiver = controller->getReceiverHardware();
    const QString name = OutsideText::plainOutsideText(receiver->boardName(), OutsideText::MaxLineChars);
    tellOnce(notStartedBox,
             tr("Le recepteur %1 n'a pas pu etre demarre : la reception est coupee.").arg(name),
             QStringLiteral("FrontPanel: the receiver %1 did not start again while its notice is open")
                 .arg(OutsideText::loggableOutsideText(name)));
}

void FrontPanel::tellSessionUnavailable()
{
    // The server as it calls itself, else as the user reached it.
    auto* remote = dynamic_cast<RemoteReceiverHardware*>(controller->getReceiverHardware());
    QString name;
    if (remote != nullptr && remote->server() != nullptr)
        name = QString::fromStdString(remote->server()->serverName());
    if (name.trimmed().isEmpty() && remote != nullptr && remote->client() != nullptr)
        name = QString::fromStdString(remote->client()->name());
    name = OutsideText::plainOutsideText(name, OutsideText::MaxLineChars);
    tellOnce(noSessionBox,
             tr("Le serveur %1 n'offre pas de session : chat, spots et indicateurs indisponibles").arg(name),
             QStringLiteral("FrontPanel: the server %1 offers no session again while its notice is open")
                 .arg(OutsideText::loggableOutsideText(name)));
}

void FrontPanel::keyPressEvent(QKeyEvent* event)
{
    // Every other key is dropped.
    actOnKey(*event);
}

bool FrontPanel::actOnKey(const QKeyEvent& event)
{
    const int key = event.key();
    if (!isPlainKey(key, event.modifiers()))
        return false;
    const auto selectMode = [this](const char* mode) { rxA->SLOT_setModulatorByName(mode, 0, 0); };
    switch (key) {
    case Qt::Key_Plus:
    case Qt::Key_Right:
        SLOT_stepUp();
        return true;
    case Qt::Key_Minus:
    case Qt::Key_Left:
        SLOT_stepDown();
        return true;
    case Qt::Key_A:
        selectMode("AM");
        return true;
    case Qt::Key_C:
        selectMode("CW");
        return true;
    case Qt::Key_F:
        selectMode("NBFM");
        return true;
    case Qt::Key_L:
        selectMode("LSB");
        return true;
    case Qt::Key_U:
        selectMode("USB");
        return true;
    case Qt::Key_F1:
        tabs->setCurrentIndex(0);
        return true;
    case Qt::Key_F2:
        tabs->setCurrentIndex(1);
        return true;
    default:
        return false;
    }
}

bool FrontPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return QMainWindow::eventFilter(watched, event);
    auto* widget = static_cast<QWidget*>(watched);
    // Keys of the window's own controls only (not of a dialog or a popup list);
    // what the user types into an entry stays the entry's.
    if (widget->window() != this || takesTypedKeys(widget))
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Before the control sees the key: a push button would move the focus
    // with Left and Right, the band box would select a band by its first letter.
    if (actOnKey(*key) ||
        (widget == bandCombo && !key->text().isEmpty() && key->text()[0].isLetterOrNumber())) {
        key->accept();
        return true;
    }
    return false;
}
