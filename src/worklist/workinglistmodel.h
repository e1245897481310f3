#pragma once

#include <QAbstractTableModel>

namespace vorn {

class WorkingList;

// Shows the working list in the grid: one column, the code. The marks are given under MarkedRole.
class WorkingListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    static constexpr int MarkedRole = Qt::UserRole + 1;

    explicit WorkingListModel(WorkingList &list, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    WorkingList &m_list;
};

} // namespace vorn
