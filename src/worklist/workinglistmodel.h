#pragma once

#include <QAbstractTableModel>

namespace vorn {

class WorkingList;

// Shows the working list in the grid: one column, the code. The marks are given under MarkedRole; the
// row headers say under CurrentRole which row is the current one, so that it is told apart from a mark.
class WorkingListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int MarkedRole = Qt::UserRole + 1;
    static constexpr int CurrentRole = Qt::UserRole + 2;

    explicit WorkingListModel(WorkingList &list, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    void currentMoved(int row);

    WorkingList &m_list;
    int m_currentShown = -1;
};

} // namespace vorn
