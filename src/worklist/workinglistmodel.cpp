/*
 * Presents the working list as a flat one-column table, reading codes and marks from WorkingList
 * on each request. The list's signals become model notifications: replaced rows reset the model,
 * changed marks repaint every row under MarkedRole, and a moved current row repaints only the
 * vertical headers of the old and new rows, which answer CurrentRole.
 */
#include "worklist/workinglistmodel.h"

#include "worklist/workinglist.h"

#include <utility>

namespace vorn {

WorkingListModel::WorkingListModel(WorkingList &list, QObject *parent)
    : QAbstractTableModel(parent), m_list(list)
{
    connect(&m_list, &WorkingList::rowsReplaced, this, [this]() {
        beginResetModel();
        // Cached so that the next currentMoved knows which header to repaint as no longer current.
        m_currentShown = m_list.currentRow();
        endResetModel();
    });
    connect(&m_list, &WorkingList::currentRowChanged, this, &WorkingListModel::currentMoved);
    connect(&m_list, &WorkingList::marksChanged, this, [this]() {
        // Guarded because index(-1, 0) on an empty list is invalid.
        if (rowCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, 0), {MarkedRole});
    });
}

int WorkingListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_list.count();
}

int WorkingListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant WorkingListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return m_list.codeAt(index.row());
    case Qt::AccessibleTextRole:
        return m_list.isMarked(index.row()) ? m_list.codeAt(index.row()) + QStringLiteral(" (отмечен)")
                                            : m_list.codeAt(index.row());
    case MarkedRole:
        return m_list.isMarked(index.row());
    default:
        return {};
    }
}

void WorkingListModel::currentMoved(int row)
{
    // E.g. current 3 moving to 7 repaints headers 3 and 7; -1, meaning no current row, is skipped
    // by the range check.
    const int before = std::exchange(m_currentShown, row);
    for (int r : {before, row})
        if (r >= 0 && r < rowCount())
            emit headerDataChanged(Qt::Vertical, r, r);
}

QVariant WorkingListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical && role == CurrentRole)
        return section == m_list.currentRow();
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section == 0)
        return QStringLiteral("K_O_D");
    return {};
}

} // namespace vorn
