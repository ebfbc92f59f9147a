// The records of one table that the user opened or changed most recently: (name, ID) pairs, oldest
// first, at most MaxEntries. The business object keeps one, stores it per user in the settings store
// and offers it in its "recent" menus.
#pragma once

#include "data/uMemIni.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QAction;
class QMenu;

class TvqRecentList : public QObject, public ISaveable
{
    Q_OBJECT
    Q_INTERFACES(ISaveable)
  public:
    static constexpr int MaxEntries = 20;
    // A stored name keeps at most this many characters.
    static constexpr int MaxStoredNameLength = 49;

    explicit TvqRecentList(QObject *aOwner, const QString &aTableName = QString());
    ~TvqRecentList() override;

    // Moves an entry of that ID to the newest place (the oldest go when the list is full).
    void Add(const QString &aName, int aID, bool aChanged);
    // The first entry of the ID.
    void Delete(int aID);
    // Every entry of the ID is shown as deleted.
    void MarkDeleted(int aID);
    void Clear();
    bool Exists(const QString &aName) const;
    bool Exists(int aID) const;
    int Count() const { return int(FEntries.size()); }
    int GetID(int aIndex) const;
    QString GetName(int aIndex) const;
    void SetName(int aIndex, const QString &aName);
    // Every name followed by ", ".
    QString Captions() const;
    // The stored text: "[RecentList]" and one "ID=name" line per entry, oldest first, CR LF line
    // ends; empty for an empty list.
    QString AsString() const;
    // A name as it is stored: line breaks, ";" and "=" become blanks, cut to 49 characters and
    // without blanks at either end.
    static QString StoredName(const QString &aName);

    // ISaveable: the text and its save target in the settings store.
    void SetIni(std::unique_ptr<TvqMemIni> aIni) override;
    TvqMemIni *GetIni() override { return FIni.get(); }
    TvqMemIni *Ini() { return FIni.get(); }
    // Reads the entries from the Ini's text; a damaged text is reported and the user may reset it.
    void LoadSettings() override;
    // Stores the entries per user when they changed since load or save.
    void SaveSettings() override;

    // One item per entry, newest first; the click opens the record (or runs OnExecute).
    void AssignList(QMenu *aPopupMenu, bool aClearFirst);
    // Opens the record of the item's ID on the table's business object.
    void Execute(QAction *aSender);
    // Runs instead of Execute when a menu item is chosen.
    std::function<void(QAction *aSender)> OnExecute;

    QString TableName;
    QString SaveName;
    QString SectionName;
    bool Changed = false;

  private:
    struct TEntry
    {
        QString Name;
        int ID = 0;
    };
    QList<TEntry> FEntries;
    std::unique_ptr<TvqMemIni> FIni;
};

// Each business object's recent records are its user's: saved and emptied as she logs off, and
// read for whoever is logged on now.
void SaveAndClearUsersRecentLists();
void LoadUsersRecentLists();
