// The records of one table that the user opened or changed most recently: (name, ID) pairs, oldest
// first, at most MaxEntries. The business object keeps one and offers it in its "recent" menus.
#pragma once

#include <QList>
#include <QObject>
#include <QString>

class TvqRecentList : public QObject
{
    Q_OBJECT
  public:
    static constexpr int MaxEntries = 20;

    explicit TvqRecentList(QObject *aOwner, const QString &aTableName = QString());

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

    // The stored form of the list in the settings store.
    void LoadSettings() {}
    void SaveSettings() {}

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
};
