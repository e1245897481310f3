#include "app/qtinteraction.h"

#include "app/splash.h"
#include "search/ui/tsearch.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace vorn {

namespace {
// Every message carries the program's title, the start-up ones included, whatever classifier is open.
QString appTitle()
{
    return QString::fromUtf8(kProductTitle);
}

// Buttons in Russian whatever translations are installed.
void russianButtons(QMessageBox &box)
{
    if (auto *b = box.button(QMessageBox::Yes))
        b->setText(QStringLiteral("&Да"));
    if (auto *b = box.button(QMessageBox::No))
        b->setText(QStringLiteral("&Нет"));
    if (auto *b = box.button(QMessageBox::Cancel))
        b->setText(QStringLiteral("Отмена"));
    if (auto *b = box.button(QMessageBox::Ok))
        b->setText(QStringLiteral("OK"));
}
} // namespace

void QtInteraction::information(const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, appTitle(), text, QMessageBox::Ok, m_parent);
    russianButtons(box);
    box.exec();
}

void QtInteraction::error(const QString &text)
{
    QMessageBox box(QMessageBox::Critical, appTitle(), text, QMessageBox::Ok, m_parent);
    russianButtons(box);
    box.exec();
}

Interaction::Answer QtInteraction::askYesNoCancel(const QString &text)
{
    QMessageBox box(QMessageBox::Question, appTitle(), text,
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, m_parent);
    box.setDefaultButton(QMessageBox::Yes);
    russianButtons(box);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    default:
        return Answer::Cancel;
    }
}

bool QtInteraction::askYesNo(const QString &text)
{
    QMessageBox box(QMessageBox::Question, appTitle(), text, QMessageBox::Yes | QMessageBox::No, m_parent);
    russianButtons(box);
    return box.exec() == QMessageBox::Yes;
}

void QtInteraction::beep()
{
    QApplication::beep();
}

std::optional<QString> QtInteraction::askText(const QString &title, const QString &prompt,
                                              const QString &initial)
{
    bool ok = false;
    const QString text = QInputDialog::getText(m_parent, title, prompt, QLineEdit::Normal, initial, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

std::optional<QString> QtInteraction::askSearchText(const QString &caption, const QString &label)
{
    return TSearch::ask(m_parent, caption, label);
}

QString QtInteraction::saveFileName(const QString &title, const QString &folder, const QString &filter)
{
    return QFileDialog::getSaveFileName(m_parent, title, folder, filter);
}

QString QtInteraction::openFileName(const QString &title, const QString &folder, const QString &filter)
{
    return QFileDialog::getOpenFileName(m_parent, title, folder, filter);
}

} // namespace vorn
