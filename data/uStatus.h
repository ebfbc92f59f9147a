// The cache of the Status table: the named, ordered and coloured states of the records of each
// table, read once per program and shared by every list and combo that turns states into IDs,
// names and colours.
#pragma once

#include "data/uQuery.h"

#include <QObject>
#include <QString>
#include <memory>

class TvqIDStore;

// One state, as the cache's current row gives it.
class TvqStatusItem : public QObject
{
    Q_OBJECT
  public:
    static constexpr qint32 ClearedColor = 0xdfdbb5;

    explicit TvqStatusItem(QObject *aOwner = nullptr);

    // ID -1, no name or link table, the cleared colour, not populated; the full name, order and
    // icon keep their values.
    void Clear();
    // The row as one statement of a transfer script.
    QString ReverseEngineerSQL() const;
    QString Details() const;

    int ID = -1;
    QString StatusName;
    QString LinkTable;
    bool Populated = false;
    qint32 Color = ClearedColor; // $BBGGRR
    QString FullName;
    int IconIndex = 0;
    int LogicalOrder = 0;
};

class TvqStatusQ : public TvqQuery
{
    Q_OBJECT
  public:
    // The colour of "no state".
    static constexpr qint32 NoStateColor = 0xf0caa6;

    // Reads the current states; raises without a connected database.
    explicit TvqStatusQ(QObject *aOwner = nullptr);
    ~TvqStatusQ() override;

    QString LinkTable() const { return FLinkTable; }
    // A table name shows only its states and refills StatusList; a blank text removes the filter.
    void SetLinkTable(const QString &aLinkTable);
    void ClearFilter();
    // The first state whose Name, or else whose FullName, begins with the text (ignoring case).
    TvqStatusItem *LocateName(const QString &aName);
    TvqStatusItem *LocateID(int aID);
    // From the names read at creation: '' and -1 when absent; names compare exactly.
    QString NameByID(int aID) const;
    int IDByName(const QString &aFullName) const;
    qint32 ColorByID(int aID);
    // Reads the states again for the remembered table; FullList keeps the names read at creation.
    void Refresh();

    bool IncludeColor = false;
    std::unique_ptr<TvqIDStore> StatusList; // the states of the current link table
    TvqStatusItem *StatusItem = nullptr;    // mirrors the current row
    std::unique_ptr<TvqIDStore> FullList;   // every state: FullName with ID

  protected:
    void DoAfterScroll() override;

  private:
    void CopyRow();
    void FillStatusList();
    // A cache closed by a disconnection reads its rows again on its next use.
    void EnsureOpen();

    QString FLinkTable;
    bool FCopyRows = true;
};

// The process-wide cache, created on first use.
TvqStatusQ *StatusQ();
TvqIDStore *StatusListForTable(const QString &aLinkTable);
int StatusIDByName(const QString &aFullName);
