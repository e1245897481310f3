/*
 * Builds the modal about dialog: an icon from the current style, the product title in a larger
 * bold font, the version and maker lines, two clickable links and an OK button that closes it. The
 * title, version and maker texts are the constants included from app/splash.h.
 */
#include "app/aboutbox.h"

#include "app/splash.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace vorn {

namespace {
const QString kWebSite = QStringLiteral("https://vorn.example.org/");
const QString kMail = QStringLiteral("mailto:support@vorn.example.org");

// Returns a rich-text label owned by parent. With setOpenExternalLinks, a click goes straight to
// the desktop's URL handler instead of emitting linkActivated, so no slot has to be connected.
QLabel *link(const QString &url, const QString &text, QWidget *parent)
{
    // Underlined blue text; the desktop opens the browser or the mail program.
    auto *label =
        new QLabel(QStringLiteral("<a href=\"%1\" style=\"color:#0000ff\">%2</a>").arg(url, text), parent);
    label->setTextFormat(Qt::RichText);
    label->setTextInteractionFlags(Qt::TextBrowserInteraction);
    label->setOpenExternalLinks(true);
    return label;
}
} // namespace

TAboutBox::TAboutBox(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TAboutBox"));
    setWindowTitle(QStringLiteral("О программе"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    auto *picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("ProgramIcon"));
    // The icon is taken from the style's standard set, so it follows the desktop theme; it is
    // drawn at 48 by 48 pixels.
    picture->setPixmap(style()->standardIcon(QStyle::SP_FileDialogListView).pixmap(48, 48));
    layout->addWidget(picture, 0, Qt::AlignHCenter);
    auto *title = new QLabel(QString::fromUtf8(kProductTitle), this);
    title->setObjectName(QStringLiteral("ProductName"));
    QFont f = title->font();
    f.setBold(true);
    // The title is three points larger than the label's default font.
    f.setPointSize(f.pointSize() + 3);
    title->setFont(f);
    layout->addWidget(title, 0, Qt::AlignHCenter);
    auto *version = new QLabel(QString::fromUtf8(kVersionText), this);
    version->setObjectName(QStringLiteral("Version"));
    layout->addWidget(version, 0, Qt::AlignHCenter);
    layout->addWidget(new QLabel(QString::fromUtf8(kMakerName), this), 0, Qt::AlignHCenter);
    layout->addWidget(link(kWebSite, QStringLiteral("vorn.example.org"), this), 0, Qt::AlignHCenter);
    layout->addWidget(link(kMail, QStringLiteral("support@vorn.example.org"), this), 0, Qt::AlignHCenter);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    // Only OK is offered, so closing happens through accept, the window's close button or Escape.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

} // namespace vorn
