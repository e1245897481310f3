#include "app/helpwindow.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

namespace vorn {

namespace {

// One help window for the whole program. A modal window takes input from every window except its own,
// so the help window belongs to the window it was opened from while that one is open, and goes back to
// that window's owner when it closes, staying open as it was.
class HelpWindow : public QWidget
{
public:
    HelpWindow() : QWidget(nullptr, Qt::Window)
    {
        setObjectName(QStringLiteral("HelpWindow"));
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowTitle(QStringLiteral("Справка"));
        resize(760, 560);
        browser = new QTextBrowser(this);
        browser->setObjectName(QStringLiteral("HelpBrowser"));
        browser->setAccessibleName(QStringLiteral("Справка"));
        browser->setOpenExternalLinks(true);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(browser);
        // The keys go to the page: arrows and Page Down scroll it.
        setFocusProxy(browser);
        browser->setFocus();
    }

    void belongTo(QWidget *owner)
    {
        if (!owner || owner == parentWidget())
            return;
        if (parentWidget())
            parentWidget()->removeEventFilter(this);
        // A new parent hides the window; it comes back where it was.
        const QRect place = geometry();
        const bool shown = isVisible();
        setParent(owner, Qt::Window);
        // A window not yet shown is placed by the window manager.
        if (shown) {
            setGeometry(place);
            show();
        }
        // The program's own windows outlive the help window; only a dialog's closing moves it on.
        if (owner->parentWidget())
            owner->installEventFilter(this);
    }

    QTextBrowser *browser = nullptr;

protected:
    // Esc closes the window, as it does the program's other windows.
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier)
            close();
        else
            QWidget::keyPressEvent(event);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The window lives only while it is open (it is deleted on close), so it is shown again where it
        // was, whether or not the owner took it down with it.
        if (watched == parentWidget() && event->type() == QEvent::Hide && !parentWidget()->isVisible()) {
            const QRect place = geometry();
            belongTo(parentWidget()->parentWidget()->window());
            setGeometry(place);
            show();
        }
        return QWidget::eventFilter(watched, event);
    }
};

QPointer<HelpWindow> helpWindow;

} // namespace

bool openHelp(const QString &file, int context, QWidget *parent)
{
    const QFileInfo info(file);
    if (file.isEmpty() || !info.isFile())
        return false;
    const QString suffix = info.suffix().toLower();
    if (suffix != QLatin1String("html") && suffix != QLatin1String("htm"))
        return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));

    QWidget *owner = parent ? parent->window() : nullptr;
    if (QWidget *modal = QApplication::activeModalWidget(); modal && modal != helpWindow)
        owner = modal;
    if (!helpWindow)
        helpWindow = new HelpWindow;
    helpWindow->belongTo(owner);
    QTextBrowser *browser = helpWindow->browser;
    QUrl url = QUrl::fromLocalFile(info.absoluteFilePath());
    if (context > 0)
        url.setFragment(QStringLiteral("ctx%1").arg(context));
    browser->setSource(url);
    if (context > 0)
        browser->scrollToAnchor(url.fragment());
    helpWindow->show();
    helpWindow->raise();
    helpWindow->activateWindow();
    return true;
}

} // namespace vorn
