// uLayoutControllers: the data layout, one editor per field of a dataset and the operations that
// swap a field's editor for a richer one.
#include "controls/uLayoutControllers.h"

#include "controls/uConditionalFormats.h"
#include "controls/uControlsHooks.h"
#include "controls/uEditControls.h"
#include "controls/uLayoutControllers_p.h"
#include "controls/uSpecialEditors.h"
#include "controls/uSyntaxEdit.h"
#include "data/uDB.h"
#include "data/uDBLogOn.h"
#include "data/uEntities.h"
#include "data/uLiveQuery.h"
#include "data/uQuery.h"
#include "data/uResources.h"
#include "data/uSystemDB.h"
#include "data/uSystemSettings.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uToolbars.h"
#include "platform/dataset/DataSource.h"
#include "platform/rtl/Colors.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/FormatFloat.h"

#include <QBoxLayout>
#include <QEvent>

namespace {

// TColor literals run blue, green, red, so 0x5A7692 reads as red 0x92, green 0x76, blue 0x5A, not
// as the web colour it resembles.
const QColor ReadOnlyText = ColorFromTColor(0x5A7692);

// Changes the look and the focus only; the caller must still make the editor read-only itself.
// Both palette roles are set because line edits draw with Text and labels with WindowText. With
// click focus the Tab key passes the control by, yet its text can still be selected with the
// mouse.
void BoldReadOnlyLook(QWidget *aControl)
{
    QFont font = aControl->font();
    font.setBold(true);
    aControl->setFont(font);
    QPalette pal = aControl->palette();
    pal.setColor(QPalette::Text, ReadOnlyText);
    pal.setColor(QPalette::WindowText, ReadOnlyText);
    aControl->setPalette(pal);
    aControl->setFocusPolicy(Qt::ClickFocus);
}

// The grey counterpart of BoldReadOnlyLook: the background changes and the font stays. It does not
// block input either, so callers lock the editor separately.
void SilverReadOnlyLook(QWidget *aControl)
{
    SetEditorBackground(aControl, EditorColours::ReadOnlyGrey);
    aControl->setFocusPolicy(Qt::ClickFocus);
}

// Double clicks on image and memo editors reach the layout.
class TDoubleClickFilter : public QObject
{
  public:
    // The owner becomes the QObject parent, so the filter and the handler it holds live exactly as
    // long as that owner.
    TDoubleClickFilter(QObject *aOwner, std::function<void()> aOnDoubleClick)
        : QObject(aOwner), FOnDoubleClick(std::move(aOnDoubleClick))
    {
    }

  protected:
    // Returning true swallows the double click, so the widget's own reaction to it does not run.
    // With an empty handler, or for any other event, false lets the widget carry on as usual.
    bool eventFilter(QObject *, QEvent *aEvent) override
    {
        if (aEvent->type() == QEvent::MouseButtonDblClick && FOnDoubleClick) {
            FOnDoubleClick();
            return true;
        }
        return false;
    }

  private:
    std::function<void()> FOnDoubleClick;
};

// Mouse events of a scroll area arrive at its viewport, not at the area itself, so a filter on the
// memo widget would see no double clicks in its text. Other widgets are watched directly.
void OnDoubleClick(QWidget *aWidget, std::function<void()> aHandler)
{
    QWidget *target = aWidget;
    if (auto *area = qobject_cast<QAbstractScrollArea *>(aWidget))
        target = area->viewport();
    // The parent is the editor even when the viewport is watched. A handler that captures the
    // editor's pointer therefore cannot outlive the editor.
    target->installEventFilter(new TDoubleClickFilter(aWidget, std::move(aHandler)));
}

// The substitution methods call this before they build the new editor, so a throw leaves the
// field's present editor in place and nothing half made. As it never returns, callers need no else
// branch.
[[noreturn]] void Raise(const QString &aMessage)
{
    throw Exception(aMessage);
}

} // namespace

// ---------------------------------------------------------------------------------------------

TvqBaseDBLayout::TvqBaseDBLayout(QWidget *aOwner, const QString &aIniName) : TvqBaseLayout(aOwner, aIniName)
{
    Datasource = new TDataSource(this);
    // The base constructor made the base menu; this layout's part follows it.
    AddResetEntry();
}

// Left to Qt, the children would be deleted by the base destructors, where the data source could
// go while editors are still bound to it.
TvqBaseDBLayout::~TvqBaseDBLayout()
{
    // The editors leave their data source before it goes.
    Clear();
}

// The base part must run first, because AddResetEntry appends to FPopupMenu and needs it to exist.
void TvqBaseDBLayout::CreateGUI()
{
    TvqBaseLayout::CreateGUI();
    AddResetEntry();
}

// Shared by the constructor and CreateGUI. It needs a popup menu, and it sets the width to 300
// while leaving the height as it is.
void TvqBaseDBLayout::AddResetEntry()
{
    Trace(QStringLiteral(": Start of TvqBaseDBLayout.CreateGUI"));
    resize(300, height());
    FPopupMenu->addSeparator();
    miResetConfig = FPopupMenu->AddItem(
        QStringLiteral("Reset configuration-settings for this Edit Window"),
        [this](QObject *) { ResetConfigClick(); }, QString(), 103);
    // Comes after miResetConfig is assigned, since UpdateMenu is what gives the new entry its
    // enabled state.
    UpdateMenu();
}

// Callers start their text with a colon, so a line reads like "TvqBaseDBLayout" Main: no lookup
// for TypeID, where Main is the object name. The class name is that of the running object, except
// during construction, when it is the class being constructed.
void TvqBaseDBLayout::Trace(const QString &aText) const
{
    DebugLog(u'"' + QString::fromLatin1(metaObject()->className()) + QStringLiteral("\" ") + objectName() +
             aText);
}

