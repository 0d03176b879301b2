/*
 * Builds the calibration dialog and drives the receiver from it: three sliders in thousandths set
 * the I/Q factors live, a frequency entry turns the true frequency of RX A's signal into a ppm
 * error, and three buttons reset, cancel or keep. setTargetBoard must run first, since it loads
 * the receiver's values, records the tuning and only then connects the sliders. Annuler restores
 * the factors saved there. OK writes the factors and the error to the board file and hands the
 * error to the receiver; in live reception it also retunes both channels around the stored centre.
 */
#include "IQCorrectionWidget.h"

#include "FrequencyError.h"
#include "core/ProgramSettings.h"
#include "core/QLogger.h"
#include "engine/Controller.h"
#include "engine/ReceiverHardware.h"
#include "engine/board/BoardSettings.h"
#include "lists/UserNotice.h"
#include "ui/widgets/CFreqCtrl.h"

#include <QDebug>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QVBoxLayout>

namespace {

// The range is ±SliderLimit in thousandths, so a factor spans -1.2 to 1.2 and a slider at 1000
// stands for 1.0.
QSlider* makeSlider(QWidget* parent, int value, const QString& tip)
{
    auto* slider = new QSlider(Qt::Horizontal, parent);
    slider->setRange(-IQCorrectionWidget::SliderLimit, IQCorrectionWidget::SliderLimit);
    slider->setValue(value);
    slider->setToolTip(tip);
    return slider;
}

QPushButton* makeButton(QWidget* parent, const QString& text, const QString& tip)
{
    auto* button = new QPushButton(text, parent);
    button->setToolTip(tip);
    return button;
}

// Six significant digits: a gain of 0.9987654 is logged as 0.998765.
void trace(const QString& name, double value)
{
    QLogger::logTrace(LogModule, "IQCorrectionWidget " + name + " :" + QString::number(value, 'g', 6));
}

} // namespace

IQCorrectionWidget::IQCorrectionWidget(Controller* engine, QWidget* parent) : QDialog(parent), controller(engine)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(tr("Frequence relle"), this));
    m_frequencyEntry = new CFreqCtrl(this);
    m_frequencyEntry->setMinimumWidth(300);
    m_frequencyEntry->setToolTip(tr("Frequence reelle"));
    layout->addWidget(m_frequencyEntry);
    layout->addWidget(new QLabel(tr("Gain I"), this));
    m_gainISlider = makeSlider(this, 1000, tr("Gain I"));
    layout->addWidget(m_gainISlider);
    layout->addWidget(new QLabel(tr("Cross-Gain"), this));
    m_crossGainSlider = makeSlider(this, 0, tr("Cross-Gain"));
    layout->addWidget(m_crossGainSlider);
    layout->addWidget(new QLabel(tr("Gain Q"), this));
    m_gainQSlider = makeSlider(this, 1000, tr("Gain Q"));
    layout->addWidget(m_gainQSlider);
    QPushButton* reset = makeButton(this, tr("RAZ"), tr("Sans correction"));
    QPushButton* cancel = makeButton(this, tr("Annuler"), tr("Annuler les reglages"));
    QPushButton* ok = makeButton(this, tr("OK"), tr("Conserver les reglages"));
    layout->addWidget(reset);
    layout->addWidget(cancel);
    layout->addWidget(ok);
    setMinimumSize(350, 200);

    connect(reset, &QPushButton::pressed, this, &IQCorrectionWidget::SLOT_setNoCorrection);
    connect(cancel, &QPushButton::pressed, this, &IQCorrectionWidget::SLOT_cancelChanges);
    connect(ok, &QPushButton::pressed, this, &IQCorrectionWidget::SLOT_applyChanges);
    // Each value the user enters as the true frequency goes to the ppm measurement.
    connect(m_frequencyEntry, &CFreqCtrl::newFrequency, this, &IQCorrectionWidget::SLOT_userTunesFreqWidget);
}

void IQCorrectionWidget::setTargetBoard(ReceiverHardware* target, int nco)
{
    receiver = target;
    // With no receiver the sliders stay unconnected, and the apply, cancel and tune slots leave
    // the receiver alone.
    if (receiver == nullptr) {
        qDebug() << " IQCorrectionWidget::setTargetBoard ";
        return;
    }
    // Read twice: once as the working factors the sliders change, and once as the copy that
    // Annuler puts back.
    receiver->getIQCorrectionFactors(&gainI, &gainQ, &crossGain);
    receiver->getIQCorrectionFactors(&savedGainI, &savedGainQ, &savedCrossGain);
    ppm = float(receiver->getppmError());
    // int() truncates toward zero: a factor of 0.9995 shows as 999, so reading the slider back can
    // differ from the loaded value by one thousandth.
    m_gainISlider->setValue(int(gainI * 1000));
    m_crossGainSlider->setValue(int(crossGain * 1000));
    m_gainQSlider->setValue(int(gainQ * 1000));
    const qint64 centre = receiver->getRxCenterFreq();
    qDebug() << "IQCorrectionWidget::setTargetBoard Gain I=" << gainI;
    qDebug() << "IQCorrectionWidget::setTargetBoard Gain Q=" << gainQ;
    qDebug() << "IQCorrectionWidget::setTargetBoard cross =" << crossGain;
    qDebug() << "IQCorrectionWidget::setTargetBoard board_rx_center=" << centre << "currentNCOFreq=" << nco;
    // The entry shows where RX A listens: a centre of 100,000,000 plus an offset of 25,000 shows
    // 100,025,000.
    m_frequencyEntry->showFrequency(centre + nco);
    boardCentre = centre;
    ncoOffset = nco;
    // Opened during a playback, nco is RX A's offset in the recording: "OK"
    // will put RX A back where it listens live instead.
    liveTuningKnown = !playing();
    // Connected only now, after the sliders show the loaded values, so loading them applies
    // nothing to the receiver.
    for (QSlider* slider : {m_gainISlider, m_crossGainSlider, m_gainQSlider})
        connect(slider, &QSlider::valueChanged, this, &IQCorrectionWidget::SLOT_slideChanged);
}

