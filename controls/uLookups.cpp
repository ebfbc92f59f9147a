/*
 * Binds a searchable ID combo to a foreign-key field and, for users allowed to open the target
 * business object, adds a button that shows the chosen record. The two factories supply the
 * combo's SQL from a table name or a resource name, then bind field and data source. The dependent
 * lookups keep their list SQL as a template and, on each drop-down, format it with the master
 * field's current value, comparing that value with the one from the previous drop-down. The bold
 * font preference passes through FIni, which is never null, under a section that exists only while
 * the lookup is bound to a live query.
 */
#include "controls/uLookups.h"

#include "controls/uEditControls.h"
#include "data/uDB.h"
#include "data/uEntities.h"
#include "data/uLiveQuery.h"
#include "data/uQuery.h"
#include "data/uSystemSettings.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uGUISubClasses.h"
#include "foundation/uToolbars.h"
#include "platform/engine/Engine.h"
#include "platform/rtl/Colors.h"
#include "platform/rtl/Format.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace {

bool UserMayOpen(const QString &aTableName)
{
    // An empty name is refused before the security check, so a lookup without a business object
    // gets no button by way of SetTableName.
    return !aTableName.isEmpty() && BusinessObjectList()->UserSecurityLevelOK(aTableName);
}

// A dependent lookup's combo: its text from the table's display script, its list made on each
// drop-down from the master's value.
void MakeDependent(TvqDBSearchableIDCombo &aCombo, const QString &aTableName, std::function<void()> aPopup)
{
    // Without a connection the display SQL stays empty and the business object list is not asked.
    aCombo.SQLStr = DBConnected ? BusinessObjectList()->DisplayScript(aTableName) : QString();
    // The list starts without SQL because its statement depends on the master; aPopup has to set
    // it before the list is filled.
    aCombo.SearchableList->SQLStr.clear();
    aCombo.OnPopup = std::move(aPopup);
}

