/*
 * Converts loosely typed QVariant values to the storage form of a field type and back to text, and
 * keeps the set of fields through which a dataset's current record is read and written. A TField
 * stores no value: Value and SetValue go to the dataset, and the typed readers pass what comes
 * back through ConvertToFieldType or VariantToFieldText. A value that does not fit raises
 * EConvertError from ConvertFail. TFields owns the fields and keeps two views over them, an
 * ordered list and a hash by case-folded name, which have to be rebuilt whenever the owned set
 * changes.
 */
#include "platform/dataset/Field.h"
#include "platform/dataset/DataSet.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace {

// The value is quoted with ftUnknown, whatever type was asked for. With ftBoolean,
// VariantToFieldText would call ToBoolean, which may fail on the same value and come back here
// without end.
[[noreturn]] void ConvertFail(const QVariant &value, const char *what)
{
    throw EConvertError(QStringLiteral("'%1' is not a valid %2")
                            .arg(VariantToFieldText(value, ftUnknown), QLatin1String(what)));
}

// Brings the value to qint64 by its source type, then checks it once against low and high, both
// inclusive. Fractions are rounded when they come as a double but refused when they come as text:
// 2.5 gives 2, "2.5" raises.
qint64 ToInteger(const QVariant &value, qint64 low, qint64 high)
{
    qint64 r = 0;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Long:
        r = value.toLongLong();
        break;
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
        r = qint64(value.toUInt());
        break;
    case QMetaType::ULongLong:
    case QMetaType::ULong: {
        const quint64 u = value.toULongLong();
        // Above the signed maximum the cast below would turn the number negative, and the final
        // range check could then accept it.
        if (u > quint64(std::numeric_limits<qint64>::max()))
            ConvertFail(value, "integer value");
        r = qint64(u);
        break;
    }
    case QMetaType::Bool:
        r = value.toBool() ? 1 : 0;
        break;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // The extra half on both sides lets through what may still round into the range. With high
        // = 65535, 65535.4 becomes 65535, while 65535.5 passes here, rounds to 65536 and is
        // refused by the last check.
        if (!std::isfinite(d) || d < double(low) - 0.5 || d > double(high) + 0.5)
            ConvertFail(value, "integer value");
        // Halves go to the even neighbour (banker's rounding).
        double whole = std::round(d);
        // std::round takes halves away from zero, so they are redone on half the value: 2.5 gives
        // 2 * round(1.25) = 2, and 3.5 gives 2 * round(1.75) = 4.
        if (std::fabs(d - std::trunc(d)) == 0.5)
            whole = 2.0 * std::round(d / 2.0);
        r = qint64(whole);
        break;
    }
    default: {
        const QString s = value.toString().trimmed();
        bool ok = false;
        // A failed parse leaves ok false, and the second attempt below sets it again, so digits
        // too long for qint64 still end in ConvertFail.
        r = s.toLongLong(&ok);
        if (!ok) {
            // An exact decimal with nothing after the point ("12.000") is still a whole number.
            static const QRegularExpression whole(QStringLiteral("^([-+]?\\d+)\\.0*$"));
            const auto m = whole.match(s);
            if (m.hasMatch())
                r = m.captured(1).toLongLong(&ok);
        }
        if (!ok)
            ConvertFail(value, "integer value");
    }
    }
    if (r < low || r > high)
        ConvertFail(value, "integer value");
    return r;
}

double ToFloat(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toDouble();
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    default: {
        bool ok = false;
        const double d = value.toString().trimmed().toDouble(&ok);
        if (!ok)
            ConvertFail(value, "floating point value");
        return d;
    }
    }
}

