#include "guitestmain.h"
#include "tst_catalog_harness.h"

#include "search/ui/tcontextfinding.h"
#include "worklist/workinglistmodel.h"

#include <QComboBox>
#include <QPushButton>
#include <QTimer>

#include <QRandomGenerator>
#include <QSet>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <optional>

using namespace vorn;
using namespace vorn::test;

// A long random run of the user's commands on the real main window, checked after every step against a
// reference written here from the description of the commands: the rows shown, their marks, the current
// row where the command decides it, the counts, the texts shown and whether "Откат списка" is offered.
// The reference works on plain sets of codes and shares no code with the program.
//
// Replay a failure with VORN_RANDOM_SEED=<seed> (and VORN_RANDOM_STEPS=<n> for a longer or shorter run);
// the seed is printed at the start of each run. VORN_RANDOM_TRACE=1 prints the screen after every step
// (add -maxwarnings 0 for a long run).

namespace {

// ------------------------------------------------------------------------------------------ fixture

struct FixtureRow
{
    const char *code;
    const char *name;
    const char *parent;
    int level;
};

// Four levels; every code begins with the code of its parent cut to that level's prefix, so the codes
// below a code are the same by the parent link and by the prefix. Rows in code order.
const FixtureRow kRows[] = {
    {"010 0000000", "ТРАКТОРЫ И МАШИНЫ", "", 1},
    {"010 1100000", "Тракторы колесные", "010 0000000", 2},
    {"010 1110000", "Тракторы малые", "010 1100000", 3},
    {"010 1111000", "Трактор садовый", "010 1110000", 4},
    {"010 1112000", "Мотоблок", "010 1110000", 4},
    {"010 1120000", "Тракторы большие", "010 1100000", 3},
    {"010 1200000", "Машины для почвы", "010 0000000", 2},
    {"010 1210000", "Плуги", "010 1200000", 3},
    {"020 0000000", "ЛЕСНАЯ ПРОДУКЦИЯ", "", 1},
    {"020 1100000", "Лес круглый", "020 0000000", 2},
    {"020 1110000", "Бревна", "020 1100000", 3},
    {"020 1200000", "Тракторы трелевочные", "020 0000000", 2},
    {"020 1300000", "Пиломатериалы", "020 0000000", 2},
    {"020 1310000", "Доски", "020 1300000", 3},
    {"020 1311000", "Доски обрезные", "020 1310000", 4},
    {"020 1320000", "Брус лесной", "020 1300000", 3},
    {"030 0000000", "УСЛУГИ", "", 1},
    {"040 0000000", "МАШИНЫ ПРОЧИЕ", "", 1},
    {"040 1100000", "Машины лесные", "040 0000000", 2},
};
constexpr int kMaxLevel = 4;

QStringList fixtureLines()
{
    QStringList lines;
    for (const FixtureRow &r : kRows)
        lines << QString::fromUtf8(r.code) + '|' + QString::fromUtf8(r.name) + '|' +
                     QString::fromUtf8(r.parent) + '|' + QString::number(r.level) + '|';
    return lines;
}

// Saved lists in the catalogue, in catalogue order: unmarked and marked codes.
struct SavedList
{
    const char *name;
    QStringList unselected;
    QStringList selected;
};
const QList<SavedList> &savedLists()
{
    static const QList<SavedList> lists{
        {"mixed", {"010 1100000", "020 0000000", "020 1310000"}, {"030 0000000"}},
        {"deep", {"010 0000000", "010 1110000"}, {"010 1111000", "040 1100000"}},
        {"marked", {}, {"020 1100000", "020 1200000", "010 0000000"}},
        {"top", {"010 0000000", "020 0000000", "030 0000000", "040 0000000"}, {}},
        {"empty", {}, {}},
        {"both", {"020 1300000", "020 1320000"}, {"020 1320000", "010 1200000"}},
    };
    return lists;
}

QString codeSetText(const QStringList &codes)
{
    if (codes.isEmpty())
        return {};
    return QStringLiteral("('") + codes.join(QStringLiteral("','")) + QStringLiteral("')");
}

// What the user types into the search windows.
const QStringList kCodeParts{"11", "0 1", "13", "2000", "99", "0000000", "12", "311"};
const QStringList kNameWords{"трактор", "ЛЕС", "машин", "доски", "брус", "нет такого"};

// ------------------------------------------------------------------------------------------ reference

// The classifier as the reference knows it.
struct KnownCodes
{
    QStringList codes; // in code order
    QHash<QString, QString> name;
    QHash<QString, QString> parent;
    QHash<QString, int> level;

