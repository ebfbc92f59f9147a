/*
 * Reads the "Properties" section of a description into typed, named values and writes them back
 * into that text. EncodeProcedure or EncodeField first sets the kind and name of the object, then
 * Decode walks the key table of that kind and adds one property per key, from the text or from its
 * default. Callers change values through the properties, and DescriptionText merges them into the
 * text kept from decoding. ALTERStatement only builds a statement around that result, while
 * WriteBack hands it to the catalog.
 */
#include "data/uSchemaProperties.h"

#include "data/uMemIni.h"
#include "platform/catalog/Catalog.h"
#include "platform/engine/Engine.h"
#include "platform/rtl/IniFile.h"

namespace {

const QString PropertiesSection = QStringLiteral("Properties");

struct TKeyDefault
{
    const char *Name;
    TFieldType Type;
    QVariant Default; // an invalid default stands for the object's own name
};

// The list order is the order of the decoded items and of AsString. QString() is a valid, empty
// default, whereas QVariant() is invalid and makes Decode use the object's name for Title.
const QList<TKeyDefault> &ProcedureKeys()
{
    static const QList<TKeyDefault> keys = {
        {"Type", ftString, QString()},      {"Title", ftString, QVariant()},
        {"LinkTable", ftString, QString()}, {"UserMessage", ftMemo, QString()},
        {"CheckFirst", ftBoolean, true},    {"SecurityLevel", ftInteger, 0},
        {"ImageIndex", ftInteger, -1},
    };
    return keys;
}

const QList<TKeyDefault> &FieldKeys()
{
    static const QList<TKeyDefault> keys = {
        {"Default", ftString, QString()},    {"Title", ftString, QVariant()},
        {"LinkTable", ftString, QString()},  {"LinkField", ftString, QString()},
        {"ReadOnly", ftBoolean, false},      {"SecurityLevel", ftInteger, 0},
        {"LookupType", ftString, QString()}, {"LookupResource", ftString, QString()},
    };
    return keys;
}

// Empty text counts as null, but 0 and false do not, so a stored zero or false keeps its value.
bool IsEmptyValue(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return true;
    if (v.typeId() == QMetaType::QString)
        return v.toString().isEmpty();
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray().isEmpty();
    return false;
}

// Kinds outside these cases give ftUnknown, so the property stays untyped and its next SetValue
// tries again.
TFieldType TypeOfValue(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Short:
    case QMetaType::SChar:
    case QMetaType::Char:
    case QMetaType::UChar:
    case QMetaType::UShort:
        return ftSmallint;
    case QMetaType::Int:
        return ftInteger;
    case QMetaType::Float:
    case QMetaType::Double:
        return ftFloat;
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return ftDateTime;
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return ftString;
    case QMetaType::Bool:
        return ftBoolean;
    case QMetaType::UInt: // a 32-bit unsigned value needs the large type to fit
    case QMetaType::LongLong:
        return ftLargeint;
    default:
        return ftUnknown;
    }
}

// A boolean is written 1 or 0 here although AsString says True or False. Other values, and a null
// boolean, go through EncodeValue so that each property stays on one line.
QString ValueText(const TvqDBProperty &p)
{
    if (p.DataType() == ftBoolean && !p.IsNull())
        return p.AsBoolean() ? QStringLiteral("1") : QStringLiteral("0");
    return TvqMemIni::EncodeValue(p.AsString());
}

} // namespace

// ---- TvqDBProperty ------------------------------------------------------------------------

void TvqDBProperty::Assign(TFieldType aType, const QVariant &aValue)
{
    // Type, value and null flag change together, so the typed setters replace whatever type the
    // property had.
    FDataType = aType;
    FValue = aValue;
    FIsNull = IsEmptyValue(aValue);
}

void TvqDBProperty::SetValue(const QVariant &aValue)
{
    FValue = aValue;
    FIsNull = IsEmptyValue(aValue);
    // A known type is kept: an ftInteger property given the text "5" stays ftInteger, and
    // AsInteger converts it to 5.
    if (FDataType == ftUnknown)
        FDataType = TypeOfValue(aValue);
}