void TvqBaseDBLayout::UpdateMenu()
{
    TvqBaseLayout::UpdateMenu();
    // The test lets UpdateMenu run while the entry does not exist yet. The limit is strict: level
    // 40 leaves the entry disabled and 41 enables it, provided there is a database object.
    if (miResetConfig)
        miResetConfig->setEnabled(DBObject() && SecurityLevel() > 40);
}

void TvqBaseDBLayout::ResetConfigClick()
{
    if (!GlobalDialogs()->SimpleCheck(
            QStringLiteral("Reset Configuration Settings for the layout of this window so "
                           "that it returns to the default. \nAre you sure?")))
        return;
    // Blanks the stored settings only. The controls on screen are not touched, which is why the
    // message speaks of the next time the system is opened.
    SysIni()->WriteString(LayoutSectionName(), QStringLiteral("LayoutSettings"), QString(), false);
    GlobalDialogs()->ShowMessage(
        QStringLiteral("Done, Fields should restore to default settings the next time the system is opened"));
}

// Asks the data source each time rather than keeping a pointer, so a dataset swapped later is
// picked up. The result is null when none is attached, and callers have to allow for that.
TDataSet *TvqBaseDBLayout::DataSet() const
{
    return Datasource ? Datasource->DataSet() : nullptr;
}

// Null both when there is no dataset and when it is of another class, so callers also use it to
// ask whether the layout edits a live table.
TvqLiveQuery *TvqBaseDBLayout::LiveQuery() const
{
    return qobject_cast<TvqLiveQuery *>(DataSet());
}

// An empty string stands for "no live table"; SubstituteTypeCombo relies on that to refuse a
// missing link table.
QString TvqBaseDBLayout::LiveTableName() const
{
    TvqLiveQuery *q = LiveQuery();
    return q ? q->TableName() : QString();
}

// True if either the field or the whole query is read-only. A null field is allowed and leaves the
// decision to the query; a dataset that is not a TvqQuery adds no restriction of its own.
bool TvqBaseDBLayout::ReadOnlyLook(const TField *aField) const
{
    if (aField && aField->ReadOnly())
        return true;
    auto *q = qobject_cast<TvqQuery *>(DataSet());
    return q && q->ReadOnly();
}

// Asks the dataset for the column, not the layout for an editor; FindItemByFieldName answers the
// second question, and the two can differ.
bool TvqBaseDBLayout::FindField(const QString &aFieldName) const
{
    TDataSet *ds = DataSet();
    return ds && ds->FindField(aFieldName);
}

// ---------------------------------------------------------------------------------------------
// Default items

void TvqBaseDBLayout::CreateDefaultLayoutItems()
{
    Trace(Format(QStringLiteral(": Start of TvqBaseDBLayout.CreateDefaultLayoutItems, %d controls"),
                 {ElementCount()}));
    if (DefaultLayoutItemsCreated)
        return;
    // Set before the dataset is looked at, so a first call without a dataset also counts as done.
    // Attach the dataset before calling this.
    DefaultLayoutItemsCreated = true;
    TDataSet *ds = DataSet();
    if (ds) {
        BeginUpdate();
        const TFields &fields = ds->Fields();
        for (int i = 0; i < fields.Count(); ++i) {
            TField *field = fields[i];
            const QString name = field->FieldName();
            // Names are tried before types. An auto-increment column called ID is thus handled
            // here and never reaches the type tests below.
            if (AddSpecialFieldControl(name))
                continue;
            if (field->DataType() == ftAutoInc)
                AddTopControl(name);
            else if (field->DataType() == ftBlob || field->DataType() == ftMemo)
                AddGroupedControl(field);
            else {
                // What remains gets a captioned item in the root. Blobs and memos went to a group
                // of their own above, so CreateDefaultControl makes those editors through
                // AddGroupedControl instead.
                QWidget *control = CreateDefaultControl(field);
                // The column's name in words ("OrganisationsID": "Organisations ID").
                TvqLayoutItem *item = AddItem(Root(), QStringLiteral("Item") + name, control,
                                              TvqFrameworkFunctions::AddSpacesToMultiCapWords(name), true);
                item->FillWidth = true;
                // The tag is the field's position in the dataset, not a running count of items.
                // With ID, Name, a memo Notes and a float Rate, Name gets 1 and Rate gets 3,
                // because the other two take different paths and are not tagged here.
                item->Tag = i;
                if (control)
                    control->setProperty("Tag", i);
            }
        }
        EndUpdate();
    }
    Trace(Format(QStringLiteral(": End of TvqBaseDBLayout.CreateDefaultLayoutItems, %d controls"),
                 {ElementCount()}));
}

namespace {

// The field's label: its column name in words ("DateCreated": "Date Created").
void CaptionInWords(const TvqBaseDBLayout &aLayout, const QString &aFieldName)
{
    // Finds the item through its field, so it must follow AddControl. Without a matching item
    // nothing happens.
    if (TvqLayoutItem *item = aLayout.FindItemByFieldName(aFieldName))
        item->SetCaption(TvqFrameworkFunctions::AddSpacesToMultiCapWords(aFieldName));
}

} // namespace