    KnownCodes()
    {
        for (const FixtureRow &r : kRows) {
            const QString c = QString::fromUtf8(r.code);
            codes << c;
            name.insert(c, QString::fromUtf8(r.name));
            parent.insert(c, QString::fromUtf8(r.parent));
            level.insert(c, r.level);
        }
    }
    QStringList childrenOf(const QString &code) const
    {
        QStringList out;
        for (const QString &c : codes)
            if (parent.value(c) == code)
                out << c;
        return out;
    }
    // The code and every code below it.
    QStringList subtree(const QString &code) const
    {
        QStringList out{code};
        for (qsizetype i = 0; i < out.size(); ++i)
            out << childrenOf(out.at(i));
        std::sort(out.begin(), out.end());
        return out;
    }
};

struct ListState
{
    QStringList rows; // in code order
    QSet<QString> marked;
};

// The working list, its search, its undo journal and the code tree, as the description has them, with
// the two amendments: the code sets always describe the rows shown (so a command that adds to them or
// takes from them keeps every other row as it was shown), and a code set never holds a code twice.
struct Reference
{
    const KnownCodes &cls;
    ListState list;
    std::optional<QString> current; // unset where the description leaves the cursor open
    QStringList expectedTexts;      // what the user is told, as the scripted user records it

    // Undo journal: the list of the last snapshot, and whether "Откат списка" is offered.
    std::optional<ListState> snapshot;
    bool undoOffered = false;

    // Search: mode 0 exact code (F3 does nothing), 1 part of code, 2 grouping names, -1 ended.
    int mode = 0;
    QString text;
    QStringList scan; // the list's codes when the search started, walked by F3
    qsizetype scanPos = 0;
    QStringList matches; // the classifier's matching codes, in code order

    // Code tree
    bool treeShown = false;
    QSet<QString> expanded;
    QString treeCurrent;
    bool treeUndoSaved = false;

    explicit Reference(const KnownCodes &c) : cls(c)
    {
        list.rows = levelOne();
        current = list.rows.first();
    }

    QStringList levelOne() const
    {
        QStringList out;
        for (const QString &c : cls.codes)
            if (cls.level.value(c) == 1)
                out << c;
        return out;
    }
    QSet<QString> levelOneSet() const
    {
        const QStringList codes = levelOne();
        return QSet<QString>(codes.begin(), codes.end());
    }
    static QStringList sorted(QSet<QString> codes)
    {
        QStringList out(codes.begin(), codes.end());
        std::sort(out.begin(), out.end());
        return out;
    }
    QSet<QString> rowSet() const { return QSet<QString>(list.rows.begin(), list.rows.end()); }
    bool inList(const QString &c) const { return list.rows.contains(c); }
    int rowOf(const QString &c) const { return int(list.rows.indexOf(c)); }
    void setRows(const QSet<QString> &rows)
    {
        list.rows = sorted(rows);
        list.marked.intersect(rows);
    }
    void takeSnapshot()
    {
        snapshot = list;
        undoOffered = true;
    }

    // ---- moves and marks
    void toggle(const QString &c)
    {
        if (!list.marked.remove(c))
            list.marked.insert(c);
    }
    void insertKey(int row)
    {
        toggle(list.rows.at(row));
        current = list.rows.at(std::min(row + 1, int(list.rows.size()) - 1));
    }
    void range(int first, int last)
    {
        if (first != last)
            for (int r = std::min(first, last); r <= std::max(first, last); ++r)
                toggle(list.rows.at(r));
        current = list.rows.at(std::max(first, last));
    }
    void markAll() { list.marked = rowSet(); }
    void unmarkAll() { list.marked.clear(); }
    void invert() { list.marked = rowSet() - list.marked; }

    // ---- levels
    void levelDown(int row)
    {
        const QString code = list.rows.at(row);
        current = code;
        const QStringList children = cls.childrenOf(code);
        if (cls.level.value(code) == kMaxLevel || children.isEmpty()) {
            expectedTexts << "beep"
                          << "info: Ниже уровней нет";
            return;
        }
        takeSnapshot();
        setRows(QSet<QString>(children.begin(), children.end()) + list.marked);
        current = children.first();
    }
    void levelUp(int row)
    {
        const QString code = list.rows.at(row);
        current = code;
        if (cls.level.value(code) == 1) {
            expectedTexts << "beep"
                          << "info: Выше уровней нет";
            return;
        }
        const QString parent = cls.parent.value(code);
        const QStringList siblings = cls.childrenOf(cls.parent.value(parent));
        takeSnapshot();
        setRows(QSet<QString>(siblings.begin(), siblings.end()) + list.marked);
        current = parent;
    }
    void top()
    {
        takeSnapshot();
        list.marked.clear();
        setRows(levelOneSet());
        current.reset();
    }

