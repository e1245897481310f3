#pragma once

#include <QDialog>

namespace vorn {

// "О программе": title, version, maker and two links (web site, mail).
class TAboutBox : public QDialog
{
    Q_OBJECT
public:
    explicit TAboutBox(QWidget *parent = nullptr);
};

} // namespace vorn
