// The layers of the program, read from the sources: window-free code includes no QtWidgets header and no
// header of the windows, and the ground floor includes nothing of the floors above.

#include "layers.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>

using namespace vorn::layers;

namespace {

// The folders the build searches for project headers (target_include_directories of vorn_core and
// vorn_import_lib).
const QStringList includeRoots = {"src", "tools/import"};
// The suffixes of the files sources() reads and parses; files with any other suffix under src and
// tools still become project files, so includes that name them resolve, but their text is never
// scanned.
const QStringList sourceSuffixes = {"h", "hh", "hpp", "hxx", "c", "cc", "cpp", "cxx", "inl", "ipp"};

// The names of the plain files directly in `folder`, without subfolders. A folder that does not
// exist gives an empty set, and initTestCase's spot checks then fail instead of leaving every
// widgets rule quietly unbroken.
QSet<QString> fileNames(const QString &folder)
{
    QSet<QString> names;
    for (const QString &name : QDir(folder).entryList(QDir::Files))
        names.insert(name);
    return names;
}

// "3 <QWidget>" for a compact comparison.
QStringList describe(const QList<Include> &includes)
{
    // Each include becomes its line, a blank and the name inside its own delimiters, so one list
    // comparison checks line numbers, delimiters, names and order together: Include{4, "B", false}
    // gives 4 "B" with the double quotes.
    QStringList out;
    for (const Include &inc : includes)
        out << QString("%1 %2%3%4")
                   .arg(inc.line)
                   .arg(QChar(inc.angled ? '<' : '"'), inc.name, QChar(inc.angled ? '>' : '"'));
    return out;
}

} // namespace

// The parser, rule and widget-type cases run on small in-memory texts against example() or qt, and
// sources() then runs the same functions over the real tree. Every slot reads the Qt header names
// that initTestCase fills in qt, and QTest runs initTestCase before the others.
class TestLayers : public QObject
{
    Q_OBJECT

    Context qt; // Qt's header names, no project files

    // A small project for the rule cases.
    Context example() const
    {
        // The rule cases see the real Qt header names through qt, plus a fixed list of project
        // files. An include counts as a project header only when it resolves to a file in this
        // list, so "ui/panels.h" from src/browse/navigator.cpp needs src/browse/ui/panels.h here
        // to break the window rule.
        Context c = qt;
        c.includeRoots = includeRoots;
        c.projectFiles = {"src/platform/atomicfile.h",   "src/data/database.h",
                          "src/data/rowset.h",           "src/browse/classifier.h",
                          "src/browse/ui/panels.h",      "src/search/ui/tsearch.h",
                          "src/app/mainwindow.h",        "src/workspace/workspace.h",
                          "src/reports/reportbuilder.h", "tools/import/importer.h"};
        return c;
    }

private slots:
    // The three macros are folder paths fixed when the test is built. Widget headers come from
    // both the QtWidgets and QtPrintSupport folders, so QPrinter counts as a widget header, while
    // QtGui's names are kept apart. The spot checks stop the run early if a folder is wrong or
    // empty, because empty sets would let every widgets case and the scan of the sources pass on
    // nothing.
    void initTestCase()
    {
        // The folders come from the Qt the project is built with; see CMakeLists.txt.
        const QString widgets = QStringLiteral(VORN_QT_WIDGETS_INCLUDE);
        const QString printSupport = QStringLiteral(VORN_QT_PRINTSUPPORT_INCLUDE);
        const QString gui = QStringLiteral(VORN_QT_GUI_INCLUDE);
        qt.widgetHeaders = fileNames(widgets) + fileNames(printSupport);
        qt.guiHeaders = fileNames(gui);
        for (const char *name :
             {"QWidget", "qwidget.h", "QtWidgets", "QTableWidget", "QPrinter", "QtPrintSupport"})
            QVERIFY2(qt.widgetHeaders.contains(name),
                     qPrintable(QString("%1 is not in %2 or %3").arg(name, widgets, printSupport)));
        QVERIFY2(qt.guiHeaders.contains("QAction"), qPrintable("QAction is not in " + gui));
        QVERIFY(!qt.widgetHeaders.contains("QString"));
    }

