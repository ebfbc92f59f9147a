// The input controls of a statement's bracket placeholders, one per pool and key, as the search
// form and the searches panel build them; and the values they hold for the fill.
#pragma once

#include "forms/uBracketParams.h"

#include <QHash>
#include <QObject>
#include <QPointer>

class QDateEdit;
class QFormLayout;
class QWidget;

class TvqBracketControls : public QObject
{
    Q_OBJECT
  public:
    // The search form shows a missing list as an empty one and counts 40 pixels per input; the
    // panel says what is missing and counts 56 per date picker.
    enum TStyle { stForm, stPanel };
    TvqBracketControls(QWidget *aOwner, QFormLayout *aLayout, TStyle aStyle);

    void Clear();
    // Builds the inputs the text asks for in that order; true when the user has anything to
    // answer (or was told of a malformed placeholder).
    bool Build(const QString &aText, const QList<TvqBracketKind> &aOrder);
    std::optional<TvqBracketValue> ValueOf(const TvqBracketInput &aInput) const;
    // The input of a key (its object name is the key; dates "MinDatePicker", "MaxDatePicker").
    QWidget *InputByKey(const QString &aKey) const;
    bool IsEmpty() const { return FInputs.isEmpty(); }

    // Height the inputs take, by the style's rule.
    int Height = 0;
    QPointer<QDateEdit> MinDatePicker, MaxDatePicker;

  private:
    void AddRow(const QString &aCaption, QWidget *aInput, int aHeight);

    QWidget *FOwner;
    QFormLayout *FLayout;
    TStyle FStyle;
    QHash<QString, QWidget *> FInputs; // "<pool>|<key>" -> input
    QList<QWidget *> FRows;
};