    // ---- deletions
    void deleteCurrent(int row)
    {
        if (list.rows.size() < 2) {
            expectedTexts << "info: Все коды из списка удалить нельзя";
            return;
        }
        takeSnapshot();
        const QString code = list.rows.at(row);
        const bool last = row == list.rows.size() - 1;
        QSet<QString> rows = rowSet();
        rows.remove(code);
        setRows(rows);
        current = last ? list.rows.last() : list.rows.at(row);
    }
    void deleteMarked()
    {
        if (list.marked.isEmpty()) {
            expectedTexts << "info: Нет кодов для удаления";
            return;
        }
        if (list.marked.size() == list.rows.size()) {
            expectedTexts << "info: Все коды из списка удалить нельзя";
            return;
        }
        takeSnapshot();
        setRows(rowSet() - list.marked);
        current.reset();
    }
    void deleteUnmarked()
    {
        if (list.marked.size() == list.rows.size()) {
            expectedTexts << "info: Нет кодов для удаления";
            return;
        }
        if (list.marked.isEmpty()) {
            expectedTexts << "info: Все коды из списка удалить нельзя";
            return;
        }
        takeSnapshot();
        setRows(list.marked);
        current.reset();
    }

    // ---- undo
    void undo()
    {
        list = *snapshot;
        snapshot.reset();
        undoOffered = false;
        current.reset();
    }

    // ---- searches
    void addCode(const QString &code)
    {
        QSet<QString> rows = rowSet();
        rows.insert(code);
        setRows(rows);
        current = code;
    }
    // "Найти код"; no text: cancelled.
    void findCode(const std::optional<QString> &typed)
    {
        takeSnapshot();
        expectedTexts << "input: Код:";
        if (!typed)
            return;
        mode = 0;
        QString code = typed->toUpper();
        if (!code.contains(' '))
            code = code.size() <= 3 ? QString(code + QLatin1Char(' '))
                                    : QString(code.left(3) + QLatin1Char(' ') + code.mid(3));
        if (inList(code))
            current = code;
        else if (cls.codes.contains(code))
            addCode(code);
        else
            expectedTexts << "info: Код не найден";
    }
    void startSearch(int newMode, const QString &newText,
                     const std::function<bool(const QString &)> &matching)
    {
        mode = newMode;
        text = newText;
        matches.clear();
        for (const QString &c : cls.codes)
            if (matching(c))
                matches << c;
        scan = list.rows;
        scanPos = 0;
    }
    bool codeMatches(const QString &c) const
    {
        return mode == 1 ? c.contains(text) : cls.name.value(c).toUpper().contains(text.toUpper());
    }
    // The next code of the scan still in the list that matches; the cursor goes to it.
    bool nextInList()
    {
        while (scanPos < scan.size()) {
            const QString c = scan.at(scanPos++);
            if (!matches.contains(c) || !codeMatches(c) || !inList(c))
                continue;
            current = c;
            return true;
        }
        return false;
    }
    // The first classifier match the list does not show is added, unmarked. The description's walk
    // skips only the unmarked codes and stops on a marked one just to move the cursor there; with the
    // sets always true (the first amendment) it would stop on that code at every F3 and never add
    // another, so the walk passes over every code the list shows.
    bool nextInClassifier()
    {
        for (const QString &c : std::as_const(matches)) {
            if (inList(c))
                continue;
            addCode(c);
            return true;
        }
        return false;
    }
    // "Найти часть кода"; no text: cancelled.
    void findPart(const std::optional<QString> &typed)
    {
        takeSnapshot();
        expectedTexts << "input: Контекст:";
        if (!typed)
            return;
        const QString upper = typed->toUpper();
        startSearch(1, upper, [&upper](const QString &c) { return c.contains(upper); });
        if (!nextInList() && !nextInClassifier())
            expectedTexts << "info: Код не найден";
    }
    // "Найти контекст в наименованиях группировок"; no text: cancelled.
    void findName(const std::optional<QString> &typed)
    {
        takeSnapshot();
        expectedTexts << "input: Контекст:";
        if (!typed)
            return;
        const QString upper = typed->toUpper();
        startSearch(2, *typed,
                    [this, &upper](const QString &c) { return cls.name.value(c).toUpper().contains(upper); });
        if (!nextInList() && !nextInClassifier())
            expectedTexts << "info: Контекст не найден";
    }
    void continueSearch()
    {
        if (mode == 0)
            return;
        if (mode == -1 || (!nextInList() && !nextInClassifier()))
            expectedTexts << "info: Код не найден";
    }
    void endSearch()
    {
        mode = -1;
        scan.clear();
        scanPos = 0;
    }

    // ---- codes below the current one: 0 mark, 1 unmark, 2 list
    void expand(int row, int how)
    {
        const QString code = list.rows.at(row);
        current = code;
        if (cls.level.value(code) >= kMaxLevel) {
            expectedTexts << "beep"
                          << "info: Ниже уровней нет";
            return;
        }
        takeSnapshot();
        const QStringList sub = cls.subtree(code);
        if (sub.size() == 1) {
            expectedTexts << "beep"
                          << "info: Ниже уровней нет";
            return;
        }
        const QSet<QString> below(sub.begin(), sub.end());
        if (how == 0) {
            setRows(rowSet() + below);
            list.marked += below;
        } else if (how == 1) {
            list.marked -= below;
        } else {
            list.marked.clear();
            setRows(below);
        }
    }

