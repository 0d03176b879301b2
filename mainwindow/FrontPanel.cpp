/*
 * Builds the main window's widgets and wiring before any engine exists: a fixed-height top bar,
 * the tab set, and a bottom strip of receiver, gain, audio, user and plug-in controls. The
 * builders store the widgets they make in the window's member pointers, and connectControls then
 * links those members to each other and to the window's slots. The constructor's order matters:
 * stepCombo must exist before fillStepBox, the tab widget before buildTabs, and every builder must
 * run before connectControls. Settings decide two optional parts, the user action buttons and the
 * accessory link. The GPS reader and the version check are also started here, and the window is
 * sized to the screen last.
 */
#include "FrontPanel.h"

#include "BookmarkRows.h"
#include "TimeDomain.h"
#include "core/ProgramSettings.h"
#include "core/QLogger.h"
#include "core/SettingsAsWritten.h"
#include "engine/plugins/PluginManager.h"
#include "hardware/accessory/AccessoryComm.h"
#include "hardware/version/zxVersionChecker.h"
#include "map/gps/GPSD.h"
#include "mappanel/DemUI.h"
#include "ui/remoteui/RemoteChatUI.h"
#include "ui/panels/MainReceiver.h"
#include "ui/panels/SubReceiver.h"
#include "ui/scanner/SpectumScanner.h"
#include "ui/scanner/SpottedList.h"
#include "ui/widgets/CFreqCtrl.h"
#include "ui/widgets/CMeter.h"
#include "ui/widgets/EqualizerControls.h"
#include "ui/widgets/EqualizerSlider.h"
#include "ui/widgets/IndicatorPanel.h"
#include "ui/widgets/LayoutPanels.h"
#include "ui/widgets/zxPushButton.h"
#include "ui/widgets/zxSlider.h"
#include "engine/audio/Equalizer.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLCDNumber>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Writes a trace line under LogModule. The construction steps use it to mark their progress.
void trace(const QString& text)
{
    QLogger::logTrace(LogModule, text);
}

// A maxWidth of zero or less leaves the width unbounded, and an empty tip sets no tool tip. The
// parent owns the button through Qt's object tree.
QPushButton* makeButton(const QString& text, QWidget* parent, int maxWidth, const QString& tip = {})
{
    auto* button = new QPushButton(text, parent);
    if (maxWidth > 0)
        button->setMaximumWidth(maxWidth);
    if (!tip.isEmpty())
        button->setToolTip(tip);
    return button;
}

// Only the range and the tip are set here. The starting value is left to the caller, as done for
// the balance and volume sliders.
zxSlider* makeSlider(const QString& title, QWidget* parent, int min, int max, const QString& tip)
{
    auto* slider = new zxSlider(title, parent);
    slider->setRange(min, max);
    slider->setToolTip(tip);
    return slider;
}

zxPushButton* makeToggle(const QString& text, QWidget* parent, const QString& tip)
{
    auto* button = new zxPushButton(text, parent);
    button->setToolTip(tip);
    return button;
}

} // namespace

// Each builder fills the members that the later steps read. Moving connectControls ahead of a
// builder would connect null pointers.
FrontPanel::FrontPanel()
{
    // The broadcast schedule's object (whatson) is made before anything else.
    setWindowTitle(QStringLiteral("Vantor-SDR Client V1.0 - Build : ") + BuildNumber);
    trace("FrontPanel::FrontPanel() ");
    // Parented to the window, so the window's destruction deletes it.
    bookmarkRows = new BookmarkRows::Keeper(this);

    auto* central = new QWidget(this);
    auto* centralLayout = new QVBoxLayout(central);
    centralLayout->setContentsMargins(1, 1, 1, 1);
    centralLayout->addWidget(buildTopBar(central));
    // Must follow buildTopBar, which creates stepCombo.
    fillStepBox();

    // Created before buildTabs, which adds its pages to it.
    tabs = new QTabWidget(central);
    tabs->setMinimumHeight(350);
    tabs->setContentsMargins(0, 0, 0, 0);
    tabs->setTabPosition(QTabWidget::South);
    buildTabs();
    centralLayout->addWidget(tabs);
    centralLayout->addWidget(buildBottomStrip(central));

    createAccessoryLink();
    setCentralWidget(central);
    // Needs rxA, rxB, spotList, meter, the sliders and the buttons made by the three builders
    // above.
    connectControls();
    createGpsReader();
    startVersionCheck();
    setWindowIcon(QIcon(":/applicon"));
    sizeToScreen();
    // The key map acts from whichever control holds the focus (eventFilter).
    qApp->installEventFilter(this);
}