// True means the field is dealt with and CreateDefaultLayoutItems must not add a default editor.
// The names are compared exactly, including case, so "Id" is not taken for "ID" and goes on to the
// choice by type.
bool TvqBaseDBLayout::AddSpecialFieldControl(const QString &aFieldName)
{
    if (aFieldName == QLatin1String("AuthorID")) {
        // Shows the result of the AuthorLU lookup instead of the stored number, and offers no way
        // to change it.
        auto *label = new TvqROLULabel(ControlParent(), QStringLiteral("AuthorLU"));
        label->setObjectName(QStringLiteral("AuthorID"));
        label->SetDataField(aFieldName);
        label->SetDataSource(Datasource);
        label->setFocusPolicy(Qt::ClickFocus);
        AddControl(label, true, false);
        CaptionInWords(*this, aFieldName);
        return true;
    }
    if (aFieldName == QLatin1String("OID") || aFieldName == QLatin1String("ID") ||
        aFieldName == QLatin1String("FMID")) {
        AddTopControl(aFieldName);
        return true;
    }
    if (aFieldName == QLatin1String("DateCreated") || aFieldName == QLatin1String("DateEdited")) {
        // These two dates are locked here even if the field itself can be written, whereas an
        // ordinary date field in CreateDefaultControl is locked only when ReadOnlyLook says so.
        auto *date = new TvqDBDateEdit(this, Datasource, aFieldName);
        date->setObjectName(aFieldName);
        date->setMinimumWidth(100);
        date->setReadOnly(true);
        BoldReadOnlyLook(date);
        AddControl(date, true, false);
        CaptionInWords(*this, aFieldName);
        return true;
    }
    if (aFieldName == QLatin1String("PercentUsed")) {
        auto *bar = new TvqDBProgressBar(ControlParent());
        // The same object name that SubstitutePercentBar gives, so a bar is named alike whichever
        // way it was made.
        bar->setObjectName(QStringLiteral("PercentBar") + aFieldName);
        bar->SetDataField(aFieldName);
        bar->SetDataSource(Datasource);
        SetControlHint(bar, QStringLiteral(" Percentage data for: ") + aFieldName);
        AddControl(bar, true, false);
        return true;
    }
    if (aFieldName == QLatin1String("DayOfWeek")) {
        // True is returned even if no combo could be made. The field then gets no default editor
        // either, and the trace is the only sign of it.
        AddDOWCombo(aFieldName);
        return true;
    }
    return false;
}

// Builds an editor already bound to the data source but does not place it; the caller puts it into
// an item or a group. Every branch sets control, so the result is not null, and its object name is
// the field name.
QWidget *TvqBaseDBLayout::CreateDefaultControl(TField *aField)
{
    const QString name = aField->FieldName();
    // Counts a read-only query as well as a read-only field. The whole-number and check box
    // branches look at the field's own flag instead.
    const bool readOnly = ReadOnlyLook(aField);
    QWidget *control = nullptr;
    switch (aField->DataType()) {
    case ftSmallint:
    case ftInteger:
    case ftLargeint: {
        auto *spin = new TvqDBSpinEdit(this, Datasource, name);
        if (aField->ReadOnly()) {
            spin->setReadOnly(true);
            SilverReadOnlyLook(spin);
        }
        control = spin;
        break;
    }
    case ftBoolean: {
        auto *box = new TvqDBCheckBox(this, Datasource, name);
        box->setMinimumWidth(30);
        if (aField->ReadOnly()) {
            SetControlReadOnly(box);
            SilverReadOnlyLook(box);
        }
        control = box;
        break;
    }
    case ftFloat:
    case ftCurrency:
    case ftBCD: {
        auto *calc = new TvqDBCalculatorEdit(this);
        calc->setFrame(true);
        QFont font = calc->font();
        if (const TvqSystemSettings *s = SystemSettings(); s && !s->GUIFontName.isEmpty())
            font.setFamily(s->GUIFontName);
        // Qt reports a point size of -1 for a font that was sized in pixels, and setPointSize
        // needs a value above zero, so the lower bound turns -1 into 1.
        font.setPointSize(qMax(1, readOnly ? LayoutGUIFont().pointSize() : FontSize()));
        calc->setFont(font);
        calc->setMinimumWidth(readOnly ? 130 : 100);
        calc->SetDataSource(Datasource);
        calc->SetDataField(name);
        // The value as the program formats money or numbers, until the editor shows it anew.
        if (const TvqSystemSettings *s = SystemSettings(); s && !aField->IsNull()) {
            // Plain floats take the number format; currency and BCD fields take the currency
            // format. This runs after the field is bound so that the formatted text replaces what
            // the binding showed. A null value or a blank format leaves the editor's text alone.
            const QString format = aField->DataType() == ftFloat ? s->GUINumberFormat : s->GUICurrencyFormat;
            if (!format.trimmed().isEmpty())
                calc->setText(FormatFloat(format.trimmed(), aField->AsFloat()));
        }
        if (readOnly) {
            calc->setReadOnly(true);
            BoldReadOnlyLook(calc);
        }
        control = calc;
        break;
    }
    case ftDate: {
        auto *date = new TvqDBDateEdit(this, Datasource, name);
        date->setMinimumWidth(100);
        if (readOnly) {
            date->setReadOnly(true);
            BoldReadOnlyLook(date);
        }
        control = date;
        break;
    }
    case ftTime:
    case ftDateTime: {
        auto *picker = new TvqDateTimePicker(this, Datasource, name);
        picker->setMinimumWidth(165);
        if (readOnly) {
            picker->SetReadOnly(true);
            BoldReadOnlyLook(picker);
        }
        control = picker;
        break;
    }
    case ftBlob: {
        auto *image = new TvqDBImage(this);
        image->setFrameShape(QFrame::Box);
        image->setScaledContents(false);
        image->setText(QStringLiteral("- no image present -"));
        // Kept on the widget because ImageClick later reads it to tell the viewer which column the
        // picture comes from.
        image->ImageFieldName = name;
        image->SetDataSource(Datasource);
        image->SetDataField(name);
        image->setMinimumHeight(200);
        // The captured pointer stays valid because the filter is a child of this image and goes
        // with it.
        OnDoubleClick(image, [this, image] { ImageClick(image); });
        control = image;
        break;
    }
    case ftMemo: {
        // The name is tested first, so DBObject() is asked only for a memo called SQLStr, and it
        // must exist by then. With any other character set value the same field falls to the plain
        // memo below.
        if (name == QLatin1String("SQLStr") && DBObject()->CharacterSet() == 0) {
            auto *syn = new TvqDBSyntaxEdit(ControlParent(), stSQL);
            syn->SetDataSource(Datasource);
            syn->SetDataField(name);
            SetControlHint(syn, QStringLiteral(" Edit data for: ") + name);
            control = syn;
        } else {
            auto *memo = new TvqDBCLOBEditor(ControlParent());
            memo->setFrameShape(QFrame::StyledPanel);
            memo->setFont(LayoutGUIFont());
            memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            memo->SetDataSource(Datasource);
            memo->SetDataField(name);
            SetControlHint(memo, QStringLiteral(" Edit data for: ") + name);
            // Attached to read-only memos too, so their text can also be opened in the memo form.
            OnDoubleClick(memo, [this, memo] { MemoClick(memo); });
            if (readOnly) {
                memo->SetReadOnly(true);
                SilverReadOnlyLook(memo);
            }
            control = memo;
        }
        break;
    }
    default: {
        auto *edit = new TvqDBTextEdit(this);
        edit->setFrame(true);
        QFont font = LayoutGUIFont();
        // Name and Title stand out in bold while editable. Read-only fields all end up bold, since
        // BoldReadOnlyLook runs afterwards.
        font.setBold(name == QLatin1String("Name") || name == QLatin1String("Title"));
        edit->setFont(font);
        edit->setMinimumWidth(130);
        edit->SetDataSource(Datasource);
        edit->SetDataField(name);
        if (readOnly) {
            edit->setReadOnly(true);
            BoldReadOnlyLook(edit);
        }
        control = edit;
        break;
    }
    }
    // Set last and for all types, so that each default editor can be found under its field name.
    control->setObjectName(name);
    return control;
}

