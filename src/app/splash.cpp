/*
 * Defines the product's text constants and the start-up window. The constructor fixes the window's
 * size and makes it delete itself on close. It also starts a timer that closes it. `showCentered`
 * puts it on the primary screen and gets it painted before start-up work goes on. `paintEvent`
 * draws a small tree of nodes and the texts, all at fixed coordinates.
 */
#include "app/splash.h"

#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTimer>

namespace vorn {

const char *const kProductTitle = "Справочник классификаторов";
const char *const kMakerName = "Группа разработчиков VORN";
const char *const kVersionText = "Версия 1.0";

TSplashScreen::TSplashScreen(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("TSplashScreen"));
    setAttribute(Qt::WA_DeleteOnClose);
    // The drawing assumes this size: a root at x 240 sits at the centre of the 480-pixel width.
    setFixedSize(480, 332);
    // The timer counts from construction, not from showing. Because it is tied to `this`, it is
    // dropped if the window goes first.
    QTimer::singleShot(4000, this, &QWidget::close);
}

void TSplashScreen::showCentered()
{
    // Without a primary screen the window stays where it is.
    if (const QScreen *screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    // The window is painted now, and pending events other than user input are processed, so that
    // it appears before start-up blocks the event loop.
    repaint();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TSplashScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor desktop(0x1f, 0x4e, 0x79);
    p.fillRect(rect(), desktop);
    // The picture: a tree of codes, the thing the program browses.
    p.setPen(QPen(QColor(0xd8, 0xe6, 0xf3), 3));
    const QPointF root(240, 110);
    const QPointF level2[] = {{140, 170}, {240, 170}, {340, 170}};
    for (const QPointF &child : level2) {
        p.drawLine(root, child);
        // `i` takes -1 and 1, giving each second-level node two leaves 30 px to each side and 50
        // px lower. For the node at (140, 170), the leaves are at (110, 220) and (170, 220).
        for (int i = -1; i <= 1; i += 2)
            p.drawLine(child, child + QPointF(30 * i, 50));
    }
    // The circles are drawn after the lines, so they cover the line ends.
    p.setBrush(QColor(0xff, 0xc8, 0x3d));
    p.drawEllipse(root, 12, 12);
    p.setBrush(Qt::white);
    for (const QPointF &child : level2) {
        p.drawEllipse(child, 9, 9);
        for (int i = -1; i <= 1; i += 2)
            p.drawEllipse(child + QPointF(30 * i, 50), 6, 6);
    }
    // The maker's bar above, the title and its second line below.
    p.fillRect(QRect(0, 0, width(), 40), desktop.darker(140));
    QFont font = p.font();
    font.setBold(true);
    font.setPointSize(11);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, width(), 40), Qt::AlignCenter, QString::fromUtf8(kMakerName));
    font.setPointSize(17);
    p.setFont(font);
    p.drawText(QRect(0, 240, width(), 40), Qt::AlignCenter, QString::fromUtf8(kProductTitle));
    font.setPointSize(10);
    p.setFont(font);
    p.drawText(QRect(0, 280, width(), 30), Qt::AlignCenter,
               QStringLiteral("Номенклатуры товаров, работ и услуг"));
}

} // namespace vorn
