/*
 * Builds the map tab and keeps its frequency objects in step with the receiver. The constructor
 * lays out the tile view, the side column, the information pane and the profile plot.
 * setController must come first: every beacon, memory and bookmark path returns at once without an
 * engine, and it schedules the first build. Each frequency object is held as a BeaconEntry linking
 * its map object and its row, with a memory flag. Every visibility change runs through
 * applyFilterTo, using receiverRange for ordinary entries and memoryRange for memories. The
 * destructor cuts every incoming connection before deleting what the panel made.
 */
#include "DemUI.h"

#include "AntennaMapObject.h"
#include "BeaconInfoText.h"
#include "BeaconMapObject.h"
#include "TerrainProfileWorker.h"

#include "core/AntennaSystem.h"
#include "core/OutsideText.h"
#include "decoders/adsb/ADSBReceiver.h"
#include "decoders/adsb/QPlaneWrapper.h"
#include "decoders/whatson/RFStation.h"
#include "decoders/whatson/Whatson.h"
#include "decoders/whatson/WhatsonMapObject.h"
#include "engine/plugins/PluginManager.h"
#include "engine/Controller.h"
#include "engine/FrequencyConverter.h"
#include "engine/ReceiverHardware.h"
#include "engine/ReceiverReach.h"
#include "hardware/RemoteReceiverHardware.h"
#include "lists/DB.h"
#include "lists/dbUserFreq.h"
#include "map/geo/GeoTools.h"
#include "map/graphics/MapGraphicsScene.h"
#include "map/graphics/MapGraphicsView.h"
#include "map/tiles/CompositeTileSource.h"
#include "map/tiles/GridTileSource.h"
#include "map/tiles/OSMTileSource.h"
#include "srvlib/SrvBookmark.h"
#include "srvlib/SrvServer.h"
#include "ui/widgets/zxDial.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLCDNumber>
#include <QLabel>
#include <QTextBrowser>
#include <QTimer>
#include <QVBoxLayout>
#include <qwt_knob.h>
#include <qwt_plot.h>
#include <qwt_plot_curve.h>
#include <qwt_plot_grid.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

constexpr int InitialZoom = 10;
// Beacons of the aircraft band are shown only near the station.
constexpr double AircraftBandMaxDistanceM = 150000.0;
// The band is open at both ends, so a beacon at exactly 108000000 or 144000000 Hz is kept at any
// distance.
constexpr qint64 AircraftBandLow = 108000000;
constexpr qint64 AircraftBandHigh = 144000000;

} // namespace

// The scene and view must exist before buildMapView fills them. The dials and check boxes must
// exist before the connections below. setOpenLinks(false) leaves a clicked link to
// PRIV_SLOT_anchorClicked alone.
DemUI::DemUI(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* row = new QWidget(this);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setAlignment(Qt::AlignLeft);

    scene = new MapGraphicsScene(this);
    view = new MapGraphicsView(scene, this);
    buildMapView(row);
    rowLayout->addWidget(buildSideColumn());
    layout->addWidget(row);

    infoPane = new QTextBrowser(this);
    infoPane->setMinimumHeight(60);
    infoPane->setReadOnly(true);
    infoPane->setOpenExternalLinks(false);
    infoPane->setOpenLinks(false);
    layout->addWidget(infoPane);

    buildProfilePlot();
    layout->addWidget(profilePlot);

    // Made without a parent, so the destructor deletes it itself, after disconnecting it.
    profileWorker = new TerrainProfileWorker;
    connect(profileWorker, &TerrainProfileWorker::SIG_profileReady, this, &DemUI::PRIV_SLOT_profileReady,
            Qt::QueuedConnection);

    connect(zoomDial, &zxDial::valueChanged, this, &DemUI::SLOT_zoomCursorChanged);
    connect(view, &MapGraphicsView::zoomLevelChanged, this, &DemUI::SLOT_zoomLevelChangedOnMap);
    connect(antennaDial, &zxDial::valueChanged, this, &DemUI::PRIV_SLOT_upAntennaDirection, Qt::QueuedConnection);
    connect(bandFilterBox, &QCheckBox::clicked, this, &DemUI::PRIV_SLOT_inBandBeaconsFilter, Qt::QueuedConnection);
    connect(frequencyFilterBox, &QCheckBox::clicked, this, &DemUI::PRIV_SLOT_inCoverageBeaconsFilter,
            Qt::QueuedConnection);
    connect(infoPane, &QTextBrowser::anchorClicked, this, &DemUI::PRIV_SLOT_anchorClicked, Qt::QueuedConnection);
    connect(&GeoTools::instance(), &GeoTools::SIG_StationLocationChanged, this, &DemUI::SLOT_stationChangedLocation,
            Qt::QueuedConnection);

    antennaObject = new AntennaMapObject;
    scene->addObject(antennaObject);
    connect(AntennaSystem::instance(), &AntennaSystem::SIG_AntennaOrientationChanged, this,
            &DemUI::SLOT_updateAntennaDirection, Qt::QueuedConnection);
}

