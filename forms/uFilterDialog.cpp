/*
 * Builds a filter text for a dataset, one field at a time, and applies it. Picking a field opens
 * the page that suits its type, and edits there only mark a change as pending through
 * NothingChanged. AddCondition turns the pending change into one SQL condition and appends it to
 * the search script when the user moves to another field or page, applies, or asks for the result.
 * The script, which can also be edited by hand, is what the dataset receives as its filter.
 * ShowFilterDialog keeps one dialog alive with the database object and reuses it for later calls.
 */
#include "forms/uFilterDialog.h"

#include "controls/uBaseInputForm.h"
#include "data/uDB.h"
#include "forms/uForms.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "platform/dataset/DataSet.h"
#include "platform/engine/Engine.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Gives the date in the fixed order the CAST in AddCondition gets, whatever format the date edits
// display: 5 March 2024 shows as 05/03/2024 but becomes 2024-03-05.
QString DateText(const QDate &aDate)
{
    return aDate.toString(QStringLiteral("yyyy-MM-dd"));
}

// The range edits take numbers only; anything else counts as 0.
QString RangeValue(const QLineEdit *aEdit)
{
    // The number itself is thrown away and only the success flag counts, so the text goes into the
    // SQL as typed and no digits are lost to rounding: " 12.50 " gives 12.50, while an empty edit
    // or a lone "-" gives 0.
    const QString text = aEdit->text().trimmed();
    bool ok = false;
    text.toDouble(&ok);
    return ok ? text : QStringLiteral("0");
}

} // namespace