// [-+]?(digits[.[digits]] | .digits)([eE][-+]?digits)? in ASCII digits; checked by hand, as every
// decimal assigned passes here.
bool IsDecimalText(QStringView s)
{
    const qsizetype n = s.size();
    qsizetype i = 0;
    // Moves i past a run of digits and returns its length, so the caller can tell an absent part
    // from a present one.
    auto digits = [&] {
        const qsizetype start = i;
        while (i < n && s[i] >= u'0' && s[i] <= u'9')
            ++i;
        return i - start;
    };
    if (i < n && (s[i] == u'-' || s[i] == u'+'))
        ++i;
    const qsizetype whole = digits();
    qsizetype fraction = 0;
    if (i < n && s[i] == u'.') {
        ++i;
        fraction = digits();
    }
    // Digits on one side of the point are enough, so "5." and ".5" pass while "", "+" and "." do
    // not.
    if (whole == 0 && fraction == 0)
        return false;
    if (i < n && (s[i] == u'e' || s[i] == u'E')) {
        ++i;
        if (i < n && (s[i] == u'-' || s[i] == u'+'))
            ++i;
        if (digits() == 0)
            return false;
    }
    // Whatever is left over makes the text invalid: "1.2.3" stops at the second point, before the
    // end.
    return i == n;
}

// Gives the text stored for a BCD field. Text input is checked but not reformatted beyond
// trimming, so "1.50" keeps its trailing zero.
QString DecimalText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toString();
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // Infinity and NaN have no decimal form, and their text would be refused by IsDecimalText
        // anyway if it came in as a string.
        if (!std::isfinite(d))
            ConvertFail(value, "decimal value");
        // 15 digits keep the binary noise of a double out of the stored decimal.
        return std::fabs(d) < 1e15 ? QString::number(d, 'g', 15) : QString::number(d, 'f', 0);
    }
    default: {
        QString s = value.toString().trimmed();
        if (!IsDecimalText(s))
            ConvertFail(value, "decimal value");
        return s;
    }
    }
}

// A number is true when it is not zero. Text may be True or False in any case, or a number: "2" is
// true, "0.0" is false and "yes" raises.
bool ToBoolean(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return value.toDouble() != 0;
    default: {
        const QString s = value.toString().trimmed();
        if (s.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return true;
        if (s.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return false;
        bool ok = false;
        const double d = s.toDouble(&ok);
        if (!ok)
            ConvertFail(value, "boolean value");
        return d != 0;
    }
    }
}

// Text is tried against the fixed formats first and the user's locale last, so an ISO text means
// the same on every machine. The first format that parses wins.
QDateTime ToDateTime(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return value.toDateTime();
    case QMetaType::QDate:
        return QDateTime(value.toDate(), QTime(0, 0));
    case QMetaType::QTime:
        // A time alone has no day, so it is placed on one fixed base date. Two such values
        // therefore compare by their time.
        return QDateTime(QDate(1899, 12, 30), value.toTime());
    default: {
        const QString s = value.toString().trimmed();
        QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
        if (!dt.isValid())
            dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!dt.isValid())
            dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm"));
        if (!dt.isValid()) {
            // A date without a time means midnight at its start.
            const QDate d = QDate::fromString(s, Qt::ISODate);
            if (d.isValid())
                dt = QDateTime(d, QTime(0, 0));
        }
        if (!dt.isValid())
            dt = QLocale().toDateTime(s, QLocale::ShortFormat);
        if (!dt.isValid())
            ConvertFail(value, "date and time");
        return dt;
    }
    }
}

// Accepts a date, the date part of a date and time, or text. ISO text is tried before the locale's
// short format, so the order decides how a text that both could read is taken.
QDate ToDate(const QVariant &value)
{
    if (value.typeId() == QMetaType::QDate)
        return value.toDate();
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().date();
    const QString s = value.toString().trimmed();
    QDate d = QDate::fromString(s, Qt::ISODate);
    if (!d.isValid())
        d = QLocale().toDate(s, QLocale::ShortFormat);
    if (!d.isValid()) {
        const QDateTime dt = QDateTime::fromString(s, Qt::ISODate);
        d = dt.date();
    }
    if (!d.isValid())
        ConvertFail(value, "date");
    return d;
}