DemUI::~DemUI()
{
    // Deleting the view waits for its tile threads while serving events: no
    // report of the station, the antenna, the engine, the ADS-B receiver or
    // the profile thread, nor a held move of the station, may reach a panel
    // whose objects are going.
    stationFollow.close();
    disconnect(profileWorker, nullptr, this, nullptr);
    disconnect(&GeoTools::instance(), nullptr, this, nullptr);
    disconnect(AntennaSystem::instance(), nullptr, this, nullptr);
    if (controller != nullptr)
        disconnect(controller, nullptr, this, nullptr);
    if (adsbReceiver != nullptr)
        disconnect(adsbReceiver.data(), nullptr, this, nullptr);
    // Removes slot calls already queued to this panel, which the disconnects above cannot recall.
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);

    // Only the map objects are deleted here. Each row was made this panel's QObject child in
    // addBeaconObject, so it goes with the panel's children.
    for (const BeaconEntry& entry : qAsConst(beaconObjects))
        delete entry.object;
    beaconObjects.clear();
    qDeleteAll(stationObjects);
    qDeleteAll(aircraftObjects);
    delete antennaObject;
    delete profileWorker;
    // The view goes before the scene it was built on.
    delete view;
    delete scene;
}

void DemUI::buildMapView(QWidget* row)
{
    // The network layer at the bottom, the grid drawn over it.
    auto network = makeTileSource<OSMTileSource>(OSMTileSource::OSMTiles);
    auto grid = makeTileSource<GridTileSource>();
    auto composite = makeTileSource<CompositeTileSource>();
    composite->addSourceBottom(network, 1.0);
    composite->addSourceTop(grid, 1.0);
    view->setTileSource(composite);

    // The zoom here matches the zoom dial's starting value set in buildSideColumn.
    view->setZoomLevel(InitialZoom, MapGraphicsView::ZoomAroundCentre);
    const Position station = GeoTools::instance().getStationPosition();
    view->centerOn(station.longitude(), station.latitude());
    view->setToolTip(tr("Vue OpenStreetMap"));
    row->layout()->addWidget(view);
}