TvqLayoutGroup *TvqBaseDBLayout::AddGroupedControl(TField *aField)
{
    // The call is qualified because this class's overload hides the base one of the same name,
    // which takes the finished control, its caption and the field name.
    return TvqBaseLayout::AddGroupedControl(
        CreateDefaultControl(aField), TvqFrameworkFunctions::AddSpacesToMultiCapWords(aField->FieldName()),
        aField->FieldName());
}

// Used for key columns. The caption is the raw column name, not split into words, and the table
// name handed to the label is empty when the dataset is not a live query.
void TvqBaseDBLayout::AddTopControl(const QString &aFieldName)
{
    auto *label = new TvqIDLabel(this, LiveTableName());
    label->setObjectName(aFieldName);
    label->SetDataField(aFieldName);
    label->SetDataSource(Datasource);
    TvqLayoutItem *item = AddItem(Root(), QStringLiteral("Item") + aFieldName, label, aFieldName, false);
    item->FillWidth = true;
    item->AlignTop = true;
}

// Locks the editor when the required level is above the user's. With 40 required, a user at 30 is
// locked out and one at 40 can still edit. Zero or a negative level locks it for everyone. It only
// locks: passing the test does not unlock an editor locked before.
void TvqBaseDBLayout::ChangeControlReadOnly(const QString &aFieldName, int aSecurityLevel)
{
    if (aSecurityLevel > SecurityLevel() || aSecurityLevel <= 0)
        TvqBaseLayout::ChangeControlReadOnly(aFieldName);
}

// ---------------------------------------------------------------------------------------------
// Replacing a field's editor

void TvqBaseDBLayout::AddColourCombo(const QString &aField, bool aReadOnly)
{
    // The pattern of most methods below: check that the field has an item, build and bind the new
    // editor, then hand it to SubstituteControl. Checking first means no editor is created that
    // would have no place to go.
    if (!FindItemByFieldName(aField))
        Raise(QStringLiteral("Unable to find control: ") + aField);
    auto *colour = new TvqColourEdit(this);
    colour->setObjectName(aField);
    colour->SetDataSource(Datasource);
    colour->SetDataField(aField);
    colour->SetReadOnly(aReadOnly);
    SubstituteControl(colour, aField);
}

void TvqBaseDBLayout::SubstituteFileList(const QString &aField)
{
    if (!FindItemByFieldName(aField))
        Raise(QStringLiteral("Unable to find control: ") + aField);
    const QString table = LiveTableName();
    // For a live table Documents the name is "FileListDocuments"; without a live query, a field
    // Path gives "FileListPath".
    const QString name = QStringLiteral("FileList") + (LiveQuery() ? table : aField);
    QWidget *list = LayoutPickers::MakeFileList(ControlParent(), Datasource, aField, name);
    // With no list available the field simply keeps the editor it has.
    if (!list) {
        Trace(QStringLiteral(": no file list for ") + aField);
        return;
    }
    SetControlHint(list, Format(QStringLiteral("shows file names stored in \"%s\" datafield"), {aField}));
    list->setMinimumHeight(180);
    SubstituteControl(list, aField);
}