QTime ToTime(const QVariant &value)
{
    if (value.typeId() == QMetaType::QTime)
        return value.toTime();
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().time();
    const QString s = value.toString().trimmed();
    QTime t = QTime::fromString(s, Qt::ISODateWithMs);
    // "H:mm" allows an hour of one digit, as in "9:05".
    if (!t.isValid())
        t = QTime::fromString(s, QStringLiteral("H:mm"));
    if (!t.isValid())
        ConvertFail(value, "time");
    return t;
}

} // namespace

// The switch runs on the target type, and the helpers then look at the source type. A value
// already held in the wanted C++ type is mostly returned as it is, which spares the text round
// trip for data that comes in the right form.
QVariant ConvertToFieldType(const QVariant &value, TFieldType type)
{
    // Null is settled before the helpers run, since they would read it as an empty text and raise.
    if (value.isNull())
        return QVariant();
    switch (type) {
    case ftString:
    case ftFixedChar:
    case ftMemo:
        if (value.typeId() == QMetaType::QString)
            return value;
        // ftUnknown makes the value's own type choose the text: a bool becomes "True", a date its
        // ISO form.
        return VariantToFieldText(value, ftUnknown);
    case ftSmallint:
        if (value.typeId() == QMetaType::Int)
            return value;
        // The range joins signed and unsigned 16-bit numbers, from -32768 to 65535, which is why
        // the result is an int.
        return int(ToInteger(value, -32768, 65535));
    case ftInteger:
        if (value.typeId() == QMetaType::Int)
            return value;
        return int(ToInteger(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    case ftLargeint:
    case ftAutoInc:
        if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::ULongLong)
            return value;
        return qlonglong(
            ToInteger(value, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()));
    case ftFloat:
    case ftCurrency:
        if (value.typeId() == QMetaType::Double)
            return value;
        return ToFloat(value);
    case ftBCD:
        // There is no shortcut for a QString here, because text has to be proved a decimal before
        // it is stored.
        return DecimalText(value);
    case ftBoolean:
        if (value.typeId() == QMetaType::Bool)
            return value;
        return ToBoolean(value);
    case ftDate:
        return ToDate(value);
    case ftTime:
        return ToTime(value);
    case ftDateTime:
        return ToDateTime(value);
    case ftBlob:
    case ftBytes:
        if (value.typeId() == QMetaType::QByteArray)
            return value;
        // Text becomes UTF-8, matching VariantToFieldText, which decodes bytes as UTF-8.
        if (value.typeId() == QMetaType::QString)
            return value.toString().toUtf8();
        return value.toByteArray();
    case ftUnknown:
        break;
    }
    return value;
}

// The type matters only for ftBoolean, where a stored 1 must read "True"; otherwise the value's
// own type decides. A text in a boolean field that ToBoolean cannot read raises EConvertError from
// here.
QString VariantToFieldText(const QVariant &value, TFieldType type)
{
    if (value.isNull())
        return QString();
    if (type == ftBoolean || value.typeId() == QMetaType::Bool)
        return ToBoolean(value) ? QStringLiteral("True") : QStringLiteral("False");
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate);
    case QMetaType::QTime: {
        const QTime t = value.toTime();
        // Milliseconds are written only when there are some, so whole seconds keep the short form.
        return t.toString(t.msec() ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss"));
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        return dt.toString(dt.time().msec() ? QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")
                                            : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case QMetaType::Double:
    case QMetaType::Float:
        // Fifteen significant digits hide binary noise: 0.1 + 0.2 shows as "0.3".
        return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray());
    default:
        return value.toString();
    }
}

QString FieldTypeName(TFieldType type)
{
    // Indexed by the value of TFieldType, so the names must keep the order of the enum. A type
    // added there needs its name at the same place here.
    static const char *const names[] = {"Unknown",  "String",  "FixedChar", "Memo",     "Smallint", "Integer",
                                        "Largeint", "AutoInc", "Float",     "Currency", "BCD",      "Boolean",
                                        "Date",     "Time",    "DateTime",  "Blob",     "Bytes"};
    const int i = int(type);
    return i >= 0 && i < int(std::size(names)) ? QLatin1String(names[i]) : QStringLiteral("Unknown");
}

bool IsNumericFieldType(TFieldType type)
{
    switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftLargeint:
    case ftAutoInc:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
        return true;
    default:
        return false;
    }
}

