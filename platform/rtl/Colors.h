// Colours as the stored layouts and settings write them: a Windows colour value $00BBGGRR
// (red in the low byte). System colours ($FF0000nn) map to fixed colours of a light theme;
// clNone and clDefault map to an invalid QColor.
#pragma once

#include <QColor>
#include <QString>

QColor ColorFromTColor(qint32 value);
// An invalid QColor gives clNone ($1FFFFFFF). Alpha is dropped.
qint32 TColorFromColor(const QColor &color);
// "$00BBGGRR" with upper-case hex digits; "clNone" for an invalid colour.
QString ColorToString(const QColor &color);
// Accepts "$BBGGRR", "$00BBGGRR", "0x..." hex, decimal integers and the usual colour names
// (clRed, clBtnFace, ...; case-insensitive). Raises EConvertError on anything else.
QColor StringToColor(const QString &text);