void TvqBaseDBLayout::SubstituteBusObjCombo(const QString &aField, const QString &aTable,
                                            const QString &aLookupResource)
{
    // Drops the last two characters, taken to be "ID": "OrganisationsID" gives "Organisations".
    // The ending is not checked. The qMax matters for names shorter than two characters, because
    // QString::left returns the whole string for a negative length.
    const QString stem = aField.left(qMax(0, aField.size() - 2));
    const QString table = aTable.trimmed().isEmpty() ? stem : aTable;
    // Reduces every failure to an empty string: no connection, no such resource or an exception
    // while loading it. The code below can then test for empty alone.
    auto resourceSQL = [](const QString &aName) {
        if (!DBConnected)
            return QString();
        try {
            const TvqResource *r = ResourceByName(aName);
            return r ? r->SQLStr : QString();
        } catch (const std::exception &) {
            return QString();
        }
    };
    QString display, list;
    // A resource named by the caller is used as given, with its "List" partner, and there is no
    // fallback if it turns out empty.
    if (!aLookupResource.isEmpty()) {
        display = resourceSQL(aLookupResource);
        list = resourceSQL(aLookupResource + QStringLiteral("List"));
    } else {
        display = resourceSQL(stem + QStringLiteral("LU"));
        list = resourceSQL(stem + QStringLiteral("LUList"));
        // The business object's own scripts step in only when the "LU" resource gave no display
        // SQL. For "OrganisationsID" that means "OrganisationsLU" was empty. Without sufficient
        // rights to the table the list script is not fetched, and list keeps what the "LUList"
        // resource gave, possibly nothing.
        if (display.isEmpty() && !table.isEmpty()) {
            display = BusinessObjectList()->DisplayScript(table);
            if (BusinessObjectList()->UserSecurityLevelOK(table))
                list = BusinessObjectList()->ListScript(table);
        }
    }
    // Four strings select the other overload, which does the actual replacement.
    SubstituteBusObjCombo(aField, table, display, list);
}

void TvqBaseDBLayout::SubstituteBusObjCombo(const QString &aField, const QString &aTable,
                                            const QString &aDisplaySQL, const QString &aListSQL)
{
    if (!FindItemByFieldName(aField))
        Raise(QStringLiteral("Unable to create DB-Lookup editor for: ") + aField);
    LayoutPickers::TLookupRequest request;
    request.Owner = ControlParent();
    request.Source = Datasource;
    request.Field = aField;
    request.Table = aTable;
    // Table and field are both in the name, so Organisations with OrganisationsID gives
    // "OrganisationsOrganisationsIDBOLU", and two fields looking up the same table stay apart.
    request.Name = aTable + aField + QStringLiteral("BOLU");
    request.DisplaySQL = aDisplaySQL;
    request.ListSQL = aListSQL;
    QWidget *lookup = LayoutPickers::MakeLookup(request);
    if (!lookup) {
        Trace(QStringLiteral(": no lookup for ") + aField);
        return;
    }
    lookup->setMinimumWidth(170);
    SubstituteControl(lookup, aField);
}

void TvqBaseDBLayout::SubstituteDistinctCombo(const QString &aField, TvqDistinctType aDistinctType)
{
    // The combo is built for a table and a column, and only a live query can supply the table
    // name. This is checked before the field itself.
    if (!LiveQuery())
        Raise(Format(
            QStringLiteral("Unable to create distinct combo, field: \"%s\"  not linked to LiveQuery: "),
            {aField}));
    if (!FindItemByFieldName(aField))
        Raise(QStringLiteral("Unable to find control: ") + aField);
    QWidget *combo = LayoutPickers::MakeDistinctCombo(ControlParent(), Datasource, LiveTableName(), aField,
                                                      int(aDistinctType));
    if (combo)
        SubstituteControl(combo, aField);
    else
        Trace(QStringLiteral(": no distinct combo for ") + aField);
}

void TvqBaseDBLayout::SubstituteDependentTextCombo(const QString &aField, const QString &aLookupResource,
                                                   const QString &aMasterLookupField, bool aMultiSelect)
{
    // Unlike most substitutions, a field that is not in the layout is passed over without an
    // exception, so callers get no sign that nothing was done.
    if (!FindItemByFieldName(aField))
        return;
    // The master's editor is passed as it is at this moment, and may be null if the master has
    // none. Give the master field its final editor before calling this.
    QWidget *combo =
        LayoutPickers::MakeDependentTextCombo(ControlParent(), Datasource, aField, aLookupResource,
                                              FindControlByFieldName(aMasterLookupField), aMultiSelect);
    if (!combo)
        return;
    combo->setMinimumWidth(170);
    SubstituteControl(combo, aField);
}

void TvqBaseDBLayout::SubstituteDependentLookup(const QString &aField, const QString &aTable,
                                                const QString &aLookupResource, const QString &aMasterField)
{
    if (!FindItemByFieldName(aField))
        return;
    // Takes the master both by name and as its present control, so here too the master's own
    // substitution belongs first.
    QWidget *lookup =
        LayoutPickers::MakeDependentLookup(ControlParent(), Datasource, aField, aTable, aLookupResource,
                                           aMasterField, FindControlByFieldName(aMasterField));
    if (!lookup)
        return;
    lookup->setMinimumWidth(170);
    SubstituteControl(lookup, aField);
}

void TvqBaseDBLayout::SubstituteFileNameCombo(const QString &aField)
{
    if (!FindItemByFieldName(aField))
        Raise(QStringLiteral("Unable to find control: ") + aField);
    auto *edit = new TvqDBFileNameEdit(ControlParent(), Datasource, aField);
    edit->setObjectName(aField);
    SubstituteControl(edit, aField);
    // The new editor does not get the old one's read-only state here, so the field's flag is
    // applied again. This must follow SubstituteControl, because the base method finds the editor
    // by field name. The qualified call passes by the overload that weighs security levels.
    if (TDataSet *ds = DataSet(); ds && ds->FindField(aField) && ds->FindField(aField)->ReadOnly())
        TvqBaseLayout::ChangeControlReadOnly(aField);
}

