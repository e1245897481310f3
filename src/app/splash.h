#pragma once

#include <QWidget>

namespace vorn {

extern const char *const kProductTitle;
extern const char *const kMakerName;
extern const char *const kVersionText;

// The start-up window: borderless, centred, on top; it closes itself 4 seconds after it was made, or as
// soon as the event loop runs when start-up took longer.
class TSplashScreen : public QWidget
{
    Q_OBJECT
public:
    explicit TSplashScreen(QWidget *parent = nullptr);
    void showCentered();

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace vorn
