// The layouts' one point of contact with the combos and lookups: every picker a layout places for
// a foreign key or a tagged field is made here.
#include "controls/uLayoutControllers_p.h"

#include <QWidget>

namespace LayoutPickers {

QWidget *MakeLookup(const TLookupRequest &)
{
    return nullptr;
}

QWidget *MakeResourceLookup(QWidget *, TDataSource *, const QString &, const QString &)
{
    return nullptr;
}

bool IsLookup(const QWidget *)
{
    return false;
}

void SetLookupSQL(QWidget *, const QString &, const QString &) {}

QWidget *MakeDependentLookup(QWidget *, TDataSource *, const QString &, const QString &, const QString &,
                             QWidget *)
{
    return nullptr;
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

bool SetFontSize(QWidget *, int, int, bool)
{
    return false;
}

} // namespace LayoutPickers