// Returned without a parent; the constructor places it in the row's layout.
QWidget* DemUI::buildSideColumn()
{
    auto* column = new QWidget;
    column->setMinimumWidth(100);
    column->setMaximumWidth(120);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setAlignment(Qt::AlignTop);

    azimuthDisplay = new QLCDNumber(4);
    azimuthDisplay->setToolTip(tr("Orientation de l'antenne"));
    azimuthDisplay->setSegmentStyle(QLCDNumber::Filled);
    azimuthDisplay->display(0);
    layout->addWidget(azimuthDisplay);

    antennaDial = new zxDial(4, tr("Orientation"), false);
    antennaDial->setToolTip(tr("Controler l'orientation de l'antenne"));
    antennaDial->setRange(0, 360);
    antennaDial->setValueQuiet(0);
    layout->addWidget(antennaDial);

    zoomDial = new zxDial(4, tr("Zoom"), true);
    zoomDial->setToolTip(tr("Niveau de zoom de la carte"));
    zoomDial->setRange(1, 18);
    zoomDial->setValueQuiet(InitialZoom);
    if (auto* knob = zoomDial->findChild<QwtKnob*>())
        knob->setTotalSteps(20);
    layout->addWidget(zoomDial);

    auto* separator = new QWidget;
    separator->setFixedHeight(2);
    separator->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    separator->setStyleSheet(QStringLiteral("background-color: #c0c0c0;"));
    layout->addWidget(separator);

    layout->addWidget(new QLabel(tr("Filtre 'balises' :")));
    frequencyFilterBox = new QCheckBox(tr("Par frequence"));
    frequencyFilterBox->setToolTip(tr("Afficher/Cacher les objets en fonction de la frequence recue"));
    // Both boxes start from the filter's own state, which the click slots later compare against.
    frequencyFilterBox->setChecked(filter.byFrequency());
    layout->addWidget(frequencyFilterBox);
    bandFilterBox = new QCheckBox(tr("Par bande"));
    bandFilterBox->setToolTip(tr("Afficher/Cacher les objets en fonction de la bande choisie"));
    bandFilterBox->setChecked(filter.byBand());
    layout->addWidget(bandFilterBox);
    return column;
}

void DemUI::buildProfilePlot()
{
    profilePlot = new QwtPlot(this);
    profilePlot->setToolTip(tr("Profil du terrain face a l'antenne"));
    profilePlot->setAutoFillBackground(true);
    auto* grid = new QwtPlotGrid;
    grid->enableXMin(true);
    grid->setMajorPen(Qt::white, 0, Qt::DotLine);
    grid->setMinorPen(Qt::gray, 0, Qt::DotLine);
    grid->attach(profilePlot);
    profilePlot->setCanvasBackground(QColor(Qt::darkBlue));
    profileCurve = new QwtPlotCurve(QStringLiteral("Terrain"));
    profileCurve->setRenderHint(QwtPlotItem::RenderAntialiased);
    profileCurve->setPen(QPen(Qt::yellow));
    profileCurve->attach(profilePlot);
    profilePlot->setMinimumHeight(100);
    profilePlot->setMaximumHeight(200);
}

// Each call connects the engine again, so a second call would deliver every retune and spot twice.
// Calling the retune slot directly sets the filter's window before any beacon is built.
void DemUI::setController(Controller* engine)
{
    controller = engine;
    connect(controller, &Controller::MSG_ChannelizerIsRetuned, this, &DemUI::SLOT_ChannelizerIsRetuned,
            Qt::QueuedConnection);
    connect(controller, &Controller::MSG_VantorSpot, this, &DemUI::SLOT_VantorSpot, Qt::QueuedConnection);
    // The receiver's window as it is now: a local receiver reports no retune until it is moved.
    SLOT_ChannelizerIsRetuned(controller->getRxCenterFreq(), 0, 0);
    // The no-argument overload means SLOT_UpdateBeacons(nullptr): the database, memories and
    // bookmarks path, not the schedule path.
    QTimer::singleShot(BeaconBuildDelayMs, this, qOverload<>(&DemUI::SLOT_UpdateBeacons));
}

void DemUI::setADSBReceiver(ADSBReceiver* receiver)
{
    // Only the first non-null receiver is kept. adsbReceiver is a QPointer, so it reads null again
    // if that receiver is destroyed, and a later call may then take a new one.
    if (receiver == nullptr || adsbReceiver != nullptr)
        return;
    adsbReceiver = receiver;
    connect(receiver, &ADSBReceiver::SIG_listUpdated, this, &DemUI::SLOT_ADSBupdated);
    // Emitted on the receiver's own thread with copies of the tracks.
    connect(receiver, &ADSBReceiver::SIG_aircraftAppeared, this, &DemUI::PRIV_SLOT_aircraftSeen,
            Qt::QueuedConnection);
    connect(receiver, &ADSBReceiver::SIG_aircraftMoved, this, &DemUI::PRIV_SLOT_aircraftSeen,
            Qt::QueuedConnection);
    connect(receiver, &ADSBReceiver::SIG_aircraftGone, this, &DemUI::PRIV_SLOT_aircraftGone,
            Qt::QueuedConnection);
    receiver->startADSB();
}

