/*
 * Turns an editor's change signal into one of two looks. The constructor runs Hook, which saves
 * the editor's font and connects its date or text signal; each signal then passes through
 * EditorText, parsing and Holds to ShowLook. The bounds stay variants and are converted at each
 * check, so a changed bound or rule takes effect at the editor's next change. Hooking paints
 * nothing by itself.
 */
#include "controls/uConditionalFormats.h"

#include "controls/uEditControls.h"
#include "platform/rtl/FormatFloat.h"

#include <QDateEdit>
#include <QDateTimeEdit>
#include <QLineEdit>

namespace {

bool Between(double v, double low, double high)
{
    // Both ends are excluded: with bounds 0 and 10, 5 is between but 0 and 10 are not. The outside
    // rule is strict too, so a value equal to a bound meets neither.
    return low < v && v < high;
}

double Number(const QVariant &v)
{
    double d = 0;
    // A text bound that is no number counts as 0.
    if (v.typeId() == QMetaType::QString)
        return TryStrToFloat(v.toString(), d) ? d : 0;
    return v.toDouble();
}

QDate DateOf(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    QDate d;
    TryTextToDate(v.toString(), d);
    return d;
}

} // namespace

TvqcxConditionalFormat::TvqcxConditionalFormat(QWidget *aEditor, const QColor &aEmphasisColor,
                                               const QColor &aNormalColor, const QVariant &aHighValue,
                                               const QVariant &aLowValue, TConditionalFormatType aType)
    : QObject(aEditor), ConditionalFormatType(aType), HighValue(aHighValue), LowValue(aLowValue),
      Control(aEditor), EmphasisColor(aEmphasisColor), NormalColor(aNormalColor)
{
    Hook();
}

TvqcxConditionalFormat::TvqcxConditionalFormat(QWidget *aEditor)
    : TvqcxConditionalFormat(aEditor, QColor(0xFF, 0, 0), QColor(0xFF, 0xFF, 0xFF), 0, 0, cftBelow)
{
}

void TvqcxConditionalFormat::Hook()
{
    if (!Control)
        return;
    // Saved before the first emphasis; taken later, the copy could already be bold and the normal
    // look would stay bold.
    PreviousFontStyle = Control->font();
    // Editors of the date family read dates; every other editor reads numbers.
    if (auto *dates = qobject_cast<QDateTimeEdit *>(Control.data())) {
        DateRule = true;
        connect(dates, &QDateTimeEdit::dateTimeChanged, this, [this] { ExecuteDate(Control); });
    } else if (auto *line = qobject_cast<QLineEdit *>(Control.data())) {
        connect(line, &QLineEdit::textChanged, this, [this] { ExecuteFloat(Control); });
    }
}

QString TvqcxConditionalFormat::EditorText() const
{
    // At its minimum date a date edit displays its special text in place of a date, so that state
    // reads as empty.
    if (auto *dates = qobject_cast<QDateTimeEdit *>(Control.data()))
        return dates->date() == dates->minimumDate() && !dates->specialValueText().isEmpty() ? QString()
                                                                                             : dates->text();
    if (auto *line = qobject_cast<QLineEdit *>(Control.data()))
        return line->text();
    return QString();
}

bool TvqcxConditionalFormat::Holds(double v) const
{
    const double low = Number(LowValue);
    const double high = Number(HighValue);
    switch (ConditionalFormatType) {
    case cftBelow:
        return v < low;
    case cftAbove:
        return v > high;
    case cftBetween:
        return Between(v, low, high);
    case cftOutside:
        return v > high || v < low;
    }
    return false;
}

bool TvqcxConditionalFormat::Holds(const QDate &v) const
{
    const QDate low = DateOf(LowValue);
    const QDate high = DateOf(HighValue);
    if (!v.isValid())
        return false;
    switch (ConditionalFormatType) {
    case cftBelow:
        return low.isValid() && v < low;
    case cftAbove:
        return high.isValid() && v > high;
    case cftBetween:
        return low.isValid() && high.isValid() && low < v && v < high;
    // One valid bound is enough here, the other side then being open, whereas between needs both.
    case cftOutside:
        return (high.isValid() && v > high) || (low.isValid() && v < low);
    }
    return false;
}

void TvqcxConditionalFormat::ExecuteFloat(QObject *)
{
    double v = 0;
    // The parse result is tested first because v starts at 0: an emptied editor would otherwise be
    // emphasised by a rule such as below 5.
    ShowLook(TryStrToFloat(EditorText(), v) && Holds(v));
}

void TvqcxConditionalFormat::ExecuteDate(QObject *)
{
    // A date edit's own date is its text as read; an empty one is no date.
    QDate v;
    if (auto *dates = qobject_cast<QDateTimeEdit *>(Control.data()))
        v = EditorText().trimmed().isEmpty() ? QDate() : dates->date();
    else
        TryTextToDate(EditorText(), v);
    ShowLook(v.isValid() && Holds(v));
}

void TvqcxConditionalFormat::ShowLook(bool aEmphasis)
{
    if (!Control)
        return;
    SetEditorBackground(Control, aEmphasis ? EmphasisColor : NormalColor);
    QFont f = Control->font();
    if (aEmphasis) {
        // Emphasis only adds bold to the current font. Going back restores the four saved style
        // flags and leaves family and size as they are now.
        f.setBold(true);
    } else {
        f.setBold(PreviousFontStyle.bold());
        f.setItalic(PreviousFontStyle.italic());
        f.setUnderline(PreviousFontStyle.underline());
        f.setStrikeOut(PreviousFontStyle.strikeOut());
    }
    Control->setFont(f);
}
