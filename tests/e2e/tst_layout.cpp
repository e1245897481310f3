// Every window, reached from the main window as a user reaches it, shows its captions, codes and headers
// whole and in Russian, at the default font and at the application font two points larger.
#include "data/database.h"
#include "guitestmain.h"
#include "layoutcheck.h"
#include "lists/catalogue.h"
#include "realdialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QPushButton>
#include <QScreen>
#include <QTreeView>

#include <functional>
#include <optional>

using namespace vorn;
using namespace vorn::test;

namespace {

// Codes as long as those of the largest classifiers, many of them alike in all but their last digits,
// under names with a common word.
QStringList longCodeRows()
{
    QStringList rows{QStringLiteral("A|ПРОДУКЦИЯ СЕЛЬСКОГО ХОЗЯЙСТВА, ТРАКТОРЫ||1|"),
                     QStringLiteral("01|Продукция и услуги сельского хозяйства|A|2|"),
                     QStringLiteral("01.1|Культуры однолетние|01|3|"),
                     QStringLiteral("01.11|Культуры зерновые|01.1|4|"),
                     QStringLiteral("01.11.11|Пшеница твердая|01.11|5|"),
                     QStringLiteral("C|ПРОДУКЦИЯ ОБРАБАТЫВАЮЩИХ ПРОИЗВОДСТВ||1|"),
                     QStringLiteral("C.28|Машины и оборудование|C|2|"),
                     QStringLiteral("C.28.30|Машины для сельского хозяйства|C.28|3|")};
    for (int i = 1; i <= 9; ++i) {
        const QString group = QStringLiteral("C.28.30.%1").arg(i);
        rows << group + QStringLiteral("|Тракторы, группа %1|C.28.30|4|").arg(i);
        for (int j = 0; j < 10; ++j)
            rows << QStringLiteral("%1%2|Тракторы, вид %1%2|%1|5|").arg(group).arg(i * 10 + j);
    }
    for (int i = 0; i < 20; ++i)
        rows << QStringLiteral("01.11.11.1%1|Пшеница твердая для тракторных хозяйств, сорт %1|01.11.11|6|")
                    .arg(i, 2, 10, QLatin1Char('0'));
    // Three levels more, as deep as the product classifier goes: the hierarchy panel has nine rows and the
    // report nine level items.
    rows << QStringLiteral("01.11.12.100|Пшеница мягкая озимая|01.11.11.100|7|")
         << QStringLiteral("01.11.12.110|Зерно мягкой озимой пшеницы|01.11.12.100|8|")
         << QStringLiteral("01.11.12.111|Зерно продовольственное|01.11.12.110|9|");
    return rows;
}

// The application font `points` larger while it lives.
class LargerFont
{
public:
    explicit LargerFont(int points) : m_saved(QApplication::font())
    {
        QFont f = m_saved;
        f.setPointSizeF(f.pointSizeF() + points);
        QApplication::setFont(f);
    }
    ~LargerFont() { QApplication::setFont(m_saved); }
    LargerFont(const LargerFont &) = delete;
    LargerFont &operator=(const LargerFont &) = delete;

private:
    QFont m_saved;
};

// The way to a window: the main window's action that opens the first one, then in each window opened in
// turn a file name typed and Enter, or an action of that window; `prepare` sets the window looked at up
// as a user would before reading it.
struct Step
{
    QString typed;  // typed, then Enter
    QString action; // or triggered
};
struct Route
{
    QString action;
    QList<Step> steps;
    std::function<void(QWidget *)> prepare;
    // The window looked at is the main window, once the windows on the way have closed, after
    // `inMainWindow`.
    std::function<void(RealDialogsWindow &)> inMainWindow;
    bool mainWindow = false;
};

void typeAndEnter(const QString &text)
{
    QVERIFY(sendText(text));
    QVERIFY(sendKey(Qt::Key_Return));
}

// The codes found for `word` in the context search window, shown and laid out.
void searchContext(QWidget *window, const QString &word)
{
    typeAndEnter(word);
    auto *found = window->findChild<QAbstractItemView *>(QStringLiteral("DList"));
    QVERIFY(found);
    QTRY_VERIFY(found->model()->rowCount() > 0);
    // The codes are laid out in batches.
    const QModelIndex last = found->model()->index(found->model()->rowCount() - 1, 0);
    QTRY_VERIFY(!found->visualRect(last).isEmpty());
}

void clickButton(QWidget *window, const QString &name)
{
    auto *b = window->findChild<QPushButton *>(name);
    QVERIFY2(b, qPrintable(name));
    QTest::mouseClick(b, Qt::LeftButton);
}

// The folder of a file dialog read, which happens in the background.
void waitForFiles(QWidget *window)
{
    QVERIFY(qobject_cast<QFileDialog *>(window));
    auto *files = window->findChild<QAbstractItemView *>(QStringLiteral("listView"));
    QVERIFY(files);
    QTRY_VERIFY(files->model()->rowCount(files->rootIndex()) > 0);
}

Route routeTo(const QString &window)
{
    const QString save = QStringLiteral("MLSave");
    const QString search = QStringLiteral("MSearch");
    const QString catalogue = QStringLiteral("MLLoad");
    Route r;
    if (window == QLatin1String("main window")) {
        // The working list of the longest codes, with the tree of codes shown at the current one.
        r.action = search;
        r.prepare = [](QWidget *w) {
            searchContext(w, QStringLiteral("пшениц"));
            QVERIFY(triggerAction(w, QStringLiteral("MFRepl")));
        };
        r.inMainWindow = [](RealDialogsWindow &w) {
            // The tree of codes shown and opened with the keys down to the longest codes.
            w.form->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(w.form.get()));
            QVERIFY(w.trigger(QStringLiteral("MTreeView")));
            auto *tree = w.form->findChild<QTreeView *>(QStringLiteral("TreeView1"));
            QVERIFY(tree);
            const QModelIndex top = tree->model()->index(0, 0);
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                              tree->visualRect(top).center());
            const QString deepest = QStringLiteral("01.11.11.100");
            for (int key = 0; key < 10 && tree->currentIndex().data().toString() != deepest; ++key)
                QVERIFY(sendKey(Qt::Key_Right));
            QCOMPARE(tree->currentIndex().data().toString(), deepest);
        };
        r.mainWindow = true;
    } else if (window == QLatin1String("options")) {
        r.action = QStringLiteral("MOptions");
    } else if (window == QLatin1String("report dialog")) {
        // All parameters chosen, so that every list shows them.
        r.action = QStringLiteral("MReportForm");
        r.prepare = [](QWidget *w) { clickButton(w, QStringLiteral("BRightAll")); };
    } else if (window == QLatin1String("list catalogue")) {
        r.action = catalogue;
    } else if (window == QLatin1String("codes of a list")) {
        r.action = catalogue;
        r.prepare = [](QWidget *w) { QVERIFY(triggerAction(w, QStringLiteral("MSView"))); };
    } else if (window == QLatin1String("report catalogue")) {
        r.action = QStringLiteral("MReportCatalog");
    } else if (window == QLatin1String("copy dialog")) {
        r.action = catalogue;
        r.steps = {Step{QString(), QStringLiteral("MSCopy")}};
    } else if (window == QLatin1String("context search")) {
        r.action = search;
        r.prepare = [](QWidget *w) { searchContext(w, QStringLiteral("трактор")); };
    } else if (window == QLatin1String("code search")) {
        r.action = QStringLiteral("MFind");
    } else if (window == QLatin1String("part of a code")) {
        r.action = QStringLiteral("MContext");
    } else if (window == QLatin1String("name search")) {
        r.action = QStringLiteral("MGNFind");
    } else if (window == QLatin1String("save list")) {
        r.action = save;
        r.prepare = waitForFiles;
    } else if (window == QLatin1String("overwrite prompt")) {
        r.action = save;
        r.steps = {Step{QStringLiteral("old.lst"), QString()}};
    } else if (window == QLatin1String("comment dialog")) {
        r.action = save;
        r.steps = {Step{QStringLiteral("new.lst"), QString()}};
    } else if (window == QLatin1String("about box")) {
        r.action = QStringLiteral("MAbout");
    } else if (window == QLatin1String("connect dialog")) {
        r.action = QStringLiteral("MConnect");
    } else if (window == QLatin1String("message")) {
        r.action = QStringLiteral("MSDel");
    }
    return r;
}