void DemUI::stopADSBReceiver()
{
    if (adsbReceiver != nullptr)
        adsbReceiver->stopADSB();
}

// With a converter loaded, its input limits replace the hardware's centre-frequency limits. No
// engine or no hardware gives NoReceiverRange.
BeaconFilter::Range DemUI::receiverRange() const
{
    ReceiverHardware* hw = controller != nullptr ? controller->getReceiverHardware() : nullptr;
    if (hw == nullptr)
        return BeaconFilter::NoReceiverRange;
    if (const FrequencyConverter* converter = hw->frequencyConverter.load())
        return {converter->In_Min, converter->In_Max};
    return {hw->getMin_HWRx_CenterFreq(), hw->getMax_HWRx_CenterFreq()};
}

BeaconFilter::Range DemUI::memoryRange() const
{
    if (controller == nullptr || controller->getReceiverHardware() == nullptr)
        return BeaconFilter::NoReceiverRange;
    const ReceiverReach reach = ReceiverReach::of(controller);
    return {reach.low, reach.high};
}

void DemUI::applyFilterTo(const BeaconEntry& entry, BeaconFilter::Range range, BeaconFilter::Range reach)
{
    // Memories are judged against what RX A can reach; every other entry is judged against the
    // receiver's range. setVisible is called only on a change.
    const bool visible = filter.shows(qint64(entry.row->FREQ), entry.memory ? reach : range);
    if (entry.object->isVisible() != visible)
        entry.object->setVisible(visible);
}

void DemUI::applyBeaconFilters()
{
    const BeaconFilter::Range range = receiverRange();
    const BeaconFilter::Range reach = memoryRange();
    for (const BeaconEntry& entry : qAsConst(beaconObjects))
        applyFilterTo(entry, range, reach);
}

// The worker answers later through the queued SIG_profileReady. The filters are applied now,
// without waiting for it.
void DemUI::updateTerrainProfile()
{
    GeoTools& geo = GeoTools::instance();
    profileWorker->request(geo.getStationPosition(), AntennaSystem::instance()->getAzimuth(), profileRangeM,
                           geo.terrainGrid());
    applyBeaconFilters();
}

// The x axis runs from 0 to the range in km: 50000 m gives 0 to 50. The y axis spans 10 below the
// lowest point to 50 above the highest, so 120 and 480 give 110 to 530. A single explicit replot
// then draws the new curve.
void DemUI::PRIV_SLOT_profileReady(const TerrainProfile& profile)
{
    profilePlot->setAutoReplot(false);
    profilePlot->setAxisScale(QwtPlot::xBottom, 0, profile.rangeM / 1000.0);
    profilePlot->setAutoReplot(true);
    profilePlot->setAxisScale(QwtPlot::yLeft, profile.low - 10, profile.high + 50);
    profileCurve->setSamples(profile.distancesKm, profile.heights);
    profilePlot->replot();
}

void DemUI::SLOT_updateAntennaDirection(float angleDeg, float)
{
    // Only the azimuth is used, truncated: 271.8 shows as 271.
    azimuthDisplay->display(int(angleDeg));
    updateTerrainProfile();
}

void DemUI::SLOT_zoomCursorChanged(int value)
{
    // Clamped before the cast, so 300 becomes 255 rather than wrapping to 44.
    view->setZoomLevel(quint8(std::clamp(value, 0, 255)), MapGraphicsView::ZoomAroundCentre);
}

void DemUI::SLOT_zoomLevelChangedOnMap(quint8 nZoom)
{
    zoomDial->setValueQuiet(nZoom);
    updateTerrainProfile();
}

