/*
 * Shows the memory model through a proxy that neither sorts nor filters, so a proxy row number is
 * used directly as the model's row. The widget makes the model without a parent and deletes it
 * itself, after detaching view and proxy. Moving the current row reports that row's memory when it
 * lies within the limits. commitData drops line editors the user left unchanged.
 */
#include "MemoryTableWidget.h"

#include "MemoryTableModel.h"
#include "lists/dbUserFreq.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QSortFilterProxyModel>

MemoryTableWidget::MemoryTableWidget(qint64 minFreq, qint64 maxFreq, QWidget* parent)
    : QTableView(parent), minFreq(minFreq), maxFreq(maxFreq),
      memories(new MemoryTableModel(minFreq, maxFreq)), proxy(new QSortFilterProxyModel(this))
{
    // A pass-through proxy: its row numbers are the model's.
    proxy->setDynamicSortFilter(false);
    proxy->setSourceModel(memories);
    setModel(proxy);
    setSortingEnabled(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &MemoryTableWidget::SLOT_currentRowChanged);
}

MemoryTableWidget::~MemoryTableWidget()
{
    // The view and the proxy let go of the model before it goes.
    setModel(nullptr);
    proxy->setSourceModel(nullptr);
    delete memories;
}

bool MemoryTableWidget::withinLimits(quint64 freq, qint64 minFreq, qint64 maxFreq)
{
    // With limits 7000000 and 0, 6999999 is out and 9000000000 is in; the casts run only on
    // positive limits.
    if (minFreq > 0 && freq < quint64(minFreq))
        return false;
    return maxFreq <= 0 || freq <= quint64(maxFreq);
}

void MemoryTableWidget::addMemory(dbUserFreq* mem)
{
    memories->addMemory(mem);
    scrollToBottom();
}

void MemoryTableWidget::removeMemory(int id)
{
    memories->removeMemory(id);
}

void MemoryTableWidget::commitData(QWidget* editor)
{
    auto* line = qobject_cast<QLineEdit*>(editor);
    // Other editor kinds always commit.
    if (line != nullptr && !line->isModified())
        return;
    QTableView::commitData(editor);
}

void MemoryTableWidget::SLOT_currentRowChanged(const QModelIndex& a, const QModelIndex&)
{
    // Row -1 comes when the current index becomes invalid, as when the rows are cleared.
    if (a.row() < 0)
        return;
    dbBeacon* mem = memories->memoryAt(a.row());
    if (mem != nullptr && withinLimits(mem->FREQ, minFreq, maxFreq))
        emit spotSelected(mem);
}
