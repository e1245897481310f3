#include "app/helpwindow.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

namespace vorn {

namespace {
// One help window for the whole program, with the browser it shows the pages in.
QPointer<QWidget> helpWindow;
QPointer<QTextBrowser> helpBrowser;
} // namespace

bool openHelp(const QString &file, int context, QWidget *parent)
{
    const QFileInfo info(file);
    if (file.isEmpty() || !info.isFile())
        return false;
    const QString suffix = info.suffix().toLower();
    if (suffix != QLatin1String("html") && suffix != QLatin1String("htm"))
        return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));

    if (!helpWindow) {
        helpWindow = new QWidget(parent, Qt::Window);
        helpWindow->setObjectName(QStringLiteral("HelpWindow"));
        helpWindow->setAttribute(Qt::WA_DeleteOnClose);
        helpWindow->resize(760, 560);
        auto *browser = new QTextBrowser(helpWindow);
        browser->setObjectName(QStringLiteral("HelpBrowser"));
        browser->setAccessibleName(QStringLiteral("Справка"));
        browser->setOpenExternalLinks(true);
        auto *layout = new QVBoxLayout(helpWindow);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(browser);
        helpBrowser = browser;
    }
    QTextBrowser *browser = helpBrowser;
    QUrl url = QUrl::fromLocalFile(info.absoluteFilePath());
    if (context > 0)
        url.setFragment(QStringLiteral("ctx%1").arg(context));
    browser->setSource(url);
    if (context > 0)
        browser->scrollToAnchor(url.fragment());
    helpWindow->setWindowTitle(QStringLiteral("Справка"));
    helpWindow->show();
    helpWindow->raise();
    return true;
}

} // namespace vorn