// Every window a user reaches from the main window.
// clang-format off
const QStringList kWindows{
    QStringLiteral("main window"),
    QStringLiteral("options"),
    QStringLiteral("report dialog"),
    QStringLiteral("list catalogue"),
    QStringLiteral("codes of a list"),
    QStringLiteral("report catalogue"),
    QStringLiteral("copy dialog"),
    QStringLiteral("context search"),
    QStringLiteral("code search"),
    QStringLiteral("part of a code"),
    QStringLiteral("name search"),
    QStringLiteral("save list"),
    QStringLiteral("overwrite prompt"),
    QStringLiteral("comment dialog"),
    QStringLiteral("about box"),
    QStringLiteral("connect dialog"),
    QStringLiteral("message"),
};
// clang-format on

void addCatalogueRow(const Environment &env, const QString &name, const QString &type)
{
    Database db;
    db.open(env.catalogueFile(), Database::Mode::ReadWrite);
    const QString ext = type == QLatin1String("List") ? QStringLiteral("lst") : QStringLiteral("rtf");
    const CatalogueEntry e{env.classifierKey,
                           name,
                           ext,
                           env.workDir(),
                           QStringLiteral("01.02.24"),
                           QStringLiteral("10:11:12"),
                           QStringLiteral("сохранен для проверки"),
                           1234567,
                           3,
                           type};
    Catalogue(db).insert(e);
    writeFile(e.fileName(), "[List]\r\nBase=OKVED\r\nUnselect=('01.11.11.100','C.28.30.110')\r\n");
}

