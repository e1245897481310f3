#pragma once

// Saving a file and registering it in the catalogue: the save dialog `LSave` and the comment dialog
// `TComment` with its registration `appendReestr`. Lists use both through saveListToFile; report
// documents saved under another name use them with Type "Report":
//
//     LSave save;
//     save.setUp(LSave::reportSettings(ws.config));
//     const QString file = save.execute(ws.ui);          // empty: cancelled
//     if (file.isEmpty()) return;
//     ... write the document to `file` ...
//     TComment comment(ws, file, Catalogue::kReport);
//     comment.codeNum = codeCount;                        // SelCodeNum stays 0
//     comment.exec();                                     // asks the comment, registers the row

#include "lists/catalogue.h"
#include "worklist/codeset.h"

#include <QString>

namespace vorn {

class Configuration;
class Interaction;
class Workspace;

// The save dialog, kept between uses; each use sets it up again.
class LSave
{
public:
    struct Settings
    {
        QString title;
        QString defaultExt; // without the dot
        QString filter;
        QString folder; // initial folder
        QString fileName;
    };
    // "Запись списка на диск", *.lst, the folder of the classifier database, no file name.
    static Settings listSettings(const Configuration &config);
    // The same for a report document (*.rtf).
    static Settings reportSettings(const Configuration &config, const QString &fileName = {});

    void setUp(const Settings &settings) { m_settings = settings; }
    const Settings &settings() const { return m_settings; }

    // Asks for the file. A name typed without an extension gets the default one; when that names a file
    // that is there already, the user is asked before it is replaced. Empty when cancelled.
    [[nodiscard]] QString execute(Interaction &ui) const;

private:
    Settings m_settings;
};

// The comment dialog of one save: asks the comment, then writes the list file's keys (lists only) and
// adds or updates the file's catalogue row.
class TComment
{
public:
    // `fileName` is the saved file in full; the catalogue row's Path, Name and Ext are taken from it.
    TComment(Workspace &ws, const QString &fileName, const QString &type);

    // Lists: the two code sets and the counts. Reports: codeNum only.
    CodeSet unselect;
    CodeSet select;
    int codeNum = 0;
    int selCodeNum = 0;
    CatalogueClock clock = systemClock();

    const SplitFileName &parts() const { return m_parts; }

    // Shows the dialog ("Комментарий", an empty edit box); on OK runs appendReestr. False when the user
    // closed it otherwise or the file could not be written or registered (the user has been told).
    [[nodiscard]] bool exec();

    // Writes the list file's keys with the comment as typed, then registers the file with the comment
    // trimmed: a new row, or the date, time and comment of the file's row. False on failure, after the
    // message.
    [[nodiscard]] bool appendReestr(const QString &comment);

private:
    Workspace &m_ws;
    QString m_fileName;
    QString m_type;
    SplitFileName m_parts;
};

// Saves two code sets as a list file chosen by the user and registers it. False when the user cancelled
// or the file was not written; true once the file is on disk (a catalogue failure has been shown).
[[nodiscard]] bool saveListToFile(Workspace &ws, LSave &dialog, const CodeSet &unselected,
                                  const CodeSet &selected, int codeCount, int markedCount);

} // namespace vorn