    // ---- combining with a saved list: 0 replace, 1 unite, 2 intersect, 3 exclude
    void combine(const SavedList &saved, int how)
    {
        takeSnapshot();
        current.reset();
        const QSet<QString> u(saved.unselected.begin(), saved.unselected.end());
        const QSet<QString> s(saved.selected.begin(), saved.selected.end());
        const QSet<QString> all = u + s;
        const QSet<QString> unmarked = rowSet() - list.marked;
        switch (how) {
        case 0:
            if (all.isEmpty()) {
                list.marked.clear();
                setRows(levelOneSet());
            } else {
                list.marked = s;
                setRows(all);
            }
            return;
        case 1:
            setRows(rowSet() + all);
            list.marked += s;
            return;
        default:
            break;
        }
        const QSet<QString> keepUnmarked = how == 2 ? (unmarked & all) : (unmarked - all);
        const QSet<QString> keepMarked = how == 2 ? (list.marked & all) : (list.marked - all);
        if (keepUnmarked.isEmpty() && keepMarked.isEmpty()) {
            expectedTexts << "info: Результирующий список пуст.\nБудет восстановлен текущий";
            return;
        }
        list.marked = keepMarked;
        setRows(keepUnmarked + keepMarked);
    }

    // ---- the context search window: 0 replace, 1 unite, 2 intersect, 3 exclude
    QStringList contextFound(bool whole, const QString &word) const
    {
        const QSet<QString> unmarked = rowSet() - list.marked;
        QStringList found;
        for (const QString &c : cls.codes)
            if (cls.name.value(c).toUpper().contains(word.toUpper()) && (whole || unmarked.contains(c)))
                found << c;
        return found;
    }
    void contextSearch(bool whole, const QString &word, int how)
    {
        const QStringList found = contextFound(whole, word);
        if (found.isEmpty()) {
            expectedTexts << "info: Нет кодов, соответствующих заданным условиям поиска";
            return;
        }
        combine(SavedList{"found", found, {}}, how);
    }

    // ---- code tree
    bool expandable(const QString &c) const
    {
        return cls.level.value(c) != kMaxLevel && !cls.childrenOf(c).isEmpty();
    }
    bool treeVisible(const QString &c) const
    {
        for (QString p = cls.parent.value(c); !p.isEmpty(); p = cls.parent.value(p))
            if (!expanded.contains(p))
                return false;
        return true;
    }
    QStringList visibleNodes() const
    {
        QStringList out;
        if (treeShown)
            for (const QString &c : cls.codes)
                if (treeVisible(c))
                    out << c;
        return out;
    }
    void showTree(bool show)
    {
        treeShown = show;
        expanded.clear();
        treeCurrent.clear();
        treeUndoSaved = false;
    }
    // A node becomes the tree's current one: the list shows it alone.
    void treeSelect(const QString &c)
    {
        if (c == treeCurrent)
            return;
        treeCurrent = c;
        list.marked.clear();
        list.rows = QStringList{c};
        current = c;
        undoOffered = true;
    }
    void treeExpand(const QString &c)
    {
        if (!treeUndoSaved) {
            takeSnapshot();
            treeUndoSaved = true;
        }
        const QStringList children = cls.childrenOf(c);
        if (children.size() == 1) // one child is loaded anew, with its own subtree folded
            for (const QString &d : cls.subtree(children.first()))
                expanded.remove(d);
        expanded.insert(c);
        treeSelect(children.first());
    }
    void treeCollapse(const QString &c)
    {
        expanded.remove(c);
        treeSelect(c);
    }
};

// ------------------------------------------------------------------------------------------ the run

class Run
{
public:
    Run(CatalogHarness &h, quint32 seed) : h(h), rng(seed), ref(cls) {}

    // False when the program and the reference part; the test has failed then, saying where.
    bool step(int number)
    {
        m_number = number;
        const QString command = runOne();
        history << QStringLiteral("%1: %2").arg(number).arg(command);
        if (qEnvironmentVariableIsSet("VORN_RANDOM_TRACE"))
            qInfo().noquote() << history.last() << "->" << shownRows() << "marked" << shownMarks();
        if (QTest::currentTestFailed())
            return report(QStringLiteral("the step could not be taken"));
        return compare();
    }

    QStringList history;

private:
    int pick(int n) { return int(rng.bounded(quint32(n))); }
    template <typename T> const T &pickOf(const QList<T> &items) { return items.at(pick(int(items.size()))); }