void TvqBaseDBLayout::AddHtmlDBMemo(const QString &aField)
{
    if (!FindItemByFieldName(aField))
        Raise(QStringLiteral("Unable to find control: ") + aField);
    // If no HTML memo can be made, the field keeps its editor and nothing is traced.
    if (QWidget *memo = LayoutPickers::MakeHtMemo(ControlParent(), Datasource, aField))
        SubstituteControl(memo, aField);
}

void TvqBaseDBLayout::AddIconCombo(const QString &aField)
{
    // A missing item is ignored here, while AddHtmlDBMemo raises for it.
    if (!FindItemByFieldName(aField))
        return;
    if (QWidget *combo = LayoutPickers::MakeIconsCombo(ControlParent(), Datasource, aField))
        SubstituteControl(combo, aField);
}

void TvqBaseDBLayout::SubstituteParentLookup(const QString &aField, const QString &aTable)
{
    if (!FindItemByFieldName(aField))
        return;
    // The resource name joins the table, the field without its last two characters and "LU": table
    // Projects with field ParentID gives "ProjectsParentLU".
    const QString resource = aTable + aField.left(qMax(0, aField.size() - 2)) + QStringLiteral("LU");
    QWidget *lookup = LayoutPickers::MakeResourceLookup(ControlParent(), Datasource, aField, resource);
    if (!lookup)
        return;
    lookup->setMinimumWidth(170);
    SubstituteControl(lookup, aField);
}

// Swaps an editable field for a label that displays the looked-up text, so the value can no longer
// be changed through this layout. AddSpecialFieldControl builds the same kind of label for
// AuthorID.
void TvqBaseDBLayout::SubstituteLUROLabel(const QString &aField, const QString &aResource)
{
    if (!FindItemByFieldName(aField))
        Raise(QStringLiteral("Unable to create LUROLabel field for: ") + aField);
    auto *label = new TvqROLULabel(ControlParent(), aResource);
    label->setObjectName(aField);
    label->SetDataField(aField);
    label->SetDataSource(Datasource);
    SubstituteControl(label, aField);
}

void TvqBaseDBLayout::SubstituteIDListViewer(const QString &aDataField, const QString &aTable,
                                             const QString &aLookupField, const QString &aListWHERE)
{
    if (!FindItemByFieldName(aDataField))
        Raise(QStringLiteral("Unable to create IDList Panel"));
    QWidget *viewer = nullptr;
    try {
        // An empty lookup field means that the linked table uses the same column name as this one.
        viewer =
            LayoutPickers::MakeIDListViewer(ControlParent(), Datasource, aTable, aDataField,
                                            aLookupField.isEmpty() ? aDataField : aLookupField, aListWHERE);
    } catch (const std::exception &E) {
        // The linked table's metadata is missing: told, and the field keeps its editor.
        ShowMessageOrTrace(ExceptionMessage(E));
        return;
    }
    // Its own height: a text browser would otherwise take every free pixel of the layout.
    viewer->setFixedHeight(50);
    SubstituteControl(viewer, aDataField);
}

void TvqBaseDBLayout::SubstituteStatusCombo(const QString &aLinkTable, const QString &aLinkField)
{
    if (!FindItemByFieldName(aLinkField))
        Raise(QStringLiteral("Unable to create StatusCombo field editor for: ") + aLinkField);
    // The widget handed back is a holder, and it is the holder that takes the field's place in the
    // layout.
    if (QWidget *holder = LayoutPickers::MakeStatusCombo(ControlParent(), Datasource, aLinkTable, aLinkField))
        SubstituteControl(holder, aLinkField);
    else
        Trace(QStringLiteral(": no status combo for ") + aLinkField);
}

void TvqBaseDBLayout::SubstituteTypeCombo(const QString &aDataField, const QString &aLinkTable,
                                          const QString &aSharedField)
{
    // With no link table given, the live table itself is used. Outside a live query that is empty
    // too, and the next check raises.
    QString linkTable = aLinkTable.isEmpty() ? LiveTableName() : aLinkTable;
    if (linkTable.isEmpty() || (aDataField.isEmpty() && aSharedField.isEmpty()))
        Raise(Format(
            QStringLiteral("Unable to create TypeID field editor for: \"%s\", no \"LinkTable\" provided or "
                           "\"LinkField\" incorrect ..."),
            {linkTable}));
    if (!FindItemByFieldName(aDataField))
        Raise(QStringLiteral("Unable to create TypeID field editor for: ") + aDataField);
    if (QWidget *holder =
            LayoutPickers::MakeTypesCombo(ControlParent(), Datasource, aDataField, linkTable, aSharedField))
        SubstituteControl(holder, aDataField);
    else
        Trace(QStringLiteral(": no Types combo for ") + aDataField);
}

// Always gives SQL highlighting, whatever the field is called and whatever the character set,
// unlike the choice CreateDefaultControl makes for memos.
void TvqBaseDBLayout::SubstituteSyntaxMemo(const QString &aField)
{
    if (!FindItemByFieldName(aField))
        Raise(QStringLiteral("Unable to create Syntax Memo"));
    auto *syn = new TvqDBSyntaxEdit(ControlParent(), stSQL);
    syn->setObjectName(QStringLiteral("SQLMemo") + aField);
    syn->SetDataSource(Datasource);
    syn->SetDataField(aField);
    SetControlHint(syn, QStringLiteral(" Edit SQL Script data for: ") + aField);
    SubstituteControl(syn, aField);
}

