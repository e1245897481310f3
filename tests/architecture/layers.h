#pragma once

// The include parser and the layer rules of tst_layers, apart from the file system so that small in-memory
// examples can show what they catch.

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace vorn::layers {

struct Include
{
    int line = 0;        // 1-based, of the line holding the '#'
    QString name;        // between the delimiters
    bool angled = false; // <name> rather than "name"
};

// The include directives of C++ text in any spelling the preprocessor takes ("#  include", tabs, "%:",
// continued lines, no blank before the name); directives inside comments are left out.
QList<Include> parseIncludes(const QString &text);

// What the rules know of the project and of Qt.
struct Context
{
    QSet<QString> projectFiles;  // paths relative to the source folder, '/'-separated
    QStringList includeRoots;    // folders the build searches for project headers, as "src"
    QSet<QString> widgetHeaders; // file names in the QtWidgets and QtPrintSupport include folders
    QSet<QString> guiHeaders;    // file names in the QtGui include folder
};

struct Violation
{
    QString rule; // "widgets", "window", "floor" or "widget type"
    QString text; // the include and what it breaks
};

bool isWindowCode(const QString &path);
bool isWindowFree(const QString &path);
bool isGroundFloor(const QString &path);

// The project file an include names, or an empty string for a header outside the project.
QString resolve(const Context &context, const QString &file, const Include &include);

// The rules `include` in `file` breaks.
QList<Violation> check(const Context &context, const QString &file, const Include &include);

// The widget classes that window-free `file` names in its code (a forward declaration, a parameter, a
// member): an interface without a widget header can still ask for a QWidget *. Comments and literals do
// not count.
QList<Violation> widgetTypes(const Context &context, const QString &file, const QString &text);

} // namespace vorn::layers