void TvqDBProperty::Clear()
{
    FValue = QVariant();
    FIsNull = true;
}

QString TvqDBProperty::AsString() const
{
    if (!FValue.isValid() || FValue.isNull())
        return QString();
    if (FDataType == ftBoolean || FValue.typeId() == QMetaType::Bool)
        return FValue.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    // An ftDate property is written in the date form even when its value carries a time; other
    // types use the date and time form.
    if (FValue.typeId() == QMetaType::QDateTime || FValue.typeId() == QMetaType::QDate)
        return VariantToFieldText(FValue, FDataType == ftDate ? ftDate : ftDateTime);
    return FValue.toString();
}

void TvqDBProperty::SetAsString(const QString &aValue)
{
    // Only ftFixedChar survives. An ftMemo property would turn into ftString here, which is why
    // Decode fills memos with SetText.
    Assign(FDataType == ftFixedChar ? ftFixedChar : ftString, aValue);
}

void TvqDBProperty::SetText(const QString &aValue)
{
    FValue = aValue;
    FIsNull = aValue.isEmpty();
}

// Null gives 0, and so does text that is no number, because QVariant::toInt returns 0 when it
// cannot convert.
int TvqDBProperty::AsInteger() const
{
    return FIsNull ? 0 : FValue.toInt();
}

void TvqDBProperty::SetAsInteger(int aValue)
{
    Assign(ftInteger, aValue);
}

qint64 TvqDBProperty::AsLargeInt() const
{
    return FIsNull ? 0 : FValue.toLongLong();
}

void TvqDBProperty::SetAsLargeInt(qint64 aValue)
{
    Assign(ftLargeint, aValue);
}

double TvqDBProperty::AsFloat() const
{
    return FIsNull ? 0.0 : FValue.toDouble();
}

void TvqDBProperty::SetAsFloat(double aValue)
{
    Assign(ftFloat, aValue);
}

double TvqDBProperty::AsCurrency() const
{
    return AsFloat();
}

void TvqDBProperty::SetAsCurrency(double aValue)
{
    Assign(ftCurrency, aValue);
}

double TvqDBProperty::AsBCD() const
{
    return AsFloat();
}

void TvqDBProperty::SetAsBCD(double aValue)
{
    Assign(ftBCD, aValue);
}

QDateTime TvqDBProperty::AsDate() const
{
    return FIsNull ? QDateTime() : FValue.toDateTime();
}

// The time of day stays in the value; only the type says that it is a date.
void TvqDBProperty::SetAsDate(const QDateTime &aValue)
{
    Assign(ftDate, aValue);
}

void TvqDBProperty::SetAsDateTime(const QDateTime &aValue)
{
    Assign(ftDateTime, aValue);
}

bool TvqDBProperty::AsBoolean() const
{
    return FIsNull ? false : FValue.toBool();
}

void TvqDBProperty::SetAsBoolean(bool aValue)
{
    Assign(ftBoolean, aValue);
}

// ---- TvqDBProperties ----------------------------------------------------------------------

TvqDBProperty *TvqDBProperties::Add(const QString &aPropertyName)
{
    // Each property has its own allocation, so the returned pointer stays valid while the list
    // grows and ends with Clear. Names are not checked for duplicates; a lookup finds the first.
    FItems.push_back(std::make_unique<TvqDBProperty>(aPropertyName));
    return FItems.back().get();
}

void TvqDBProperties::Clear()
{
    FItems.clear();
}

void TvqDBProperties::EncodeProcedure(const QString &aName, const QString &aDescriptionString,
                                      const QString &aSQLDefinition)
{
    // The kind and the name must be set before Decode, which picks the key table by the one and
    // falls back to the other for Title: a procedure GetCust without a Title key gets the title
    // GetCust.
    Clear();
    DBPropertiesType = dptProcedure;
    ObjectName = aName;
    TableName.clear();
    SQLDefinition = aSQLDefinition;
    Decode(aDescriptionString);
}

