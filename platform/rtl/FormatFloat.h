// Numbers for people: Delphi-style number patterns ("#,##0.00", "#,###", "0.##;(0.##);-") with
// the default QLocale's separators, and the reading back of such texts.
//   0  a digit, always shown        #  a digit, shown when significant
//   .  the decimal point (first one) ,  thousand separators in the integer part
//   'x' "x"  literal text            ;  separates the positive, negative and zero sections
// Other characters are copied as they stand. A negative value formatted by the first section
// gets a leading minus sign, unless the rounded value is zero.
#pragma once

#include <QString>

QString FormatFloat(const QString &pattern, double value);

// Reads a number a person typed or a pattern produced: blanks, thousand separators and the
// locale's currency symbol are ignored; the locale's decimal point and '.' are accepted; a
// leading '-' or brackets make it negative. False for an empty text or anything else.
bool TryStrToFloat(const QString &text, double &value);
// The same for whole numbers up to 64 bits; a fraction is refused.
bool TryStrToInt64(const QString &text, qint64 &value);