void DemUI::SLOT_ChannelizerIsRetuned(qlonglong hwRXCenter, float, int)
{
    // The window depends on the receiver alone, so either channel's report moves it.
    ReceiverHardware* hw = controller != nullptr ? controller->getReceiverHardware() : nullptr;
    if (hw == nullptr)
        return;
    // The old edges are kept so the filters are re-applied only when setReceiverWindow moved one.
    // The same centre and rate leave both edges and skip the pass; a rejected window (false)
    // changes nothing here.
    const qint64 low = filter.windowLow();
    const qint64 high = filter.windowHigh();
    if (!filter.setReceiverWindow(hwRXCenter, hw->getActualRxSampleRate()))
        return;
    if (filter.windowLow() != low || filter.windowHigh() != high)
        applyBeaconFilters();
}

void DemUI::SLOT_BandSelected(qlonglong freq_start, qlonglong freq_stop)
{
    filter.selectBand(freq_start, freq_stop);
    applyBeaconFilters();
}

void DemUI::SLOT_stationChangedLocation(double latitude, double longitude)
{
    antennaObject->SLOT_stationChangedLocation(float(latitude), float(longitude));
    // Longitude goes first: the map's x is longitude and its y is latitude.
    stationFollow.post(QPointF(longitude, latitude));
    update();
}

void DemUI::followStation(QPointF place)
{
    view->centerOn(place.x(), place.y());
    updateTerrainProfile();
    update();
}

void DemUI::setClock(SteadyClockMs newClock)
{
    stationFollow.setClock(std::move(newClock));
}

MapGraphicsObject* DemUI::addBeaconObject(dbBeacon* row, const QColor& color, bool memory)
{
    // As a QObject child the row is freed with the panel if it is never removed;
    // removeBeaconObject frees it earlier.
    row->setParent(this);
    auto* object = new BeaconMapObject(row, color);
    connect(object, &BeaconMapObject::SIG_BeaconSelected, this, &DemUI::PRIV_SLOT_BeaconSelected,
            Qt::QueuedConnection);
    beaconObjects.append({object, row, memory});
    scene->addObject(object);
    return object;
}

void DemUI::addDatabaseBeacons(BeaconFilter::Range range)
{
    DB db;
    // The dedupe compares only with the last row that passed the position and range checks, so
    // repeated callsigns collapse only when they arrive adjacent. That row sets lastCallsign even
    // when the aircraft rule then drops it, so its adjacent twins are dropped too. At 120000000
    // Hz, a beacon 200 km away is deleted and one 100 km away is kept.
    const QList<dbBeacon*> rows = db.select_all_beacons();
    QString lastCallsign;
    for (dbBeacon* row : rows) {
        const qint64 frequency = qint64(row->FREQ);
        bool taken = false;
        if (row->hasPosition() && range.min <= frequency && frequency <= range.max
            && row->CALLSIGN != lastCallsign) {
            lastCallsign = row->CALLSIGN;
            taken = !(row->distanceFromStation() > AircraftBandMaxDistanceM && AircraftBandLow < frequency
                      && frequency < AircraftBandHigh);
        }
        if (taken)
            addBeaconObject(row, QColor(Qt::yellow));
        else
            delete row;
    }
}

void DemUI::reloadMemories()
{
    if (controller == nullptr)
        return;
    addMemories(memoryRange());
    applyBeaconFilters();
}

void DemUI::addMemories(BeaconFilter::Range range)
{
    QList<dbBeacon*> drawn;
    // The rows are gathered first because removeBeaconObject erases from beaconObjects.
    for (const BeaconEntry& entry : qAsConst(beaconObjects)) {
        if (entry.memory)
            drawn.append(entry.row);
    }
    for (dbBeacon* row : drawn)
        removeBeaconObject(row);
    dbUserFreq query;
    const QList<dbUserFreq*> rows = query.select_all(0, 0);
    for (dbUserFreq* row : rows) {
        const qint64 frequency = qint64(row->FREQ);
        // Memories without a position or outside the range are deleted rather than hidden, so a
        // wider reach later needs reloadMemories to bring them back.
        if (row->hasPosition() && range.min <= frequency && frequency <= range.max)
            addBeaconObject(row, row->color, true);
        else
            delete row;
    }
}

