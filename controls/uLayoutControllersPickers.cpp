// The layouts' one point of contact with the combos and lookups: every picker a layout places for
// a foreign key or a tagged field is made here.
#include "controls/uLayoutControllers_p.h"

#include "controls/uDBCombos.h"
#include "controls/uFileList.h"
#include "controls/uIDListViewers.h"
#include "controls/uLookups.h"
#include "controls/uTextCombos.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uGUISubClasses.h"

#include <QWidget>
#include <memory>

namespace {

void SetPointSize(QWidget *aWidget, int aSize)
{
    // QFont refuses a point size of zero or less, so 1 is the floor. A relative step of -12 on a 9
    // point font gives -3 and ends as 1. A font set in pixels reports -1 as its point size, so a
    // step of +1 on it also ends as 1.
    QFont font = aWidget->font();
    font.setPointSize(qMax(1, aSize));
    aWidget->setFont(font);
}

// A picker of a field of the source, named as asked.
template <class TPicker>
QWidget *MakeBound(QWidget *aOwner, TDataSource *aSource, const QString &aField, const QString &aName)
{
    // TPicker needs a constructor that takes only the owner, plus both binding setters. The field
    // name is set before the source, so the picker already knows its field when the source is
    // attached.
    auto *picker = new TPicker(aOwner);
    picker->setObjectName(aName);
    picker->SetDataField(aField);
    picker->SetDataSource(aSource);
    return picker;
}

} // namespace