void TvqDBProperties::EncodeField(const QString &aName, const QString &aTableName,
                                  const QString &aDescriptionString, const QString &aColumnDefinition)
{
    Clear();
    DBPropertiesType = dptField;
    ObjectName = aName;
    TableName = aTableName;
    // The three values go in with one arg call, so a %2 or %3 inside a table name is not taken for
    // a placeholder.
    SQLDefinition = QStringLiteral("TABLE %1 \rMODIFY COLUMN %2 %3")
                        .arg(TEngineConnection::QuoteIdentifier(aTableName),
                             TEngineConnection::QuoteIdentifier(aName), aColumnDefinition);
    Decode(aDescriptionString);
}

void TvqDBProperties::Decode(const QString &aDescriptionString)
{
    FDescriptionString = aDescriptionString;
    TvqMemIni ini;
    ini.SetText(aDescriptionString);
    const QList<TKeyDefault> &keys = DBPropertiesType == dptField ? FieldKeys() : ProcedureKeys();
    // Every key gets a property even when the text lacks it, so after decoding PropertyByName
    // finds each key of the table.
    for (const TKeyDefault &k : keys) {
        const QString name = QString::fromLatin1(k.Name);
        TvqDBProperty *p = Add(name);
        switch (k.Type) {
        case ftBoolean:
            p->SetAsBoolean(ini.ReadBool(PropertiesSection, name, k.Default.toBool()));
            break;
        case ftInteger:
            p->SetAsInteger(ini.ReadInteger(PropertiesSection, name, k.Default.toInt()));
            break;
        case ftMemo:
            p->SetDataType(ftMemo);
            p->SetText(ini.ReadString(PropertiesSection, name, k.Default.toString()));
            break;
        default: {
            const QString fallback = k.Default.isValid() ? k.Default.toString() : ObjectName;
            p->SetAsString(ini.ReadString(PropertiesSection, name, fallback));
            break;
        }
        }
    }
}

bool TvqDBProperties::PropertyExists(const QString &aValue) const
{
    for (const auto &p : FItems)
        if (p->PropertyName.compare(aValue, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

TvqDBProperty *TvqDBProperties::PropertyByName(const QString &aValue) const
{
    for (const auto &p : FItems)
        if (p->PropertyName.compare(aValue, Qt::CaseInsensitive) == 0)
            return p.get();
    throw Exception(QStringLiteral("DB Property: \"%1\" not found").arg(aValue));
}

QString TvqDBProperties::AsString() const
{
    QString s;
    for (const auto &p : FItems)
        s += p->PropertyName + u'=' + ValueText(*p) + u'\r';
    return s;
}

QString TvqDBProperties::DescriptionText() const
{
    if (FDescriptionString.trimmed().isEmpty())
        return QStringLiteral("[Properties] \r") + AsString();
    // The same description holds layout tags and the keys of the table rules: keep them.
    TMemIniFile ini;
    ini.SetText(FDescriptionString);
    // All properties are written, defaults too: a procedure text holding only a Title comes back
    // with CheckFirst=1, SecurityLevel=0 and ImageIndex=-1 added.
    for (const auto &p : FItems)
        ini.WriteString(PropertiesSection, p->PropertyName, ValueText(*p)); // already in one-line form
    return ini.Text();
}

QString TvqDBProperties::ALTERStatement() const
{
    return QStringLiteral("ALTER ") + SQLDefinition + QStringLiteral("\rCOMMENT ") +
           QuotedSQLText(DescriptionText());
}

// Only procedures and fields can be stored; the other kinds raise before the catalog is touched.
void TvqDBProperties::WriteBack(TCatalog &aCatalog) const
{
    switch (DBPropertiesType) {
    case dptProcedure:
        aCatalog.SetProcedureDescription(ObjectName, DescriptionText());
        break;
    case dptField:
        aCatalog.SetColumnDescription(TableName, ObjectName, DescriptionText());
        break;
    default:
        throw Exception(QStringLiteral("DB Properties of \"%1\" cannot be written back").arg(ObjectName));
    }
}

QString TvqDBProperties::QuotedSQLText(const QString &aText)
{
    return TEngineConnection::QuoteString(aText);
}
