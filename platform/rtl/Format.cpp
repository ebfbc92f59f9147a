/*
 * Expands Delphi-style format strings. Format() walks the string once, copying plain characters
 * and reading each directive into a Directive, then turns the argument into text by type letter
 * and pads it to the width. The lambdas inside share argIndex, the position of the next argument,
 * so the order in which index, width, precision and value are read decides which argument each
 * gets. Whatever does not fit ends in Invalid() or Missing(), which throw, so a failed call
 * returns no partial text.
 */
#include "platform/rtl/Format.h"

#include "platform/rtl/Exception.h"

#include <QLocale>
#include <QMetaType>
#include <cmath>
#include <limits>

namespace {

// In width and precision, -1 means not given, which differs from an explicit 0.
struct Directive
{
    bool left = false;
    int width = -1;
    int precision = -1;
    QChar type;
};

[[noreturn]] void Invalid(const QString &fmt)
{
    throw EConvertError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(fmt));
}

[[noreturn]] void Missing(const QString &fmt)
{
    throw EConvertError(QStringLiteral("No argument for format '%1'").arg(fmt));
}

// Bits of an integer argument, 0 when the value is not an integer (bool is not one).
int IntegerBits(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
        return 32;
    case QMetaType::Long:
    case QMetaType::ULong:
        return int(sizeof(long) * 8);
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return 64;
    default:
        return 0;
    }
}

