// The schema catalog of the session's current database for code that needs no SQL: tables, columns,
// keys, indexes, views, routines, triggers, their creation texts, and the writers of descriptions
// (an object's description is its comment; a foreign key's is the comment of its supporting index).
#pragma once

#include "platform/engine/Engine.h"
#include "platform/rtl/Exception.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// A catalog request the catalog refuses before it reaches the server (an over-long description,
// an object that does not exist).
class ECatalogError : public Exception
{
  public:
    using Exception::Exception;
};

enum class TCatalogObjectType { Table, View, Procedure, Function, Trigger, Event, Database };

struct TCatalogTable
{
    QString Name, Description;
};

struct TCatalogColumn
{
    QString TableName, Name;
    int OrdinalPos = 0;
    QString
        Type; // the catalog's type name: "Integer", "VarChar", "Boolean", "Float", "Timestamp", "CLOB" ...
    QString DataType;             // as declared: "varchar(100)", "tinyint(1)", "decimal(19,4)"
    int Length = 0;               // characters of a (var)char, bytes of a (var)binary, else 0
    int Precision = 0, Scale = 0; // of a decimal, else 0
    bool Nullable = true;
    QString DefaultExpr; // SQL text of the default ("0", "'It''s'", "current_timestamp()"); null when none
    bool AutoIncrement = false;
    bool Computed = false;   // a generated column (AS (expr))
    bool Persistent = false; // a computed column that is stored
    QString ComputeExpr;
    QString CharacterSet, Collation; // of text columns
    QString Description;
};

struct TCatalogForeignKey
{
    QString Name;           // as the catalog names it: the column of a one-column key
    QString ConstraintName; // the server's constraint name
    QString TableName;
    QStringList Columns;
    QString TargetTable;
    QStringList TargetColumns;
    QString EnforcingIndex; // the supporting index; "PrimaryKey" when it is the primary key
    QString Description;    // the supporting index's comment
    QString UpdateAction, DeleteAction;
};

struct TCatalogIndex
{
    QString Name; // as the server names it; the primary key is "PRIMARY"
    QString TableName;
    QStringList Columns;
    bool Primary = false, Unique = false;
    QString Kind; // "BTREE", "FULLTEXT", ...
    QString Description;
};

struct TCatalogView
{
    QString Name, Definition;
};

enum class TCatalogParamMode { In, Out, InOut };

struct TCatalogParam
{
    QString Name;
    TCatalogParamMode Mode = TCatalogParamMode::In;
    QString DataType; // as declared, e.g. "int(11)"
    QString Type;     // the catalog's type name
};

struct TCatalogRoutine
{
    QString Name;
    bool IsFunction = false;
    QList<TCatalogParam> Params;
    QString ReturnType; // functions: as declared
    QString Description, Definition;
};

struct TCatalogTrigger
{
    QString Name;       // as the catalog names it: without the "<table>_" prefix
    QString EngineName; // the server's name
    QString TableName, ActionTime, ActionType, Definition;
};

// One row of the dependency catalog: Name/Type (with its parent when it belongs to a table) is what
// DependentName/DependentType depends on.
struct TCatalogDependency
{
    QString Name, Type, ParentName, ParentType;
    QString DependentName, DependentType, DependentParentName, DependentParentType;
};

class TCatalog
{
  public:
    // Limits of the server's comments, in characters.
    static constexpr int MaxTableDescription = 2048;
    static constexpr int MaxColumnDescription = 1024;
    static constexpr int MaxIndexDescription = 1024;

    explicit TCatalog(TEngineConnection &connection);

    QList<TCatalogTable> Tables();
    bool TableExists(const QString &table);
    QList<TCatalogColumn> Columns(const QString &table);
    std::optional<TCatalogColumn> Column(const QString &table, const QString &column);
    QStringList PrimaryKey(const QString &table);
    // Of one table, or of every table when table is empty.
    QList<TCatalogForeignKey> ForeignKeys(const QString &table = QString());
    QList<TCatalogIndex> Indexes(const QString &table);
    QList<TCatalogView> Views();
    QList<TCatalogRoutine> Procedures();
    QList<TCatalogRoutine> Functions();
    std::optional<TCatalogRoutine> Procedure(const QString &name);
    std::optional<TCatalogRoutine> Function(const QString &name);
    // Of one table, or of every table when table is empty.
    QList<TCatalogTrigger> Triggers(const QString &table = QString());
    // Read from Information.Dependencies, so the catalog views must be installed.
    QList<TCatalogDependency> Dependencies();

    // The server's own creation text (SHOW CREATE ...).
    QString CreateSQL(TCatalogObjectType type, const QString &name);
    // A table's server text (SHOW CREATE writes backslash escapes in its literals) with each string
    // literal written as this program's sessions read it: quotes doubled, nothing else escaped.
    static QString DoubledQuoteLiterals(const QString &serverText);

    void SetTableDescription(const QString &table, const QString &text);
    // Keeps everything else of the column's definition as it is.
    void SetColumnDescription(const QString &table, const QString &column, const QString &text);
    void SetProcedureDescription(const QString &name, const QString &text);
    void SetFunctionDescription(const QString &name, const QString &text);
    // name is the key's catalog name (its column) or its constraint name. The supporting index is
    // recreated with the text as its comment in the same statement, so the constraint stays enforced;
    // a key supported only by the primary key gets an index of its own named like its column.
    void SetForeignKeyDescription(const QString &table, const QString &name, const QString &text);

    // The catalog's type name of a declared type ("tinyint(1)" -> "Boolean").
    static QString TypeName(const QString &dataType, const QString &columnType);

    // A description as the server keeps it in a table's or column's comment, whose character set has
    // no character beyond three bytes: each such character is written "&#x<hex>;", and a "&#x" of the
    // text itself "&#x26;#x". DescriptionOfComment reads it back (so does "Information"."CommentText").
    static QString CommentOfDescription(const QString &text);
    static QString DescriptionOfComment(const QString &comment);

  private:
    QList<TCatalogRoutine> Routines(const QString &kind, const QString &name);
    QString ShowCreate(const QString &sql, const QString &column);
    static void CheckLength(const QString &what, const QString &text, int limit);

    TEngineConnection &m_connection;
};