// Fills bandCombo, freqCtrl, stepCombo, lockButton, meter and utcClock. The band box and the lock
// button are connected later, in connectControls. The bar is held to exactly 40 px high.
QWidget* FrontPanel::buildTopBar(QWidget* parent)
{
    auto* bar = new QWidget(parent);
    auto* layout = new QHBoxLayout(bar);
    layout->setAlignment(Qt::AlignLeft);
    layout->setContentsMargins(0, 0, 0, 0);
    bar->setMinimumHeight(40);
    bar->setMaximumHeight(40);

    bandCombo = new QComboBox(bar);
    bandCombo->setToolTip(tr("Bandes"));
    layout->addWidget(bandCombo);
    QPushButton* memories = makeButton("M", bar, 25, tr("Gestion des memoires"));
    QPushButton* spot = makeButton("S", bar, 25, tr("Spot"));
    layout->addWidget(memories);
    layout->addWidget(spot);
    connect(memories, &QPushButton::clicked, this, &FrontPanel::SLOT_manageMemories);
    connect(spot, &QPushButton::clicked, this, &FrontPanel::SLOT_SpotThis);

    freqCtrl = new CFreqCtrl(bar);
    freqCtrl->setMinimumWidth(200);
    layout->addWidget(freqCtrl);

    auto* steps = new QWidget(bar);
    auto* stepLayout = new QHBoxLayout(steps);
    stepLayout->setAlignment(Qt::AlignLeft);
    stepLayout->setContentsMargins(0, 0, 0, 0);
    QPushButton* down = makeButton("<", steps, 25);
    stepCombo = new QComboBox(steps);
    lockButton = makeButton("LOCK", steps, 50);
    QPushButton* up = makeButton(">", steps, 25);
    // The casts give the initializer list one common element type. Each step control is then held
    // to the bar's 40 px height.
    for (QWidget* w : {static_cast<QWidget*>(down), static_cast<QWidget*>(stepCombo),
                       static_cast<QWidget*>(lockButton), static_cast<QWidget*>(up)}) {
        w->setMinimumHeight(40);
        w->setMaximumHeight(40);
        stepLayout->addWidget(w);
    }
    layout->addWidget(steps);
    // Connected to pressed rather than clicked, so a step happens on the press, not on release.
    connect(down, &QPushButton::pressed, this, &FrontPanel::SLOT_stepDown);
    connect(up, &QPushButton::pressed, this, &FrontPanel::SLOT_stepUp);

    // Created with the window as parent. Adding it to the bar's layout reparents it to the bar.
    meter = new CMeter(this);
    meter->setMinimumWidth(150);
    meter->setToolTip(tr("Affichage niveau recu en dB"));
    layout->addWidget(meter);

    QPushButton* rewind2 = makeButton("2s", bar, 40, tr("Replay audio 2 secondes"));
    QPushButton* rewind4 = makeButton("4s", bar, 40, tr("Replay audio 4 secondes"));
    layout->addWidget(rewind2);
    layout->addWidget(rewind4);
    connect(rewind2, &QPushButton::pressed, this, &FrontPanel::SLOT_rewind2);
    connect(rewind4, &QPushButton::pressed, this, &FrontPanel::SLOT_rewind4);

    // Shows a zero time until the first GPS time report reaches SLOT_gps_hasGpsTime.
    utcClock = new QLCDNumber(11, bar);
    utcClock->setSegmentStyle(QLCDNumber::Flat);
    utcClock->display("00:00:00.0");
    utcClock->setToolTip(tr("Affichage heure TU"));
    QPalette palette = utcClock->palette();
    // The same colours are set for all three groups, so the clock looks the same when the window
    // is inactive or disabled.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::WindowText, QColor(85, 85, 255));
        palette.setColor(group, QPalette::Window, QColor(0, 170, 255));
        palette.setColor(group, QPalette::Dark, QColor(0, 255, 0));
    }
    utcClock->setPalette(palette);
    layout->addWidget(utcClock);
    return bar;
}