    // ---- the screen
    QAbstractItemModel *gridModel() const { return h.grid()->model(); }
    QStringList shownRows() const
    {
        QStringList out;
        for (int r = 0; r < gridModel()->rowCount(); ++r)
            out << gridModel()->index(r, 0).data().toString();
        return out;
    }
    QStringList shownMarks() const
    {
        QStringList out;
        for (int r = 0; r < gridModel()->rowCount(); ++r)
            if (gridModel()->index(r, 0).data(WorkingListModel::MarkedRole).toBool())
                out << gridModel()->index(r, 0).data().toString();
        return out;
    }
    int currentRow() const { return h.grid()->currentIndex().row(); }
    QString currentCode() const
    {
        const int r = currentRow();
        return r >= 0 ? gridModel()->index(r, 0).data().toString() : QString();
    }
    QTreeWidget *tree() const { return h.form->findChild<QTreeWidget *>(QStringLiteral("TreeView1")); }
    QTreeWidgetItem *treeItem(const QString &code) const
    {
        const QList<QTreeWidgetItem *> found = tree()->findItems(code, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }

    // ---- the user's hands
    void clickRow(int row, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers modifiers = {})
    {
        const QModelIndex index = gridModel()->index(row, 0);
        h.grid()->scrollTo(index);
        QTest::mouseClick(h.grid()->viewport(), button, modifiers, h.grid()->visualRect(index).center());
    }
    void doubleClickRow(int row)
    {
        const QModelIndex index = gridModel()->index(row, 0);
        h.grid()->scrollTo(index);
        QTest::mouseDClick(h.grid()->viewport(), Qt::LeftButton, Qt::NoModifier,
                           h.grid()->visualRect(index).center());
    }
    // The keys of the grid reach it only when it has the focus: the user clicks the current row first.
    void focusGrid()
    {
        QCoreApplication::processEvents();
        // A closed modal window gives the activation back through the window manager; the offscreen
        // platform has none, so the user's click into the main window activates it here.
        if (!QApplication::activeWindow()) {
            h.form->activateWindow();
            if (!QTest::qWaitForWindowActive(h.form.get()))
                qWarning("the main window did not become active");
        }
        if (QApplication::focusWidget() == h.grid())
            return;
        clickRow(std::max(currentRow(), 0));
        ref.current = currentCode();
    }
    // One of the ways the user gives a command: a key to the grid, or a menu item or toolbar button.
    void keyOrAction(int key, Qt::KeyboardModifiers modifiers, const QStringList &actions)
    {
        const int way = pick(int(actions.size()) + (key ? 1 : 0));
        if (way < actions.size()) {
            (void)h.trigger(actions.at(way)); // a failure has failed the test, naming the item
        } else {
            focusGrid();
            (void)h.key(key, modifiers);
        }
    }
    // The row the command works on: the current row, moved first by a click now and then.
    int workingRow()
    {
        if (pick(3) == 0) {
            const int row = pick(int(ref.list.rows.size()));
            clickRow(row);
            ref.current = ref.list.rows.at(row);
        }
        if (!ref.current) // the description leaves it open: the program's is as good as any
            ref.current = currentCode();
        return ref.rowOf(*ref.current);
    }
    std::optional<QString> typed(const QStringList &choices)
    {
        if (pick(8) == 0)
            return std::nullopt; // cancelled
        const QString text = pickOf(choices);
        h.ui.texts.enqueue(text);
        return text;
    }

    // ---- one random command; returns what was done, for the history. A step the user could not take
    // has failed the test, naming it; step() stops the run there, so the helpers' results are not kept.
    QString runOne()
    {
        const int n = int(ref.list.rows.size());
        switch (pick(25)) {
        case 0:
        case 1: { // move with a key
            focusGrid();
            const int row = ref.rowOf(currentCode());
            static const QList<std::pair<int, Qt::KeyboardModifiers>> keys{
                {Qt::Key_Down, {}},
                {Qt::Key_Up, {}},
                {Qt::Key_Home, Qt::ControlModifier},
                {Qt::Key_End, Qt::ControlModifier}};
            const auto [key, modifiers] = pickOf(keys);
            (void)h.key(key, modifiers);
            const int target = key == Qt::Key_Down   ? std::min(row + 1, n - 1)
                               : key == Qt::Key_Up   ? std::max(row - 1, 0)
                               : key == Qt::Key_Home ? 0
                                                     : n - 1;
            ref.current = ref.list.rows.at(target);
            return QStringLiteral("key %1").arg(detail::keyName(key, modifiers));
        }
        case 2: { // a plain click
            const int row = pick(n);
            clickRow(row);
            ref.current = ref.list.rows.at(row);
            return QStringLiteral("click %1").arg(ref.list.rows.at(row));
        }
        case 3:
        case 4: { // one level down
            const int way = pick(3);
            if (way == 0) {
                const int row = pick(n);
                const QString code = ref.list.rows.at(row);
                doubleClickRow(row);
                ref.levelDown(row);
                return QStringLiteral("double click %1").arg(code);
            }
            const int row = workingRow();
            const QString code = ref.list.rows.at(row);
            // The menu item and the button are disabled on the last level: the user presses Enter there.
            if (way == 1 || ref.cls.level.value(code) == kMaxLevel) {
                focusGrid();
                (void)h.key(Qt::Key_Return);
            } else {
                (void)h.trigger(pick(2) ? QStringLiteral("MGDown") : QStringLiteral("TBNext"));
            }
            ref.levelDown(row);
            return QStringLiteral("level down from %1").arg(code);
        }
        case 5: { // one level up
            if (pick(3) == 0) {
                const int row = pick(n);
                const QString code = ref.list.rows.at(row);
                clickRow(row, Qt::RightButton);
                ref.levelUp(row);
                return QStringLiteral("right click %1").arg(code);
            }
            const int row = workingRow();
            const QString code = ref.list.rows.at(row);
            // Disabled on level 1: the user presses Backspace there.
            keyOrAction(Qt::Key_Backspace, {},
                        ref.cls.level.value(code) == 1 ? QStringList{} : QStringList{"MGUp", "TBPrior"});
            ref.levelUp(row);
            return QStringLiteral("level up from %1").arg(code);
        }
        case 6: // the top level
            keyOrAction(Qt::Key_Up, Qt::ControlModifier, {"MGTop", "TBTop"});
            ref.top();
            return QStringLiteral("top level");
        case 7:
        case 8: { // marks one by one
            if (pick(2)) {
                const int row = pick(n);
                const QString code = ref.list.rows.at(row);
                clickRow(row, pick(2) ? Qt::LeftButton : Qt::RightButton, Qt::ControlModifier);
                ref.toggle(code);
                ref.current = code;
                return QStringLiteral("ctrl click %1").arg(code);
            }
            focusGrid();
            const int row = ref.rowOf(currentCode());
            (void)h.key(Qt::Key_Insert);
            const QString code = ref.list.rows.at(row);
            ref.insertKey(row);
            return QStringLiteral("Insert on %1").arg(code);
        }
        case 9: { // a range of marks
            const int first = pick(n);
            const int last = pick(n);
            clickRow(first, Qt::RightButton, Qt::ShiftModifier);
            clickRow(last, Qt::RightButton, Qt::ShiftModifier);
            const QString what =
                QStringLiteral("range %1 .. %2").arg(ref.list.rows.at(first), ref.list.rows.at(last));
            ref.range(first, last);
            return what;
        }
        case 10: { // all marks at once
            switch (pick(3)) {
            case 0:
                keyOrAction(Qt::Key_Plus, Qt::KeypadModifier, {"MASel", "TBSelect"});
                ref.markAll();
                return QStringLiteral("mark all");
            case 1:
                keyOrAction(Qt::Key_Minus, Qt::KeypadModifier, {"MNSel", "TBUnselect"});
                ref.unmarkAll();
                return QStringLiteral("unmark all");
            default:
                keyOrAction(Qt::Key_Asterisk, Qt::KeypadModifier, {"MISel", "TBReverse"});
                ref.invert();
                return QStringLiteral("invert marks");
            }
        }
        case 11:
        case 12: { // deletions
            switch (pick(3)) {
            case 0: {
                const int row = workingRow();
                const QString code = ref.list.rows.at(row);
                focusGrid(); // the deletion of the current code asks for the grid's focus
                keyOrAction(Qt::Key_Delete, {}, {"MDel", "TBDelete"});
                ref.deleteCurrent(row);
                return QStringLiteral("delete %1").arg(code);
            }
            case 1:
                keyOrAction(Qt::Key_Delete, Qt::ControlModifier, {"MSDel", "TBSelDel"});
                ref.deleteMarked();
                return QStringLiteral("delete marked");
            default:
                keyOrAction(Qt::Key_Delete, Qt::AltModifier, {"MUDel", "TBUnSelDel"});
                ref.deleteUnmarked();
                return QStringLiteral("delete unmarked");
            }
        }
        case 13: { // find a code
            QStringList choices;
            for (const QString &c : cls.codes)
                choices << c << QString(c).remove(' ');
            choices << QStringLiteral("9999999999");
            const std::optional<QString> text = typed(choices);
            (void)h.trigger(pick(2) ? QStringLiteral("MFind") : QStringLiteral("TBFind"));
            ref.findCode(text);
            return QStringLiteral("find code \"%1\"").arg(text.value_or(QStringLiteral("(cancelled)")));
        }
        case 14: { // find a part of a code
            const std::optional<QString> text = typed(kCodeParts);
            (void)h.trigger(pick(2) ? QStringLiteral("MContext") : QStringLiteral("TBContext"));
            ref.findPart(text);
            return QStringLiteral("find part \"%1\"").arg(text.value_or(QStringLiteral("(cancelled)")));
        }
        case 15: { // find a text in the grouping names
            const std::optional<QString> text = typed(kNameWords);
            (void)h.trigger(QStringLiteral("MGNFind"));
            ref.findName(text);
            return QStringLiteral("find name \"%1\"").arg(text.value_or(QStringLiteral("(cancelled)")));
        }
        case 16:
        case 17: // continue the search
            keyOrAction(Qt::Key_F3, {}, {"MFCont", "TBF3"});
            ref.continueSearch();
            return QStringLiteral("F3");
        case 18: // end the search
            focusGrid();
            (void)h.key(Qt::Key_Escape);
            ref.endSearch();
            return QStringLiteral("Esc");
        case 19: { // roll back
            // Offered after a tree selection with no snapshot left, the rollback rebuilds from copies
            // of the sets that the description ties to no command the user sees; it is left out then.
            if (!ref.undoOffered || !ref.snapshot)
                return QStringLiteral("(no rollback offered)");
            if (pick(2)) {
                (void)h.trigger(QStringLiteral("MUndo"));
            } else {
                focusGrid();
                (void)h.key(Qt::Key_Z, Qt::ControlModifier);
            }
            ref.undo();
            return QStringLiteral("rollback");
        }
        case 20: { // codes below the current one
            const int row = workingRow();
            const QString code = ref.list.rows.at(row);
            const int how = pick(3);
            static const QList<QStringList> actions{
                {"MAllDownSel", "TBAllDown"}, {"MAllDownUn", "TBAllDownUn"}, {"MAllDownCodes"}};
            (void)h.trigger(pickOf(actions.at(how)));
            ref.expand(row, how);
            static const char *const what[] = {"mark", "unmark", "list"};
            return QStringLiteral("%1 all below %2").arg(QString::fromLatin1(what[how]), code);
        }
        case 21:
        case 22: { // combine with a saved list
            const int index = pick(int(savedLists().size()));
            const int how = pick(4);
            static const QStringList modes{"MMr", "MMi", "MMc", "MMe"};
            (void)h.trigger(pick(2) ? QStringLiteral("MLLoad") : QStringLiteral("TBOpen"));
            if (QTest::currentTestFailed() || !h.catalog()->isVisible())
                return QStringLiteral("open the catalogue (not shown)");
            h.selectCatalogRow(index);
            (void)h.catalogTrigger(modes.at(how));
            (void)h.catalogKey(Qt::Key_Return);
            ref.combine(savedLists().at(index), how);
            return QStringLiteral("open list %1 with %2")
                .arg(QString::fromLatin1(savedLists().at(index).name), modes.at(how));
        }
        case 23:
            return contextWindowCommand();
        default:
            return treeCommand();
        }
    }

    // The context search window: a text searched in the grouping names of the whole classifier or of the
    // list's unmarked codes, then combined with the list.
    QString contextWindowCommand()
    {
        // Searched among no unmarked code, the statement is refused: the user searches the whole classifier.
        const bool whole = ref.list.marked.size() == ref.list.rows.size() || pick(2);
        const QString word = pickOf(kNameWords);
        const int how = pick(4);
        static const QStringList combines{"MFRepl", "MFAdd", "MFCross", "MFExcl"};
        bool ran = false;
        QTimer::singleShot(0, h.form.get(), [&]() {
            auto *w = h.form->findChild<TContextFinding *>(QStringLiteral("TContextFinding"));
            if (!w || !w->isVisible())
                return;
            ran = true;
            w->contextString()->clearEditText();
            if (sendText(word)) {
                QTest::mouseClick(w->searchButton(), Qt::LeftButton);
                if (w->action(QStringLiteral("MFExec"))->isEnabled())
                    (void)triggerAction(w, combines.at(how));
            }
            if (w->isVisible())
                (void)triggerAction(w, QStringLiteral("MFExit"));
        });
        (void)h.trigger(!whole    ? QStringLiteral("MSearchC")
                        : pick(2) ? QStringLiteral("MSearch")
                                  : QStringLiteral("TBCSearch"));
        if (!ran)
            QTest::qFail("the context search window did not open", __FILE__, __LINE__);
        ref.contextSearch(whole, word, how);
        return QStringLiteral("%1 \"%2\", %3")
            .arg(whole ? QStringLiteral("context search") : QStringLiteral("search in the list"), word,
                 combines.at(how));
    }

    QString treeCommand()
    {
        const QStringList visible = ref.visibleNodes();
        const int what = ref.treeShown ? pick(8) : 0;
        if (what == 0) {
            (void)h.trigger(QStringLiteral("MTreeView"));
            ref.showTree(!ref.treeShown);
            return ref.treeShown ? QStringLiteral("show the tree") : QStringLiteral("hide the tree");
        }
        if (what <= 3) {
            QStringList closed;
            for (const QString &c : visible)
                if (ref.expandable(c) && !ref.expanded.contains(c))
                    closed << c;
            if (!closed.isEmpty()) {
                const QString code = pickOf(closed);
                tree()->expandItem(treeItem(code));
                ref.treeExpand(code);
                return QStringLiteral("expand %1 in the tree").arg(code);
            }
        }
        if (what == 4) {
            const QStringList open(ref.expanded.begin(), ref.expanded.end());
            if (!open.isEmpty()) {
                QStringList shown;
                for (const QString &c : open)
                    if (ref.treeVisible(c))
                        shown << c;
                if (!shown.isEmpty()) {
                    std::sort(shown.begin(), shown.end());
                    const QString code = pickOf(shown);
                    tree()->collapseItem(treeItem(code));
                    ref.treeCollapse(code);
                    return QStringLiteral("collapse %1 in the tree").arg(code);
                }
            }
        }
        const QString code = pickOf(visible);
        QTreeWidgetItem *item = treeItem(code);
        if (!item) {
            QTest::qFail(qPrintable(QStringLiteral("the tree shows no node %1").arg(code)), __FILE__,
                         __LINE__);
            return QStringLiteral("click %1 in the tree").arg(code);
        }
        tree()->scrollToItem(item);
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          tree()->visualItemRect(item).center());
        ref.treeSelect(code);
        return QStringLiteral("click %1 in the tree").arg(code);
    }

