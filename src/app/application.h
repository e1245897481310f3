#pragma once

#include <QApplication>

namespace vorn {

// The application object: an error that escapes any event handler is written to the error log and the
// program keeps running; nothing is shown to the user.
class VornApplication : public QApplication
{
    Q_OBJECT
public:
    VornApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace vorn