bool IsUnsignedType(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

// The argument as the unsigned value of its own width (two's complement for negatives).
quint64 AsUnsigned(const QVariant &v, int bits)
{
    if (IsUnsignedType(v))
        return v.toULongLong();
    const qint64 s = v.toLongLong();
    // A negative int keeps 32 bits: -1 gives 4294967295 (FFFFFFFF), where 64 bits would give
    // sixteen F digits. Char and short count as 32 bits too.
    return bits == 32 ? quint64(quint32(qint32(s))) : quint64(s);
}

bool IsFloat(const QVariant &v)
{
    return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float || IntegerBits(v) != 0;
}

// Pads on the left and never cuts; an unset precision of -1 leaves the digits alone.
QString ZeroPad(QString digits, int precision)
{
    if (precision > digits.size())
        digits.prepend(QString(precision - digits.size(), u'0'));
    return digits;
}

QString NonFinite(double v)
{
    // NaN is tested first, because it compares false with 0 and would come out as INF.
    if (std::isnan(v))
        return QStringLiteral("NAN");
    return v < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

// "-d.ddd" mantissa digits and decimal exponent of v rounded to `digits` significant digits.
void Scientific(double v, int digits, QString &mantissa, int &exponent)
{
    // This form has one digit before the point, hence digits - 1 decimals: 1234 with 3 digits
    // gives "1.23e+03", split into "1.23" and 3.
    const QString s = QString::number(v, 'e', digits - 1);
    const qsizetype e = s.indexOf(u'e');
    mantissa = s.left(e);
    exponent = s.mid(e + 1).toInt();
}

QString FormatExponent(double v, int precision)
{
    QString mantissa;
    int exponent = 0;
    Scientific(v, precision, mantissa, exponent);
    QString exp = QString::number(std::abs(exponent));
    exp = ZeroPad(exp, 3);
    return mantissa + u'E' + (exponent < 0 ? u'-' : u'+') + exp;
}

QString StripZeros(QString s)
{
    // Without a point the zeros belong to the value: 100 must not shrink to 1.
    if (s.contains(u'.')) {
        while (s.endsWith(u'0'))
            s.chop(1);
        if (s.endsWith(u'.'))
            s.chop(1);
    }
    return s;
}

QString FormatGeneral(double v, int precision)
{
    if (v == 0)
        return QStringLiteral("0");
    QString mantissa;
    int exponent = 0;
    // The exponent is taken after rounding: 999.9 at precision 3 becomes 1.00e+03, reaches the
    // limit of 3 and prints as 1E3.
    Scientific(v, precision, mantissa, exponent);
    if (exponent < -5 || exponent >= precision)
        return StripZeros(mantissa) + u'E' + (exponent < 0 ? QStringLiteral("-") : QString()) +
               QString::number(std::abs(exponent));
    // The decimals are the significant digits not used before the point: 1234.5 at precision 6 has
    // exponent 3, so 2 decimals, giving 1234.50 and then 1234.5.
    return StripZeros(QString::number(v, 'f', precision - 1 - exponent));
}

QLocale GroupingLocale()
{
    QLocale loc;
    // The default locale may be set to omit separators; n and m group thousands even then.
    loc.setNumberOptions(loc.numberOptions() & ~QLocale::OmitGroupSeparator);
    return loc;
}

} // namespace

QString Format(const QString &fmt, const QVariantList &args)
{
    QString out;
    out.reserve(fmt.size() + 16);
    const qsizetype n = fmt.size();
    qsizetype argIndex = 0;

    auto next = [&]() -> const QVariant & {
        if (argIndex >= args.size())
            Missing(fmt);
        return args[argIndex++];
    };
    // A * takes an integer argument of its own before the value is taken, so "%*d" needs two.
    auto starArg = [&]() -> int {
        const QVariant &v = next();
        if (IntegerBits(v) == 0)
            Invalid(fmt);
        return int(v.toLongLong());
    };
    // Digits at i, or -1 when there are none.
    auto number = [&](qsizetype &i) -> int {
        if (i >= n || !fmt[i].isDigit())
            return -1;
        qint64 value = 0;
        while (i < n && fmt[i].isDigit()) {
            value = value * 10 + fmt[i].digitValue();
            // Tested after each digit, so value cannot overflow however long the run of digits is.
            if (value > 100000)
                Invalid(fmt);
            ++i;
        }
        return int(value);
    };

    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = fmt[i];
        if (c != u'%') {
            out += c;
            continue;
        }
        if (++i >= n)
            Invalid(fmt);
        // Nothing may stand between the two signs; "%-%" reaches the default case below and
        // throws.
        if (fmt[i] == u'%') {
            out += u'%';
            continue;
        }

        Directive dir;
        // An index ("%1:s") looks like a width until the colon.
        {
            // Looks ahead with j and moves i only when a colon follows. In "%8.2f" the 8 is read
            // here, no colon comes, and it is read again below as the width. In "%1:s" argIndex
            // becomes 1, the second argument, and later directives go on from there. A * takes its
            // argument only once the colon is found.
            qsizetype j = i;
            int value = -1;
            bool star = false;
            if (j < n && fmt[j] == u'*') {
                star = true;
                ++j;
            } else {
                value = number(j);
            }
            if ((star || value >= 0) && j < n && fmt[j] == u':') {
                argIndex = star ? starArg() : value;
                i = j + 1;
            }
        }
        if (i < n && fmt[i] == u'-') {
            dir.left = true;
            ++i;
        }
        if (i < n && fmt[i] == u'*') {
            dir.width = starArg();
            ++i;
            if (dir.width < 0) {
                dir.left = true;
                dir.width = -dir.width;
            }
        } else {
            dir.width = number(i);
        }
        if (i < n && fmt[i] == u'.') {
            ++i;
            if (i < n && fmt[i] == u'*') {
                dir.precision = starArg();
                ++i;
            } else {
                // A point without digits means 0, not the default, so "%.f" shows no decimals.
                dir.precision = std::max(0, number(i));
            }
        }
        // A directive cut off before its type letter, such as "%5", stops here before fmt[i] is
        // read.
        if (i >= n)
            Invalid(fmt);
        dir.type = fmt[i].toLower();

        QString text;
        const char16_t t = dir.type.unicode();
        switch (t) {
        case u's': {
            const QVariant &v = next();
            if (v.isValid() && !v.canConvert<QString>())
                Invalid(fmt);
            text = v.isValid() ? v.toString() : QString();
            if (dir.precision >= 0 && dir.precision < text.size())
                text.truncate(dir.precision);
            break;
        }
        case u'd': {
            const QVariant &v = next();
            if (IntegerBits(v) == 0)
                Invalid(fmt);
            bool negative = false;
            QString digits;
            if (IsUnsignedType(v)) {
                digits = QString::number(v.toULongLong());
            } else {
                const qint64 s = v.toLongLong();
                negative = s < 0;
                // The sign is cut from the text instead of negating the number, as the lowest
                // qint64 has no positive counterpart. It then goes in front of the zeros: -5 at
                // precision 3 gives -005.
                digits = QString::number(s).remove(u'-');
            }
            text = (negative ? QStringLiteral("-") : QString()) + ZeroPad(digits, dir.precision);
            break;
        }
        case u'u':
        case u'x': {
            const QVariant &v = next();
            const int bits = IntegerBits(v);
            if (bits == 0)
                Invalid(fmt);
            const quint64 u = AsUnsigned(v, bits);
            text = ZeroPad(t == u'u' ? QString::number(u) : QString::number(u, 16).toUpper(), dir.precision);
            break;
        }
        case u'p': {
            const QVariant &v = next();
            quintptr p = 0;
            if (v.typeId() == QMetaType::VoidStar)
                p = quintptr(v.value<void *>());
            else if (v.typeId() == QMetaType::QObjectStar)
                p = quintptr(v.value<QObject *>());
            else if (const int bits = IntegerBits(v))
                p = quintptr(AsUnsigned(v, bits));
            else
                Invalid(fmt);
            // Fixed at the full pointer size, 16 digits on a 64-bit platform; a given precision
            // has no effect.
            text = ZeroPad(QString::number(quint64(p), 16).toUpper(), int(sizeof(void *) * 2));
            break;
        }
        case u'f':
        case u'e':
        case u'g':
        case u'n':
        case u'm': {
            const QVariant &v = next();
            if (!IsFloat(v))
                Invalid(fmt);
            double d = v.toDouble();
            if (d == 0)
                d = 0.0; // no "-0.00"
            if (!std::isfinite(d)) {
                text = NonFinite(d);
                // Leaves the switch, so the width still applies to NAN and INF.
                break;
            }
            if (t == u'f') {
                text = QString::number(d, 'f', std::clamp(dir.precision < 0 ? 2 : dir.precision, 0, 18));
                // The finished text is tested, not d, since -0.001 is not zero but shows as -0.00
                // at two decimals.
                if (text.startsWith(u'-') && text.toDouble() == 0)
                    text.remove(0, 1); // no "-0.00"
            } else if (t == u'e') {
                text = FormatExponent(d, std::clamp(dir.precision < 0 ? 15 : dir.precision, 1, 18));
            } else if (t == u'g') {
                text = FormatGeneral(d, std::clamp(dir.precision < 0 ? 15 : dir.precision, 1, 18));
            } else {
                const int decimals = std::clamp(dir.precision < 0 ? 2 : dir.precision, 0, 18);
                const QLocale loc = GroupingLocale();
                // Round first, so a value that rounds to zero shows no minus sign.
                const QString rounded = QString::number(d, 'f', decimals);
                if (rounded.toDouble() == 0)
                    d = 0.0;
                // A negative amount takes a leading minus ("-£3.00"), not the locale's brackets.
                if (t == u'n')
                    text = loc.toString(d, 'f', decimals);
                else
                    text = (d < 0 ? QStringLiteral("-") : QString()) +
                           loc.toCurrencyString(std::abs(d), QString(), decimals);
            }
            break;
        }
        default:
            Invalid(fmt);
        }

        // Width only adds spaces and comes after any zero padding; longer text is kept whole, and
        // an unset width of -1 adds nothing.
        if (dir.width > text.size()) {
            const QString pad(dir.width - text.size(), u' ');
            text = dir.left ? text + pad : pad + text;
        }
        out += text;
    }
    return out;
}
