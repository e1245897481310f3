#include "app/application.h"

#include "data/errorlog.h"

#include <QLibraryInfo>
#include <QTranslator>

namespace vorn {

VornApplication::VornApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("vorn"));
    setOrganizationName(QStringLiteral("vorn"));
    // Qt's own texts (standard buttons, file and font dialogs) in Russian, whatever the desktop's
    // language. Without the translation package they stay in English and the program works on; the
    // message boxes name their buttons themselves.
    auto *qtTexts = new QTranslator(this);
    if (qtTexts->load(QStringLiteral("qt_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(qtTexts);
}

bool VornApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        ErrorLog::append(QString::fromUtf8(e.what()));
    } catch (...) {
        ErrorLog::append(QStringLiteral("Неизвестная ошибка"));
    }
    return false;
}

} // namespace vorn
