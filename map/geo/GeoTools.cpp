/*
 * Holds one process-wide station position, terrain folder, terrain grid and table of points of
 * interest. The position, folder, clock and move log share one mutex. setStationLocation changes
 * them under it, then logs, builds the grid once and emits with the lock released, so a slot can
 * read the position again. The grid is built from the first station set and reads the station back
 * through getStationPosition. Points are loaded from a file, filtered by class and distance, and
 * owned here until they are pruned.
 */
#include "map/geo/GeoTools.h"

#include "core/QLogger.h"
#include "map/geo/PoiLoader.h"
#include "map/geo/PointOfInterest.h"
#include "map/terrain/TerrainGrid.h"

#include <QDebug>
#include <QStandardItemModel>
#include <memory>
#include <utility>

GeoTools& GeoTools::instance()
{
    static GeoTools tools;
    return tools;
}

GeoTools::GeoTools() : QObject(nullptr) {}

GeoTools::~GeoTools()
{
    // The grid and each point are owned as raw pointers and deleted here, at process exit.
    delete m_terrainGrid.load();
    qDeleteAll(m_pointsOfInterest);
}

void GeoTools::setStationLocation(double longitude, double latitude)
{
    qint64 logged = 0; // the moves the log line stands for; none without a line
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stationPosition = Position(longitude, latitude, 0.0);
        // When arrive lets a line through, lastPassCount is how many moves it stands for: 37 adds
        // ", 37 moves since the line before", while 1 adds nothing.
        if (m_moveLog.arrive(m_clock()))
            logged = m_moveLog.lastPassCount();
    }
    if (logged > 0) {
        QString line = "GeoTools::setStationLocation(" + QString::number(longitude, 'g', 6) + "," +
                       QString::number(latitude, 'g', 6) + ")";
        if (logged > 1)
            line += QStringLiteral(", %1 moves since the line before").arg(logged);
        QLogger::logTrace(LogModule, line);
    }
    // The grid reads the station through this object, so it follows later moves.
    std::call_once(m_gridCreated, [this] {
        m_terrainGrid = new TerrainGrid([this] { return getStationPosition(); }, TerrainRangeM);
    });
    emit SIG_StationLocationChanged(latitude, longitude);
}

void GeoTools::setClock(SteadyClockMs clock)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_clock = std::move(clock);
}

Position GeoTools::getStationPosition() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stationPosition;
}

void GeoTools::setDemPath(const QString& path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_demPath = path;
}

QString GeoTools::getDemPath() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_demPath;
}

TerrainGrid* GeoTools::terrainGrid() const
{
    return m_terrainGrid.load();
}

namespace {
// Columns of a point-of-interest file.
enum PoiColumn { KeyColumn = 0, NameColumn = 2, ClassColumn = 5, LongitudeColumn = 6, LatitudeColumn = 7 };
constexpr float SmallestPoiClass = 2000.0f;
} // namespace

void GeoTools::loadPointsOfInterest(QString fileName)
{
    PoiLoader loader;
    std::unique_ptr<QStandardItemModel> model(loader.model);
    loader.load(fileName);
    const Position station = getStationPosition();
    // Row 0 is the header line.
    for (int r = 1; r < model->rowCount(); ++r) {
        // A short line (a blank one, a last empty line) lacks the columns read below.
        if (model->item(r, LatitudeColumn) == nullptr)
            continue;
        const QString key = model->item(r, KeyColumn)->text();
        // toFloat gives 0 for text that is not a number, so such a row is dropped just as a class
        // of 1999 is.
        if (model->item(r, ClassColumn)->text().toFloat() < SmallestPoiClass)
            continue;
        auto point = std::make_unique<PointOfInterest>();
        point->id = key.toInt();
        point->latitude = model->item(r, LatitudeColumn)->text().toDouble();
        point->longitude = model->item(r, LongitudeColumn)->text().toDouble();
        point->name = model->item(r, NameColumn)->text();
        if (point->distanceFrom(station) > MaxPointOfInterestDistanceM)
            continue;
        // operator[] inserts a null slot for a new key, and deleting null does nothing; a repeated
        // key frees the earlier point.
        PointOfInterest*& slot = m_pointsOfInterest[key];
        delete slot;
        slot = point.release();
    }
}

void GeoTools::prunePointsOfInterest(double maxDistanceM)
{
    qDebug() << "before squeeze :" << m_pointsOfInterest.size();
    const Position station = getStationPosition();
    for (auto it = m_pointsOfInterest.begin(); it != m_pointsOfInterest.end();) {
        if (it.value()->distanceFrom(station) > maxDistanceM) {
            delete it.value();
            // erase returns the following entry, so the iterator advances only when nothing was
            // removed.
            it = m_pointsOfInterest.erase(it);
        } else {
            ++it;
        }
    }
    m_pointsOfInterest.squeeze();
}
