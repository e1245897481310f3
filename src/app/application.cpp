#include "app/application.h"

#include "data/errorlog.h"

namespace vorn {

VornApplication::VornApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("vorn"));
    setOrganizationName(QStringLiteral("vorn"));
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