// Each item's data is its step in Hz, which SLOT_setStep reads with toInt. For example, "100 KHz"
// at index 9 stores the double 100000.0, which reads as 100000.
void FrontPanel::fillStepBox()
{
    const struct
    {
        const char* text;
        int hertz;
    } steps[] = {{"1 KHz", 1000},        {"2.5 KHz", 2500},     {"5 KHz", 5000},     {"6.25 KHz", 6250},
                 {"8.33 KHz", 8330},     {"9 KHz", 9000},       {"10 KHz", 10000},   {"12.5 KHz", 12500},
                 {"25 KHz", 25000},      {"100 KHz", 100000},   {"500 KHz", 500000}, {"1 MHz", 1000000},
                 {"10 MHz", 10000000}};
    int index = 0;
    for (const auto& step : steps) {
        // The first eight carry integers, the coarse ones doubles; both read as integers.
        const QVariant data = index < 8 ? QVariant(step.hertz) : QVariant(double(step.hertz));
        stepCombo->addItem(step.text, data);
        ++index;
    }
    // Runs before connectControls, so no step is sent to the engine from here.
    stepCombo->setCurrentIndex(0);
}

// RX A is created first, as tab index 0, and RX B as tab index 1. The balance ends and the F1/F2
// keys select these indices, and activePanel 0 means channel 0 for accessory tuning. The indicator
// tab is added only when there are indicators, after those two, so indices 0 and 1 stay fixed.
void FrontPanel::buildTabs()
{
    trace("FrontPanel::FrontPanel() create MainReceiver");
    rxA = new MainReceiver(this);
    trace("FrontPanel::FrontPanel() create SubReceiver");
    rxB = new SubReceiver(false, this);
    trace("FrontPanel::FrontPanel() create SpottedList");
    spotList = new SpottedList(this);
    spotList->setToolTip(tr("Signaux forts detectes"));
    trace("FrontPanel::FrontPanel() create DemUI");
    // The map and terrain panel fills this page; attachMapPanel gives it the engine.
    mapPage = new QWidget(this);
    mapPage->setToolTip(tr("Cartographie et modele numerique du terrain"));
    auto* mapLayout = new QVBoxLayout(mapPage);
    mapLayout->setContentsMargins(0, 0, 0, 0);
    mapPanel = new DemUI(mapPage);
    mapLayout->addWidget(mapPanel);
    trace("FrontPanel::FrontPanel() create IndicatorPanel");
    // Created even when its tab is left out, so the indicator slots always have a panel to update.
    indicators = new IndicatorPanel(this);
    trace("FrontPanel::FrontPanel() add widgets to tab");

    tabs->addTab(rxA, tr("RX A"));
    tabs->addTab(rxB, tr("RX B"));
    tabs->addTab(spotList, tr("Scan"));
    tabs->addTab(mapPage, tr("Carte"));
    if (indicators->indicatorCount() > 0)
        tabs->addTab(indicators, tr("Indicateurs"));
    timeDomain = new TimeDomain(this);
    tabs->addTab(timeDomain, tr("timeDomain"));
    chat = new RemoteChatUI(this);
    tabs->addTab(chat, tr("Chat"));
}