void TvqBaseDBLayout::SubstituteHtmlEditor(const QString &aField, int aEditSecurityLevel, bool aUseDBImages)
{
    if (!FindItemByFieldName(aField))
        Raise(QStringLiteral("Unable to create Viewer / Editor for HTML-formatted content."));
    // Locked if the required level is above the user's: 50 against 40 is read-only, 40 against 40
    // is editable. Zero does not lock here for a user at level 0 or higher, whereas in
    // ChangeControlReadOnly it locks for everyone.
    const bool readOnly = aEditSecurityLevel > SecurityLevel();
    QWidget *editor = nullptr;
    if (ControlsSeam().MakeHtmlEditor)
        editor = ControlsSeam().MakeHtmlEditor(ControlParent(), Datasource, aField, readOnly, aUseDBImages);
    // Reached both when no factory is installed and when the factory returned null, so the steps
    // after this block can count on an editor.
    if (!editor) {
        // Until the HTML editor is there, the text is edited as it is stored.
        auto *memo = new TvqDBCLOBEditor(ControlParent());
        memo->SetDataSource(Datasource);
        memo->SetDataField(aField);
        memo->SetReadOnly(readOnly);
        editor = memo;
    }
    editor->setObjectName(aField);
    editor->setMinimumHeight(50);
    SubstituteControl(editor, aField);
}

void TvqBaseDBLayout::SubstitutePercentBar(const QString &aField)
{
    if (!FindItemByFieldName(aField))
        Raise(QStringLiteral("Unable to create Percent Bar"));
    auto *bar = new TvqDBProgressBar(ControlParent());
    bar->setObjectName(QStringLiteral("PercentBar") + aField);
    bar->SetDataField(aField);
    bar->SetDataSource(Datasource);
    SetControlHint(bar, QStringLiteral(" Percentage data for: ") + aField);
    SubstituteControl(bar, aField);
}

void TvqBaseDBLayout::SubstituteURLCombo(const QString &aField)
{
    if (!FindItemByFieldName(aField))
        Raise(QStringLiteral("Unable to find control: ") + aField);
    auto *url = new TvqDBURLCombo(ControlParent(), Datasource, aField);
    url->setObjectName(aField);
    SubstituteControl(url, aField);
    // As for file names, the field's read-only flag is put on the new editor only once it sits in
    // the layout.
    if (TDataSet *ds = DataSet(); ds && ds->FindField(aField) && ds->FindField(aField)->ReadOnly())
        TvqBaseLayout::ChangeControlReadOnly(aField);
}

// ---------------------------------------------------------------------------------------------
// Adding controls

void TvqBaseDBLayout::AddDOWCombo(const QString &aField)
{
    // Adds a control rather than replacing one, so it suits a field that has no editor yet. That
    // is the situation when AddSpecialFieldControl calls it.
    QWidget *combo = LayoutPickers::MakeDOWCombo(ControlParent(), Datasource, aField);
    if (!combo) {
        Trace(QStringLiteral(": no day-of-week combo for ") + aField);
        return;
    }
    combo->setObjectName(QStringLiteral("DOWCombo") + aField);
    SetControlHint(combo, QStringLiteral(" Day of week data for: ") + aField);
    AddControl(combo, true, false);
}

void TvqBaseDBLayout::AddLinkTableCombo(bool aAddViewButton, const QString &aTableField,
                                        const QString &aIDField)
{
    auto *combo = new TvqLinkTableCombo(ControlParent(), aAddViewButton, aTableField, aIDField);
    combo->SetDataSource(Datasource);
    // The holder panel goes into the layout, not the combo, because the combo builds its parts,
    // including the optional view button, around that panel.
    QFrame *holder = combo->HolderPanel();
    // One more than the number of items already in the root: with four items present the tag is 5.
    // It has to be read before AddItem increases that number.
    holder->setProperty("Tag", int(Root()->Children().size()) + 1);
    const QString name = QStringLiteral("ItemLinkTableLabelLookUp") +
                         (LiveQuery() ? LiveTableName() + aTableField : QString());
    TvqLayoutItem *item = AddItem(Root(), name, holder, QStringLiteral("Link Record"), true);
    item->FillWidth = true;
}

QWidget *TvqBaseDBLayout::AddROLayout(TvqResource *aResource)
{
    // A null resource gives a null result, so the outcome of a resource lookup can be passed
    // straight in.
    if (!aResource)
        return nullptr;
    return AddROLayout(CleanName(aResource->ResName), aResource->SQLStr, QStringLiteral("ID"));
}

// Builds a read-only sub-layout from the SQL, places it with a splitter, ties it to this layout's
// data source and returns it. It stands beside this layout in the parent and is not an item of the
// layout.
QWidget *TvqBaseDBLayout::AddROLayout(const QString &aName, const QString &aSQLStr,
                                      const QString &aControlField)
{
    QWidget *parent = ControlParent();
    auto *sub = new TvqReadOnlyDBLayout(parent, aName, aSQLStr, QStringLiteral("ID"));
    sub->setProperty("Tag", 100);
    sub->setMinimumHeight(60);
    sub->resize(sub->width(), 200);
    // Docked under the layout: in the parent's box layout when it has one.
    auto *splitter = new TvqSplitterBar(parent, sub, TvqAlign::Bottom);
    if (auto *box = qobject_cast<QBoxLayout *>(parent->layout())) {
        // The splitter is added first so that it lies between the existing content and the
        // sub-layout.
        box->addWidget(splitter);
        box->addWidget(sub);
        sub->setFixedHeight(200);
    } else if (parent != this) {
        // Without a box layout the position is worked out by hand: a parent 500 high puts the top
        // at 300. For a parent lower than 200 the qMax keeps the top at 0 instead of above the
        // edge.
        sub->setGeometry(0, qMax(0, parent->height() - 200), parent->width(), 200);
        splitter->setGeometry(0, qMax(0, parent->height() - 150), parent->width(), 4);
    }
    sub->SetDataField(aControlField);
    sub->SetMasterDatasource(Datasource);
    // The current record's ID is passed by hand so that the sub-layout starts on the record
    // already open. A closed dataset, or one without an ID column, skips this.
    if (TDataSet *ds = DataSet(); ds && ds->Active())
        if (TField *id = ds->FindField(QStringLiteral("ID")))
            sub->SetID(id->AsInteger());
    // Qt does not show a child by itself when it is added to a parent that is already visible,
    // hence the explicit calls.
    sub->show();
    splitter->show();
    return sub;
}

