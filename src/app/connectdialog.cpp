/*
 * Runs the dialog that connects a classifier file. The user names a CSV, Access or SQLite file,
 * the dialog lists the file's tables through the m_listTables callback, and it preselects a table
 * whose name is a known classifier key, which also moves the classifier choice to match.
 * readTables is the one place that reads the file, and m_readFile keeps repeated calls for the
 * same name from doing anything. accept calls it again before closing, so a name typed without
 * leaving the field is still read, and choice() then returns the trimmed file, the table (empty
 * for CSV) and the classifier's index.
 */
#include "app/connectdialog.h"

#include "data/configuration.h"
#include "data/interaction.h"
#include "workspace/classifierinstaller.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace vorn {

TConnectClassifier::TConnectClassifier(Interaction &ui, ListTables listTables, QWidget *parent)
    : QDialog(parent), m_ui(ui), m_listTables(std::move(listTables))
{
    setObjectName(QStringLiteral("TConnectClassifier"));
    setWindowTitle(QStringLiteral("Подключить классификатор"));

    m_file = new QLineEdit(this);
    m_file->setObjectName(QStringLiteral("EFile"));
    m_file->setAccessibleName(QStringLiteral("Файл классификатора"));
    m_file->setMinimumWidth(360);
    auto *browseButton = new QPushButton(QStringLiteral("Обзор…"), this);
    browseButton->setObjectName(QStringLiteral("BBrowse"));
    browseButton->setAccessibleName(QStringLiteral("Выбрать файл классификатора"));
    // Not auto-default, so Enter in the file field presses Подключить rather than opening the file
    // picker.
    browseButton->setAutoDefault(false);
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(m_file, 1);
    fileRow->addWidget(browseButton);

    m_classifier = new QComboBox(this);
    m_classifier->setObjectName(QStringLiteral("CBClassifier"));
    m_classifier->setAccessibleName(QStringLiteral("Классификатор"));
    // Each item's data is the classifier key, which findData matches against table names below.
    for (const KnownClassifier &known : knownClassifiers())
        m_classifier->addItem(known.caption, known.key);

    m_table = new QComboBox(this);
    m_table->setObjectName(QStringLiteral("CBTable"));
    m_table->setAccessibleName(QStringLiteral("Таблица в файле"));
    // The note stays hidden until a CSV file has been read.
    m_tableNote = new QLabel(QStringLiteral("Файл CSV: таблица не выбирается"), this);
    m_tableNote->setObjectName(QStringLiteral("LTableNote"));
    m_tableNote->hide();

    auto *fileLabel = new QLabel(QStringLiteral("&Файл (CSV, Access или SQLite):"), this);
    fileLabel->setObjectName(QStringLiteral("LFile"));
    fileLabel->setBuddy(m_file);
    auto *classifierLabel = new QLabel(QStringLiteral("&Классификатор:"), this);
    classifierLabel->setObjectName(QStringLiteral("LClassifier"));
    classifierLabel->setBuddy(m_classifier);
    auto *tableLabel = new QLabel(QStringLiteral("&Таблица в файле:"), this);
    tableLabel->setObjectName(QStringLiteral("LTable"));
    tableLabel->setBuddy(m_table);

    auto *form = new QFormLayout;
    form->addRow(fileLabel, fileRow);
    form->addRow(classifierLabel, m_classifier);
    auto *tableBox = new QVBoxLayout;
    tableBox->addWidget(m_table);
    tableBox->addWidget(m_tableNote);
    form->addRow(tableLabel, tableBox);

    auto *buttons = new QDialogButtonBox(this);
    buttons->setObjectName(QStringLiteral("Buttons"));
    QPushButton *ok = buttons->addButton(QStringLiteral("Подключить"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("BOk"));
    ok->setDefault(true);
    QPushButton *cancel = buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("BCancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(browseButton, &QPushButton::clicked, this, &TConnectClassifier::browse);
    // editingFinished fires on Enter or when the field loses focus; readTables skips a name it has
    // already read.
    connect(m_file, &QLineEdit::editingFinished, this, &TConnectClassifier::readTables);
    // The table names the classifier when it bears a known key.
    connect(m_table, &QComboBox::currentTextChanged, this, [this](const QString &table) {
        // Only a table named exactly like a known key moves the classifier choice; any other table
        // leaves the choice as the user set it.
        if (const int known = m_classifier->findData(table); known >= 0)
            m_classifier->setCurrentIndex(known);
    });

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    m_file->setFocus();
}

TConnectClassifier::Choice TConnectClassifier::choice() const
{
    // A disabled table box means a CSV file, so no table is returned. The classifier is given as
    // its index in the combo box, which was filled in knownClassifiers order.
    return {m_file->text().trimmed(), m_table->isEnabled() ? m_table->currentText() : QString(),
            m_classifier->currentIndex()};
}

void TConnectClassifier::browse()
{
    // The picker starts in the folder of the file already named, or in the home folder when the
    // field is empty.
    const QString chosen = m_ui.openFileName(
        QStringLiteral("Файл классификатора"),
        m_file->text().isEmpty() ? QDir::homePath() : QFileInfo(m_file->text()).absolutePath(),
        QStringLiteral("Классификаторы (*.csv *.mdb *.sqlite *.db);;Все файлы (*)"));
    // An empty name means the picker was cancelled, and the field keeps its text.
    if (chosen.isEmpty())
        return;
    m_file->setText(chosen);
    readTables();
}

void TConnectClassifier::readTables()
{
    const QString file = m_file->text().trimmed();
    // Each trimmed name is read once. A failed read is remembered too, so it is not retried until
    // the name changes, and accept then refuses it without a second message.
    if (file == m_readFile)
        return;
    m_readFile = file;
    // Cleared before reading, so a failure leaves no tables from the previous file.
    m_readable = false;
    m_table->clear();
    if (file.isEmpty())
        return;
    // Reading an Access file's tables runs the importer, which may take a while on a large file.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const Result<QStringList> found = [&]() {
        const auto restore = qScopeGuard([]() { QGuiApplication::restoreOverrideCursor(); });
        return m_listTables(file);
    }();
    if (!found.ok()) {
        m_ui.error(QStringLiteral("Файл %1 не читается:\n%2").arg(file, found.error()));
        return;
    }
    const QStringList &tables = found.value();
    m_readable = true;
    // A CSV file is one classifier: there is no table to choose.
    const bool csv = ClassifierInstaller::formatOf(file) == ClassifierInstaller::Format::Csv;
    m_table->setEnabled(!csv);
    m_tableNote->setVisible(csv);
    m_table->addItems(tables);
    // A table bearing a known key is the likely one.
    for (int i = 0; i < tables.size(); ++i)
        if (m_classifier->findData(tables.at(i)) >= 0) {
            m_table->setCurrentIndex(i);
            break;
        }
}

void TConnectClassifier::accept()
{
    readTables();
    if (!m_readable) {
        // Only an empty name gets a message here; an unreadable file was already reported by
        // readTables.
        if (m_file->text().trimmed().isEmpty())
            m_ui.error(QStringLiteral("Не выбран файл классификатора"));
        m_file->setFocus();
        return;
    }
    // An Access or SQLite file with no tables can be read but has nothing to connect.
    if (m_table->isEnabled() && m_table->currentText().isEmpty()) {
        m_ui.error(QStringLiteral("В файле нет таблиц"));
        return;
    }
    QDialog::accept();
}

} // namespace vorn
