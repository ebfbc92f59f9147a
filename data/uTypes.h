// The cache of the Types table: the named values of one column of one table (payment kinds,
// resource locations and components, ...), read once per program and shared by every list and
// combo that turns type names into IDs and back.
#pragma once

#include "data/uQuery.h"

#include <QObject>
#include <QString>
#include <memory>

class TvqIDStore;

// One type, as the cache's current row gives it.
class TvqTypesItem : public QObject
{
    Q_OBJECT
  public:
    explicit TvqTypesItem(QObject *aOwner = nullptr);

    // ID -1, no texts, colour 0, not populated.
    void Clear();
    // The row as one statement of a transfer script.
    QString ReverseEngineerSQL() const;
    QString Details() const;

    int ID = -1;
    QString TypesName;
    QString LinkTable;
    bool Populated = false;
    qint32 Color = 0; // $BBGGRR
    int IconIndex = 0;
    QString LinkField;
};

class TvqTypesQ : public TvqQuery
{
    Q_OBJECT
  public:
    // Reads the types; raises without a connected database.
    explicit TvqTypesQ(QObject *aOwner = nullptr);
    ~TvqTypesQ() override;

    // With LinkTable and LinkField both set: only their types, and TypesList refilled; else all.
    void ActivateFilter();
    void ClearFilter();
    // The first type whose name begins with the text (ignoring case); a message when none does.
    TvqTypesItem *LocateName(const QString &aName);
    TvqTypesItem *LocateID(int aID);
    // The name of an ID; a type of another table or column comes back with its "-field-table".
    QString NameByID(int aID) const;
    // The ID of a name within the current table and column; -1 when absent.
    int IDByName(const QString &aName) const;
    // Reads the types again; the filter stays and FullList keeps the names read at creation.
    void Refresh();

    bool IncludeColor = false;
    std::unique_ptr<TvqIDStore> TypesList; // the types of the current table and column
    TvqTypesItem *TypesItem = nullptr;     // mirrors the current row
    std::unique_ptr<TvqIDStore> FullList;  // every type as Name-LinkField-LinkTable with its ID
    QString LinkField;
    QString LinkTable;

  protected:
    void DoAfterScroll() override;

  private:
    void CopyRow();
    void FillTypesList();
    // A cache closed by a disconnection reads its rows again on its next use.
    void EnsureOpen();
    QString Suffix() const { return u'-' + LinkField + u'-' + LinkTable; }

    bool FCopyRows = true;
};

// The process-wide cache, created on first use.
TvqTypesQ *TypesQ();
TvqIDStore *TypesListForField(const QString &aLinkTable, const QString &aLinkField);
QString TypeNameByID(int aID);
int TypeIDByName(const QString &aName);