// A new field is a data field with index -1 until TFields::Add numbers it. The dataset pointer is
// only borrowed; it may be null for the label and visibility setters, but reading or writing a
// value dereferences it.
TField::TField(TDataSet *dataSet, const QString &fieldName, TFieldType dataType, int size)
    : m_dataSet(dataSet), m_fieldName(fieldName), m_dataType(dataType), m_size(size)
{
}

void TField::SetDisplayLabel(const QString &label)
{
    if (label == m_displayLabel)
        return;
    m_displayLabel = label;
    // Only an open dataset passes the change on. The early return above keeps a repeated
    // assignment from causing another layout event.
    if (m_dataSet && m_dataSet->Active())
        m_dataSet->DataEvent(deLayoutChange);
}

void TField::SetVisible(bool on)
{
    if (on == m_visible)
        return;
    m_visible = on;
    if (m_dataSet && m_dataSet->Active())
        m_dataSet->DataEvent(deLayoutChange);
}

// The database name is left out, so fields of equally named tables in two databases give the same
// text.
QString TField::Origin() const
{
    return m_originTable.isEmpty() ? QString() : m_originTable + QLatin1Char('.') + m_originColumn;
}

void TField::SetOrigin(const QString &database, const QString &table, const QString &column)
{
    m_originDatabase = database;
    m_originTable = table;
    m_originColumn = column;
}

QVariant TField::Value() const
{
    return m_dataSet->FieldValue(*this);
}

void TField::SetValue(const QVariant &value)
{
    m_dataSet->SetFieldValue(*this, value);
}

bool TField::IsNull() const
{
    return m_dataSet->FieldIsNull(*this);
}

QVariant TField::OldValue() const
{
    return m_dataSet->FieldOldValue(*this);
}

QString TField::AsString() const
{
    return VariantToFieldText(Value(), m_dataType);
}

void TField::SetAsString(const QString &value)
{
    // An empty text clears a field that cannot hold text.
    if (value.isEmpty() && m_dataType != ftString && m_dataType != ftFixedChar && m_dataType != ftMemo)
        SetValue(QVariant());
    else
        SetValue(value);
}

// Null reads as 0, as in the other numeric readers, so IsNull is needed to tell it from a real
// zero. A value outside the int range raises: 3000000000 has to be read with AsLargeInt.
int TField::AsInteger() const
{
    const QVariant v = Value();
    return v.isNull() ? 0 : ConvertToFieldType(v, ftInteger).toInt();
}

void TField::SetAsInteger(int value)
{
    SetValue(value);
}

qint64 TField::AsLargeInt() const
{
    const QVariant v = Value();
    return v.isNull() ? 0 : ConvertToFieldType(v, ftLargeint).toLongLong();
}

void TField::SetAsLargeInt(qint64 value)
{
    SetValue(qlonglong(value));
}

double TField::AsFloat() const
{
    const QVariant v = Value();
    return v.isNull() ? 0.0 : ConvertToFieldType(v, ftFloat).toDouble();
}

void TField::SetAsFloat(double value)
{
    SetValue(value);
}

// Money is read as a plain double, without rounding to a number of decimals.
double TField::AsCurrency() const
{
    return AsFloat();
}

void TField::SetAsCurrency(double value)
{
    SetValue(value);
}

bool TField::AsBoolean() const
{
    const QVariant v = Value();
    return v.isNull() ? false : ConvertToFieldType(v, ftBoolean).toBool();
}

void TField::SetAsBoolean(bool value)
{
    SetValue(value);
}