namespace LayoutPickers {

QWidget *MakeLookup(const TLookupRequest &aRequest)
{
    auto *lookup = new TvqDBLookup(aRequest.Owner);
    lookup->setObjectName(aRequest.Name);
    // The inner combo gets a name of its own beside the lookup's: table Orders and field ClientID
    // give OrdersClientIDPopup.
    lookup->SearchableCombo->setObjectName(aRequest.Table + aRequest.Field + QStringLiteral("Popup"));
    // The texts first, so that binding shows the record's name at once.
    lookup->SearchableCombo->SQLStr = aRequest.DisplaySQL;
    lookup->SearchableCombo->SearchableList->SQLStr = aRequest.ListSQL;
    lookup->SetDataField(aRequest.Field);
    lookup->SetDataSource(aRequest.Source);
    lookup->SetColour(0xA7D6EF);
    lookup->SetTableName(aRequest.Table);
    return lookup;
}

QWidget *MakeResourceLookup(QWidget *aOwner, TDataSource *aSource, const QString &aField,
                            const QString &aResourceName)
{
    // The lookup class's own factory builds this one from the resource name, so no SQL, name or
    // colour is set here, unlike in MakeLookup.
    return TvqDBLookup::GetDBLookup(aOwner, aResourceName, QString(), aField, aSource);
}

bool IsLookup(const QWidget *aControl)
{
    // The cast gives null for a null pointer and for a control of another class, so both answer
    // false. A subclass of TvqDBLookup answers true.
    return qobject_cast<const TvqDBLookup *>(aControl);
}

void SetLookupSQL(QWidget *aLookup, const QString &aDisplaySQL, const QString &aListSQL)
{
    // An empty text means "keep the present one", so the caller can replace either statement
    // alone, but cannot clear one through here. A control that is not a lookup is left untouched.
    // The texts are only assigned; no rebinding is asked for.
    auto *lookup = qobject_cast<TvqDBLookup *>(aLookup);
    if (!lookup)
        return;
    if (!aDisplaySQL.isEmpty())
        lookup->SearchableCombo->SQLStr = aDisplaySQL;
    if (!aListSQL.isEmpty())
        lookup->SearchableCombo->SearchableList->SQLStr = aListSQL;
}

QWidget *MakeDependentLookup(QWidget *aOwner, TDataSource *aSource, const QString &aField,
                             const QString &aTable, const QString &aResource, const QString &aMasterField,
                             QWidget *aMasterControl)
{
    auto *lookup = new TvqDBDependentLookup(aOwner, aTable, aResource, aMasterField);
    lookup->setObjectName(aTable + aField + QStringLiteral("DependentLU"));
    // The master is told of its dependent before the dependent is bound to its own field. When the
    // master control is null or no TvqDBLookup, this step is skipped and the lookup is still made
    // from the table, resource and master field.
    if (auto *master = qobject_cast<TvqDBLookup *>(aMasterControl))
        master->SearchableCombo->SetDependentControl(lookup);
    lookup->SetDataField(aField);
    lookup->SetDataSource(aSource);
    lookup->SetTableName(aTable);
    lookup->SetColour(0xB4D9E2);
    return lookup;
}

QWidget *MakeDependentTextCombo(QWidget *aOwner, TDataSource *aSource, const QString &aField,
                                const QString &aResource, QWidget *aMasterControl, bool aMultiSelect)
{
    // The master goes in through the constructor here. A master of another class arrives as null,
    // because the cast fails quietly.
    auto *combo = new TvqDBDependentTextCombo(aOwner, aResource, qobject_cast<TvqDBLookup *>(aMasterControl),
                                              aMultiSelect);
    combo->setObjectName(aField);
    SetTextComboColour(combo, ComboColours::DependentLookup);
    combo->SetDataField(aField);
    combo->SetDataSource(aSource);
    return combo;
}

QWidget *MakeDistinctCombo(QWidget *aOwner, TDataSource *aSource, const QString &aTable,
                           const QString &aField, int aDistinctType)
{
    // The number is cast to the enum unchecked, so the caller must pass a valid TvqDistinctType
    // value. Source, field and table all go in through the constructor, which is why no binding
    // calls follow.
    auto *combo = new TvqDBDistinctCombo(aOwner, aSource, aField, aTable, TvqDistinctType(aDistinctType));
    combo->setObjectName(aField);
    return combo;
}

QWidget *MakeTypesCombo(QWidget *aOwner, TDataSource *aSource, const QString &aDataField,
                        const QString &aLinkTable, const QString &aSharedField)
{
    auto *combo = new TvqTypesCombo(aOwner, aLinkTable, aDataField, aSharedField);
    combo->setObjectName(aDataField);
    combo->SetDataSource(aSource);
    // The layout places the holder panel, not the combo itself. The object name sits on the combo,
    // so code that holds only the returned widget must go through the panel's MainControl, as
    // RepointTypesCombo does.
    return combo->HolderPanel();
}

bool RepointTypesCombo(QWidget *aHolder, const QString &aLinkTable, const QString &aLinkField)
{
    // Expects the panel that MakeTypesCombo returned, not the combo. Null, a widget of another
    // class, or a panel whose MainControl is no types combo all give false, and nothing is
    // changed.
    auto *holder = qobject_cast<TvqSaveablePanel *>(aHolder);
    auto *combo = holder ? qobject_cast<TvqTypesCombo *>(holder->MainControl.data()) : nullptr;
    if (!combo)
        return false;
    combo->SetLinkTable(aLinkTable);
    combo->SetLinkField(aLinkField);
    return true;
}

QWidget *MakeStatusCombo(QWidget *aOwner, TDataSource *aSource, const QString &aLinkTable,
                         const QString &aLinkField)
{
    auto *combo = new TvqStatusCombo(aOwner, aLinkTable, aLinkField);
    combo->setObjectName(aLinkField);
    combo->SetDataSource(aSource);
    // As with the types combo, the name is on the combo and the panel around it is returned.
    return combo->HolderPanel();
}

QWidget *MakeBusObjCombo(QWidget *aOwner, TDataSource *aSource, const QString &aField)
{
    auto *combo = new TvqDBBusObjCombo(aOwner, aField);
    combo->setObjectName(aField);
    combo->SetDataSource(aSource);
    return combo->HolderPanel();
}

QWidget *MakeIDListViewer(QWidget *aOwner, TDataSource *aSource, const QString &aTable,
                          const QString &aDataField, const QString &aLinkedField, const QString &aListWHERE)
{
    // Missing metadata of the linked table throws from here; nothing is left behind then.
    auto viewer = std::make_unique<TvqIDListViewer>(aOwner, aSource, aTable, aDataField, aLinkedField);
    viewer->setObjectName(aDataField);
    // A clause of blanks only counts as none. Otherwise it is passed on as given, untrimmed.
    if (!aListWHERE.trimmed().isEmpty())
        viewer->SetSearchListWhereSQL(aListWHERE);
    // Ownership leaves the unique_ptr only here, after the last call that could throw.
    return viewer.release();
}

QWidget *MakeFileList(QWidget *aOwner, TDataSource *aSource, const QString &aField, const QString &aName)
{
    return MakeBound<TvqDBFileList>(aOwner, aSource, aField, aName);
}

QWidget *MakeIconsCombo(QWidget *aOwner, TDataSource *aSource, const QString &aField)
{
    // The field name serves as the object name too; MakeFileList is the one that lets its caller
    // choose a different name.
    return MakeBound<TvqDBIconsCombo>(aOwner, aSource, aField, aField);
}

QWidget *MakeDOWCombo(QWidget *aOwner, TDataSource *aSource, const QString &aField)
{
    return MakeBound<TvqDOWCombo>(aOwner, aSource, aField, aField);
}

QWidget *MakeHtMemo(QWidget *aOwner, TDataSource *aSource, const QString &aField)
{
    return MakeBound<TvqDBHtMemo>(aOwner, aSource, aField, aField);
}

QWidget *MakeHtListView(QWidget *aOwner, const QString &aSettingsName, TDataSource *aSource,
                        const QString &aLinkedTable)
{
    auto *view = new TvqHtListView(aOwner, aSettingsName);
    // The view itself receives the settings name unchanged; only the object name uses the cleaned
    // form.
    view->setObjectName(TvqFrameworkFunctions::RemoveSpacesCommasStops(aSettingsName));
    // The view is bound to the ID field of the source, whatever table it lists. The linked table
    // is named only when the caller gives one.
    view->SetDataField(QStringLiteral("ID"));
    view->SetDataSource(aSource);
    if (!aLinkedTable.isEmpty())
        view->SetTableName(aLinkedTable);
    return view;
}

bool SetFontSize(QWidget *aControl, int aSize, int aHeight, bool aRelative)
{
    // Handles lookups only. False tells the caller that nothing was changed and that the control's
    // font is still to be set some other way.
    if (auto *lookup = qobject_cast<TvqDBLookup *>(aControl)) {
        QWidget *combo = lookup->SearchableCombo;
        QWidget *list = lookup->SearchableCombo->SearchableList;
        SetPointSize(combo, aRelative ? combo->font().pointSize() + aSize : aSize);
        SetPointSize(list, aRelative ? list->font().pointSize() + aSize : aSize); // its own font from now on
        // With aRelative both numbers are steps: a lookup 24 high with aHeight 4 becomes 28.
        // Without it they are the final values. The height is fixed and kept at 8 or more.
        lookup->setFixedHeight(qMax(8, aRelative ? lookup->height() + aHeight : aHeight));
        return true;
    }
    return false;
}

} // namespace LayoutPickers
