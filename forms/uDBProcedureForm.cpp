/*
 * Asks for a procedure's input values in a modal window and hands them back when the user
 * confirms. Each Execute reuses one window of its class: it resets the state, builds typed inputs
 * for the parameters that are not Out, shows the window and answers with GoodToGo, which the OK
 * handler raises. Inputs and parameters are matched by position, through a Tag one higher than the
 * index. For a stored procedure the form works on its own copy of the parameters and writes the
 * values into the procedure only after OK.
 */
#include "forms/uDBProcedureForm.h"

#include "controls/uBaseInputForm.h"
#include "controls/uLayoutControllers.h"
#include "data/uActivityLog.h"
#include "data/uDB.h"
#include "data/uEntities.h"
#include "data/uEntityActions.h"
#include "forms/uDBPropertiesForm.h"
#include "forms/uForms.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uToolbars.h"
#include "platform/dataset/MemDataSet.h"
#include "platform/rtl/Format.h"

#include <QDate>
#include <QLabel>

// Goes by the first word of the declaration, cut at the first bracket or blank: "decimal(19, 4)"
// gives "decimal" and "int unsigned" gives "int". An unlisted type ends as ftUnknown, for which
// SetParams shows a message instead of an input.
TFieldType ParamFieldType(const QString &aDeclaredType)
{
    const QString t = aDeclaredType.trimmed().toLower();
    const QString base = t.section(u'(', 0, 0).section(u' ', 0, 0);
    // Tested before the integer types, because the base of "tinyint(1)" is "tinyint" and would end
    // as ftInteger below, as "tinyint(4)" does.
    if (t.startsWith(QLatin1String("tinyint(1)")) || base == QLatin1String("bool") ||
        base == QLatin1String("boolean"))
        return ftBoolean;
    if (base == QLatin1String("bigint"))
        return ftLargeint;
    if (base == QLatin1String("int") || base == QLatin1String("integer") ||
        base == QLatin1String("smallint") || base == QLatin1String("mediumint") ||
        base == QLatin1String("tinyint"))
        return ftInteger;
    if (base == QLatin1String("varchar") || base == QLatin1String("char"))
        return ftString;
    if (base.endsWith(QLatin1String("text")))
        return ftMemo;
    if (base == QLatin1String("double") || base == QLatin1String("float") || base == QLatin1String("real"))
        return ftFloat;
    if (base == QLatin1String("decimal") || base == QLatin1String("numeric"))
        return ftBCD;
    if (base == QLatin1String("date"))
        return ftDate;
    if (base == QLatin1String("datetime") || base == QLatin1String("timestamp"))
        return ftDateTime;
    return ftUnknown;
}