void DemUI::addRemoteBookmarks()
{
    // Reached only from SLOT_UpdateBeacons, after its engine check and only for remote hardware.
    auto* remote = dynamic_cast<RemoteReceiverHardware*>(controller->getReceiverHardware());
    SrvServer* server = remote != nullptr ? remote->server() : nullptr;
    if (server == nullptr)
        return;
    int count = 0;
    SrvBookmark** list = server->requestBookmarks(&count);
    if (list == nullptr)
        return;
    // Each bookmark is freed with delete and the array with std::free. A negative frequency
    // becomes 0. Bookmarks are not memories, so they are filtered by the receiver's range.
    for (int i = 0; i < count; ++i) {
        const SrvBookmark* mark = list[i];
        if (mark == nullptr) // a list item that was no object
            continue;
        auto* row = new dbBeacon;
        row->CALLSIGN = QString::fromStdString(mark->name);
        row->FREQ = quint64(std::max<int64_t>(0, mark->frequency));
        row->latitude = mark->latitude;
        row->longitude = mark->longitude;
        addBeaconObject(row, row->color);
        delete mark;
    }
    std::free(list);
}

void DemUI::SLOT_ADSBupdated()
{
    // pendingAdd is cleared once the plane is added, so each plane enters the scene once however
    // often this runs.
    for (QPlaneWrapper* plane : qAsConst(aircraftObjects)) {
        if (!plane->pendingAdd)
            continue;
        scene->addObject(plane);
        plane->pendingAdd = false;
    }
}

void DemUI::PRIV_SLOT_aircraftSeen(const AircraftTrack& track)
{
    // A move of an aircraft the panel has not seen appear (it was heard
    // before the panel listened) shows it all the same.
    QPlaneWrapper*& plane = aircraftObjects[track.address()];
    if (plane == nullptr) {
        plane = new QPlaneWrapper;
        plane->setTrack(track);
    } else {
        plane->updateTrack(track);
    }
    SLOT_ADSBupdated();
}

void DemUI::PRIV_SLOT_aircraftGone(quint32 address)
{
    // The scene drops a destroyed object itself.
    delete aircraftObjects.take(address);
}

void DemUI::SLOT_UpdateBeacons()
{
    SLOT_UpdateBeacons(nullptr);
}

void DemUI::addScheduleStations()
{
    // Each call adds a new object for every listed station, without removing those added before.
    for (RFStation* station : Whatson::getStationList()) {
        if (station == nullptr)
            continue;
        auto* object = new whatsonMapObject(station, QColor(Qt::blue));
        connect(object, &whatsonMapObject::SIG_WhatsonMapSelected, this, &DemUI::PRIV_SLOT_WhatsonMapSelected,
                Qt::QueuedConnection);
        stationObjects.append(object);
        scene->addObject(object);
    }
}

void DemUI::SLOT_UpdateBeacons(Whatson* sender)
{
    if (controller == nullptr)
        return;
    // A non-null sender is the schedule service, and then only its stations are added.
    if (sender != nullptr) {
        addScheduleStations();
        return;
    }
    addDatabaseBeacons(receiverRange());
    addMemories(memoryRange());
    ReceiverHardware* hw = controller->getReceiverHardware();
    if (hw != nullptr && hw->getType() == ReceiverHardware::Orvex_Remote)
        addRemoteBookmarks();
    updateTerrainProfile();
}

