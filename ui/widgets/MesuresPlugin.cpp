/*
 * Displays the elapsed time of a measurement recording on a yellow LCD, with a record toggle and a
 * red label for problems. The controller's queued notice of a newly installed demodulator tells
 * the panel whether the measurement demodulator sits on channel 0. If it does, the panel keeps
 * that demodulator in measurement and follows its file writer's end, failure and missing-block
 * signals. A press of the record button either asks a running writer to stop or starts a new run,
 * after waiting briefly for an earlier run to drain. Every slot that touches the writer first
 * checks measurement, which only the install notice sets or clears.
 */
#include "ui/widgets/MesuresPlugin.h"

#include "decoders/measure/Mesurement.h"
#include "decoders/measure/MesurementFileWriter.h"
#include "engine/Controller.h"
#include "engine/plugins/PluginManager.h"
#include "ui/widgets/zxPushButton.h"

#include <QDebug>
#include <QLCDNumber>
#include <QLabel>
#include <QPalette>
#include <QVBoxLayout>

const QString MesuresPlugin::Name = QStringLiteral("mesure");

namespace {

// Eight digits are the width of "hh:mm:ss", the shortest text formatElapsed returns.
constexpr int kMinimumDigits = 8;
// How long a press waits for a run that is still draining before starting anew.
constexpr unsigned long kDrainWaitMs = 500;

} // namespace

// The panel ends construction hidden: setValue(0) below calls show(), so the final hide() must
// come after it.
MesuresPlugin::MesuresPlugin()
    : lcd(new QLCDNumber(kMinimumDigits, this)), recordButton(new zxPushButton(tr("Enregistrer"), this)),
      errorLabel(new QLabel(this))
{
    // Queued connections deliver Demodulator* arguments, so Qt's meta-type system must know the
    // type before any such signal is queued.
    qRegisterMetaType<Demodulator*>("Demodulator*");
    name = Name;
    title = tr("Mesures");
    listable = false;

    auto* layout = new QVBoxLayout(this);
    layout->setAlignment(Qt::AlignHCenter);
    layout->setContentsMargins(0, 0, 0, 0);
    lcd->setSegmentStyle(QLCDNumber::Flat);
    QPalette palette = lcd->palette();
    // Colouring every group keeps the digits yellow when the window loses focus or the widget is
    // disabled.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setColor(group, QPalette::WindowText, Qt::yellow);
    lcd->setPalette(palette);
    setValue(0);
    layout->addWidget(lcd);
    recordButton->setToolTip(tr("Enregistrer"));
    layout->addWidget(recordButton);
    errorLabel->setStyleSheet("QLabel { color : red; }");
    errorLabel->setWordWrap(true);
    errorLabel->setTextFormat(Qt::PlainText); // the reason quotes a file name
    errorLabel->hide();
    layout->addWidget(errorLabel);
    connect(recordButton, &QToolButton::pressed, this, &MesuresPlugin::SLOT_record_pressed);
    hide();
}

void MesuresPlugin::registerBuiltIn()
{
    PluginManager::addBuiltInFactory([] { return new MesuresPlugin(); });
}

// A null controller is ignored, and any controller set earlier stays. UniqueConnection stops
// repeated calls with the same controller from doubling each notice. The queued connection runs
// the slot from this object's event loop.
void MesuresPlugin::setController(Controller* c)
{
    if (!c)
        return;
    controller = c;
    connect(c, &Controller::MSG_newDemodulatorInstalled, this, &MesuresPlugin::SLOT_newDemodulatorInstalled,
            static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::UniqueConnection));
}

// Integer division splits the seconds: 3725 gives "01:02:05", and 360000 gives "100:00:00",
// because the width of 2 is only a minimum.
QString MesuresPlugin::formatElapsed(int secs)
{
    const QChar zero('0');
    return QString("%1:%2:%3")
        .arg(secs / 3600, 2, 10, zero)
        .arg(secs % 3600 / 60, 2, 10, zero)
        .arg(secs % 60, 2, 10, zero);
}

bool MesuresPlugin::isRecordOn() const
{
    return recordButton->getState();
}

QString MesuresPlugin::errorText() const
{
    // A hidden label counts as no error, even if it still holds the text of an earlier problem.
    return errorLabel->isHidden() ? QString() : errorLabel->text();
}