// With VORN_LOOK_DIR set (scripts/look.sh), a picture of the window as the test reads it: the screen on a
// real X server, with the window manager's frame, else the window alone.
void keepPicture(QWidget *window)
{
    const QString folder = qEnvironmentVariable("VORN_LOOK_DIR");
    if (folder.isEmpty())
        return;
    QCoreApplication::processEvents();
    const QString file =
        folder + QLatin1Char('/') +
        QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-')) +
        QStringLiteral(".png");
    const QPixmap picture = QGuiApplication::platformName() == QLatin1String("xcb")
                                ? window->screen()->grabWindow(0)
                                : window->grab();
    if (!picture.save(file))
        qWarning("cannot write %s", qPrintable(file));
}

} // namespace

class TestLayout : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { VORN_VERIFY_ERROR_LOG(); }

    void everyTextShownWhole_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<int>("larger");
        for (const QString &window : kWindows)
            for (int larger : {0, 2})
                QTest::newRow(qPrintable(QStringLiteral("%1 +%2pt").arg(window).arg(larger)))
                    << window << larger;
    }
    void everyTextShownWhole()
    {
        QFETCH(QString, window);
        QFETCH(int, larger);
        const LargerFont font(larger);
        Environment env(longCodeRows());
        // The longest level names of a shipped classifier.
        env.writeSettings(env.defaultSettings() +
                          QStringLiteral("LevelNames=Раздел;Класс;Подкласс;Группа;Подгруппа;Вид;Категория;"
                                         "Подкатегория;Подкатегория (детально)\n"));
        writeFile(env.path(QStringLiteral("old.lst")), "an older list");
        addCatalogueRow(env, QStringLiteral("трактора_и_пшеница_2024"), QStringLiteral("List"));
        addCatalogueRow(env, QStringLiteral("отчет_по_тракторам"), QStringLiteral("Report"));
        LayoutOptions options;
        // The addresses of the about box, and the folders and files the dialogs show.
        options.data = QStringList{QStringLiteral("vorn.example.org"), QDir::currentPath(),
                                   env.path(QString()), QDir::homePath(), QDir::home().dirName()} +
                       QDir(env.path(QString())).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        options.dataViews = {QStringLiteral("DBGrid1")};
        // The names of the hierarchy panel and the note run on in one line, cut at the edge; a click
        // shows them whole in a text window.
        options.runningText = {{QStringLiteral("StringGrid1"), 2}, {QStringLiteral("StringGrid2"), 1}};
        RealDialogsWindow w;
        QVERIFY(w.start(env));

        std::optional<QStringList> faults;
        {
            const Route route = routeTo(window);
            QVERIFY2(!route.action.isEmpty(), qPrintable(window));
            QObject watch;
            QList<Step> steps = route.steps;
            bool stepped = true;
            std::function<void(QWidget *)> step = [&](QWidget *modal) {
                // A person acts once the window is up and holds the focus.
                if (!QTest::qWaitFor([modal]() {
                        const QWidget *f = QApplication::focusWidget();
                        return f && f->window() == modal;
                    })) {
                    stepped = false;
                    escapeModals(&watch);
                    return;
                }
                if (!steps.isEmpty()) {
                    const Step next = steps.takeFirst();
                    onNextModal(&watch, step, modal);
                    if (!next.action.isEmpty())
                        stepped = triggerAction(modal, next.action) && stepped;
                    else
                        stepped = sendText(next.typed) && sendKey(Qt::Key_Return) && stepped;
                    return;
                }
                if (route.prepare)
                    route.prepare(modal);
                stepped = stepped && !QTest::currentTestFailed();
                if (route.mainWindow) {
                    faults = QStringList();
                    return;
                }
                keepPicture(modal);
                faults = layoutFaultsOnEveryPage(modal, options);
                escapeModals(&watch);
            };
            onNextModal(&watch, step);
            QVERIFY(w.trigger(route.action));
            // Some windows are modal without holding up the command that shows them.
            QTRY_VERIFY(faults.has_value());
            QVERIFY(stepped);
            if (route.mainWindow) {
                QTRY_VERIFY(!QApplication::activeModalWidget());
                route.inMainWindow(w);
                QVERIFY(!QTest::currentTestFailed());
                keepPicture(w.form.get());
                faults = layoutFaults(w.form.get(), options);
            }
        }
        QVERIFY2(faults->isEmpty(), qPrintable(QLatin1Char('\n') + faults->join(QLatin1Char('\n'))));
    }
};

VORN_GUI_TEST_MAIN(TestLayout)
#include "tst_layout.moc"