    // ---- checks
    bool report(const QString &what)
    {
        const qsizetype from = std::max<qsizetype>(0, history.size() - 40);
        QTest::qFail(qPrintable(QStringLiteral("step %1: %2\nlast commands:\n  %3")
                                    .arg(m_number)
                                    .arg(what, history.mid(from).join(QStringLiteral("\n  ")))),
                     __FILE__, __LINE__);
        return false;
    }
    template <typename T> bool same(const char *what, const T &seen, const T &expected)
    {
        if (seen == expected)
            return true;
        QString s, e;
        QDebug(&s).noquote() << seen;
        QDebug(&e).noquote() << expected;
        return report(
            QStringLiteral("%1 differ\n   seen: %2\n   expected: %3").arg(QString::fromLatin1(what), s, e));
    }
    bool compare()
    {
        QCoreApplication::processEvents();
        if (!same("rows", shownRows(), ref.list.rows))
            return false;
        if (!same("marks", shownMarks(), Reference::sorted(ref.list.marked)))
            return false;
        if (ref.current && !same("current code", currentCode(), *ref.current))
            return false;
        ref.current = currentCode();
        if (!same("texts shown", h.ui.take(), ref.expectedTexts))
            return false;
        ref.expectedTexts.clear();
        if (!same("unanswered questions", int(h.ui.texts.size()), 0))
            return false;
        if (!same("code count", h.status(0), QStringLiteral("Кодов: %1").arg(ref.list.rows.size())))
            return false;
        if (!same("mark count", h.status(1), QStringLiteral("Выделено: %1").arg(ref.list.marked.size())))
            return false;
        if (!same("\"Откат списка\" offered", h.action(QStringLiteral("MUndo"))->isEnabled(),
                  ref.undoOffered))
            return false;
        // The level commands follow the level of the current code.
        const int level = ref.cls.level.value(currentCode());
        for (const char *name : {"MGDown", "TBNext"})
            if (!same(name, h.action(QString::fromLatin1(name))->isEnabled(), level != kMaxLevel))
                return false;
        for (const char *name : {"MGUp", "TBPrior"})
            if (!same(name, h.action(QString::fromLatin1(name))->isEnabled(), level != 1))
                return false;
        return true;
    }