// The writer is a QThread, so its finished signal marks the end of a run. UniqueConnection keeps a
// repeated install of the same measurement from connecting its writer twice.
void MesuresPlugin::followWriter(Mesurement* mes)
{
    MesurementFileWriter* writer = mes->getWriter();
    const auto type = static_cast<Qt::ConnectionType>(Qt::QueuedConnection | Qt::UniqueConnection);
    connect(writer, &QThread::finished, this, &MesuresPlugin::SLOT_recordingEnded, type);
    connect(writer, &MesurementFileWriter::recordingFailed, this, &MesuresPlugin::SLOT_recordingFailed, type);
    connect(writer, &MesurementFileWriter::blocksMissing, this, &MesuresPlugin::SLOT_blocksMissing, type);
}

void MesuresPlugin::SLOT_newDemodulatorInstalled(Demodulator* demod, int channel)
{
    // Only channel 0 matters, so a measurement demodulator installed on any other channel is
    // ignored.
    if (channel != 0)
        return;
    // No demodulator: the one that was there may be gone with its panel.
    if (demod != nullptr && demod->getName() == Mesurement::Name) {
        // The static_cast relies on the name match alone to identify a Mesurement.
        measurement = static_cast<Mesurement*>(demod);
        followWriter(measurement);
        show();
        emit showMe(name);
    } else {
        measurement = nullptr;
        hide();
        emit hideMe(name);
    }
}

void MesuresPlugin::SLOT_record_pressed()
{
    if (!measurement) {
        recordButton->setState(false);
        return;
    }
    MesurementFileWriter* writer = measurement->getWriter();
    // Stop is requested only once per run. The button goes off at once, even though the thread may
    // keep writing until its queue is empty.
    if (writer->isRecording()) {
        if (!writer->isStopRequested()) {
            qDebug() << "MesurementFileWriter::stopWriting";
            writer->requestStop();
        }
        recordButton->setState(false);
        return;
    }
    // A run that was asked to stop may still be draining its queue: give it a
    // moment rather than showing a recording that never starts.
    if (writer->isRunning() && !writer->wait(kDrainWaitMs)) {
        recordButton->setState(false);
        return;
    }
    qDebug() << "MesurementFileWriter::startWriting";
    errorLabel->hide();
    writer->setSampleLimit(0);
    writer->setEmitWhenDone(false);
    // The button lights only if startRecording reports that the run began.
    recordButton->setState(writer->startRecording(QThread::InheritPriority));
}

void MesuresPlugin::SLOT_recordingEnded()
{
    // The end of an earlier run may arrive after a press started the next one.
    auto* writer = qobject_cast<MesurementFileWriter*>(sender());
    // The sender is still running when this late notice belongs to an earlier run and a newer run
    // is already under way. A direct call has no sender and always turns the button off.
    if (writer && writer->isRunning())
        return;
    recordButton->setState(false);
}

void MesuresPlugin::SLOT_recordingFailed(QString reason)
{
    tellProblem(tr("Enregistrement interrompu : %1").arg(reason));
    recordButton->setState(false);
}

void MesuresPlugin::SLOT_blocksMissing(QString message)
{
    tellProblem(message);
}

void MesuresPlugin::tellProblem(const QString& text)
{
    // A hidden label starts afresh, while a visible one gains a new line. Starting a new run hides
    // the label, so each run's messages begin empty.
    errorLabel->setText(errorLabel->isHidden() ? text : errorLabel->text() + '\n' + text);
    errorLabel->show();
}

void MesuresPlugin::SLOT_setBand(int bandwidth)
{
    // The edges are symmetric around zero on channel 0: a value of 3 asks for -3000 to 3000.
    if (controller)
        controller->setBBLowHighCut(-1000.0f * bandwidth, 1000.0f * bandwidth, 0, true);
}

void MesuresPlugin::SLOT_changeCBAudioIQ(int value)
{
    // Only the value 1 turns IQ mode on; any other value turns it off.
    if (measurement)
        measurement->setIQMode(value == 1);
}

void MesuresPlugin::SLOT_newBBLowHighCutSet(int, int, int) {}

// The width is ignored; the call only makes the panel visible.
void MesuresPlugin::setCurrentBand(float)
{
    show();
}

void MesuresPlugin::hidePanel()
{
    // hideMe is sent before the widget hides itself.
    emit hideMe(name);
    hide();
}

// Every update of the time also shows the panel.
void MesuresPlugin::setValue(int secs)
{
    show();
    shownTime = formatElapsed(secs);
    // Past 99 hours the hour field grows; the display grows with it.
    lcd->setDigitCount(std::max(kMinimumDigits, static_cast<int>(shownTime.size())));
    lcd->display(shownTime);
}
