// Named statement parameters (":Name" in the SQL text): one value per name however often the
// name is used, found without regard to case.
#pragma once

#include "platform/dataset/Field.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <memory>
#include <vector>

enum TParamType { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };

class TParam
{
  public:
    explicit TParam(const QString &name, TParamType paramType = ptInput)
        : m_name(name), m_paramType(paramType)
    {
    }

    QString Name() const { return m_name; }
    TParamType ParamType() const { return m_paramType; }
    void SetParamType(TParamType t) { m_paramType = t; }
    // ftUnknown until a typed setter (or SetDataType) gives one; the value is sent as it is.
    TFieldType DataType() const { return m_dataType; }
    void SetDataType(TFieldType t);

    // Takes the other's type and value (not its name).
    void Assign(const TParam &other)
    {
        m_dataType = other.m_dataType;
        m_value = other.m_value;
    }
    QVariant Value() const { return m_value; }
    void SetValue(const QVariant &value);
    bool IsNull() const { return m_value.isNull(); }
    void Clear() { m_value = QVariant(); }

    QString AsString() const { return VariantToFieldText(m_value, m_dataType); }
    void SetAsString(const QString &v) { Set(v, ftString); }
    void SetAsMemo(const QString &v) { Set(v, ftMemo); }
    int AsInteger() const;
    void SetAsInteger(int v) { Set(v, ftInteger); }
    qint64 AsLargeInt() const;
    void SetAsLargeInt(qint64 v) { Set(qlonglong(v), ftLargeint); }
    double AsFloat() const;
    void SetAsFloat(double v) { Set(v, ftFloat); }
    double AsCurrency() const { return AsFloat(); }
    void SetAsCurrency(double v) { Set(v, ftCurrency); }
    bool AsBoolean() const;
    void SetAsBoolean(bool v) { Set(v, ftBoolean); }
    QDateTime AsDateTime() const;
    void SetAsDateTime(const QDateTime &v) { Set(v.isValid() ? QVariant(v) : QVariant(), ftDateTime); }
    void SetAsDate(const QDate &v) { Set(v.isValid() ? QVariant(v) : QVariant(), ftDate); }
    void SetAsTime(const QTime &v) { Set(v.isValid() ? QVariant(v) : QVariant(), ftTime); }
    void SetAsBlob(const QByteArray &v) { Set(v, ftBlob); }

  private:
    void Set(const QVariant &v, TFieldType t)
    {
        m_value = v;
        m_dataType = t;
    }

    QString m_name;
    TParamType m_paramType;
    TFieldType m_dataType = ftUnknown;
    QVariant m_value;
};

class TParams
{
  public:
    int Count() const { return int(m_params.size()); }
    TParam *Items(int index) const;
    TParam *operator[](int index) const { return Items(index); }
    TParam *FindParam(const QString &name) const;
    // Raises EDatabaseError "Parameter 'X' not found".
    TParam *ParamByName(const QString &name) const;
    TParam *CreateParam(const QString &name, TParamType paramType = ptInput);
    void Clear() { m_params.clear(); }
    QStringList Names() const;

    // Makes the list the parameters named in the text, in order of first use; values of names
    // that stay are kept.
    void ParseSQL(const QString &sql);
    // Values by name, as the engine takes them.
    QVariantMap ToVariantMap() const;
    // Values of params of the same names are copied in.
    void AssignValues(const TParams &other);

    auto begin() const { return m_params.begin(); }
    auto end() const { return m_params.end(); }

  private:
    std::vector<std::unique_ptr<TParam>> m_params;
};