    CatalogHarness &h;
    QRandomGenerator rng;
    KnownCodes cls;
    Reference ref;
    int m_number = 0;
};

quint32 seedFromEnvironment(bool *given)
{
    bool ok = false;
    const quint32 seed = qEnvironmentVariable("VORN_RANDOM_SEED").toUInt(&ok);
    *given = ok;
    return seed;
}

} // namespace

class TestRandomCommands : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { VORN_VERIFY_ERROR_LOG(); }

    void commandsAgreeWithTheReference_data()
    {
        QTest::addColumn<quint32>("seed");
        bool given = false;
        const quint32 seed = seedFromEnvironment(&given);
        if (given) {
            QTest::newRow("VORN_RANDOM_SEED") << seed;
            return;
        }
        // clang-format off
        QTest::newRow("seed 20261213") << quint32(20261213);
        QTest::newRow("seed 7")        << quint32(7);
        // clang-format on
    }
    void commandsAgreeWithTheReference()
    {
        QFETCH(quint32, seed);
        bool ok = false;
        int steps = qEnvironmentVariable("VORN_RANDOM_STEPS").toInt(&ok);
        if (!ok || steps <= 0)
            steps = 400;
        qInfo("seed %u, %d steps (VORN_RANDOM_SEED and VORN_RANDOM_STEPS replay or change the run)", seed,
              steps);

        Environment env(fixtureLines());
        CatalogHarness h(env);
        QVERIFY(h.start());
        for (const SavedList &saved : savedLists())
            h.addRow(env.path(""), QString::fromLatin1(saved.name), "List",
                     "[List]\r\nBase=OKVED\r\nUnselect=" + codeSetText(saved.unselected).toLatin1() +
                         "\r\nSelect=" + codeSetText(saved.selected).toLatin1() + "\r\n");

        Run run(h, seed);
        for (int i = 1; i <= steps; ++i)
            if (!run.step(i))
                return;
        QVERIFY(h.close(Interaction::Answer::No));
    }
};

VORN_GUI_TEST_MAIN(TestRandomCommands)
#include "tst_randomcommands.moc"