    void parser_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("includes");
        // clang-format off
        QTest::newRow("angled")             << "#include <QWidget>"                 << QStringList{"1 <QWidget>"};
        QTest::newRow("quoted")             << "#include \"data/database.h\""       << QStringList{"1 \"data/database.h\""};
        QTest::newRow("blanks after #")     << "#  include <QWidget>"               << QStringList{"1 <QWidget>"};
        QTest::newRow("tabs")               << "\t#\tinclude\t<QWidget>"            << QStringList{"1 <QWidget>"};
        QTest::newRow("indented")           << "    #include <QWidget>"             << QStringList{"1 <QWidget>"};
        QTest::newRow("no blank")           << "#include\"QTableWidget\""           << QStringList{"1 \"QTableWidget\""};
        QTest::newRow("digraph")            << "%:include <QWidget>"                << QStringList{"1 <QWidget>"};
        QTest::newRow("include_next")       << "#include_next <QWidget>"            << QStringList{"1 <QWidget>"};
        QTest::newRow("continued line")     << "#include \\\n  <QWidget>\nint x;"   << QStringList{"1 <QWidget>"};
        QTest::newRow("trailing comment")   << "#include <QWidget> // why"          << QStringList{"1 <QWidget>"};
        QTest::newRow("line numbers")       << "#pragma once\n\n#include <A>\n#include \"B\"\n" << QStringList{"3 <A>", "4 \"B\""};
        QTest::newRow("line comment")       << "// #include <QWidget>"              << QStringList{};
        QTest::newRow("block comment")      << "/* #include <QWidget> */"           << QStringList{};
        QTest::newRow("long block comment") << "/*\n#include <QWidget>\n*/\n#include <B>" << QStringList{"4 <B>"};
        QTest::newRow("comment opener in a string") << "auto s = \"/*\";\n#include <QWidget>\n// */" << QStringList{"2 <QWidget>"};
        QTest::newRow("raw string")         << "auto s = R\"x(/* )\" )x\";\n#include <QWidget>" << QStringList{"2 <QWidget>"};
        // The apostrophe of a digit separator must not be read as the start of a character
        // literal, which would swallow the text after it.
        QTest::newRow("digit separator")    << "int n = 1'000;\n#include <QWidget>" << QStringList{"2 <QWidget>"};
        QTest::newRow("other directives")   << "#define include <QWidget>\n#if 0\n#endif" << QStringList{};
        QTest::newRow("macro name")         << "#include VORN_HEADER"               << QStringList{};
        // clang-format on
    }
    // The parsed includes are compared in describe()'s form, so a wrong line, delimiter or order
    // fails the row.
    void parser()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, includes);
        QCOMPARE(describe(parseIncludes(text)), includes);
    }

    // `file` is a path relative to the source folder, `line` is source text parsed before
    // checking, and `broken` lists the rule names in the order check() returns them for that text.
    void rules_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("broken");
        // An empty list expects no broken rule at all.
        const QStringList ok;
        const QStringList widgets{"widgets"}, window{"window"}, floor{"floor"};
        // clang-format off
        // QtWidgets headers, in any spelling, from window-free code.
        QTest::newRow("class header")         << "src/data/database.cpp"     << "#include <QWidget>"                 << widgets;
        QTest::newRow("module path")          << "src/data/database.cpp"     << "#include <QtWidgets/QWidget>"       << widgets;
        QTest::newRow("module header")        << "src/search/codesearch.cpp" << "#include <QtWidgets>"               << widgets;
        QTest::newRow("quoted")               << "src/search/codesearch.cpp" << "#include \"QTableWidget\""          << widgets;
        QTest::newRow("lower case")           << "src/lists/catalogue.cpp"   << "#include <qwidget.h>"               << widgets;
        QTest::newRow("module, lower case")   << "src/lists/catalogue.cpp"   << "#include <QtWidgets/qwidget.h>"     << widgets;
        QTest::newRow("blanks after #")       << "src/worklist/codeset.h"    << "#  include <QApplication>"          << widgets;
        QTest::newRow("print support")        << "src/reports/reportbuilder.cpp" << "#include <QPrinter>"           << widgets;
        QTest::newRow("print support module") << "src/reports/reportbuilder.cpp" << "#include <QtPrintSupport/QPrinter>" << widgets;
        QTest::newRow("importer")             << "tools/import/main.cpp"     << "#include <QMessageBox>"             << widgets;
        QTest::newRow("workspace")            << "src/workspace/workspace.h" << "#include <QTableWidget>"            << widgets;
        QTest::newRow("core header")          << "src/data/database.cpp"     << "#include <QString>"                 << ok;
        QTest::newRow("core module path")     << "src/data/database.cpp"     << "#include <QtCore/QString>"          << ok;
        // qaction.h is expected among the QtGui names and not the widget names, so including it
        // from window-free code breaks nothing.
        QTest::newRow("moved to QtGui")       << "src/data/database.cpp"     << "#include <qaction.h>"               << ok;
        // The parser drops the commented-out line, so check() never runs and nothing is found.
        QTest::newRow("commented out")        << "src/data/database.cpp"     << "// #include <QWidget>"              << ok;
        // Files under src/app and under a ui folder count as window code, where QtWidgets headers
        // are allowed.
        QTest::newRow("window code")          << "src/app/mainwindow.cpp"    << "#include <QWidget>"                 << ok;
        QTest::newRow("ui folder")            << "src/browse/ui/panels.cpp"  << "#include <QtWidgets/QWidget>"       << ok;
        // Headers of the windows, from window-free code.
        QTest::newRow("ui header")            << "src/search/codesearch.cpp" << "#include \"search/ui/tsearch.h\""   << window;
        QTest::newRow("ui header, relative")  << "src/browse/navigator.cpp"  << "#include \"ui/panels.h\""           << window;
        QTest::newRow("ui header, angled")    << "src/browse/navigator.cpp"  << "#include <browse/ui/panels.h>"      << window;
        QTest::newRow("app header")           << "src/lists/catalogue.cpp"   << "#include \"app/mainwindow.h\""      << window;
        // The ".." is taken from the including file's folder, so src/lists/../app/mainwindow.h
        // names src/app/mainwindow.h, a window header.
        QTest::newRow("app header, dot-dot")  << "src/lists/catalogue.cpp"   << "#include \"../app/mainwindow.h\""   << window;
        QTest::newRow("importer, ui header")  << "tools/import/importer.cpp" << "#include \"browse/ui/panels.h\""    << window;
        QTest::newRow("ui includes app")      << "src/browse/ui/panels.cpp"  << "#include \"app/mainwindow.h\""      << ok;
        QTest::newRow("subsystem header")     << "src/search/codesearch.cpp" << "#include \"browse/classifier.h\""   << ok;
        // "importer.h" is found as tools/import/importer.h, which is both beside main.cpp and
        // under an include root; as a header of no window it breaks nothing.
        QTest::newRow("importer's own")       << "tools/import/main.cpp"     << "#include \"importer.h\""            << ok;
        // The ground floor and the floors above.
        QTest::newRow("data, workspace")      << "src/data/database.cpp"     << "#include \"workspace/workspace.h\"" << floor;
        QTest::newRow("platform, browse")     << "src/platform/atomicfile.cpp" << "#include \"browse/classifier.h\"" << floor;
        QTest::newRow("data, dot-dot")        << "src/data/configuration.cpp" << "#include \"../reports/reportbuilder.h\"" << floor;
        // A header of the windows included from the ground floor breaks two rules, window first
        // and floor second. The angled name with blanks after the '#' still resolves through the
        // "src" include root.
        QTest::newRow("data, app")            << "src/data/errorlog.cpp"     << "#   include <app/mainwindow.h>"     << QStringList{"window", "floor"};
        QTest::newRow("data, ui")             << "src/data/rowset.cpp"       << "#include \"browse/ui/panels.h\""    << QStringList{"window", "floor"};
        QTest::newRow("data, platform")       << "src/data/database.cpp"     << "#include \"platform/atomicfile.h\"" << ok;
        QTest::newRow("data, beside")         << "src/data/rowset.cpp"       << "#include \"database.h\""            << ok;
        QTest::newRow("workspace, browse")    << "src/workspace/workspace.cpp" << "#include \"browse/classifier.h\"" << ok;
        // clang-format on
    }
    // Every include found in the one line is checked, and the names of the broken rules are
    // collected in order, so both a missing rule and an extra one fail the comparison.
    void rules()
    {
        QFETCH(QString, file);
        QFETCH(QString, line);
        QFETCH(QStringList, broken);
        const Context context = example();
        QStringList found;
        for (const Include &inc : parseIncludes(line))
            for (const Violation &v : check(context, file, inc))
                found << v.rule;
        QCOMPARE(found, broken);
    }

    // `found` is the number of violations expected, one for each widget class named in the text,
    // so two names on one line give 2.
    void widgetTypes_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("found");
        // clang-format off
        QTest::newRow("forward declaration") << "src/workspace/workspace.h" << "class QWidget;"                        << 1;
        QTest::newRow("parameter")           << "src/search/contextsearch.h" << "bool saveFound(QWidget *parent);"    << 1;
        QTest::newRow("function type")       << "src/workspace/workspace.h" << "std::function<bool(QDialog *)> f;"    << 1;
        QTest::newRow("two on a line")       << "tools/import/main.cpp"     << "QWidget *a; QTableWidget *b;"         << 2;
        QTest::newRow("print support")       << "src/reports/reportbuilder.h" << "void print(QPrinter &printer);"    << 1;
        QTest::newRow("core types")          << "src/data/database.h"       << "QString s; QList<QVariant> v;"        << 0;
        QTest::newRow("moved to QtGui")      << "src/data/database.h"       << "QAction *a;"                          << 0;
        QTest::newRow("in a comment")        << "src/data/database.h"       << "int n; // not a QWidget\n/* QDialog */" << 0;
        QTest::newRow("in a string")         << "src/data/database.h"       << "auto s = \"QWidget\";"                << 0;
        // A widget name that is only part of a longer name, or that is qualified by another
        // namespace, is not counted.
        QTest::newRow("part of a name")      << "src/data/database.h"       << "int MyQWidget = 0; ns::QWidget x;"    << 0;
        // In window code, widget classes may be named freely and none is reported.
        QTest::newRow("window code")         << "src/app/mainwindow.h"      << "class QWidget;"                       << 0;
        QTest::newRow("ui folder")           << "src/search/ui/tsearch.h"   << "QWidget *parent;"                     << 0;
        // clang-format on
    }
    // Only qt is passed: the count needs the Qt header names and the path, not the project files.
    void widgetTypes()
    {
        QFETCH(QString, file);
        QFETCH(QString, text);
        QFETCH(int, found);
        QCOMPARE(vorn::layers::widgetTypes(qt, file, text).size(), found);
    }

    // VORN_SOURCE_DIR must name a folder that holds src, or the slot stops before scanning
    // anything.
    void sources()
    {
        const QString top = qEnvironmentVariable("VORN_SOURCE_DIR");
        QVERIFY2(!top.isEmpty() && QDir(top).exists("src"),
                 "VORN_SOURCE_DIR does not name the source folder");
        const QDir root(top);

        // Every file under src and tools becomes a project file whatever its suffix, so any
        // include of a file in the tree can resolve, but only files with a source suffix are read.
        Context context = qt;
        context.includeRoots = includeRoots;
        QStringList sources;
        for (const char *folder : {"src", "tools"}) {
            QDirIterator it(root.filePath(folder), QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                // The path becomes relative to the source folder with '/' separators, as in
                // "src/data/database.cpp", the form Context and the rule functions take.
                const QString path = root.relativeFilePath(it.next());
                context.projectFiles.insert(path);
                if (sourceSuffixes.contains(QFileInfo(path).suffix()))
                    sources << path;
            }
        }
        // Sorting keeps the reported violations in path order from run to run.
        sources.sort();

        QStringList violations;
        // The four counters only prove that the scan saw real code; the checks after the loop set
        // their lower bounds.
        int windowFree = 0, windowWidgetIncludes = 0, projectIncludes = 0, windowWidgetTypes = 0;
        for (const QString &path : std::as_const(sources)) {
            QFile file(root.filePath(path));
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
            const QString text = QString::fromUtf8(file.readAll());
            const QList<Include> includes = parseIncludes(text);
            // The bool adds 0 or 1 to the count.
            windowFree += isWindowFree(path);
            for (const Violation &v : vorn::layers::widgetTypes(context, path, text))
                violations << QString("%1:%2").arg(path, v.text);
            // Widget classes named in the windows would count in window-free code.
            if (isWindowCode(path))
                windowWidgetTypes +=
                    vorn::layers::widgetTypes(context, "tools/" + QFileInfo(path).fileName(), text).size();
            // Checked under a "tools/" name, a window file such as src/app/mainwindow.cpp reads as
            // tools/mainwindow.cpp, which is window-free, so its QtWidgets includes are counted as
            // widgets violations without being reported.
            for (const Include &inc : includes) {
                // An include counts when it resolves to a file of the tree, the proof that
                // resolve() finds project headers in the real sources.
                projectIncludes += !resolve(context, path, inc).isEmpty();
                // The QtWidgets headers of the windows would count in window-free code: the header names
                // and the parser see them in the real sources.
                if (isWindowCode(path))
                    for (const Violation &v : check(context, "tools/" + QFileInfo(path).fileName(), inc))
                        windowWidgetIncludes += v.rule == "widgets";
                // The real violations, each reported as path:line: text.
                for (const Violation &v : check(context, path, inc))
                    violations << QString("%1:%2: %3").arg(path).arg(inc.line).arg(v.text);
            }
        }
        // The scan saw the sources; without these it could pass on nothing.
        QVERIFY2(windowFree > 20, qPrintable(QString("only %1 window-free sources found").arg(windowFree)));
        // More than 50 resolved project includes, more than 10 widget includes and more than 100
        // widget names in window code: if the parser or the header sets stopped working, these
        // would fall towards zero and the slot fails instead of passing with no violations.
        QVERIFY(projectIncludes > 50);
        QVERIFY(windowWidgetIncludes > 10);
        QVERIFY(windowWidgetTypes > 100);

        // All violations are reported in one failure, one per line, instead of stopping at the
        // first.
        if (!violations.isEmpty())
            QFAIL(qPrintable("\n" + violations.join('\n')));
    }
};

// The test runs without a widget application, since it only reads header names from folders and
// source texts from files.
QTEST_GUILESS_MAIN(TestLayers)
#include "tst_layers.moc"