// Builds the four pages and wires the signals. Widgets belong to their Qt parents, so nothing here
// is deleted by hand; the pages start without a parent and get one when addTab takes them.
TvqFilterDialogForm::TvqFilterDialogForm(QWidget *aOwner) : QDialog(aOwner)
{
    setObjectName(QStringLiteral("FilterDialogForm"));
    setWindowTitle(QStringLiteral("Dataset Filter Form"));
    resize(620, 360);
    auto *main = new QHBoxLayout(this);

    auto *left = new QVBoxLayout;
    lbFields = new QListWidget(this);
    lbFields->setObjectName(QStringLiteral("lbFields"));
    lbFields->setToolTip(
        QStringLiteral("List of available data-fields. Click to select, then set range or value"));
    lbFields->setMinimumWidth(180);
    left->addWidget(lbFields, 1);
    btnApply = new QPushButton(QStringLiteral("Apply Filter"), this);
    btnApply->setObjectName(QStringLiteral("btnApply"));
    btnCancel = new QPushButton(QStringLiteral("Cancel Filter"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // Without this, Enter pressed in one of the edits could trigger Apply or Cancel, as a dialog's
    // push buttons are auto-default.
    btnApply->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    left->addWidget(btnApply);
    left->addWidget(btnCancel);
    main->addLayout(left);

    pcConditions = new QTabWidget(this);
    pcConditions->setObjectName(QStringLiteral("pcConditions"));
    main->addWidget(pcConditions, 1);

    // Ranges
    tsRanges = new QWidget;
    tsRanges->setObjectName(QStringLiteral("tsRanges"));
    auto *ranges = new QGridLayout(tsRanges);
    ranges->addWidget(new QLabel(QStringLiteral("&Starting Range"), tsRanges), 0, 0);
    ranges->addWidget(new QLabel(QStringLiteral("En&ding Range"), tsRanges), 2, 0);
    dtStart = new QDateEdit(tsRanges);
    dtStart->setObjectName(QStringLiteral("dtStart"));
    dtEnd = new QDateEdit(tsRanges);
    dtEnd->setObjectName(QStringLiteral("dtEnd"));
    // The display format is for the user only; the SQL text comes from DateText.
    for (QDateEdit *d : {dtStart, dtEnd}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    }
    const auto rangeEdit = [this](const QString &aName, const QString &aHint) {
        auto *e = new QLineEdit(QStringLiteral("0"), tsRanges);
        e->setObjectName(aName);
        e->setToolTip(aHint);
        auto *v = new QDoubleValidator(e);
        v->setLocale(QLocale::c());
        v->setNotation(QDoubleValidator::StandardNotation);
        e->setValidator(v);
        return e;
    };
    EdtMinValue = rangeEdit(QStringLiteral("EdtMinValue"), QStringLiteral("Enter starting range for field"));
    edtMaxValue = rangeEdit(QStringLiteral("edtMaxValue"), QStringLiteral("Enter ending range for field"));
    btnMinValueClear = new QPushButton(QStringLiteral("&Clear"), tsRanges);
    btnMinValueClear->setObjectName(QStringLiteral("btnMinValueClear"));
    btnMinValueClear->setToolTip(QStringLiteral("Clear starting range for field"));
    btnMaxValueClear = new QPushButton(QStringLiteral("Cl&ear"), tsRanges);
    btnMaxValueClear->setObjectName(QStringLiteral("btnMaxValueClear"));
    btnMaxValueClear->setToolTip(QStringLiteral("Clear ending range for field"));
    // Dates and numbers share the rows, in separate columns; FieldSelected shows the pair that
    // fits the field and hides the other.
    ranges->addWidget(dtStart, 1, 0);
    ranges->addWidget(EdtMinValue, 1, 1);
    ranges->addWidget(btnMinValueClear, 1, 2);
    ranges->addWidget(dtEnd, 3, 0);
    ranges->addWidget(edtMaxValue, 3, 1);
    ranges->addWidget(btnMaxValueClear, 3, 2);
    ranges->setRowStretch(4, 1);

    // Value
    tsValue = new QWidget;
    tsValue->setObjectName(QStringLiteral("tsValue"));
    auto *value = new QGridLayout(tsValue);
    value->addWidget(new QLabel(QStringLiteral("Search Value"), tsValue), 0, 0);
    edtSearchText = new QLineEdit(tsValue);
    edtSearchText->setObjectName(QStringLiteral("edtSearchText"));
    btnClear = new QPushButton(QStringLiteral("&Clear"), tsValue);
    btnClear->setObjectName(QStringLiteral("btnClear"));
    btnClear->setToolTip(QStringLiteral("Clear the current field's search value"));
    value->addWidget(edtSearchText, 1, 0);
    value->addWidget(btnClear, 1, 1);
    rgMatchType = new QGroupBox(QStringLiteral("Search Type"), tsValue);
    rgMatchType->setObjectName(QStringLiteral("rgMatchType"));
    rgMatchType->setToolTip(QStringLiteral("Specify how the Field Value should be compared"));
    auto *match = new QVBoxLayout(rgMatchType);
    rbExact = new QRadioButton(QStringLiteral("&Exact Match"), rgMatchType);
    rbBeginning = new QRadioButton(QStringLiteral("&Partial Match at Beginning"), rgMatchType);
    rbAnywhere = new QRadioButton(QStringLiteral("Partial Match Any&where"), rgMatchType);
    MatchTypeGroup = new QButtonGroup(this);
    int id = 0;
    for (QRadioButton *b : {rbExact, rbBeginning, rbAnywhere}) {
        match->addWidget(b);
        // The ids follow the list order: 0 exact, 1 beginning, 2 anywhere. AddCondition asks the
        // radio buttons themselves and not the ids.
        MatchTypeGroup->addButton(b, id++);
    }
    rbExact->setChecked(true);
    value->addWidget(rgMatchType, 2, 0, 1, 2);
    cbNonMatching = new QCheckBox(QStringLiteral("Select Non-Matching Records"), tsValue);
    cbNonMatching->setObjectName(QStringLiteral("cbNonMatching"));
    cbCaseSensitive = new QCheckBox(QStringLiteral("Case Sensitive Search"), tsValue);
    cbCaseSensitive->setObjectName(QStringLiteral("cbCaseSensitive"));
    value->addWidget(cbNonMatching, 3, 0, 1, 2);
    value->addWidget(cbCaseSensitive, 4, 0, 1, 2);
    value->setRowStretch(5, 1);

    // Yes/No
    tsYesNo = new QWidget;
    tsYesNo->setObjectName(QStringLiteral("tsYesNo"));
    auto *yesNo = new QVBoxLayout(tsYesNo);
    rgYesNo = new QGroupBox(QStringLiteral("Value Should Be:"), tsYesNo);
    rgYesNo->setObjectName(QStringLiteral("rgYesNo"));
    auto *yn = new QVBoxLayout(rgYesNo);
    rbTrue = new QRadioButton(QStringLiteral("True"), rgYesNo);
    rbFalse = new QRadioButton(QStringLiteral("False"), rgYesNo);
    YesNoGroup = new QButtonGroup(this);
    YesNoGroup->addButton(rbTrue, 0);
    YesNoGroup->addButton(rbFalse, 1);
    yn->addWidget(rbTrue);
    yn->addWidget(rbFalse);
    yesNo->addWidget(rgYesNo);
    yesNo->addStretch(1);

    // Search Script
    tsSearchScript = new QWidget;
    tsSearchScript->setObjectName(QStringLiteral("tsSearchScript"));
    auto *script = new QVBoxLayout(tsSearchScript);
    memSearchScript = new QPlainTextEdit(tsSearchScript);
    memSearchScript->setObjectName(QStringLiteral("memSearchScript"));
    memSearchScript->setToolTip(
        QStringLiteral("This is the SQL code that will be generated by the selections you have made"));
    script->addWidget(memSearchScript);

    // The tabs are added and the first page chosen before currentChanged is connected, so these
    // switches don't reach pcConditionsChanging. FActivePage therefore has to be set by hand
    // below.
    pcConditions->addTab(tsRanges, QStringLiteral("Ranges"));
    pcConditions->addTab(tsValue, QStringLiteral("Value"));
    pcConditions->addTab(tsYesNo, QStringLiteral("Yes/No"));
    pcConditions->addTab(tsSearchScript, QStringLiteral("Search Script"));
    pcConditions->setCurrentWidget(tsSearchScript);
    FActivePage = tsSearchScript;

    connect(btnApply, &QPushButton::clicked, this, &TvqFilterDialogForm::btnApplyClick);
    connect(btnCancel, &QPushButton::clicked, this, &TvqFilterDialogForm::btnCancelClick);
    connect(btnClear, &QPushButton::clicked, this, &TvqFilterDialogForm::btnClearClick);
    connect(btnMinValueClear, &QPushButton::clicked, this, &TvqFilterDialogForm::btnMinValueClearClick);
    connect(btnMaxValueClear, &QPushButton::clicked, this, &TvqFilterDialogForm::btnMaxValueClearClick);
    connect(dtStart, &QDateEdit::dateChanged, this, &TvqFilterDialogForm::dtStartChange);
    connect(dtEnd, &QDateEdit::dateChanged, this, &TvqFilterDialogForm::dtEndChange);
    // textEdited fires for typing only, not for setText or clear. FieldSelected can thus reset the
    // edits without marking a change as pending.
    connect(EdtMinValue, &QLineEdit::textEdited, this, &TvqFilterDialogForm::EdtMinValueKeyUp);
    connect(edtMaxValue, &QLineEdit::textEdited, this, &TvqFilterDialogForm::edtMaxValueKeyUp);
    connect(edtSearchText, &QLineEdit::textEdited, this, &TvqFilterDialogForm::edtSearchTextKeyUp);
    connect(lbFields, &QListWidget::itemClicked, this, &TvqFilterDialogForm::lbFieldsClick);
    // itemClicked reports the mouse only; moves with the arrow keys are picked up in eventFilter.
    lbFields->installEventFilter(this);
    connect(pcConditions, &QTabWidget::currentChanged, this, &TvqFilterDialogForm::pcConditionsChanging);
    connect(MatchTypeGroup, &QButtonGroup::idClicked, this, &TvqFilterDialogForm::rgMatchTypeClick);
    connect(cbNonMatching, &QCheckBox::clicked, this, &TvqFilterDialogForm::rgMatchTypeClick);
    connect(cbCaseSensitive, &QCheckBox::clicked, this, &TvqFilterDialogForm::rgMatchTypeClick);
    connect(YesNoGroup, &QButtonGroup::idClicked, this, &TvqFilterDialogForm::rgYesNoClick);
    // Must come after the connects and the creation of the date edits, which it fills.
    FormCreate();
}

// Starts both dates at today. They are not reset when a field is picked, so a range set for one
// date field is still there for the next.
void TvqFilterDialogForm::FormCreate()
{
    // setDate emits dateChanged, which is already connected; the flag keeps dtStartChange and
    // dtEndChange from taking this for a user's edit.
    FFilling = true;
    dtStart->setDate(QDate::currentDate());
    dtEnd->setDate(QDate::currentDate());
    FFilling = false;
}

// Sorts the engine's field types into the few kinds that have a page. A type that falls to None is
// left out of the field list by SetDataset, so a new field type has to be added here before users
// can filter on it.
TvqFilterFieldKind TvqFilterDialogForm::KindOf(int aFieldType)
{
    switch (TFieldType(aFieldType)) {
    case ftString:
    case ftMemo:
    case ftFixedChar:
        return TvqFilterFieldKind::Text;
    case ftInteger:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftAutoInc:
    case ftLargeint:
        return TvqFilterFieldKind::Number;
    case ftBoolean:
        return TvqFilterFieldKind::Boolean;
    case ftDate:
    case ftDateTime:
        return TvqFilterFieldKind::Date;
    default:
        return TvqFilterFieldKind::None;
    }
}

// The outcome of the modal run is not needed: btnApplyClick and btnCancelClick change the
// dataset's filter themselves before they close the dialog. A runner, when set, takes the place of
// exec.
void TvqFilterDialogForm::Filter(TDataSet &aDataset)
{
    SetDataset(&aDataset);
    if (const auto &runner = InputFormModalRunner())
        runner(*this);
    else
        exec();
}

// Adds the pending condition first, so the call can change the script. A second call returns the
// same text, as AddCondition has nothing pending by then.
QString TvqFilterDialogForm::Result()
{
    AddCondition();
    return memSearchScript->toPlainText();
}

// Fills the field list from the dataset, which is referred to but not owned. The same dataset
// again leaves the list and the current field as they were; null empties the list.
void TvqFilterDialogForm::SetDataset(TDataSet *aDataset)
{
    if (aDataset == FDataset)
        return;
    lbFields->clear();
    // Has to be empty before FieldSelected runs below: AddCondition then returns at once, and an
    // edit left over from the previous dataset can't become a condition on this one.
    CurrentFieldName.clear();
    FDataset = aDataset;
    if (aDataset)
        for (int i = 0; i < aDataset->FieldCount(); ++i) {
            const TField *f = aDataset->Fields()[i];
            if (KindOf(f->DataType()) != TvqFilterFieldKind::None)
                lbFields->addItem(f->FieldName());
        }
    if (lbFields->count() > 0)
        lbFields->setCurrentRow(0);
    // setCurrentRow doesn't emit itemClicked, so the page for the first field is set up by this
    // call. It also runs for an empty list, to reset the tabs.
    FieldSelected();
}

QString TvqFilterDialogForm::SelectedFieldName() const
{
    const QListWidgetItem *item = lbFields->currentItem();
    return item ? item->text() : QString();
}

// Looks the field up by name on each call; no dataset, no current field or an unknown name gives
// None.
TvqFilterFieldKind TvqFilterDialogForm::CurrentKind() const
{
    const TField *f =
        FDataset && !CurrentFieldName.isEmpty() ? FDataset->FindField(CurrentFieldName) : nullptr;
    return f ? KindOf(f->DataType()) : TvqFilterFieldKind::None;
}

// Moves the dialog to the field selected in the list. The order matters: the old field's pending
// condition is written first, while CurrentFieldName and FActivePage still describe it, and only
// then are the name, tabs and edits switched.
void TvqFilterDialogForm::FieldSelected()
{
    AddCondition();
    // Disabling or changing tabs below emits currentChanged. Without the flag,
    // pcConditionsChanging would call AddCondition halfway through, with the new field's name and
    // the old field's edits.
    FFilling = true;
    pcConditions->setTabEnabled(pcConditions->indexOf(tsValue), true);
    pcConditions->setTabEnabled(pcConditions->indexOf(tsRanges), true);
    pcConditions->setTabEnabled(pcConditions->indexOf(tsYesNo), false);
    CurrentFieldName = SelectedFieldName();
    switch (CurrentKind()) {
    case TvqFilterFieldKind::Text:
        pcConditions->setCurrentWidget(tsValue);
        edtSearchText->clear();
        EdtMinValue->clear();
        edtMaxValue->clear();
        break;
    case TvqFilterFieldKind::Number:
        pcConditions->setCurrentWidget(tsRanges);
        for (QWidget *w :
             {static_cast<QWidget *>(EdtMinValue), static_cast<QWidget *>(edtMaxValue),
              static_cast<QWidget *>(btnMinValueClear), static_cast<QWidget *>(btnMaxValueClear)})
            w->setVisible(true);
        // Just a starting value: a range left untouched at 0 and 0 is not pending and adds no
        // condition.
        EdtMinValue->setText(QStringLiteral("0"));
        edtMaxValue->setText(QStringLiteral("0"));
        for (QDateEdit *d : {dtStart, dtEnd}) {
            d->setVisible(false);
            d->setEnabled(false);
        }
        break;
    case TvqFilterFieldKind::Boolean:
        // The page is enabled and made current before the other two are disabled, because a tab
        // widget moves off a current tab that gets disabled.
        pcConditions->setTabEnabled(pcConditions->indexOf(tsYesNo), true);
        pcConditions->setCurrentWidget(tsYesNo);
        pcConditions->setTabEnabled(pcConditions->indexOf(tsValue), false);
        pcConditions->setTabEnabled(pcConditions->indexOf(tsRanges), false);
        // An exclusive group refuses to uncheck its checked button, so it is opened for a moment
        // to leave neither True nor False chosen.
        YesNoGroup->setExclusive(false);
        rbTrue->setChecked(false);
        rbFalse->setChecked(false);
        YesNoGroup->setExclusive(true);
        break;
    case TvqFilterFieldKind::Date:
        pcConditions->setCurrentWidget(tsRanges);
        for (QDateEdit *d : {dtStart, dtEnd}) {
            d->setVisible(true);
            d->setEnabled(true);
        }
        for (QWidget *w :
             {static_cast<QWidget *>(EdtMinValue), static_cast<QWidget *>(edtMaxValue),
              static_cast<QWidget *>(btnMinValueClear), static_cast<QWidget *>(btnMaxValueClear)})
            w->setVisible(false);
        pcConditions->setTabEnabled(pcConditions->indexOf(tsValue), false);
        break;
    case TvqFilterFieldKind::None:
        break;
    }
    // pcConditionsChanging skipped the switches made above, so the page is recorded here.
    FActivePage = pcConditions->currentWidget();
    NothingChanged = true;
    FFilling = false;
}

// Writes the pending change as one condition at the end of the script. What is built depends on
// both FActivePage, the page the edit was made on, and the kind of the current field; a pair with
// no branch below adds nothing.
void TvqFilterDialogForm::AddCondition()
{
    if (NothingChanged || CurrentFieldName.isEmpty() || !FDataset)
        return;
    const QString field = TEngineConnection::QuoteIdentifier(CurrentFieldName);
    QString condition;
    if (FActivePage == tsRanges && CurrentKind() == TvqFilterFieldKind::Date) {
        // The values go through one arg call, which fills the places in a single pass, so a
        // percent sign and digit inside a field name is not taken for a further place.
        condition = QStringLiteral(" %1 BETWEEN CAST('%2' AS DATE) AND CAST('%3' AS DATE) ")
                        .arg(field, DateText(dtStart->date()), DateText(dtEnd->date()));
    } else if (FActivePage == tsRanges && CurrentKind() == TvqFilterFieldKind::Number) {
        // With an empty minimum and 50 as maximum, a field QTY gives QTY BETWEEN 0 AND 50, apart
        // from the quoting of the name.
        condition = QStringLiteral(" %1 BETWEEN %2 AND %3 ")
                        .arg(field, RangeValue(EdtMinValue), RangeValue(edtMaxValue));
    } else if (FActivePage == tsValue && CurrentKind() == TvqFilterFieldKind::Text) {
        const QString prefix = cbNonMatching->isChecked() ? QStringLiteral(" NOT ") : QString();
        const QString op = rbExact->isChecked() ? QStringLiteral(" = ") : QStringLiteral(" LIKE ");
        QString text = edtSearchText->text();
        // The wildcards are added before quoting so that they end up inside the literal. For "ab"
        // and a match at the beginning, a field NAME gives UPPER(NAME) LIKE UPPER('ab%'); anywhere
        // gives '%ab%', exact gives = and 'ab'.
        if (rbBeginning->isChecked())
            text += u'%';
        else if (rbAnywhere->isChecked())
            text = u'%' + text + u'%';
        const QString literal = TEngineConnection::QuoteString(text);
        // The filter ignores case: a case-sensitive search compares exactly, as the server's BINARY does.
        if (cbCaseSensitive->isChecked())
            condition = prefix + QStringLiteral(" BINARY ") + field + op + literal + u' ';
        else
            condition = prefix + QStringLiteral(" UPPER(") + field + QStringLiteral(") ") + op +
                        QStringLiteral(" UPPER(") + literal + QStringLiteral(") ");
    } else if (FActivePage == tsYesNo && CurrentKind() == TvqFilterFieldKind::Boolean) {
        // With neither button chosen the condition stays empty and the script is left alone.
        if (rbTrue->isChecked())
            condition = QStringLiteral(" %1 = true ").arg(field);
        else if (rbFalse->isChecked())
            condition = QStringLiteral(" %1 = false ").arg(field);
    }
    if (condition.isEmpty())
        return;
    const QString memo = memSearchScript->toPlainText();
    // The first condition stands alone; later ones go on a new line after AND, so all of them must
    // hold. The text is extended, not rebuilt, which keeps what the user typed into the script.
    memSearchScript->setPlainText(
        memo.trimmed().isEmpty() ? condition : memo + u'\n' + QStringLiteral(" AND ") + condition);
    // Marks the change as written. Without this, the next page switch, Result or Apply would
    // append the same condition again.
    NothingChanged = true;
}

// Adds the pending condition and hands the script to the dataset, then empties it so that the
// reused dialog starts clean next time. Without a dataset it just closes.
void TvqFilterDialogForm::btnApplyClick()
{
    AddCondition();
    if (FDataset) {
        try {
            // The old filter is switched off before its text is replaced, and filtering resumes
            // only with the new text in place.
            FDataset->SetFiltered(false);
            FDataset->SetFilter(memSearchScript->toPlainText());
            FDataset->SetFiltered(true);
        } catch (const std::exception &e) {
            // A filter that fails is removed altogether, so the dataset ends up unfiltered and not
            // on its earlier filter. The return keeps the dialog open with the script intact,
            // ready to be corrected.
            FDataset->SetFiltered(false);
            FDataset->SetFilter(QString());
            if (GlobalDialogs())
                GlobalDialogs()->ShowMessage(QStringLiteral("Unable to apply the filter:\r") +
                                             ExceptionMessage(e));
            return;
        }
    }
    memSearchScript->clear();
    accept();
}

// Removes the dataset's filter as well as closing the dialog, so a filter applied earlier is gone
// too.
void TvqFilterDialogForm::btnCancelClick()
{
    memSearchScript->clear();
    if (FDataset) {
        FDataset->SetFiltered(false);
        FDataset->SetFilter(QString());
    }
    // Drops a pending edit; otherwise it would turn into a condition when the dialog is next used
    // with the same dataset.
    NothingChanged = true;
    reject();
}

// Shared by the two range edits and the search text: typed text makes the change pending and
// enables the clear button, and an edit emptied by typing does the reverse.
void TvqFilterDialogForm::RangeEdited(QLineEdit *aEdit, QPushButton *aClear)
{
    const bool filled = !aEdit->text().isEmpty();
    aClear->setEnabled(filled);
    NothingChanged = !filled;
}

void TvqFilterDialogForm::EdtMinValueKeyUp()
{
    RangeEdited(EdtMinValue, btnMinValueClear);
}

void TvqFilterDialogForm::edtMaxValueKeyUp()
{
    RangeEdited(edtMaxValue, btnMaxValueClear);
}

void TvqFilterDialogForm::edtSearchTextKeyUp()
{
    RangeEdited(edtSearchText, btnClear);
}

void TvqFilterDialogForm::btnClearClick()
{
    edtSearchText->clear();
    // clear doesn't emit textEdited, so RangeEdited isn't called and the flag is set here.
    NothingChanged = true;
}

// An emptied edit adds no condition by itself, but if the other end is typed afterwards, this one
// counts as 0 in the range.
void TvqFilterDialogForm::btnMinValueClearClick()
{
    EdtMinValue->clear();
    NothingChanged = true;
}

void TvqFilterDialogForm::btnMaxValueClearClick()
{
    edtMaxValue->clear();
    NothingChanged = true;
}

void TvqFilterDialogForm::dtStartChange()
{
    if (!FFilling)
        NothingChanged = false;
}

// Keeps the range in order when its end is changed: with a start of 10 May, an end of 3 May is
// reported and set to 10 May.
void TvqFilterDialogForm::dtEndChange()
{
    if (FFilling)
        return;
    if (dtEnd->date() < dtStart->date()) {
        if (GlobalDialogs())
            GlobalDialogs()->ShowMessage(QStringLiteral("Cannot set \"Date End\" before \"Date Start\""));
        // Stops the correction's own dateChanged from entering this method again.
        FFilling = true;
        dtEnd->setDate(dtStart->date());
        FFilling = false;
    }
    // The corrected date counts as a change too, so the range becomes a condition.
    dtStartChange();
}

void TvqFilterDialogForm::lbFieldsClick()
{
    FieldSelected();
}

bool TvqFilterDialogForm::eventFilter(QObject *aWatched, QEvent *aEvent)
{
    // Handled on release, when the list has already moved its current row on the key press; on the
    // press, SelectedFieldName would still give the old field.
    if (aWatched == lbFields && aEvent->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent *>(aEvent)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down)
            FieldSelected();
    }
    return QDialog::eventFilter(aWatched, aEvent);
}

// The signal arrives after the switch, so the tab widget already shows the new page. FActivePage
// still names the page being left, and AddCondition needs that one; it is updated only afterwards.
void TvqFilterDialogForm::pcConditionsChanging(int)
{
    if (FFilling)
        return;
    AddCondition();
    FActivePage = pcConditions->currentWidget();
}

// Also serves the two check boxes. A click here is enough to make the change pending, even with no
// search text typed.
void TvqFilterDialogForm::rgMatchTypeClick()
{
    NothingChanged = false;
}

void TvqFilterDialogForm::rgYesNoClick()
{
    NothingChanged = false;
}

namespace {

// Keeps the dialog with the database object.
class TFilterDialogHolder : public QObject
{
  public:
    explicit TFilterDialogHolder(QObject *aOwner) : QObject(aOwner)
    {
        // ShowFilterDialog finds the holder by this name, so the two strings must stay the same.
        setObjectName(QStringLiteral("FilterDialogHolder"));
    }
    // A database object that outlives the application object (a test program's end) must leave the
    // dialog to the process end: a widget cannot be deleted then.
    ~TFilterDialogHolder() override
    {
        if (QCoreApplication::instance())
            delete Dialog;
    }
    // The main form is the dialog's parent and may delete it first. The pointer then turns null,
    // which makes the delete above harmless and lets ShowFilterDialog build a new dialog.
    QPointer<TvqFilterDialogForm> Dialog;
};

} // namespace

// Finds or creates the holder under the database object, then the dialog in it, and runs it on the
// dataset. DBObject must give an object here, as its result is used without a check.
void ShowFilterDialog(TDataSet &aDataset)
{
    TvqDBObject *db = DBObject();
    auto *holder = db->findChild<TFilterDialogHolder *>(QStringLiteral("FilterDialogHolder"),
                                                        Qt::FindDirectChildrenOnly);
    if (!holder)
        holder = new TFilterDialogHolder(db);
    if (!holder->Dialog)
        holder->Dialog = new TvqFilterDialogForm(ApplicationMainForm());
    holder->Dialog->Filter(aDataset);
}
