/*
 * Presents the personal memories as a five-column table over a vector of row objects that the
 * model parents to itself. data reads a row's fields as display text; setData parses what the user
 * typed and hands it to the row's setter, which writes the database first, and a refusal emits
 * changeRefused instead of dataChanged. addMemory and removeMemory keep the vector and attached
 * views in step through the begin and end insert and remove calls. A one-permit semaphore guards
 * the vector during reads and structural changes. It is not recursive, so code holding it must not
 * call rowAt or rowCount.
 */
#include "MemoryTableModel.h"

#include "lists/dbUserFreq.h"

#include <cmath>

namespace {

// Holds the model's one-permit lock for a scope.
class Locked
{
public:
    // acquire blocks until the permit is free; taking it twice on one thread never returns.
    explicit Locked(QSemaphore& lock) : m_lock(lock) { m_lock.acquire(); }
    ~Locked() { m_lock.release(); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    QSemaphore& m_lock;
};

// MHz typed by the user to hertz, rounded to the nearest hertz; 0 for text that
// is not a positive number that fits.
qint64 typedMhzToHz(const QVariant& value)
{
    bool ok = false;
    const double hz = value.toString().trimmed().toDouble(&ok) * 1e6;
    // Below half a hertz the rounding would give 0; the upper bound keeps llround inside qint64.
    if (!ok || !std::isfinite(hz) || hz < 0.5 || hz >= 9.2e18)
        return 0;
    return std::llround(hz);
}

} // namespace

MemoryTableModel::MemoryTableModel(qint64 minFreq, qint64 maxFreq, QObject* parent)
    : QAbstractTableModel(parent)
{
    // The reader only runs the query. The rows it returns are reparented to the model, so they
    // live exactly as long as it does.
    dbUserFreq reader;
    const QList<dbUserFreq*> found = reader.select_all(minFreq, maxFreq);
    for (dbUserFreq* mem : found) {
        mem->setParent(this);
        rows.push_back(mem);
    }
}

dbUserFreq* MemoryTableModel::rowAt(int row) const
{
    Locked guard(lock);
    // An invalid index has row -1 and gets null.
    return row >= 0 && row < int(rows.size()) ? rows[size_t(row)] : nullptr;
}

int MemoryTableModel::rowCount(const QModelIndex&) const
{
    Locked guard(lock);
    return int(rows.size());
}

int MemoryTableModel::columnCount(const QModelIndex&) const
{
    return ColumnCount;
}

QVariant MemoryTableModel::data(const QModelIndex& index, int role) const
{
    // Nothing for the edit role: an editor opens empty.
    if (role != Qt::DisplayRole)
        return QVariant();
    const dbUserFreq* mem = rowAt(index.row());
    if (mem == nullptr)
        return QVariant();
    switch (index.column()) {
    case IdColumn:
        return QString::number(mem->ID);
    case FrequencyColumn:
        // 14074000 Hz shows as "14.074".
        return megahertz(qint64(mem->FREQ));
    case CallsignColumn:
        return mem->CALLSIGN;
    case PositionColumn:
        // A stored position shows as latitude,longitude with six decimals; otherwise the locator
        // text is shown.
        if (mem->hasPosition())
            return QString::number(mem->latitude, 'f', 6) + "," + QString::number(mem->longitude, 'f', 6);
        return mem->LOCATOR;
    case CommentColumn:
        return mem->comment;
    default:
        return QVariant();
    }
}

bool MemoryTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // The ID column is never written, and an index from another model, a proxy included, is
    // refused.
    if ((role != Qt::DisplayRole && role != Qt::EditRole) || index.model() != this ||
        index.column() <= IdColumn)
        return false;
    dbUserFreq* mem = rowAt(index.row());
    if (mem == nullptr)
        return false;
    bool stored = true;
    switch (index.column()) {
    case FrequencyColumn:
        stored = mem->setFrequency(typedMhzToHz(value)); // 0 changes nothing
        break;
    case CallsignColumn:
        stored = mem->setCallsign(value.toString());
        break;
    case CommentColumn:
        stored = mem->setComment(value.toString());
        break;
    case PositionColumn:
        // Nothing is stored, yet stored stays true, so the edit reports success and emits
        // dataChanged.
        break; // shown only
    default:
        return false;
    }
    if (!stored) {
        // The row keeps its old value, and so does the cell.
        emit changeRefused(mem);
        return false;
    }
    emit dataChanged(index, index, {});
    return true;
}

QVariant MemoryTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QVariant();
    switch (section) {
    case IdColumn:
        return tr("ID");
    case FrequencyColumn:
        return tr("Frequence");
    case CallsignColumn:
        return tr("Callsign");
    case PositionColumn:
        return tr("Position");
    case CommentColumn:
        return tr("Commentaire");
    default:
        return QVariant();
    }
}

Qt::ItemFlags MemoryTableModel::flags(const QModelIndex& index) const
{
    // The ID is the database key every update binds, so it is selectable but not editable.
    if (index.column() == IdColumn)
        return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
}

QString MemoryTableModel::megahertz(qint64 hz)
{
    return QString::number(double(hz) / 1e6, 'f', 3);
}

dbBeacon* MemoryTableModel::memoryAt(int row) const
{
    return rowAt(row);
}

void MemoryTableModel::addMemory(dbUserFreq* mem)
{
    // The new row goes last, at index n; rowCount takes the lock itself, so it is called before
    // the guard below.
    const int n = rowCount();
    beginInsertRows(QModelIndex(), n, n);
    mem->setParent(this);
    {
        Locked guard(lock);
        rows.push_back(mem);
    }
    endInsertRows();
}

void MemoryTableModel::removeMemory(int id)
{
    int row = -1;
    for (size_t i = 0; i < rows.size() && row < 0; ++i)
        if (rows[i]->ID == id)
            row = int(i);
    if (row < 0)
        return;
    beginRemoveRows(QModelIndex(), row, row);
    dbUserFreq* removed = nullptr;
    {
        Locked guard(lock);
        removed = rows[size_t(row)];
        rows.erase(rows.begin() + row);
    }
    endRemoveRows();
    // Deleted only after the view has been told the row is gone; anyone still holding the pointer
    // must drop it before this call.
    delete removed;
}
