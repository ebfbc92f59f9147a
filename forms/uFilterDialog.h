// The dataset filter dialog: a condition per field (a range for numbers and dates, a value match for
// texts, true or false for booleans), joined with AND into the filter text the dialog shows as it
// grows and applies to the dataset.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

class QButtonGroup;
class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QWidget;
class TDataSet;

// How the dialog treats a field of that kind; fields of other kinds are not offered.
enum class TvqFilterFieldKind { None, Text, Number, Boolean, Date };

class TvqFilterDialogForm : public QDialog
{
    Q_OBJECT
  public:
    explicit TvqFilterDialogForm(QWidget *aOwner = nullptr);

    // Sets the dataset and shows the dialog modally.
    void Filter(TDataSet &aDataset);
    // Adds the pending condition and answers the filter text.
    QString Result();
    TDataSet *Dataset() const { return FDataset; }
    void SetDataset(TDataSet *aDataset);

    void FormCreate();
    void btnApplyClick();
    void btnCancelClick();
    void btnClearClick();
    void btnMaxValueClearClick();
    void btnMinValueClearClick();
    void dtStartChange();
    // Refuses an end date before the start date.
    void dtEndChange();
    void edtMaxValueKeyUp();
    void EdtMinValueKeyUp();
    void edtSearchTextKeyUp();
    void lbFieldsClick();
    void pcConditionsChanging(int aNewIndex);
    void rgMatchTypeClick();
    void rgYesNoClick();

    QListWidget *lbFields = nullptr;
    QPushButton *btnApply = nullptr, *btnCancel = nullptr;
    QTabWidget *pcConditions = nullptr;
    QWidget *tsRanges = nullptr, *tsValue = nullptr, *tsYesNo = nullptr, *tsSearchScript = nullptr;
    QDateEdit *dtStart = nullptr, *dtEnd = nullptr;
    QLineEdit *EdtMinValue = nullptr, *edtMaxValue = nullptr, *edtSearchText = nullptr;
    QPushButton *btnMinValueClear = nullptr, *btnMaxValueClear = nullptr, *btnClear = nullptr;
    QGroupBox *rgMatchType = nullptr, *rgYesNo = nullptr;
    QRadioButton *rbExact = nullptr, *rbBeginning = nullptr, *rbAnywhere = nullptr;
    QRadioButton *rbTrue = nullptr, *rbFalse = nullptr;
    QButtonGroup *MatchTypeGroup = nullptr, *YesNoGroup = nullptr;
    QCheckBox *cbNonMatching = nullptr, *cbCaseSensitive = nullptr;
    QPlainTextEdit *memSearchScript = nullptr;

    QString CurrentFieldName;
    bool NothingChanged = true;

    static TvqFilterFieldKind KindOf(int aFieldType);

  protected:
    bool eventFilter(QObject *aWatched, QEvent *aEvent) override;

  private:
    void AddCondition();
    void FieldSelected();
    QString SelectedFieldName() const;
    TvqFilterFieldKind CurrentKind() const;
    void RangeEdited(QLineEdit *aEdit, QPushButton *aClear);

    QPointer<TDataSet> FDataset;
    QWidget *FActivePage = nullptr;
    bool FFilling = false;
};

// The database object's filter dialog (made on first use, kept by it), over the dataset. Fills
// DataSeam().DBServices.FilterDialog.
void ShowFilterDialog(TDataSet &aDataset);