void IQCorrectionWidget::SLOT_slideChanged(int)
{
    // All three are read back whichever slider moved: -250 gives -0.25 and 1000 gives 1.0.
    gainI = float(m_gainISlider->value() / 1000.0);
    crossGain = float(m_crossGainSlider->value() / 1000.0);
    gainQ = float(m_gainQSlider->value() / 1000.0);
    if (receiver == nullptr)
        return;
    qDebug() << "IQCorrectionWidget::SLOT_slideChanged Gain I=" << gainI;
    qDebug() << "IQCorrectionWidget::SLOT_slideChanged Gain Q=" << gainQ;
    qDebug() << "IQCorrectionWidget::SLOT_slideChanged cross =" << crossGain;
    receiver->setIQCorrectionFactors(gainI, gainQ, crossGain);
}

void IQCorrectionWidget::SLOT_setNoCorrection()
{
    // Each setValue emits valueChanged when the value differs, so once the sliders are connected
    // the receiver gets the neutral factors at once; ppm is left as it is.
    m_gainISlider->setValue(1000);
    m_crossGainSlider->setValue(0);
    m_gainQSlider->setValue(1000);
}

void IQCorrectionWidget::SLOT_cancelChanges()
{
    // Only the factors go back; ppm, the tuning and the board file are left untouched.
    gainI = savedGainI;
    crossGain = savedCrossGain;
    gainQ = savedGainQ;
    if (receiver != nullptr)
        receiver->setIQCorrectionFactors(gainI, gainQ, crossGain);
    close();
}

void IQCorrectionWidget::SLOT_userTunesFreqWidget(qint64 newFrequency)
{
    if (receiver == nullptr)
        return;
    qDebug() << " IQCorrectionWidget::SLOT_userTunesFreqWidget effective rx is " << newFrequency;
    if (playing()) {
        // RX A listens to a recording, whose error is not the receiver's.
        qDebug() << "IQCorrectionWidget::SLOT_userTunesFreqWidget refused during a playback, error kept";
        // Told once for the digits typed while the notice is open.
        if (refusalNotice.isNull())
            refusalNotice = UserNotice::show(
                this, tr("Un enregistrement est en cours de lecture : l'erreur de frequence se mesure sur la "
                         "reception en direct. La frequence reelle n'est pas prise en compte."));
        return;
    }
    // The signal is the one RX A listens to now: the user tunes onto it after
    // opening the dialog. "OK" puts RX A back there.
    if (controller != nullptr) {
        // Read at the moment of measurement, so the error and a later OK both use the tuning the
        // signal was actually found at.
        boardCentre = controller->getRxCenterFreq();
        ncoOffset = controller->getRxOffset(0);
        liveTuningKnown = true;
    }
    const std::optional<float> error = frequencyErrorPpm(newFrequency, ncoOffset, boardCentre,
                                                         receiver->getppmError(), receiver->frequencyConverter.load());
    if (!error) {
        qDebug() << "IQCorrectionWidget::SLOT_userTunesFreqWidget no reference frequency, error kept";
        return;
    }
    // Held in the dialog only: it reaches the receiver and the board file on OK.
    ppm = *error;
    qDebug() << "ppm=" << ppm;
}

void IQCorrectionWidget::SLOT_applyChanges()
{
    // Without a receiver nothing is saved and the dialog stays open.
    if (receiver == nullptr)
        return;
    trace("Gain_I", gainI);
    trace("Gain_Q", gainQ);
    trace("Gain_C", crossGain);
    trace("ppmError", ppm);
    {
        std::unique_ptr<QSettings> board = BoardSettings::open(receiver);
        board->setValue(BoardSettings::KeyGainI, double(gainI));
        board->setValue(BoardSettings::KeyGainQ, double(gainQ));
        board->setValue(BoardSettings::KeyGainC, double(crossGain));
        board->setValue(BoardSettings::KeyPpmError, double(ppm));
        // A failed flush is reported to the user, yet the error is still handed to the receiver
        // below.
        if (!ProgramSettings::flush(*board, QStringLiteral("IQCorrectionWidget::SLOT_applyChanges")))
            UserNotice::show(parentWidget(), tr("Les reglages de calibration n'ont pas pu etre enregistres dans "
                                                "%1.")
                                                 .arg(board->fileName()));
    }
    qDebug() << "ppm=" << ppm;
    receiver->setppmError(ppm);
    if (controller == nullptr) {
        // Without a controller only the receiver is recentred; no channel offset is restored.
        receiver->setRxCenterFreq(boardCentre);
    } else if (!playing()) {
        // RX A as it listens live, when the dialog knows no live tuning of its own.
        if (!liveTuningKnown) {
            // Reached when the dialog opened during a playback and no measurement has followed
            // since: the live tuning is read now.
            boardCentre = controller->getRxCenterFreq();
            ncoOffset = controller->getRxOffset(0);
        }
        // Retuned through the engine, so that both channels' displays are told;
        // each channel is then put back where it was from the centre.
        const int offsetB = controller->getRxOffset(1);
        controller->setHwCenterFreq(boardCentre, true);
        controller->tuneChannel(boardCentre, ncoOffset, 0);
        controller->tuneChannel(boardCentre, offsetB, 1);
    }
    // During a playback the live receiver keeps its centre, and the channels
    // their live offsets, which its end brings back.
    close();
}

bool IQCorrectionWidget::playing() const
{
    return controller != nullptr && controller->playsRecording();
}
