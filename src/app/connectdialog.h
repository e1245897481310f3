#pragma once

#include "platform/result.h"

#include <QDialog>
#include <QStringList>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;

namespace vorn {

class Interaction;

// "Подключить классификатор": the file, which of the known classifiers it is, and the table of the file
// that holds it. The tables are read when the file is chosen; a CSV file has none to choose.
class TConnectClassifier : public QDialog
{
    Q_OBJECT
public:
    struct Choice
    {
        QString file;
        QString table; // empty for a CSV file
        int classifier = 0;
    };
    // The tables of a file (none for a CSV file), or the reason it cannot be read.
    using ListTables = std::function<Result<QStringList>(const QString &file)>;

    TConnectClassifier(Interaction &ui, ListTables listTables, QWidget *parent = nullptr);
    Choice choice() const;

    void accept() override;

private:
    void browse();
    void readTables();

    Interaction &m_ui;
    ListTables m_listTables;
    QLineEdit *m_file = nullptr;
    QComboBox *m_classifier = nullptr;
    QComboBox *m_table = nullptr;
    QLabel *m_tableNote = nullptr;
    QString m_readFile; // the file whose tables m_table shows
    bool m_readable = false;
};

} // namespace vorn
