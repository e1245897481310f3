#pragma once

#include "reports/reportbuilder.h"

#include <QDialog>

#include <array>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QSpinBox;

namespace vorn {

// The dialog "Формирование отчета": which levels, which codes and which columns (in which order, with
// which titles and widths) a report on the working list has. It is made once and opened again for each
// report; every opening starts afresh.
class TReportClass : public QDialog
{
    Q_OBJECT
public:
    explicit TReportClass(QWidget *parent = nullptr);

    // Runs "Сформировать отчет"; true closes the dialog.
    std::function<bool(const ReportSettings &)> generate;
    // Runs "Помощь".
    std::function<void()> help;

    // Prepares the dialog for an opening: one level item per name (the classifier's levels, as the
    // hierarchy panel names them), codes choice, parameters and columns afresh; the level list and the
    // codes choice are locked when the report always takes every code of the list.
    void formActivate(bool reportAllCodes, const QStringList &levelNames);
    ReportSettings settings() const;

    // Operations and handlers, named after the controls they serve.
    void fillReportLevels(const QStringList &levelNames);
    int buildParameterTable();
    void resetReportColumns();
    QString addDefaultColumnWidth(int parameterPosition) const;
    void levelsClickCheck(int item);
    void bRightClick();
    void bRightAllClick();
    void bLeftClick();
    void bUpClick();
    void bDownClick();
    void reportParametersClick();
    void columnsNameClick();
    void columnsWidthClick();
    void frComboEdit1ButtonClick();
    void formButtonClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void fitLists();
    // The last level item, "Примечание".
    int noteItem() const;
    void refillParameters(int last);
    void appendColumn(const QString &parameter);
    void selectColumn(int row);
    void loadEditors(int row);
    void setColumnButtons(bool enabled);
    void moveColumn(int from, int to);
    int parameterPosition(const QString &text) const;

    std::array<QString, 3> m_parameterTable;
    int m_lastParameter = 1;

    QListWidget *m_levels;
    QGroupBox *m_codesBox;
    QButtonGroup *m_codes;
    QListWidget *m_parameters;
    QListWidget *m_reportParameters;
    QListWidget *m_columnsName;
    QListWidget *m_columnsWidth;
    QPushButton *m_right;
    QPushButton *m_rightAll;
    QPushButton *m_left;
    QPushButton *m_up;
    QPushButton *m_down;
    QLineEdit *m_titleEditor;
    QSpinBox *m_widthEditor;
    QPushButton *m_formButton;
    QGroupBox *m_typeBox;
    QButtonGroup *m_type;
    QButtonGroup *m_format;
    QButtonGroup *m_orientation;
    bool m_filling = false;
};

} // namespace vorn
