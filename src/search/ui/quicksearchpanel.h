#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;

namespace vorn {

class QuickSearch;
class TVornForm;

// The search field above the code list with its options, the count and the results list. A thin shell
// over QuickSearch: it passes the typing and the keys on and shows what comes back.
class QuickSearchPanel : public QWidget
{
    Q_OBJECT
public:
    explicit QuickSearchPanel(TVornForm &form);

    QuickSearch &search() { return *m_search; }
    QLineEdit *field() const { return m_field; }
    QListView *results() const { return m_results; }
    QLabel *status() const { return m_status; }

    // Ctrl+F: the field with its text selected, so that typing replaces it.
    void focusField();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showResults();
    void showIndexState();
    void backToList();

    TVornForm &m_form;
    QuickSearch *m_search;
    QLineEdit *m_field;
    QCheckBox *m_notes;
    QComboBox *m_scope;
    QPushButton *m_all;
    QLabel *m_status;
    QListView *m_results;
};

} // namespace vorn
