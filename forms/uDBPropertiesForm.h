// The editor of a database procedure's "[Properties]": one typed input per property, the values
// written back into the collection on "&OK", and the change statement that stores them as the
// procedure's comment, shown for the developer to review and run. Also the typed inputs it shares
// with the procedure parameters dialog.
#pragma once

#include "forms/uHolderForms.h"
#include "platform/dataset/Field.h"

#include <QPointer>

class TvqDBProperties;
class TvqSyntaxMemoForm;
class TvqToolButton;

// The input of a value of that type, holding the value (a date input: today when it is empty);
// none for a type without one. Text and memo inputs are aWidth wide.
QWidget *MakeTypedInput(QWidget *aOwner, TFieldType aType, const QVariant &aValue, int aWidth);
// A blank height for the layout of aCount inputs, aMemos of them memos.
int TypedInputsHeight(int aCount, int aMemos);

class TvqDBPropertiesForm : public TvqLayoutForm
{
    Q_OBJECT
  public:
    explicit TvqDBPropertiesForm(QWidget *aOwner);

    // The one window (made on first use, released at disconnection): edits the collection; true
    // when the user confirmed with "&OK" and something was changed.
    static bool Execute(TvqDBProperties &aProperties, const QString &aMessage);
    // The one window, when it exists.
    static TvqDBPropertiesForm *Instance();

    TvqDBProperties *Properties() const { return FProperties; }
    // Builds the inputs.
    void SetProperties(TvqDBProperties *aProperties);
    // The statement that stores the inputs' values as the object's comment.
    QString ALTERStatement();
    // "&OK".
    void tbCloseClick(QObject *Sender) override;
    void ViewChangeScriptClick(QObject *Sender);

    TvqSyntaxMemoForm *SyntaxMemoForm = nullptr;
    TvqToolButton *tbViewChangeScript = nullptr;
    bool ChangesMade = false;
    bool GoodToGo = false;

  protected:
    bool eventFilter(QObject *aWatched, QEvent *aEvent) override;

  private:
    // Every tagged input into the property at its place; false when one could not be read.
    bool ReadInputs();
    void Watch(QWidget *aControl, bool aWarnQuotes);

    TvqDBProperties *FProperties = nullptr;
    bool FAnyChange = false;
};
