// The "Database Search Form": asks for the values of a statement's bracket placeholders, one input
// per placeholder key, and gives back the statement with them in place. The data core's query
// calls it before a statement with brackets runs; a cancel is a quiet cancel there.
#pragma once

#include "controls/uBaseInputForm.h"
#include "data/uQuery.h"
#include "forms/uBracketInputs.h"
#include "forms/uBracketParams.h"

#include <QPointer>
#include <QStringList>

class QDateEdit;
class QPushButton;
class QFormLayout;

class TvqWHERESQLParsingForm : public TvqBaseInputForm
{
    Q_OBJECT
  public:
    explicit TvqWHERESQLParsingForm(QWidget *aOwner = nullptr);
    ~TvqWHERESQLParsingForm() override;

    // The one instance, created on first request.
    static TvqWHERESQLParsingForm *Global();

    // The filled statement, or the empty text when the user closed the window without "Run Search".
    QString Execute(const QString &aSQLWhereStr, const QString &aSearchTitle);
    // The same as done / cancelled, with typed text outside literals as bound parameters.
    TvqSearchFormResult ExecuteSearch(const QString &aSQLWhereStr, const QString &aSearchTitle);
    // Fills SQLWhereString from the controls and records the names and values used.
    TvqBracketFill ParsedResult();

    // The input of a placeholder key (its object name is the key; dates "MinDatePicker" and
    // "MaxDatePicker"); none when the statement has no such input.
    QWidget *InputByKey(const QString &aKey) const;

    QString SQLWhereString;
    bool SearchCompleted = false;
    int ControlsHeight = 140;
    QPushButton *SearchButton = nullptr;
    QPointer<QDateEdit> MinDatePicker, MaxDatePicker;
    QStringList LatestParamsNames, LatestParamsValues;

  protected:
    void CreateGUI() override;

  private:
    void RunSearchClick();

    QFormLayout *FFields = nullptr;
    TvqBracketControls *FControls = nullptr;
};

// The search form as the data core's query calls it.
TvqSearchFormResult ShowSearchForm(const QString &aSQLStr, const QString &aTitle);