namespace {

QPointer<TvqParamsForm> &TheParamsForm()
{
    // A QPointer turns null when its window is deleted, so the next Execute notices and builds a
    // new one.
    static QPointer<TvqParamsForm> form;
    return form;
}

QPointer<TvqDBProcedureForm> &TheProcedureForm()
{
    static QPointer<TvqDBProcedureForm> form;
    return form;
}

// The value a parameter takes from its input's text.
QVariant ParamValue(TFieldType aType, const QString &aText)
{
    switch (aType) {
    case ftBoolean:
        return aText == QLatin1String("true") ? 1 : 0;
    case ftInteger:
        return aText.toInt();
    case ftLargeint:
        return aText.toLongLong();
    case ftFloat:
        return aText.toDouble();
    case ftDate:
    case ftDateTime:
        return QDate::fromString(aText, Qt::ISODate);
    // Decimals (ftBCD), strings and memos stay text, so a decimal keeps the digits typed and does
    // not pass through a double.
    default:
        return aText;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TvqParamsForm

TvqParamsForm::TvqParamsForm(QWidget *aOwner) : TvqParamsForm(aOwner, QStringLiteral("ParamsForm")) {}

TvqParamsForm::TvqParamsForm(QWidget *aOwner, const QString &aIniName) : TvqLayoutForm(aOwner, aIniName)
{
    SetWidgetColour(Layout->widget() ? Layout->widget() : Layout, QColor(0xD9, 0xCA, 0xCC));
}

void TvqParamsForm::Begin(const QString &aTitle)
{
    setWindowTitle(aTitle.isEmpty() ? QStringLiteral("Automated Procedure Parameters Form") : aTitle);
    // Cleared before each showing because the window is reused: otherwise a cancel would answer
    // with the true left by an earlier OK.
    GoodToGo = false;
}

bool TvqParamsForm::ShowAndAnswer(const QString &aMessage)
{
    if (!aMessage.isEmpty())
        SetUserMessage(aMessage);
    Layout->FocusFirstControl();
    ShowModal();
    return GoodToGo;
}

// Works on the caller's own list: SetParams keeps its address and OK writes into it directly, so
// aParams must stay alive while the window is open.
bool TvqParamsForm::Execute(TvqParams &aParams, const QString &aTitle, const QString &aMessage)
{
    if (!TheParamsForm()) {
        TheParamsForm() = new TvqParamsForm(ApplicationMainForm());
        RegisterSharedObjectRelease(QStringLiteral("TvqParamsForm"), [] { delete TheParamsForm(); });
    }
    TvqParamsForm *form = TheParamsForm();
    form->Begin(aTitle);
    form->SetParams(&aParams);
    return form->ShowAndAnswer(aMessage);
}

void TvqParamsForm::SetParams(TvqParams *aParams)
{
    FParams = aParams;
    ClearLayout();
    if (!aParams)
        return;
    int memos = 0;
    for (const TvqParam &p : *aParams)
        if (p.DataType == ftMemo)
            ++memos;
    // Memos are counted first because they are taller: for three parameters, one of them a memo,
    // TypedInputsHeight gives 28 * 3 + 30 + 28 = 142, and the toolbar's height is added to that.
    resize(width(), MainToolbar->sizeHint().height() + TypedInputsHeight(int(aParams->size()), memos));
    for (int i = 0; i < aParams->size(); ++i) {
        const TvqParam &p = aParams->at(i);
        // Out parameters get no input but still use up their index, so the Tags of later inputs
        // keep pointing at the right element.
        if (p.Mode == TEngineParamMode::Out)
            continue;
        QWidget *control = MakeTypedInput(Layout, p.DataType, p.Value, width() - 160);
        if (!control) {
            if (GlobalDialogs())
                GlobalDialogs()->ShowMessage(
                    Format(QStringLiteral("Unable to assigned control for parameter: \"%s\""), {p.Name}));
            continue;
        }
        control->setObjectName(TvqFrameworkFunctions::RemoveSpacesCommasStops(p.Name));
        // The third argument is the index plus one. tbCloseClick takes one off the Tag, so a
        // control without a Tag reads as 0, becomes -1 and is passed over.
        AddControl(control, control->objectName(), i + 1);
    }
}

QString TvqParamsForm::ParamsAsString() const
{
    QString text;
    if (FParams)
        for (const TvqParam &p : *FParams)
            text += p.Name + QStringLiteral(" = ") + p.Value.toString() + u'\r';
    return text;
}

void TvqParamsForm::SetControlsReadOnly() {}

// Reads the inputs back into the parameters by Tag, then lets the base class finish the closing.
// An input that cannot be read leaves its parameter as it was and makes the whole answer false,
// while the others are still stored.
void TvqParamsForm::tbCloseClick(QObject *Sender)
{
    GoodToGo = true;
    if (FParams) {
        for (const TvqLayoutItem *item : Layout->AbsoluteItems()) {
            QWidget *control = item->ItemControl();
            const int at = control ? control->property("Tag").toInt() - 1 : -1;
            if (at < 0 || at >= FParams->size())
                continue;
            // GoodToGo is raised for each control so that the verdict on this one can be told
            // apart; joining it with the earlier result keeps a later success from wiping out a
            // failure.
            const bool before = GoodToGo;
            GoodToGo = true;
            const QString text = ControlValue(control);
            if (GoodToGo)
                (*FParams)[at].Value = ParamValue((*FParams)[at].DataType, text);
            GoodToGo = GoodToGo && before;
        }
    }
    TvqLayoutForm::tbCloseClick(Sender);
}

// ---------------------------------------------------------------------------------------------
// TvqDBProcedureForm

TvqDBProcedureForm::TvqDBProcedureForm(QWidget *aOwner) : TvqParamsForm(aOwner, QStringLiteral("ParamsForm"))
{
}

TvqDBProperties *TvqDBProcedureForm::Properties()
{
    if (!FProperties)
        FProperties = std::make_unique<TvqDBProperties>();
    return FProperties.get();
}

// Copies the values back into aProc.Params only after OK, so a cancel leaves them untouched. Out
// parameters are neither asked for nor copied.
bool TvqDBProcedureForm::Execute(TvqStoredProc &aProc, const QString &aTitle, const QString &aTableName,
                                 bool aSomeParamsAlreadySet, const QString &aMessage)
{
    if (!TheProcedureForm()) {
        TheProcedureForm() = new TvqDBProcedureForm(ApplicationMainForm());
        RegisterSharedObjectRelease(QStringLiteral("TvqDBProcedureForm"), [] { delete TheProcedureForm(); });
    }
    TvqDBProcedureForm *form = TheProcedureForm();
    form->Begin(aTitle);
    form->lblRecord = nullptr; // went with the layout's last clearing
    // The inputs first: building them clears the layout, which would take the record's name too.
    form->SetStoredProc(&aProc);
    if (aSomeParamsAlreadySet)
        form->SetControlsReadOnly();
    const int id = aProc.Params.value(QStringLiteral("ID")).toInt();
    bool hasID = false;
    for (const TEngineProcParam &p : aProc.ParamDefs())
        hasID = hasID || p.Name == QLatin1String("ID");
    // The record is named only if the procedure declares a parameter called exactly "ID", its
    // value is above 0 and the caller gave a table. Without FullNameFromID the label is still
    // added, with no text.
    if (hasID && id > 0 && !aTableName.isEmpty()) {
        const QString full = BusinessObjectSeam().FullNameFromID
                                 ? BusinessObjectSeam().FullNameFromID(aTableName, id)
                                 : QString();
        form->lblRecord = new QLabel(full, form->Layout);
        form->lblRecord->setObjectName(QStringLiteral("lblRecordName"));
        QFont f = form->lblRecord->font();
        f.setBold(true);
        form->lblRecord->setFont(f);
        TvqLayoutItem *item = form->Layout->AddItem(form->Layout->Root(), QStringLiteral("RecordName"),
                                                    form->lblRecord, QString(), false);
        // Index 0 puts the name above the inputs; the window then grows by 28 for this row, which
        // TypedInputsHeight did not count.
        form->Layout->MoveElement(item, form->Layout->Root(), 0);
        form->resize(form->width(), form->height() + 28);
    }
    const bool confirmed = form->ShowAndAnswer(aMessage);
    if (confirmed)
        for (const TvqParam &p : form->FProcParams)
            if (p.Mode != TEngineParamMode::Out)
                aProc.Params.insert(p.Name, p.Value);
    return confirmed;
}

void TvqDBProcedureForm::SetStoredProc(TvqStoredProc *aProc)
{
    FStoredProc = aProc;
    FProcParams.clear();
    if (aProc)
        for (const TEngineProcParam &d : aProc->ParamDefs())
            FProcParams.append({d.Name, d.Mode, ParamFieldType(d.DataType), aProc->Params.value(d.Name)});
    SetParams(&FProcParams);
    SetProcedureName(aProc ? aProc->StoredProcName : QString());
}

void TvqDBProcedureForm::SetProcedureName(const QString &aName)
{
    FProcedureName = aName;
    // The window is reused, so the button is added once; later calls only change the name that its
    // click handler reads.
    if (tbEditProcedure)
        return;
    MainToolbar->AddSpacer(40);
    tbEditProcedure = MainToolbar->AddButton(QStringLiteral("Edit the procedure"), 32,
                                             [this](QObject *Sender) { EditPropertiesClick(Sender); });
    tbEditProcedure->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tbEditProcedure->setEnabled(CurrentSecurityLevel() > 50);
}

void TvqDBProcedureForm::EditPropertiesClick(QObject *)
{
    if (!GlobalDialogs() || !GlobalDialogs()->SimpleCheck(QStringLiteral(
                                "Edit the System Properties for this Database Procedure. Are you sure?")))
        return;
    std::unique_ptr<TMemDataSet> rows = ExecQRows(
        QStringLiteral(
            " SELECT Name, Description, Definition  FROM Information.Procedures  WHERE Name = :Name "),
        {{QStringLiteral("Name"), FProcedureName}});
    if (!rows || !rows->Active() || rows->IsEmpty()) {
        GlobalDialogs()->ShowMessage(
            Format(QStringLiteral("Procedure \"%s\" not found in the database"), {FProcedureName}));
        return;
    }
    // The server changes a procedure's comment without its body.
    Properties()->EncodeProcedure(rows->FieldByName(QStringLiteral("Name"))->AsString(),
                                  rows->FieldByName(QStringLiteral("Description"))->AsString(),
                                  QStringLiteral("PROCEDURE ") +
                                      TEngineConnection::QuoteIdentifier(FProcedureName));
    // The prepared statement is let go while the procedure may be altered, and is made again after
    // the editor closes, whichever way that ended. The null tests also cover a procedure object
    // deleted meanwhile, since FStoredProc is a QPointer.
    if (FStoredProc)
        FStoredProc->UnPrepare();
    TvqDBPropertiesForm::Execute(
        *Properties(),
        QStringLiteral(
            "Edit the System properties, this will affect where the procedure appears in the system."));
    if (FStoredProc)
        FStoredProc->Prepare();
}

// Looks for the business object whose ID is the value of the procedure's "ID" parameter. The ID
// alone does not settle it: an object with the right ID but no action named after the procedure is
// passed over and the search goes on.
QString ProcedureActionTable(const TvqStoredProc &aProc)
{
    const int id = aProc.Params.value(QStringLiteral("ID")).toInt();
    TvqBusinessObjectList *list = id > 0 ? BusinessObjectList() : nullptr;
    if (!list)
        return QString();
    for (TvqBusinessObject *bo : list->Objects()) {
        if (!bo || !bo->ActionsList || bo->ID() != id)
            continue;
        for (int i = 0; i < bo->ActionsList->Count(); ++i)
            if (const TvqAction *a = bo->ActionsList->Actions(i);
                a && a->objectName() == aProc.StoredProcName)
                return bo->TableName();
    }
    return QString();
}

bool AskStoredProcParams(TvqStoredProc &aProc, const QString &aTitle, const QString &aUserMessage)
{
    const QString table = ProcedureActionTable(aProc);
    return TvqDBProcedureForm::Execute(aProc, aTitle, table, !table.isEmpty() && !aProc.Params.isEmpty(),
                                       aUserMessage);
}