// Fills the record, play, calibrate, mute and MP3 buttons, the balance, squelch and volume
// sliders, gainPanel, userButtons and pluginStrip. The whole strip is capped at 115 px high.
QWidget* FrontPanel::buildBottomStrip(QWidget* parent)
{
    auto* strip = new QWidget(parent);
    strip->setMaximumHeight(115);
    bottomLayout = new QHBoxLayout(strip);
    bottomLayout->setAlignment(Qt::AlignLeft);
    bottomLayout->setContentsMargins(0, 0, 0, 0);

    auto* receivers = new HorizontalLayoutPanel(tr("Recepteurs"), strip);
    auto* transfers = new VerticalLayoutPanel(QString(), receivers);
    QPushButton* aToB = makeButton("A --> B", transfers, 60, tr("Transferer QRG de RXA vers RXB"));
    QPushButton* bToA = makeButton("B --> A", transfers, 60, tr("Transferer QRG de RXB vers RXA"));
    QPushButton* swap = makeButton("A <--> B", transfers, 60, tr("Permuter QRG de RXA et RXB"));
    transfers->addWidget(aToB);
    transfers->addWidget(bToA);
    transfers->addWidget(swap);
    receivers->addWidget(transfers);
    connect(aToB, &QPushButton::pressed, this, &FrontPanel::SLOT_PrimaryToSecondary);
    connect(bToA, &QPushButton::pressed, this, &FrontPanel::SLOT_SecondaryToPrimary);
    connect(swap, &QPushButton::pressed, this, &FrontPanel::SLOT_SwapPrimarySecondary);

    auto* files = new VerticalLayoutPanel(QString(), receivers);
    recordButton = makeToggle(tr("Enregisre RF"), files, tr("Enregistrer donnees RF brutes"));
    playButton = makeToggle(tr("Lire RF"), files, tr("Relire donnees RF brutes"));
    calibrateButton = new QPushButton(tr("Calibrer RX"), files);
    files->addWidget(recordButton);
    files->addWidget(playButton);
    files->addWidget(calibrateButton);
    receivers->addWidget(files);

    // The range -10..10 matches the balance ends BalanceAllA and BalanceAllB. It starts at 0, the
    // centre.
    balance = makeSlider(tr("Balance A/B"), receivers, -10, 10, tr("Balance audio entre RXA et RXB"));
    balance->setValueQuiet(0);
    receivers->addWidget(balance);
    // Squelch is in dB, from -110 to 0. SLOT_setSquelch passes the integer on to the engine as a
    // float.
    squelchA = makeSlider(tr("Squelch A"), receivers, -110, 0, tr("Squelch RXA - reglage du niveau dB de blocage"));
    receivers->addWidget(squelchA);
    squelchB = makeSlider(tr("Squelch B"), receivers, -110, 0, tr("Squelch RXB - reglage du niveau dB de blocage"));
    receivers->addWidget(squelchB);
    bottomLayout->addWidget(receivers);

    // Added empty here; no gain control is placed in it by this file.
    gainPanel = new HorizontalLayoutPanel(tr("SDR Gain"), strip);
    bottomLayout->addWidget(gainPanel);

    auto* audio = new HorizontalLayoutPanel(tr("Audio"), strip);
    volume = makeSlider(tr("Volume"), audio, 0, 100, tr("Volume general"));
    volume->setValueQuiet(30);
    audio->addWidget(volume);
    auto* audioButtons = new VerticalLayoutPanel(QString(), audio);
    muteButton = makeToggle(tr("Mute Audio"), audioButtons, tr("Suspendre sortie audio"));
    mp3Button = makeToggle(tr("Enregistre audio"), audioButtons, tr("Enregistrer audio au format mp3"));
    audioButtons->addWidget(muteButton);
    // The equalizer's on/off button comes from a static accessor. The loop below adds one slider
    // per equalizer band, so a count of zero adds none.
    audioButtons->addWidget(EqualizerControls::getOnOffButton());
    audioButtons->addWidget(mp3Button);
    audio->addWidget(audioButtons);
    for (int band = 0; band < Equalizer::instance()->getBandCount(); ++band)
        audio->addWidget(EqualizerControls::createSlider(band));
    bottomLayout->addWidget(audio);

    // Null when no user action is configured, in which case no area is added.
    userButtons = buildUserButtons(strip);
    if (userButtons != nullptr)
        bottomLayout->addWidget(userButtons);

    pluginStrip = PluginManager::instance()->getPanel();
    bottomLayout->addWidget(pluginStrip);
    return strip;
}

