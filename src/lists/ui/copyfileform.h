#pragma once

#include <QDialog>

#include <functional>

class QComboBox;
class QFileSystemModel;
class QLabel;
class QPushButton;
class QTreeView;

namespace vorn {

// Chooses the folder a catalogue file is copied or moved to: a folder tree and, below it, a box of
// places (the root, the home folder, the mounted volumes) that sets the tree's top. Created for one
// command; deletes itself when closed.
class TCopyFileForm : public QDialog
{
    Q_OBJECT
public:
    enum class Mode { Copy, Move };

    // `fileName` is shown; `run` is given the chosen folder on OK.
    TCopyFileForm(Mode mode, const QString &fileName, std::function<void(const QString &folder)> run,
                  QWidget *parent = nullptr);

    Mode mode() const { return m_mode; }
    QString folder() const { return m_folder; }
    // Shows `path` in the tree as the chosen folder.
    void setFolder(const QString &path);

    void accept() override; // FC_OK: the copy or move, then close

private:
    void placeChosen(int index);

    Mode m_mode;
    std::function<void(const QString &)> m_run;
    QString m_folder;
    QFileSystemModel *m_model = nullptr;
    QTreeView *m_tree = nullptr;
    QComboBox *m_places = nullptr;
    QLabel *m_target = nullptr;
};

} // namespace vorn
