#pragma once

#include "reports/reportgenerator.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QActionGroup;
class QPrinter;
class QTextBrowser;
class QWidget;

namespace vorn {

class GroupNamesView;
class TReportClass;
class TVornForm;
class Workspace;

// A report document saved under another name, for registration in the catalogue as a report.
struct SavedReport
{
    QString fileName; // in full
    int codeNum = 0;
    int selCodeNum = 0; // always 0 for a report
};

// What the report commands need from the desktop; tests put in their own.
struct ReportServices
{
    // Opens a file with the desktop's default application, or says why nothing did.
    std::function<Status(const QString &file)> openFile;
    // Asks the top-level window with this caption to close; false when there is none.
    std::function<bool(const QString &caption)> closeWindow;
    // The default printer; null when there is none.
    std::function<std::unique_ptr<QPrinter>()> defaultPrinter;
    // The comment dialog that registers a saved file in the catalogue.
    std::function<void(Workspace &ws, const SavedReport &report)> registerFile;

    static ReportServices desktop();
};

// The main window's report commands: the report dialog and report generation, the report view of a
// registered report document (shown, opened in the editor, saved under another name, left), and the
// copying and printing of the names panel.
class ReportController : public QObject
{
    Q_OBJECT
public:
    explicit ReportController(TVornForm &form);
    ~ReportController() override;

    ReportServices services;

    TReportClass *dialog() const { return m_dialog; }
    ReportGenerator &generator() { return m_generator; }

    // "Отчет" → "Формировать отчет".
    void mReportFormClick();

    // Shows a report document in the report view; a file that cannot be shown is told to the user and
    // the working view comes back. False then.
    [[nodiscard]] bool showReportFile(const QString &file);
    void showReportView();
    bool reportViewShown() const { return m_viewShown; }
    QString currentReportFile() const { return m_currentFile; }

    void mReturnClick();
    void setTextViewersVisible(bool visible);
    // Closes the editor window that shows the current report file; false when none was open, which is no
    // failure.
    bool sendToWordWindow();
    void mWordClick();
    void mRSaveClick();
    void tbClipClick();
    void tbPrintClick();

    static void copyTextToClipboard(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    [[nodiscard]] bool loadDocument(const QString &file);
    GroupNamesView *namesPanel() const;

    TVornForm &m_form;
    ReportGenerator m_generator;
    TReportClass *m_dialog;
    QTextBrowser *m_view;
    QString m_currentFile;
    bool m_viewShown = false;
    // What the report view hid, to be shown again as it was.
    std::vector<std::pair<QPointer<QObject>, bool>> m_hidden;
    // The commands that change the working list, off while the view hides the list.
    QActionGroup *m_listCommands = nullptr;
};

} // namespace vorn