QWidget *TvqBaseDBLayout::AddROViewer(const QString &aCaption, const QString &aResource,
                                      const QString &aLinkedTable)
{
    // An empty resource name falls back to the caption, so one string can serve as both.
    QWidget *view = LayoutPickers::MakeHtListView(this, aResource.isEmpty() ? aCaption : aResource,
                                                  Datasource, aLinkedTable);
    if (!view) {
        Trace(QStringLiteral(": no list view for ") + aCaption);
        return nullptr;
    }
    TvqLayoutItem *item = AddItem(Root(), QStringLiteral("Item") + CleanName(aCaption), view, aCaption, true);
    item->Tag = 100;
    item->FillWidth = true;
    // Lets the view take spare height as well as width, unlike the single-line field items.
    item->FillHeight = true;
    return view;
}

void TvqBaseDBLayout::AddConditionalFormatAboveValue(const QString &aField, double aValue,
                                                     const QColor &aLowColour, const QColor &aHighColour)
{
    // Works only where the field's editor is a QLineEdit; other editors and unknown fields are
    // passed over silently. The format is attached to the editor present now, so call this after
    // any substitution. One value serves as both bounds.
    if (auto *edit = qobject_cast<QLineEdit *>(FindControlByFieldName(aField)))
        new TvqcxConditionalFormat(edit, aHighColour, aLowColour, aValue, aValue, cftAbove);
}

// The constructor takes the high colour and bound before the low ones, the reverse of this
// method's parameters. A range of 10 to 20 is thus passed as 20, 10.
void TvqBaseDBLayout::AddConditionalFormatRange(const QString &aField, double aLowValue, double aHighValue,
                                                const QColor &aLowColour, const QColor &aHighColour)
{
    // The bounds in their order: emphasis outside low..high.
    if (auto *edit = qobject_cast<QLineEdit *>(FindControlByFieldName(aField)))
        new TvqcxConditionalFormat(edit, aHighColour, aLowColour, aHighValue, aLowValue, cftOutside);
}

void TvqBaseDBLayout::AddConditionalFormatRedLessThanZero(const QString &aField)
{
    // Leaves colours, bounds and mode to the constructor's defaults, again for QLineEdit editors
    // only.
    if (auto *edit = qobject_cast<QLineEdit *>(FindControlByFieldName(aField)))
        new TvqcxConditionalFormat(edit);
}

// ---------------------------------------------------------------------------------------------
// Other operations

void TvqBaseDBLayout::ChangeLookupSQLStr(const QString &aField, const QString &aDisplaySQL,
                                         const QString &aListSQL)
{
    QWidget *control = FindControlByFieldName(aField);
    // Changes the SQL of the existing lookup in place, so the editor and its binding stay. Fields
    // with another kind of editor are left as they are.
    if (LayoutPickers::IsLookup(control))
        LayoutPickers::SetLookupSQL(control, aDisplaySQL, aListSQL);
}

void TvqBaseDBLayout::ImageClick(QWidget *aImage)
{
    auto *image = qobject_cast<TvqDBImage *>(aImage);
    TDataSet *ds = DataSet();
    // Without an installed viewer the double click does nothing, and the request is not even
    // built.
    if (!image || !ds || !ControlsSeam().ShowImageViewer)
        return;
    TvqImageViewerRequest request;
    request.Owner = this;
    request.ImageField = image->ImageFieldName;
    // The field is read only from an open dataset. Otherwise, or when there is no ID column, the
    // request carries 0.
    TField *id = ds->Active() ? ds->FindField(QStringLiteral("ID")) : nullptr;
    request.ID = id ? id->AsInteger() : 0;
    request.TableName = LiveQuery() ? LiveTableName() : QStringLiteral("Images");
    request.Shown = QPixmap::fromImage(image->Picture());
    ControlsSeam().ShowImageViewer(request);
}

// Opens the memo's field in a separate form. Which path is taken depends on the dataset's state: a
// new record is refused, an edited one is posted first, and one merely browsed goes straight to
// the form.
void TvqBaseDBLayout::MemoClick(QWidget *aMemo)
{
    auto *memo = qobject_cast<TvqDBCLOBEditor *>(aMemo);
    TDataSet *ds = DataSet();
    if (!memo || !ds || !ds->Active())
        return;
    // A record still being inserted is not posted on the user's behalf; the user is told to do it
    // and the form stays closed.
    if (ds->State() == dsInsert) {
        ShowTimedMessage(QStringLiteral("Please post record before editing memo field"));
        return;
    }
    // Pending changes are written before the form gets the dataset. If Post throws, the form is
    // not opened.
    if (ds->State() == dsEdit)
        ds->Post();
    if (ControlsSeam().ShowMemoForm)
        ControlsSeam().ShowMemoForm(*ds, memo->DataField(), true);
}
