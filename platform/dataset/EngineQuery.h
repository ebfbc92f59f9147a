// The dataset over an engine connection: runs its SQL with its parameters, holds the rows, and,
// when every column comes from one table with a key, writes edits back to that table (changed
// columns only, inserts with the assigned columns only so defaults apply, deletes by key), reads
// the written row back, locks the row while it is edited and refuses a post when another writer
// changed the row meanwhile.
#pragma once

#include "platform/dataset/DataSet.h"
#include "platform/dataset/Param.h"
#include "platform/engine/Engine.h"

#include <QPointer>

TFieldType FieldTypeOfEngineType(TEngineType type);
// A field described by an engine column (type, size, flags, origin; generated columns read-only).
std::unique_ptr<TField> CreateEngineField(TDataSet *dataSet, const TEngineColumn &column);

class TEngineQuery : public TDataSet
{
    Q_OBJECT
  public:
    explicit TEngineQuery(QObject *parent = nullptr);
    ~TEngineQuery() override;

    TEngineConnection *Connection() const { return m_connection; }
    void SetConnection(TEngineConnection *connection);

    QString SQL() const { return m_sql; }
    // Closes the query; the parameters become the names used in the text (values of names that
    // stay are kept).
    void SetSQL(const QString &sql);
    TParams &Params() { return m_params; }
    const TParams &Params() const { return m_params; }
    TParam *ParamByName(const QString &name) const { return m_params.ParamByName(name); }

    // Runs the text (one or several statements) without keeping rows.
    void ExecSQL() override;
    // Has the server check the statement without running it.
    void Prepare() override;
    qint64 RowsAffected() const { return m_rowsAffected; }
    qint64 LastInsertID() const { return m_lastInsertID; }

    // The table the rows are written to; '' when the result cannot be edited.
    QString UpdateTableName() const { return m_updateTable; }
    bool CanModify() const override;
    // Row locks while editing (on by default).
    bool LockRows() const { return m_lockRows; }
    void SetLockRows(bool on) { m_lockRows = on; }
    // The named lock held for the row being edited; '' when none.
    QString HeldRowLock() const { return m_heldLock; }

  protected:
    void InternalOpen() override;
    void InternalClose() override;
    void InternalEdit() override;
    void InternalPost() override;
    void InternalCancel() override;
    void InternalDelete() override;
    void InternalRefresh() override;
    QList<TField *> KeyFields() const override;

  private:
    TEngineConnection &CheckConnection() const;
    TEngineResult Run() const;
    void DefineFields(const QVector<TEngineColumn> &columns);
    bool SameLayout(const QVector<TEngineColumn> &columns) const;
    QString QualifiedTable() const;
    QString KeyCondition(const QVector<QVariant> &row) const;
    const QString &ReadBackList() const { return m_readBackList; }
    void StoreReadBack(QVector<QVariant> &&values);
    QString RowLockName(const QVector<QVariant> &row) const;
    bool TakeRowLock(const QVector<QVariant> &row);
    void ReleaseRowLock();
    void PostInsert();
    void PostUpdate();

    QPointer<TEngineConnection> m_connection;
    QString m_sql;
    TParams m_params;
    qint64 m_rowsAffected = 0;
    qint64 m_lastInsertID = 0;
    bool m_lockRows = true;

    QVector<TEngineColumn> m_columns;
    QString m_updateDatabase;
    QString m_updateTable;
    QList<int> m_keyIndexes;   // fields of the key
    QList<int> m_tableColumns; // fields stored in the update table (written and read back)
    QString m_heldLock;
    QString m_readBackList;       // the table's columns as the SELECT / RETURNING list
    QVector<int> m_insertColumns; // the columns of the last INSERT, whose head and tail are kept
    QByteArray m_insertHead, m_insertTail;
};
