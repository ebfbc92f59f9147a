// Fields of a dataset: one TField per column of the result (plus calculated ones), reading and
// writing the dataset's current record with typed accessors, and the list that finds them by name.
#pragma once

#include "platform/rtl/Exception.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class TDataSet;

enum TFieldType {
    ftUnknown,
    ftString,
    ftFixedChar,
    ftMemo,
    ftSmallint,
    ftInteger,
    ftLargeint,
    ftAutoInc,
    ftFloat,
    ftCurrency,
    ftBCD,
    ftBoolean,
    ftDate,
    ftTime,
    ftDateTime,
    ftBlob,
    ftBytes
};

enum TFieldKind { fkData, fkCalculated };

// The dataset layer's own errors (state, missing field or parameter, bad value for a field).
class EDatabaseError : public Exception
{
  public:
    using Exception::Exception;
};

// Converts a value to the storage form of a field type: QString, int, qlonglong, double, bool,
// QDate, QTime, QDateTime or QByteArray; BCD keeps its exact decimal text. A null stays null.
// Raises EConvertError when the value does not fit.
QVariant ConvertToFieldType(const QVariant &value, TFieldType type);
// The text form used by AsString: booleans "True"/"False", null '', dates ISO.
QString VariantToFieldText(const QVariant &value, TFieldType type);
QString FieldTypeName(TFieldType type);
// Whole numbers, floating point, money and decimals.
bool IsNumericFieldType(TFieldType type);

class TField
{
  public:
    using TFieldNotifyEvent = std::function<void(TField &)>;

    TField(TDataSet *dataSet, const QString &fieldName, TFieldType dataType, int size = 0);
    TField(const TField &) = delete;
    TField &operator=(const TField &) = delete;

    TDataSet *DataSet() const { return m_dataSet; }
    QString FieldName() const { return m_fieldName; }
    // 1-based position among the dataset's fields.
    int FieldNo() const { return m_index + 1; }
    int Index() const { return m_index; }
    TFieldKind FieldKind() const { return m_kind; }
    bool Calculated() const { return m_kind == fkCalculated; }

    QString DisplayLabel() const { return m_displayLabel.isEmpty() ? m_fieldName : m_displayLabel; }
    void SetDisplayLabel(const QString &label);
    TFieldType DataType() const { return m_dataType; }
    int Size() const { return m_size; }
    void SetSize(int size) { m_size = size; }
    int Precision() const { return m_precision; }
    void SetPrecision(int precision) { m_precision = precision; }
    int Scale() const { return m_scale; }
    void SetScale(int scale) { m_scale = scale; }
    bool Required() const { return m_required; }
    void SetRequired(bool on) { m_required = on; }
    // A generated column stays read-only whatever is asked.
    bool ReadOnly() const { return m_readOnly || m_generated; }
    void SetReadOnly(bool on) { m_readOnly = on; }
    bool Generated() const { return m_generated; }
    void SetGenerated(bool on) { m_generated = on; }
    bool Visible() const { return m_visible; }
    void SetVisible(bool on);
    bool IsPrimaryKey() const { return m_primaryKey; }
    void SetPrimaryKey(bool on) { m_primaryKey = on; }
    bool AutoIncrement() const { return m_autoIncrement; }
    void SetAutoIncrement(bool on) { m_autoIncrement = on; }

    // Where the column comes from; empty for expressions and calculated fields.
    QString OriginDatabase() const { return m_originDatabase; }
    QString OriginTable() const { return m_originTable; }
    QString OriginColumn() const { return m_originColumn; }
    // "Table.Column", or '' without an origin table.
    QString Origin() const;
    void SetOrigin(const QString &database, const QString &table, const QString &column);

    QVariant Value() const;
    void SetValue(const QVariant &value);
    bool IsNull() const;
    // The value the record had before the edit began (the current value in browse state;
    // null while inserting).
    QVariant OldValue() const;
    void Clear() { SetValue(QVariant()); }

    QString AsString() const;
    void SetAsString(const QString &value);
    int AsInteger() const;
    void SetAsInteger(int value);
    qint64 AsLargeInt() const;
    void SetAsLargeInt(qint64 value);
    double AsFloat() const;
    void SetAsFloat(double value);
    double AsCurrency() const;
    void SetAsCurrency(double value);
    bool AsBoolean() const;
    void SetAsBoolean(bool value);
    QDateTime AsDateTime() const;
    void SetAsDateTime(const QDateTime &value);
    QByteArray AsBytes() const;
    void SetAsBytes(const QByteArray &value);

    // One handler each; assigning replaces the previous one. OnValidate runs with the new value
    // in place, then OnChange; an exception from either puts the previous value back.
    TFieldNotifyEvent OnChange;
    TFieldNotifyEvent OnValidate;

  private:
    friend class TFields;
    friend class TDataSet;

    TDataSet *m_dataSet;
    QString m_fieldName;
    QString m_displayLabel;
    TFieldType m_dataType;
    TFieldKind m_kind = fkData;
    int m_index = -1;
    int m_size = 0;
    int m_precision = 0;
    int m_scale = 0;
    bool m_required = false;
    bool m_readOnly = false;
    bool m_generated = false;
    bool m_visible = true;
    bool m_primaryKey = false;
    bool m_autoIncrement = false;
    QString m_originDatabase;
    QString m_originTable;
    QString m_originColumn;
};

// The fields of one dataset, in result order, found by name without regard to case.
class TFields
{
  public:
    explicit TFields(TDataSet *dataSet) : m_dataSet(dataSet) {}

    int Count() const { return int(m_fields.size()); }
    TField *Fields(int index) const;
    TField *operator[](int index) const { return Fields(index); }
    TField *FindField(const QString &name) const;
    // Raises EDatabaseError "Field 'X' not found" for a missing name.
    TField *FieldByName(const QString &name) const;
    int IndexOf(const QString &name) const;
    QStringList FieldNames() const;

    TField *Add(std::unique_ptr<TField> field);
    void Clear();
    // Drops the fields of one kind (the data fields on close; calculated ones stay defined).
    void RemoveKind(TFieldKind kind);

    auto begin() const { return m_list.begin(); }
    auto end() const { return m_list.end(); }

  private:
    void Reindex();

    TDataSet *m_dataSet;
    std::vector<std::unique_ptr<TField>> m_fields;
    std::vector<TField *> m_list;
    QHash<QString, TField *> m_byName;
};