// Reads ACTION_n and TEXT_n from the "Interface" group for n from 1 to UserButtonCount. The grid
// widget is made only at the first non-empty action, so no actions gives a null result. The grid
// position comes from n: n = 4 with 3 per row gives row 1, column 0.
QWidget* FrontPanel::buildUserButtons(QWidget* parent)
{
    std::unique_ptr<QSettings> settings = ProgramSettings::open();
    settings->beginGroup("Interface");
    QWidget* area = nullptr;
    QGridLayout* grid = nullptr;
    for (int n = 1; n <= UserButtonCount; ++n) {
        const QString actionKey = "ACTION_" + QString::number(n);
        const QString textKey = "TEXT_" + QString::number(n);
        // Actions and captions are written by hand: read as written, and only
        // a key that no line holds is written back.
        const QString action = ProgramSettings::actionAsWritten(*settings, actionKey).value_or(QString());
        if (action.isEmpty()) {
            for (const QString& key : {actionKey, textKey})
                if (!ProgramSettings::textAsWritten(*settings, key) && !settings->contains(key))
                    settings->setValue(key, QString());
            continue;
        }
        if (area == nullptr) {
            area = new QWidget(parent);
            grid = new QGridLayout(area);
        }
        const QString text = ProgramSettings::textAsWritten(*settings, textKey).value_or(QString());
        // An empty caption falls back to the button's number n.
        auto* button = new QPushButton(text.isEmpty() ? QString::number(n) : text, area);
        grid->addWidget(button, (n - 1) / UserButtonsPerRow, (n - 1) % UserButtonsPerRow);
        // Passes n - 1, and SLOT_userButton adds the 1 back. It rereads ACTION_n at each press, so
        // an edited action takes effect without a restart.
        connect(button, &QPushButton::pressed, this, [this, n] { SLOT_userButton(n - 1); });
    }
    // Closes the group opened above before the settings object is destroyed.
    settings->endGroup();
    return area;
}

// Each squelch slider drives two slots: the window's, which sets the engine's level, and a
// display, which is RX A's meter or RX B's panel. The window's lock, band, calibrate, record,
// play, MP3, mute, balance and tab slots are wired here too.
void FrontPanel::connectControls()
{
    connect(stepCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &FrontPanel::SLOT_setStep);
    connect(lockButton, &QPushButton::pressed, this, &FrontPanel::SLOT_lockChannelizer);
    connect(bandCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &FrontPanel::SLOT_selectBand);
    connect(calibrateButton, &QPushButton::pressed, this, &FrontPanel::SLOT_doIQCorrection);
    connect(squelchA, &zxSlider::valueChanged, this, &FrontPanel::SLOT_setSquelch);
    connect(squelchA, &zxSlider::valueChanged, meter, &CMeter::SLOT_setSquelch);
    connect(squelchB, &zxSlider::valueChanged, this, &FrontPanel::SLOT_setSquelchB);
    connect(squelchB, &zxSlider::valueChanged, rxB, &SubReceiver::SLOT_setSquelch);
    connect(recordButton, &zxPushButton::pressed, this, &FrontPanel::SLOT_startStopRecordToFile);
    connect(playButton, &zxPushButton::pressed, this, &FrontPanel::SLOT_startStopReadFromFile);
    connect(mp3Button, &zxPushButton::pressed, this, &FrontPanel::SLOT_startStopSaveMP3);
    connect(muteButton, &zxPushButton::pressed, this, &FrontPanel::SLOT_muteAudio);
    connect(balance, &zxSlider::valueChanged, this, &FrontPanel::SLOT_balancePrimSecChanged);
    connect(tabs, &QTabWidget::currentChanged, this, &FrontPanel::SLOT_ChangeActivePanel);
    // Queued, so the tuning slot runs from the event loop after the entry's own handling of the
    // change returns.
    connect(freqCtrl, &CFreqCtrl::newFrequency, this, &FrontPanel::SLOT_userTunesFreqWidget, Qt::QueuedConnection);

    // Assumes RX A's panel returns a non-null scanner. Spots flow from the scanner to the list,
    // and the list's threshold flows back to the scanner.
    SpectumScanner* scanner = rxA->getScanner();
    connect(scanner, &SpectumScanner::SIG_newSpot, spotList, &SpottedList::SLOT_newSpot, Qt::QueuedConnection);
    connect(scanner, &SpectumScanner::SIG_deadSpot, spotList, &SpottedList::SLOT_deadSpot, Qt::QueuedConnection);
    connect(spotList, &SpottedList::newThreshold, scanner, &SpectumScanner::setPowerThreshold, Qt::QueuedConnection);
    connect(scanner, &SpectumScanner::SIG_newAutoSpotLevel, spotList, &SpottedList::SLOT_autoThreshold,
            Qt::QueuedConnection);
    connect(this, &FrontPanel::SIG_VisibleSegmentsChanged, scanner, &SpectumScanner::SLOT_updateVisibleSegments,
            Qt::QueuedConnection);
    // Both receivers report coverage to one slot, which re-emits it as SIG_VisibleSegmentsChanged
    // for the scanner.
    connect(rxA, &MainReceiver::SIGNAL_RXcoverageUpdated, this, &FrontPanel::SLOT_RXcoverageUpdated,
            Qt::QueuedConnection);
    connect(rxB, &SubReceiver::SIGNAL_RXcoverageUpdated, this, &FrontPanel::SLOT_RXcoverageUpdated,
            Qt::QueuedConnection);
    connect(this, &FrontPanel::SIG_RefreshBookmarks, rxA, &MainReceiver::SLOT_RefreshBookmarks, Qt::QueuedConnection);
    connect(this, &FrontPanel::SIG_RefreshBookmarks, rxB, &SubReceiver::SLOT_RefreshBookmarks, Qt::QueuedConnection);
    // RX A's memories dialog is the window's own (SLOT_manageMemories); RX B's is its panel's.
    connect(rxB, &SubReceiver::SIG_memoriesDialogClosed, this, &FrontPanel::memoriesChanged);
    // The map panel's band choice (SIG_UserSelectsBand) is connected where the panel is placed.
}