// The master field in the lookup's record; null when there is none.
const TField *MasterField(const TvqDBLookup &aLookup, const QString &aName)
{
    const TDataSet *ds = aLookup.DataSet();
    // Null covers both an unbound lookup and a record without the field, and the popup handlers
    // treat either as having no master value.
    return ds ? ds->FindField(aName) : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TvqDBLookup

TvqDBLookup::TvqDBLookup(QWidget *aOwner, const QString &aResourceName)
    : QFrame(aOwner), FIni(std::make_unique<TvqMemIni>())
{
    setObjectName(QStringLiteral("DBlookup") + TvqFrameworkFunctions::GetUniqueName());
    if (const TvqSystemSettings *settings = SystemSettings()) {
        QFont f = font();
        f.setPointSize(settings->GUIFontSize);
        setFont(f);
    }
    setFrameShape(QFrame::NoFrame);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    SearchableCombo = new TvqDBSearchableIDCombo(this, aResourceName);
    SearchableCombo->setObjectName(QStringLiteral("SearchableCombo"));
    row->addWidget(SearchableCombo, 1);
    resize(width(), 26);
    setFixedHeight(26);
    setFocusProxy(SearchableCombo);

    if (QMenu *menu = SearchableCombo->PopupMenu) {
        auto *framework = static_cast<TvqPopupMenu *>(menu);
        framework->addSeparator();
        QAction *bold = framework->AddItem(
            QStringLiteral("Set Font Bold"), [this](QObject *) { ToggleFontBold(); }, QString(), 180);
        bold->setObjectName(QStringLiteral("miSetFontBold"));
    }
}

TvqDBLookup::~TvqDBLookup() = default;

TvqDBLookup *TvqDBLookup::GetDBLookup(QWidget *aOwner, const QString &aLookupTableName,
                                      const QString &aChildTableName, const QString &aFKFieldName,
                                      const QString &aDataField, TDataSource *aDataSource)
{
    Q_UNUSED(aFKFieldName);
    auto *lookup = new TvqDBLookup(aOwner);
    lookup->setObjectName(aLookupTableName + aChildTableName + QStringLiteral("LUCombo"));
    const QString table = TEngineConnection::QuoteIdentifier(aLookupTableName);
    // Only %1 is replaced here. The %d stays in the text as the place for the ID, so a table T
    // gives a statement ending in WHERE "ID" = %d.
    lookup->SearchableCombo->SQLStr =
        QStringLiteral(" SELECT \"Name\", \"ID\" FROM %1 WHERE \"ID\" = %d ").arg(table);
    lookup->SearchableCombo->SearchableList->SQLStr =
        QStringLiteral(" SELECT \"Name\", \"ID\" FROM %1 ORDER BY \"Name\" ").arg(table);
    lookup->SetDataField(aDataField);
    lookup->SetDataSource(aDataSource);
    lookup->SetColour(ComboColours::TableLookup);
    return lookup;
}

TvqDBLookup *TvqDBLookup::GetDBLookup(QWidget *aOwner, const QString &aResourceName,
                                      const QString &aBOTableName, const QString &aDataField,
                                      TDataSource *aDataSource)
{
    auto *lookup = new TvqDBLookup(aOwner, aResourceName);
    lookup->setObjectName(aResourceName + aDataField + QStringLiteral("LUCombo"));
    lookup->SetTableName(aBOTableName);
    lookup->SetDataField(aDataField);
    lookup->SetDataSource(aDataSource);
    lookup->SetColour(ComboColours::ResourceLookup);
    return lookup;
}

void TvqDBLookup::SetColour(int aBGR)
{
    const QColor colour = ColorFromTColor(aBGR);
    // The frame, the combo and its inner edit are separate widgets, so each is coloured by itself.
    FillWithColour(this, colour);
    FillWithColour(SearchableCombo, colour);
    FillWithColour(SearchableCombo->Edit(), colour);
}

TDataSet *TvqDBLookup::DataSet() const
{
    TDataSource *source = SearchableCombo->DataSource();
    return source ? source->DataSet() : nullptr;
}

void TvqDBLookup::SetID(int aValue)
{
    SearchableCombo->SetID(aValue);
    // The button exists only after SetOnViewButtonClick has run, hence the test. An ID of 0 or
    // below means there is no record to open.
    if (FViewButton)
        FViewButton->setEnabled(aValue > 0);
}

void TvqDBLookup::SetTableName(const QString &aValue)
{
    if (aValue == FTableName)
        return;
    FTableName = aValue;
    // A button made for an earlier name is not removed when the new name may not be opened, which
    // is why ViewButtonClick checks the right again.
    if (UserMayOpen(FTableName))
        SetOnViewButtonClick([this] { ViewButtonClick(); });
}

void TvqDBLookup::SetOnViewButtonClick(std::function<void()> aOnClick)
{
    if (!FViewButton)
        FViewButton = MakeViewButton(this, this, height());
    FOnViewButtonClick = std::move(aOnClick);
    // Drops the connection of an earlier call; without this a second call would leave two
    // connections and one click would run the handler twice.
    FViewButton->disconnect(this);
    // The handler is read from the member at click time, so an empty function simply makes the
    // click do nothing.
    connect(FViewButton, &QPushButton::clicked, this, [this] {
        if (FOnViewButtonClick)
            FOnViewButtonClick();
    });
}

void TvqDBLookup::ViewButtonClick()
{
    const int id = ID();
    if (id > 0) {
        if (UserMayOpen(FTableName))
            ShowBusinessObjectRecord(FTableName, id);
        else
            ShowTimedMessage(QStringLiteral("You do not have adequate Security-Level"));
        return;
    }
    if (TvqGlobalDialogs *dialogs = GlobalDialogs())
        dialogs->ShowMessage(
            Format(QStringLiteral("No record chosen for data-field: \"%s\", (or value may not have "
                                  "been \"posted\" to the database) cannot show edit-window."),
                   {DataField()}));
}

TvqSaveablePanel *TvqDBLookup::HolderPanel()
{
    // FHolderPanel is a QPointer, so it turns null if the panel is destroyed elsewhere, and the
    // next call makes a new one.
    if (!FHolderPanel)
        FHolderPanel = MakeControlHolder(this, 0);
    return FHolderPanel;
}

void TvqDBLookup::SetParent(QWidget *aParent)
{
    // When the new parent is the holder itself, the lookup moves into it; moving the holder
    // instead would make it its own parent. With any other parent the holder is what moves.
    if (FHolderPanel && aParent != FHolderPanel)
        FHolderPanel->setParent(aParent);
    else
        setParent(aParent);
}

void TvqDBLookup::ToggleFontBold()
{
    QFont f = SearchableCombo->font();
    f.setBold(!f.bold());
    SearchableCombo->setFont(f);
    SearchableCombo->Edit()->setFont(f);
    // SaveSettings writes nothing unless this is set, so a font that was merely loaded is not
    // written back.
    NeedToSave = true;
}

void TvqDBLookup::SetIni(std::unique_ptr<TvqMemIni> aIni)
{
    // A null argument becomes an empty INI, because LoadSettings and SaveSettings use FIni without
    // testing it.
    FIni = aIni ? std::move(aIni) : std::make_unique<TvqMemIni>();
}

QString TvqDBLookup::SettingsSection() const
{
    // The cast gives null for an unbound lookup as well as for another kind of dataset. Table and
    // field are joined without a separator: "Orders" and "TypeID" give "OrdersTypeID".
    const auto *q = qobject_cast<const TvqLiveQuery *>(DataSet());
    return q ? q->TableName() + DataField() : QString();
}

void TvqDBLookup::LoadSettings()
{
    const QString section = SettingsSection();
    if (section.isEmpty())
        return;
    // A missing key reads as false, and false leaves the font as it is rather than removing bold.
    if (FIni->ReadBool(section, QStringLiteral("FontBold"), false)) {
        QFont f = SearchableCombo->font();
        f.setBold(true);
        SearchableCombo->setFont(f);
        SearchableCombo->Edit()->setFont(f);
    }
}

void TvqDBLookup::SaveSettings()
{
    const QString section = SettingsSection();
    if (!NeedToSave || section.isEmpty())
        return;
    try {
        FIni->WriteBool(section, QStringLiteral("FontBold"), SearchableCombo->font().bold());
    } catch (...) {
        // The preference is simply not kept.
    }
}

// ---------------------------------------------------------------------------------------------
// TvqDBDependentLookup

TvqDBDependentLookup::TvqDBDependentLookup(QWidget *aOwner, const QString &aTableName,
                                           const QString &aListResourceName, const QString &aMasterFieldName)
    : TvqDBLookup(aOwner), MasterFieldName(aMasterFieldName)
{
    MakeDependent(*SearchableCombo, aTableName, [this] { DependentPopup(); });
    // The template is kept apart from the list's SQLStr, since each drop-down overwrites the
    // latter with a formatted copy.
    DependentSQLStr = ResourceSQLText(aListResourceName);
}

void TvqDBDependentLookup::DependentPopup()
{
    TvqSearchableList *list = SearchableCombo->SearchableList;
    const TField *master = MasterField(*this, MasterFieldName);
    // A missing or null master counts as 0, so the list SQL is still run through the format with a
    // valid integer.
    const int masterID = master && !master->IsNull() ? master->AsInteger() : 0;
    list->SQLStr = FormatSQL(DependentSQLStr, {masterID});
    // The argument says whether the master changed since the last drop-down. Starting from 0, a
    // master of 7 passes true, opening again with 7 passes false, and a change to 9 passes true.
    // MasterID must therefore be updated after this call, not before.
    list->PrepareDropDown(masterID != MasterID);
    MasterID = masterID;
    // The current ID is looked up only now, when the list belongs to the current master.
    list->Find(ID());
    // This is the width of the whole lookup, not of the combo alone, and it is set again on each
    // drop-down, so a width the user dragged is replaced.
    SearchableCombo->SetPopupWidth(width());
}

// ---------------------------------------------------------------------------------------------
// TvqDBDependentTypesLookup

TvqDBDependentTypesLookup::TvqDBDependentTypesLookup(QWidget *aOwner, const QString &aTableName,
                                                     const QString &aListResourceName,
                                                     const QString &aMasterFieldName)
    : TvqDBLookup(aOwner), MasterFieldName(aMasterFieldName)
{
    MakeDependent(*SearchableCombo, aTableName, [this] { DependentPopup(); });
    DependentSQLStr = ResourceSQLText(aListResourceName);
}

void TvqDBDependentTypesLookup::DependentPopup()
{
    TvqSearchableList *list = SearchableCombo->SearchableList;
    const TField *master = MasterField(*this, MasterFieldName);
    const QString masterText = master ? master->AsString() : QString();
    // Trimming serves only this test: a master of blanks counts as none, but the untrimmed text
    // goes into the SQL and the comparison below.
    if (masterText.trimmed().isEmpty()) {
        if (TvqGlobalDialogs *dialogs = GlobalDialogs())
            dialogs->Beep();
        // Nothing to choose from without a master; the old items would be another master's.
        SearchableCombo->CancelDropDown();
        // MasterFieldValue keeps the last real master, so returning to that same value does not
        // count as a change.
        return;
    }
    list->SQLStr = FormatSQLWithText(DependentSQLStr, masterText);
    // Compared as exact text, so a difference in case or in surrounding blanks counts as a new
    // master. The old value has to be still in place here and is replaced on the next line.
    list->PrepareDropDown(masterText != MasterFieldValue);
    MasterFieldValue = masterText;
    list->Find(ID());
    SearchableCombo->SetPopupWidth(width());
}
