#include "reports/ui/reportcontroller.h"

#include "app/codegrid.h"
#include "app/groupnamesview.h"
#include "app/helpwindow.h"
#include "app/mainwindow.h"
#include "app/textview.h"
#include "data/errorlog.h"
#include "lists/catalogue.h"
#include "lists/registration.h"
#include "platform/atomicfile.h"
#include "platform/desktopopener.h"
#include "reports/rtfdocument.h"
#include "reports/ui/editorwindows.h"
#include "reports/ui/reportclass.h"

#include <QAction>
#include <QActionGroup>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStatusBar>
#include <QTextBrowser>
#include <QTextDocument>
#include <QToolBar>

namespace vorn {

namespace {
const QString kCannotReport = QStringLiteral("Невозможно сформировать отчет");
const QString kPrinterError = QStringLiteral("Ошибка принтера");
const QString kSaveTitle = QStringLiteral("Запись списка на диск");
} // namespace

ReportServices ReportServices::desktop()
{
    ReportServices s;
    s.openFile = [](const QString &file) { return openWithDesktop(file); };
    s.closeWindow = &closeWindowByCaption;
    s.registerFile = [](Workspace &ws, const SavedReport &report) {
        TComment comment(ws, report.fileName, Catalogue::kReport);
        comment.codeNum = report.codeNum;
        comment.selCodeNum = report.selCodeNum;
        // A cancel or a failure (told to the user) leaves the saved file as it is: nothing follows.
        (void)comment.exec();
    };
    s.defaultPrinter = []() -> std::unique_ptr<QPrinter> {
        const QPrinterInfo info = QPrinterInfo::defaultPrinter();
        if (info.isNull())
            return nullptr;
        return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    };
    return s;
}

ReportController::ReportController(TVornForm &form)
    : QObject(&form), m_form(form), m_generator(form.workspace()), m_dialog(new TReportClass(&form)),
      m_view(form.widgets().OleContainer1)
{
    setObjectName(QStringLiteral("ReportController"));
    services = ReportServices::desktop();
    m_generator.openFile = [this](const QString &file) {
        return services.openFile ? services.openFile(file) : Status::failure(QStringLiteral("нечем открыть"));
    };

    Workspace &ws = form.workspace();
    m_dialog->generate = [this, &ws](const ReportSettings &settings) {
        try {
            return m_generator.generate(settings);
        } catch (const std::exception &e) {
            ErrorLog::append(QString::fromLocal8Bit(e.what()));
            ws.ui.error(kCannotReport);
            return false;
        }
    };
    // The help window belongs to the dialog: a window of the main window takes no input under it.
    m_dialog->help = [this, &ws]() {
        if (!openHelp(ws.config.helpFile, 4, m_dialog))
            ws.ui.information(QStringLiteral("Файл справки не найден: %1").arg(ws.config.helpFile));
    };

    // The view hides the working list, which must not be edited blind. A group keeps each command's own
    // state, so one switched on or off meanwhile comes back as its part left it.
    const MainActions &a = form.actions();
    m_listCommands = new QActionGroup(this);
    m_listCommands->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
    for (QAction *item :
         {a.MFind, a.MContext, a.MGNFind,     a.MGNIFind,   a.MFCont,        a.MSearch, a.MSearchC,
          a.MDel,  a.MSDel,    a.MUDel,       a.MASel,      a.MNSel,         a.MISel,   a.MGDown,
          a.MGUp,  a.MGTop,    a.MAllDownSel, a.MAllDownUn, a.MAllDownCodes, a.MUndo,   a.MLLoad})
        m_listCommands->addAction(item);

    if (m_view) {
        m_view->setReadOnly(true);
        m_view->setOpenLinks(false);
        m_view->setFocusPolicy(Qt::ClickFocus);
        m_view->setContextMenuPolicy(Qt::NoContextMenu);
        m_view->viewport()->installEventFilter(this);
    }
}

ReportController::~ReportController() = default;

// ---------------------------------------------------------------------------------------------- report

void ReportController::mReportFormClick()
{
    Workspace &ws = m_form.workspace();
    try {
        if (!ws.reportAllCodes)
            ws.captureCodeSets();
        if (m_viewShown)
            mReturnClick();
        m_dialog->formActivate(ws.reportAllCodes, ws.levelNames());
        m_dialog->exec();
    } catch (const std::exception &e) {
        ErrorLog::append(QString::fromLocal8Bit(e.what()));
        ws.ui.error(kCannotReport);
    }
}

// ---------------------------------------------------------------------------------------------- report view

GroupNamesView *ReportController::namesPanel() const
{
    return m_form.widgets().RichEdit1;
}

bool ReportController::loadDocument(const QString &file)
{
    const Result<QString> html = rtfToHtml(file);
    if (!html.ok()) {
        m_form.workspace().ui.error(html.error());
        return false;
    }
    m_view->setHtml(html.value());
    return true;
}

bool ReportController::showReportFile(const QString &file)
{
    if (!m_view)
        return false;
    if (!loadDocument(file)) {
        if (m_viewShown)
            mReturnClick();
        return false;
    }
    if (!m_viewShown)
        showReportView();
    m_currentFile = file;
    return true;
}

void ReportController::showReportView()
{
    if (m_viewShown || !m_view)
        return;
    const MainActions &a = m_form.actions();
    for (QAction *item : {a.MReturn, a.MWord, a.MRSave})
        item->setVisible(true);
    m_hidden.clear();
    const auto hide = [this](QObject *object) {
        if (auto *action = qobject_cast<QAction *>(object)) {
            m_hidden.emplace_back(action, action->isVisible());
            action->setVisible(false);
        } else if (auto *widget = qobject_cast<QWidget *>(object)) {
            m_hidden.emplace_back(widget, !widget->isHidden());
            widget->hide();
        }
    };
    const MainMenus &menus = m_form.menus();
    for (QMenu *menu : {menus.MView, menus.MAction, menus.MList, menus.MClassifier})
        hide(menu->menuAction());
    const MainWidgets &w = m_form.widgets();
    hide(w.ToolBar1);
    hide(w.Panel2);
    hide(w.Panel1);
    hide(m_form.statusBar());
    m_listCommands->setEnabled(false);
    m_view->show();
    // The grid is hidden; left with the focus, its keys would still reach the list.
    m_view->setFocus();
    m_viewShown = true;
}

void ReportController::mReturnClick()
{
    if (!m_viewShown)
        return;
    const MainActions &a = m_form.actions();
    for (QAction *item : {a.MReturn, a.MWord, a.MRSave})
        item->setVisible(false);
    for (const auto &[object, visible] : m_hidden) {
        if (auto *action = qobject_cast<QAction *>(object.data()))
            action->setVisible(visible);
        else if (auto *widget = qobject_cast<QWidget *>(object.data()))
            widget->setVisible(visible);
    }
    m_hidden.clear();
    m_listCommands->setEnabled(true);
    m_viewShown = false;
    sendToWordWindow();
    m_view->hide();
    m_view->clear();
    if (GroupNamesView *names = namesPanel())
        names->viewport()->update();
    setTextViewersVisible(true);
    m_form.grid()->setFocus();
}

bool ReportController::eventFilter(QObject *watched, QEvent *event)
{
    // A right-button press on the document leaves the view; a left one does nothing special. The event type
    // is checked first: the viewport gets events while the view is being destroyed, when m_view->viewport()
    // would call into an object that is no longer a QTextBrowser.
    if (event->type() == QEvent::MouseButtonPress && m_view && watched == m_view->viewport() &&
        static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
        mReturnClick();
        return true;
    }
    // The same press then asks for a context menu. The view has none, and passed on, the request would
    // reach the main window, which opens the menu of its toolbar, shown again by leaving.
    if (event->type() == QEvent::ContextMenu && m_view && watched == m_view->viewport()) {
        event->accept();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void ReportController::setTextViewersVisible(bool visible)
{
    for (TextView *view : {m_form.hierarchyTextView(), m_form.noteTextView()})
        if (view && view->shown)
            view->setVisible(visible);
}

bool ReportController::sendToWordWindow()
{
    if (m_currentFile.isEmpty() || !services.closeWindow)
        return false;
    for (const QString &caption : editorWindowCaptions(m_currentFile))
        if (services.closeWindow(caption))
            return true;
    return false;
}

void ReportController::mWordClick()
{
    if (m_currentFile.isEmpty())
        return;
    const Status opened = services.openFile ? services.openFile(m_currentFile)
                                            : Status::failure(QStringLiteral("нечем открыть"));
    if (!opened.ok()) {
        const QString file = QDir::toNativeSeparators(m_currentFile);
        ErrorLog::append(
            QStringLiteral("Нет программы, которая открыла бы %1: %2").arg(file, opened.error()));
        m_form.workspace().ui.error(QStringLiteral("Невозможно открыть документ\n") + file);
    }
}

void ReportController::mRSaveClick()
{
    if (m_currentFile.isEmpty())
        return;
    Workspace &ws = m_form.workspace();
    // An editor that has the file open closes first (it asks about its own unsaved changes), and the
    // view then shows the file as it is now on disk.
    sendToWordWindow();
    if (!loadDocument(m_currentFile)) {
        mReturnClick();
        return;
    }
    // The save dialog of the lists, set up for a report document; it keeps the title of the list save.
    LSave save;
    LSave::Settings settings = LSave::reportSettings(ws.config, QFileInfo(m_currentFile).fileName());
    settings.title = kSaveTitle;
    save.setUp(settings);
    const QString chosen = save.execute(ws.ui);
    if (chosen.isEmpty())
        return;
    const QFileInfo target(chosen);
    const QString targetFile = target.absoluteFilePath();

    const QFileInfo source(m_currentFile);
    if (source.canonicalFilePath() != target.canonicalFilePath()) {
        QFile in(source.absoluteFilePath());
        const Status copied = in.open(QIODevice::ReadOnly) ? writeFileAtomically(targetFile, in.readAll())
                                                           : Status::failure(in.errorString());
        if (!copied.ok()) {
            // A copy that failed is not registered: the catalogue would point at a file that is not there.
            ErrorLog::append(
                QStringLiteral("Копирование %1 в %2: %3").arg(m_currentFile, targetFile, copied.error()));
            ws.ui.error(
                QStringLiteral("Не удалось записать файл:\n%1").arg(QDir::toNativeSeparators(targetFile)));
            return;
        }
    }
    m_currentFile = targetFile;

    SavedReport report;
    report.fileName = targetFile;
    report.codeNum = m_generator.reportRowCount();
    if (services.registerFile)
        services.registerFile(ws, report);
}

// ---------------------------------------------------------------------------------------------- names panel

void ReportController::copyTextToClipboard(const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
}

void ReportController::tbClipClick()
{
    const GroupNamesView *names = namesPanel();
    QGuiApplication::clipboard()->clear();
    copyTextToClipboard(names ? names->toPlainText() : QString());
}

void ReportController::tbPrintClick()
{
    Workspace &ws = m_form.workspace();
    const GroupNamesView *names = namesPanel();
    std::unique_ptr<QPrinter> printer = services.defaultPrinter ? services.defaultPrinter() : nullptr;
    if (!names || !printer || !printer->isValid()) {
        ws.ui.error(kPrinterError);
        return;
    }
    printer->setDocName(ws.config.classifierInfo(ws.config.classifierIndex).caption);
    // The panel's whole text in its font and colours, printed page by page.
    const BusyScope busy(ws.feedback);
    const std::unique_ptr<QTextDocument> document = names->printDocument();
    document->print(printer.get());
    if (printer->printerState() == QPrinter::Error || printer->printerState() == QPrinter::Aborted)
        ws.ui.error(kPrinterError);
}

} // namespace vorn
