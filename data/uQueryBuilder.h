// The query builder's adapter to the database: it lists the data database's tables and their
// columns, the joins their foreign keys offer, builds the SELECT of a choice of tables and columns
// and runs the SQL the builder produces.
#pragma once

#include "data/uQuery.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

// A column as the builder lists it ("*" first, then the table's columns).
struct TfqbField
{
    QString Name;
    QString FieldType;
};

// A foreign key of one table to another: FromTable.FromColumn holds ToTable's ID.
struct TfqbForeignKey
{
    QString FromTable;
    QString FromColumn;
    QString ToTable;
};

// One table of the builder's SELECT with the columns checked ("*" for all of them).
struct TfqbTableChoice
{
    QString TableName;
    QStringList Columns;
};

class TfqbEDBEngine : public QObject
{
    Q_OBJECT
  public:
    explicit TfqbEDBEngine(QObject *aOwner = nullptr);
    ~TfqbEDBEngine() override;

    QString Database() const { return FDatabase; }
    void SetDatabase(const QString &aValue);
    void ReadTableList(QStringList &aTableList);
    // A table that cannot be opened shows the engine's message and adds nothing.
    void ReadFieldList(const QString &aTableName, QList<TfqbField> &aFieldList);
    // The foreign keys from and to the table that name another table.
    QList<TfqbForeignKey> ReadForeignKeys(const QString &aTableName);
    TvqQuery *ResultDataSet() const { return FQuery; }
    void SetSQL(const QString &aValue);

    // The SELECT of the tables in order, each joined to an earlier one by a foreign key between
    // them when there is one; every table has an alias of its own.
    static QString BuildSQL(const QList<TfqbTableChoice> &aTables, const QList<TfqbForeignKey> &aForeignKeys);

  private:
    QString FDatabase;
    TvqQuery *FQuery = nullptr;
};
