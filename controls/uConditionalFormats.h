// Colours a numeric or date editor by its value: each time its text changes the value is compared
// with one or two bounds; when the rule holds the editor shows the emphasis colour in bold, else
// its normal colour and the font style it had before.
#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPointer>
#include <QVariant>

class QWidget;

enum TConditionalFormatType { cftBelow, cftAbove, cftBetween, cftOutside };

class TvqcxConditionalFormat : public QObject
{
    Q_OBJECT
  public:
    // The format belongs to the editor (a line edit, or a date edit for the date rule).
    TvqcxConditionalFormat(QWidget *aEditor, const QColor &aEmphasisColor, const QColor &aNormalColor,
                           const QVariant &aHighValue, const QVariant &aLowValue,
                           TConditionalFormatType aType);
    // Red below zero: emphasis $0000FF, normal $FFFFFF, both bounds 0, below.
    explicit TvqcxConditionalFormat(QWidget *aEditor);

    // The change handlers: read the editor's text as a number or as a date and show the look.
    void ExecuteFloat(QObject *Sender);
    void ExecuteDate(QObject *Sender);
    // Whether the rule holds for a value; false for an unreadable one.
    bool Holds(double aValue) const;
    bool Holds(const QDate &aValue) const;

    QFont PreviousFontStyle;
    TConditionalFormatType ConditionalFormatType = cftBelow;
    QVariant HighValue;
    QVariant LowValue;
    QPointer<QWidget> Control;
    QColor EmphasisColor;
    QColor NormalColor;
    bool DateRule = false;

  private:
    void Hook();
    QString EditorText() const;
    void ShowLook(bool aEmphasis);
};
