// The "[Properties]" texts kept in the descriptions of procedures and columns: decoded into an
// ordered collection of typed, named values with a fixed key set and defaults per kind of object,
// and written back into the object's description.
#pragma once

#include "platform/dataset/Field.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

class TCatalog;

class TvqDBProperty
{
  public:
    TvqDBProperty() = default;
    explicit TvqDBProperty(const QString &aPropertyName) : PropertyName(aPropertyName) {}

    QString PropertyName;

    TFieldType DataType() const { return FDataType; }
    void SetDataType(TFieldType aType) { FDataType = aType; }

    QVariant Value() const { return FValue; }
    // Takes the type from the kind of value while the type is still unknown.
    void SetValue(const QVariant &aValue);
    bool IsNull() const { return FIsNull; }
    void Clear();

    // Empty when null, "True"/"False" for a boolean, else the value's text.
    QString AsString() const;
    void SetAsString(const QString &aValue);
    QString Text() const { return AsString(); }
    // A text value; the type stays as it is.
    void SetText(const QString &aValue);

    int AsInteger() const;
    void SetAsInteger(int aValue);
    qint64 AsLargeInt() const;
    void SetAsLargeInt(qint64 aValue);
    double AsFloat() const;
    void SetAsFloat(double aValue);
    double AsCurrency() const;
    void SetAsCurrency(double aValue);
    double AsBCD() const;
    void SetAsBCD(double aValue);
    QDateTime AsDate() const;
    void SetAsDate(const QDateTime &aValue);
    QDateTime AsDateTime() const { return AsDate(); }
    void SetAsDateTime(const QDateTime &aValue);
    bool AsBoolean() const;
    void SetAsBoolean(bool aValue);

  private:
    void Assign(TFieldType aType, const QVariant &aValue);

    TFieldType FDataType = ftUnknown;
    QVariant FValue;
    bool FIsNull = true;
};

enum TvqDBPropertiesType { dptProcedure, dptConstraint, dptTable, dptField };

class TvqDBProperties
{
  public:
    TvqDBProperties() = default;
    TvqDBProperties(const TvqDBProperties &) = delete;
    TvqDBProperties &operator=(const TvqDBProperties &) = delete;

    TvqDBPropertiesType DBPropertiesType = dptProcedure;
    QString ObjectName;
    // What follows "ALTER " in the write-back statement.
    QString SQLDefinition;
    // The table of a decoded column.
    QString TableName;

    void EncodeProcedure(const QString &aName, const QString &aDescriptionString,
                         const QString &aSQLDefinition);
    // aColumnDefinition is the column's type definition placed in the statement of ALTERStatement
    // (the server needs it there); WriteBack needs none.
    void EncodeField(const QString &aName, const QString &aTableName, const QString &aDescriptionString,
                     const QString &aColumnDefinition = QString());

    int Count() const { return int(FItems.size()); }
    TvqDBProperty *Items(int aIndex) const { return FItems.at(size_t(aIndex)).get(); }
    TvqDBProperty *Add(const QString &aPropertyName);
    void Clear();

    bool PropertyExists(const QString &aValue) const;
    // Raises Exception "DB Property: "<name>" not found" for a missing name.
    TvqDBProperty *PropertyByName(const QString &aValue) const;

    // "<name>=<value>" and a carriage return per property, in order. Booleans are written 1 and 0,
    // the only form the readers of these texts take as a boolean.
    QString AsString() const;
    // The description the write-back stores: the decoded text with the properties' values in its
    // "[Properties]" section, keeping every other key, section and tag it held; for an empty text,
    // "[Properties] " followed by AsString.
    QString DescriptionText() const;
    // "ALTER " + SQLDefinition + the description as a quoted comment literal.
    QString ALTERStatement() const;
    // Stores DescriptionText as the object's description through the catalog.
    void WriteBack(TCatalog &aCatalog) const;

    // The original description the collection was decoded from.
    QString DescriptionString() const { return FDescriptionString; }

    // Text as a quoted SQL literal under the session's string rules: quotes doubled, a backslash
    // an ordinary character.
    static QString QuotedSQLText(const QString &aText);

  private:
    void Decode(const QString &aDescriptionString);

    std::vector<std::unique_ptr<TvqDBProperty>> FItems;
    QString FDescriptionString;
};
