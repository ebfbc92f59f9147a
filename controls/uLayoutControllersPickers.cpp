// The layouts' one point of contact with the combos and lookups: every picker a layout places for
// a foreign key or a tagged field is made here.
#include "controls/uLayoutControllers_p.h"

#include "controls/uLookups.h"
#include "foundation/uGUISubClasses.h"

#include <QWidget>

namespace {

void SetPointSize(QWidget *aWidget, int aSize)
{
    QFont font = aWidget->font();
    font.setPointSize(qMax(1, aSize));
    aWidget->setFont(font);
}

} // namespace

namespace LayoutPickers {

QWidget *MakeLookup(const TLookupRequest &aRequest)
{
    auto *lookup = new TvqDBLookup(aRequest.Owner);
    lookup->setObjectName(aRequest.Name);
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
    return TvqDBLookup::GetDBLookup(aOwner, aResourceName, QString(), aField, aSource);
}

bool IsLookup(const QWidget *aControl)
{
    return qobject_cast<const TvqDBLookup *>(aControl);
}

void SetLookupSQL(QWidget *aLookup, const QString &aDisplaySQL, const QString &aListSQL)
{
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
    if (auto *master = qobject_cast<TvqDBLookup *>(aMasterControl))
        master->SearchableCombo->SetDependentControl(lookup);
    lookup->SetDataField(aField);
    lookup->SetDataSource(aSource);
    lookup->SetTableName(aTable);
    lookup->SetColour(0xB4D9E2);
    return lookup;
}

QWidget *MakeDependentTextCombo(QWidget *, TDataSource *, const QString &, const QString &, QWidget *, bool)
{
    return nullptr;
}

QWidget *MakeDistinctCombo(QWidget *, TDataSource *, const QString &, const QString &, int)
{
    return nullptr;
}

QWidget *MakeTypesCombo(QWidget *, TDataSource *, const QString &, const QString &, const QString &)
{
    return nullptr;
}

bool RepointTypesCombo(QWidget *, const QString &, const QString &)
{
    return false;
}

QWidget *MakeStatusCombo(QWidget *, TDataSource *, const QString &, const QString &)
{
    return nullptr;
}

QWidget *MakeBusObjCombo(QWidget *, TDataSource *, const QString &)
{
    return nullptr;
}

QWidget *MakeIDListViewer(QWidget *, TDataSource *, const QString &, const QString &, const QString &,
                          const QString &)
{
    return nullptr;
}

QWidget *MakeFileList(QWidget *, TDataSource *, const QString &, const QString &)
{
    return nullptr;
}

QWidget *MakeIconsCombo(QWidget *, TDataSource *, const QString &)
{
    return nullptr;
}

QWidget *MakeDOWCombo(QWidget *, TDataSource *, const QString &)
{
    return nullptr;
}

QWidget *MakeHtMemo(QWidget *, TDataSource *, const QString &)
{
    return nullptr;
}

QWidget *MakeHtListView(QWidget *, const QString &, TDataSource *, const QString &)
{
    return nullptr;
}

bool SetFontSize(QWidget *aControl, int aSize, int aHeight, bool aRelative)
{
    if (auto *lookup = qobject_cast<TvqDBLookup *>(aControl)) {
        QWidget *combo = lookup->SearchableCombo;
        QWidget *list = lookup->SearchableCombo->SearchableList;
        SetPointSize(combo, aRelative ? combo->font().pointSize() + aSize : aSize);
        SetPointSize(list, aRelative ? list->font().pointSize() + aSize : aSize); // its own font from now on
        lookup->setFixedHeight(qMax(8, aRelative ? lookup->height() + aHeight : aHeight));
        return true;
    }
    return false;
}

} // namespace LayoutPickers
