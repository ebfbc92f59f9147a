// What the layout unit's source files share: the holder of the standard look, read-only helpers
// and the one place where a foreign-key or tagged field gets its picker.
#pragma once

#include "data/uSystemSettings.h"

#include <QObject>
#include <QString>

class QFont;
class QWidget;
class TDataSource;

class TvqLookHolder : public QObject
{
    Q_OBJECT
  public:
    using QObject::QObject;
    TvqLayoutLookAndFeel Look;
};

// A caption or name with its blanks and punctuation taken out, as items and groups are named.
QString CleanName(const QString &aText);
// The system settings' GUI font: its name and size.
QFont LayoutGUIFont();

// Editors of the edit family and the special editors that have a read-only state.
void SetControlReadOnly(QWidget *aControl);
bool ControlIsReadOnly(const QWidget *aControl);

// The pickers the layouts substitute for foreign keys and tagged fields. Each answers the control
// that goes into the field's item, or none when no picker of that kind can be made; the caller
// then keeps the field's editor and traces why.
namespace LayoutPickers {

struct TLookupRequest
{
    QWidget *Owner = nullptr;
    TDataSource *Source = nullptr;
    QString Field;
    QString Table; // the business-object table the lookup opens
    QString Name;  // the lookup's component name
    QString DisplaySQL;
    QString ListSQL;
};

QWidget *MakeLookup(const TLookupRequest &aRequest);
// The lookup a resource named <table><field less ID>LU gives (parent lookups).
QWidget *MakeResourceLookup(QWidget *aOwner, TDataSource *aSource, const QString &aField,
                            const QString &aResourceName);
bool IsLookup(const QWidget *aControl);
// Replaces the display and list texts of a lookup when they are not empty.
void SetLookupSQL(QWidget *aLookup, const QString &aDisplaySQL, const QString &aListSQL);
QWidget *MakeDependentLookup(QWidget *aOwner, TDataSource *aSource, const QString &aField,
                             const QString &aTable, const QString &aResource, const QString &aMasterField,
                             QWidget *aMasterControl);
QWidget *MakeDependentTextCombo(QWidget *aOwner, TDataSource *aSource, const QString &aField,
                                const QString &aResource, QWidget *aMasterControl, bool aMultiSelect);
QWidget *MakeDistinctCombo(QWidget *aOwner, TDataSource *aSource, const QString &aTable,
                           const QString &aField, int aDistinctType);
// The Types combo's holder panel.
QWidget *MakeTypesCombo(QWidget *aOwner, TDataSource *aSource, const QString &aDataField,
                        const QString &aLinkTable, const QString &aSharedField);
// Re-points the Types combo of a holder panel; false when the control holds none.
bool RepointTypesCombo(QWidget *aHolder, const QString &aLinkTable, const QString &aLinkField);
QWidget *MakeStatusCombo(QWidget *aOwner, TDataSource *aSource, const QString &aLinkTable,
                         const QString &aLinkField);
QWidget *MakeBusObjCombo(QWidget *aOwner, TDataSource *aSource, const QString &aField);
QWidget *MakeIDListViewer(QWidget *aOwner, TDataSource *aSource, const QString &aTable,
                          const QString &aDataField, const QString &aLinkedField, const QString &aListWHERE);
QWidget *MakeFileList(QWidget *aOwner, TDataSource *aSource, const QString &aField, const QString &aName);
QWidget *MakeIconsCombo(QWidget *aOwner, TDataSource *aSource, const QString &aField);
QWidget *MakeDOWCombo(QWidget *aOwner, TDataSource *aSource, const QString &aField);
QWidget *MakeHtMemo(QWidget *aOwner, TDataSource *aSource, const QString &aField);
QWidget *MakeHtListView(QWidget *aOwner, const QString &aSettingsName, TDataSource *aSource,
                        const QString &aLinkedTable);
// Font sizing of the pickers that size their own parts; false for any other control. With aRelative
// the size and height are increments.
bool SetFontSize(QWidget *aControl, int aSize, int aHeight, bool aRelative);

} // namespace LayoutPickers