void DemUI::SLOT_VantorSpot(QString name, double latitude, double longitude, double freqMHZ, int)
{
    name = OutsideText::plainOutsideText(name, OutsideText::MaxLineChars);
    const BeaconFilter::Range range = receiverRange();
    const BeaconFilter::Range reach = memoryRange();
    // Example: 7.074 MHz gives 7074000 Hz; an impossible value gives 0, and a negative one is
    // clamped to 0.
    const quint64 frequency = quint64(std::max<qint64>(0, BeaconInfoText::hertzFromMegahertz(freqMHZ)));
    // The name is matched against every entry, database beacons and memories included. A match
    // moves that entry and sets its row's frequency instead of adding one, and it keeps its place
    // in spotRows.
    auto found = std::find_if(beaconObjects.cbegin(), beaconObjects.cend(),
                              [&name](const BeaconEntry& entry) { return entry.row->CALLSIGN == name; });
    if (found != beaconObjects.cend()) {
        found->object->setPos(QPointF(longitude, latitude));
        found->row->FREQ = frequency;
        applyFilterTo(*found, range, reach);
        return;
    }
    // A busy or looping server makes the oldest spots leave the map.
    if (spotRows.size() >= MaxSpots)
        removeBeaconObject(spotRows.takeFirst());
    auto* row = new dbBeacon;
    row->CALLSIGN = name;
    row->latitude = latitude;
    row->longitude = longitude;
    row->FREQ = frequency;
    addBeaconObject(row, row->color);
    spotRows.append(row);
    // last() is the entry addBeaconObject just appended.
    applyFilterTo(beaconObjects.last(), range, reach);
}

void DemUI::removeBeaconObject(dbBeacon* row)
{
    const auto found = std::find_if(beaconObjects.begin(), beaconObjects.end(),
                                    [row](const BeaconEntry& entry) { return entry.row == row; });
    // A row not on the map is left untouched.
    if (found == beaconObjects.end())
        return;
    delete found->object;
    beaconObjects.erase(found);
    // A selection of the row may still be queued to this panel: the row goes after it.
    row->deleteLater();
}

void DemUI::PRIV_SLOT_upAntennaDirection(int angleDeg)
{
    AntennaSystem::instance()->setAzimuth(float(angleDeg));
}

void DemUI::PRIV_SLOT_BeaconSelected(dbBeacon* me, qlonglong)
{
    DB db;
    // When the database holds rows for the callsign, they describe it and are freed afterwards.
    // Otherwise the selected row itself is shown and kept, since the panel owns it.
    QList<dbBeacon*> rows = db.select_beacons_by_callsign(me->CALLSIGN);
    const bool fromDatabase = !rows.isEmpty();
    if (!fromDatabase)
        rows.append(me);
    infoPane->append(BeaconInfoText::describeBeacon(me->CALLSIGN, rows));
    if (fromDatabase)
        qDeleteAll(rows);
}

void DemUI::PRIV_SLOT_WhatsonMapSelected(RFStation* station, qlonglong beaconFreq)
{
    if (station == nullptr)
        return;
    infoPane->append(BeaconInfoText::describeStation(*station, beaconFreq));
    PluginManager::instance()->invokePluginMethod("WHATSON", "showStation", {station->schedkey},
                                                  Qt::AutoConnection);
}

void DemUI::PRIV_SLOT_anchorClicked(const QUrl& link)
{
    const qint64 frequency = BeaconInfoText::linkFrequency(link);
    // Only a link that linkFrequency reads as a positive number of hertz tunes the receiver.
    if (controller != nullptr && frequency > 0)
        controller->setAbsoluteRxFreq(frequency, 0);
}

void DemUI::PRIV_SLOT_inCoverageBeaconsFilter()
{
    // A click that leaves the box as the filter already has it does nothing.
    if (frequencyFilterBox->isChecked() == filter.byFrequency())
        return;
    filter.setByFrequency(frequencyFilterBox->isChecked());
    applyBeaconFilters();
}

void DemUI::PRIV_SLOT_inBandBeaconsFilter()
{
    // As for the frequency box: the filters are re-applied only when the state actually changes.
    if (bandFilterBox->isChecked() == filter.byBand())
        return;
    filter.setByBand(bandFilterBox->isChecked());
    applyBeaconFilters();
}
