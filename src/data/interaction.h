#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace vorn {

// Everything that asks or tells the user goes through this interface. The program shows real dialogs;
// tests answer from a script and record every text shown.
class Interaction
{
public:
    enum class Answer { Yes, No, Cancel };

    virtual ~Interaction() = default;

    virtual void information(const QString &text) = 0; // plain message box
    virtual void error(const QString &text) = 0;       // error box with one OK button
    [[nodiscard]] virtual Answer askYesNoCancel(const QString &text) = 0;
    [[nodiscard]] virtual bool askYesNo(const QString &text) = 0;
    virtual void beep() = 0;
    // A line of text; nothing when the user cancels.
    [[nodiscard]] virtual std::optional<QString> askText(const QString &title, const QString &prompt,
                                                         const QString &initial) = 0;
    // The text to find for the code and name searches, asked with the search window's caption and label;
    // nothing when the user cancels. The program has a window of its own for it.
    [[nodiscard]] virtual std::optional<QString> askSearchText(const QString &caption, const QString &label)
    {
        return askText(caption, label, {});
    }
    // One of `items`, by its index; nothing when the user cancels.
    [[nodiscard]] virtual std::optional<int> askChoice(const QString &title, const QString &prompt,
                                                       const QStringList &items) = 0;
    // File dialogs; an empty text when the user cancels.
    [[nodiscard]] virtual QString saveFileName(const QString &title, const QString &folder,
                                               const QString &filter) = 0;
    [[nodiscard]] virtual QString openFileName(const QString &title, const QString &folder,
                                               const QString &filter) = 0;
};

// Long operations show the wait cursor, a wait text and the progress bar; they are given back by
// BusyScope on every path.
class Feedback
{
public:
    virtual ~Feedback() = default;
    virtual void pushBusyCursor() = 0;
    virtual void popBusyCursor() = 0;
    virtual QString waitText() const = 0;
    virtual void setWaitText(const QString &text) = 0;
    virtual void setProgress(int percent) = 0; // 0 to 100
    // Work running in the background (an index being built) shows its text and progress only while no
    // long operation of the user's is busy, and gives the text and the bar back as it found them; the
    // user's operation never sees them moved. Ignored where nothing is shown.
    virtual void setBackgroundProgress(const QString & /*text*/, int /*percent*/) {}
    virtual void endBackgroundProgress() {}
};

// Shows the wait cursor and, when given, a wait text for its lifetime; on leaving, puts back the earlier
// wait text (unless something newer, such as the unit of measure of the current code, was written there
// meanwhile) and clears the progress bar, whichever way the scope is left.
class BusyScope
{
public:
    // Kept in a named variable: a temporary would give the cursor back at once.
    [[nodiscard]] explicit BusyScope(Feedback *feedback, const QString &waitText = {}, bool showText = false)
        : m_feedback(feedback)
    {
        if (!m_feedback)
            return;
        // Busy first: background work then gives the text back, and this scope keeps the user's own.
        m_feedback->pushBusyCursor();
        m_previousText = m_feedback->waitText();
        if (showText || !waitText.isEmpty()) {
            m_textChanged = true;
            m_shownText = waitText;
            m_feedback->setWaitText(waitText);
        }
    }
    ~BusyScope()
    {
        if (!m_feedback)
            return;
        if (m_textChanged && m_feedback->waitText() == m_shownText)
            m_feedback->setWaitText(m_previousText);
        if (m_progressUsed)
            m_feedback->setProgress(0);
        m_feedback->popBusyCursor();
    }
    void setProgress(int percent)
    {
        if (!m_feedback)
            return;
        m_progressUsed = true;
        m_feedback->setProgress(percent);
    }
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;

private:
    Feedback *m_feedback;
    QString m_previousText;
    QString m_shownText;
    bool m_textChanged = false;
    bool m_progressUsed = false;
};

} // namespace vorn
