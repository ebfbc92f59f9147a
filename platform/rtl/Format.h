// Delphi-style Format: "%" [index ":"] ["-"] [width] ["." precision] type, where width,
// precision may be "*" (taken from the next argument) and type is one of
//   s  any value as text (precision = maximum length; an invalid QVariant is '')
//   d  signed integer (precision = minimum digits, zero padded)
//   u  unsigned integer (a negative int/qint64 is read as its 32/64-bit unsigned value)
//   x  hexadecimal, upper case (precision = minimum digits)
//   f  fixed "-ddd.dd" (default precision 2)
//   e  scientific "-d.dddE+ddd" (precision = significant digits, default 15)
//   g  shortest of fixed/scientific, trailing zeros removed (default precision 15)
//   n  like f with thousands separators (default precision 2)
//   m  money in the locale's currency format (default precision 2)
//   p  pointer as hexadecimal digits
//   %% a percent sign
// Type letters are case-insensitive. f, e and g always use '.' so stored and exchanged numbers
// stay readable everywhere; n and m follow the default QLocale (the system one unless the
// program set another), as they are meant for people. Integers are accepted where a float is
// expected; anything else that does not fit, and a missing argument, raise EConvertError.
// Half-way values round away from zero. Arguments that are left over are ignored.
#pragma once

#include <QString>
#include <QVariant>

QString Format(const QString &fmt, const QVariantList &args);