QDateTime TField::AsDateTime() const
{
    const QVariant v = Value();
    return v.isNull() ? QDateTime() : ConvertToFieldType(v, ftDateTime).toDateTime();
}

void TField::SetAsDateTime(const QDateTime &value)
{
    // In Qt 6 a QVariant holding an invalid QDateTime is not null itself, so an empty one is
    // passed to clear the field.
    SetValue(value.isValid() ? QVariant(value) : QVariant());
}

QByteArray TField::AsBytes() const
{
    const QVariant v = Value();
    return v.isNull() ? QByteArray() : ConvertToFieldType(v, ftBlob).toByteArray();
}

void TField::SetAsBytes(const QByteArray &value)
{
    // An empty array is still a value, not null; Clear is the way to null.
    SetValue(value);
}

// The index follows the order made by Reindex, not the order of adding.
TField *TFields::Fields(int index) const
{
    if (index < 0 || index >= Count())
        throw EDatabaseError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_list[size_t(index)];
}

// Returns null for an unknown name. The name must be folded exactly as Add and RemoveKind fold
// their keys.
TField *TFields::FindField(const QString &name) const
{
    return m_byName.value(name.toCaseFolded(), nullptr);
}

TField *TFields::FieldByName(const QString &name) const
{
    TField *f = FindField(name);
    if (!f) {
        // The dataset's object name, when it has one, goes in front to show which dataset lacks
        // the field.
        const QString owner = m_dataSet ? m_dataSet->objectName() : QString();
        throw EDatabaseError(owner.isEmpty() ? QStringLiteral("Field '%1' not found").arg(name)
                                             : QStringLiteral("%1: Field '%2' not found").arg(owner, name));
    }
    return f;
}

int TFields::IndexOf(const QString &name) const
{
    const TField *f = FindField(name);
    return f ? f->Index() : -1;
}

QStringList TFields::FieldNames() const
{
    QStringList names;
    names.reserve(Count());
    for (const TField *f : m_list)
        names.append(f->FieldName());
    return names;
}

// Takes ownership and returns a plain pointer that stays valid until Clear or RemoveKind drops the
// field. The duplicate check comes before any change, so a refused field leaves the list as it
// was. "ID" and "id" count as duplicates.
TField *TFields::Add(std::unique_ptr<TField> field)
{
    const QString key = field->FieldName().toCaseFolded();
    if (m_byName.contains(key))
        throw EDatabaseError(QStringLiteral("Duplicate field name '%1'").arg(field->FieldName()));
    TField *f = field.get();
    m_fields.push_back(std::move(field));
    m_byName.insert(key, f);
    Reindex();
    return f;
}

void TFields::Clear()
{
    // The views go first, so they never hold pointers to fields already destroyed.
    m_list.clear();
    m_byName.clear();
    m_fields.clear();
}

void TFields::RemoveKind(TFieldKind kind)
{
    // This destroys fields that m_list and m_byName still point to, so both are rebuilt before
    // returning.
    std::erase_if(m_fields, [kind](const std::unique_ptr<TField> &f) { return f->FieldKind() == kind; });
    m_byName.clear();
    for (const auto &f : m_fields)
        m_byName.insert(f->FieldName().toCaseFolded(), f.get());
    Reindex();
}

// Rebuilds the ordered list in two passes and renumbers it. Data field A, calculated X and data
// field B, added in that order, get A = 0, B = 1 and X = 2, so adding a data field can move the
// calculated ones.
void TFields::Reindex()
{
    // Data fields first: their index is their column in the stored row.
    m_list.clear();
    for (const auto &f : m_fields)
        if (f->FieldKind() == fkData)
            m_list.push_back(f.get());
    for (const auto &f : m_fields)
        if (f->FieldKind() != fkData)
            m_list.push_back(f.get());
    for (size_t i = 0; i < m_list.size(); ++i)
        m_list[i]->m_index = int(i);
}