// Reads "enable_accessories" from the "Accessories" group, defaulting to "0". Only a value that
// converts to exactly 1 creates the link; text such as "yes" converts to 0. When disabled,
// accessory stays null.
void FrontPanel::createAccessoryLink()
{
    std::unique_ptr<QSettings> settings = ProgramSettings::open();
    settings->beginGroup("Accessories");
    bool wroteDefault = false;
    const int enabled = ProgramSettings::valueOrWriteDefault(*settings, "enable_accessories", "0", &wroteDefault).toInt();
    settings->endGroup();
    if (enabled != 1) {
        trace("FrontPanel::FrontPanel() disable AccessoryComm");
        return;
    }
    trace("FrontPanel::FrontPanel() create AccessoryComm");
    // It opens its port once the engine is attached (attachSideThreads).
    accessory = new AccessoryComm();
    // Queued, so accessory commands are handled on the window's event loop.
    connect(accessory, &AccessoryComm::request, this, &FrontPanel::SLOT_accessoryCommand, Qt::QueuedConnection);
}

void FrontPanel::createGpsReader()
{
    // Its constructor opens the port; the thread starts with the engine (attachSideThreads).
    // It reports on this thread, at its own pace, whatever the device sends.
    gps = new GPSD();
    // A fix sets the station location, and a time report updates the UTC clock.
    connect(gps, &GPSD::hasGpsFix, this, &FrontPanel::SLOT_gps_hasGpsFix);
    connect(gps, &GPSD::hasGpsTime, this, &FrontPanel::SLOT_gps_hasGpsTime);
}

void FrontPanel::startVersionCheck()
{
    // Parented to the window, so it is deleted with it. A newer version is reported through
    // SLOT_NewVersionAvailable.
    auto* checker = new zxVersionChecker(this);
    connect(checker, &zxVersionChecker::SIG_NewVersionAvailable, this, &FrontPanel::SLOT_NewVersionAvailable);
    checker->check();
}

// Sizes the window to 60% of the screen's available area in each direction. For example, 1920 x
// 1040 available gives 1152 x 624. Without a screen, the default size is kept.
void FrontPanel::sizeToScreen()
{
    const QScreen* screen = this->screen();
    if (screen == nullptr)
        return;
    const QRect available = screen->availableGeometry();
    resize(qRound(available.width() * 0.6), qRound(available.height() * 0.6));
}
