/*
 * A modal dialog that picks the folder a file is copied or moved to. It shows the file's name, a
 * folder tree over a QFileSystemModel, and a box of places. The places are the root, the home
 * folder and the ready mounted volumes. setFolder and the tree's selection both keep m_folder and
 * the target label in step. setFolder also makes the place that most closely holds the folder the
 * tree's top. On OK, accept hands m_folder to the run callback and then closes; the dialog deletes
 * itself once closed.
 */
#include "lists/ui/copyfileform.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStorageInfo>
#include <QTreeView>
#include <QVBoxLayout>

namespace vorn {

namespace {
QLabel *label(const QString &name, const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

// True when `path` is `place`, lies inside it, or `place` is the root. The separator is required,
// so "/homer" is not under "/home" while "/home/u" is.
bool isUnder(const QString &path, const QString &place)
{
    return path == place || place == QLatin1String("/") || path.startsWith(place + QLatin1Char('/'));
}
} // namespace

TCopyFileForm::TCopyFileForm(Mode mode, const QString &fileName, std::function<void(const QString &)> run,
                             QWidget *parent)
    : QDialog(parent), m_mode(mode), m_run(std::move(run))
{
    setObjectName(QStringLiteral("TCopyFileForm"));
    // The dialog frees itself when closed, so a caller must not keep its pointer past that.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    const bool move = mode == Mode::Move;
    setWindowTitle(move ? QStringLiteral("Перемещение файла") : QStringLiteral("Копирование файла"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label(QStringLiteral("FC_Label1"),
                            move ? QStringLiteral("Переместить файл ") : QStringLiteral("Копировать файл "),
                            this));
    QLabel *file = label(QStringLiteral("FC_Label2"), fileName, this);
    file->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(file);
    layout->addWidget(label(QStringLiteral("FC_Label3"), QStringLiteral("в"), this));
    m_target = label(QStringLiteral("FC_Label4"), QString(), this);
    layout->addWidget(m_target);

    m_model = new QFileSystemModel(this);
    // Only folders and drives are listed, without the "." and ".." entries.
    m_model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    m_model->setRootPath(QStringLiteral("/"));
    m_tree = new QTreeView(this);
    m_tree->setObjectName(QStringLiteral("DirectoryListBox1"));
    m_tree->setAccessibleName(QStringLiteral("Папки"));
    m_tree->setModel(m_model);
    // Size, type and date columns are hidden, leaving only the names.
    for (int c = 1; c < m_model->columnCount(); ++c)
        m_tree->hideColumn(c);
    m_tree->header()->hide();
    // Long folder names are shown whole, with a horizontal scroll bar, never cut.
    m_tree->header()->setStretchLastSection(false);
    m_tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_tree->setMinimumSize(320, 240);
    layout->addWidget(m_tree, 1);
    // A click in the tree makes that folder the target; an invalid index, as when the selection is
    // cleared, keeps the previous one.
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                if (!current.isValid())
                    return;
                m_folder = m_model->filePath(current);
                m_target->setText(m_folder);
            });

    m_places = new QComboBox(this);
    m_places->setObjectName(QStringLiteral("DriveComboBox1"));
    m_places->setAccessibleName(QStringLiteral("Места"));
    // The root and home always come first, so item 0 is the root, which holds every absolute path.
    // A volume is added only if valid, ready and not already listed after cleanPath.
    QStringList places{QStringLiteral("/"), QDir::cleanPath(QDir::homePath())};
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
        const QString root = QDir::cleanPath(volume.rootPath());
        if (volume.isValid() && volume.isReady() && !places.contains(root))
            places << root;
    }
    // Each item's data is its path; setFolder and placeChosen read it from there.
    for (const QString &place : places)
        m_places->addItem(place, place);
    // A combo box is read by its value; the label tells a screen reader what it is.
    auto *placesCaption = label(QStringLiteral("FC_Label5"), QStringLiteral("Место:"), this);
    placesCaption->setBuddy(m_places);
    auto *placesRow = new QHBoxLayout;
    placesRow->addWidget(placesCaption);
    placesRow->addWidget(m_places, 1);
    layout->addLayout(placesRow);
    // activated fires only on a user's choice, not on the setCurrentIndex inside setFolder, so
    // setFolder does not call itself back.
    connect(m_places, &QComboBox::activated, this, &TCopyFileForm::placeChosen);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("FC_OK"));
    ok->setDefault(true);
    QPushButton *cancel = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("FC_C"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // The dialog opens on the process's current directory.
    setFolder(QDir::currentPath());
}

void TCopyFileForm::setFolder(const QString &path)
{
    const QString folder = QDir::cleanPath(QDir(path).absolutePath());
    // The place that holds the folder most closely becomes the top of the tree.
    int best = 0;
    for (int i = 0; i < m_places->count(); ++i) {
        const QString place = m_places->itemData(i).toString();
        // The longest containing place wins, and a later place of equal length replaces an earlier
        // one. For "/home/u/docs" with places "/", "/home/u" and "/media/x", the sizes 1 and 7
        // qualify and "/home/u" becomes the top.
        if (isUnder(folder, place) && place.size() >= m_places->itemData(best).toString().size())
            best = i;
    }
    m_places->setCurrentIndex(best);
    m_tree->setRootIndex(m_model->index(m_places->itemData(best).toString()));
    // The index is invalid when the folder is not in the model. The tree's selection then stays as
    // it was, but the path still becomes the target.
    const QModelIndex index = m_model->index(folder);
    if (index.isValid()) {
        m_tree->setCurrentIndex(index);
        m_tree->scrollTo(index);
    }
    m_folder = folder;
    m_target->setText(folder);
}

void TCopyFileForm::placeChosen(int index)
{
    setFolder(m_places->itemData(index).toString());
}

void TCopyFileForm::accept()
{
    // With no callback or no folder, nothing runs, yet the dialog still closes as accepted.
    if (m_run && !m_folder.isEmpty())
        m_run(m_folder);
    QDialog::accept();
}

} // namespace vorn
