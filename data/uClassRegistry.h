// The classes the application plugs into the framework by name: a table's dataset class
// "T<Table>Q" and its edit-form class "T<Table>FF". The application registers them by explicit
// calls at start-up; the business objects find them by name and create them without knowing them.
#pragma once

#include "data/uLiveQuery.h"

#include <QList>
#include <QMetaObject>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <type_traits>

class TvqBusinessObject;
class TvqShortcutLinksBar;
class TvqPageControl;

// The edit window of a business object as the data core uses it. The forms layer's
// business-object forms implement it; a registered "T<Table>FF" class must too. The defaults
// serve a plain window.
class IvqBusObjEditForm
{
  public:
    virtual ~IvqBusObjEditForm() = default;

    // Rebuilds the form's tabs and menus (after it is shown, after a master's insert).
    virtual void LoadItems() {}
    // The cursor in the first editor of its layout (a new record starts there).
    virtual void FocusFirstEditor() {}
    // The lookups of its layout are loaded.
    virtual bool LUsLoaded() const { return true; }
    // Binds the form's data layout to the business object's dataset.
    virtual void BindDataSet(TvqLiveQuery *aDataSet) { Q_UNUSED(aDataSet); }
    virtual bool ShowsShortcutLinksBar() const { return false; }
    // The form's shortcut links bar; none when it has none.
    virtual TvqShortcutLinksBar *ShortcutLinksBar() { return nullptr; }
    // Only a business-object layout form shows child grids, link-table rows and extension tabs.
    virtual bool IsBusObjDBLayoutForm() const { return true; }
    // The form's pages (work surfaces and dashboards open there); none when it has none.
    virtual TvqPageControl *PageControl() { return nullptr; }
    // The child grid of a table; its SQL's "%d" takes the current record's ID.
    virtual void ShowChildGrid(const QString &aSendingTable, const QString &aLinkTable,
                               const QString &aSQLStr)
    {
        Q_UNUSED(aSendingTable);
        Q_UNUSED(aLinkTable);
        Q_UNUSED(aSQLStr);
    }
    // Link-table rows of the record in the details tab.
    virtual void ShowLinkTableDetails(const QString &aLinkTable, const QString &aTitle,
                                      const QString &aSQLStr)
    {
        Q_UNUSED(aLinkTable);
        Q_UNUSED(aTitle);
        Q_UNUSED(aSQLStr);
    }
    virtual void ShowCommentsFileNotes(const QString &aTitle) { Q_UNUSED(aTitle); }
    // Rebuild after the business object's row was read again.
    virtual void AfterCreate() {}
    virtual void LoadCustomControlsAndRTTIMethods() {}
    // Docked into a parent: left-aligned, without a border, visible.
    virtual void Dock(QWidget *aParent);
    // A window of its own again, with the bounds it keeps for that; in front when asked.
    virtual void Float(bool aBringToFront);
    // The bounds kept for the floating state; an empty rectangle keeps the present ones.
    QRect UnparentedBounds;
};

struct TvqRegisteredClass
{
    QString ClassName;
    // The unit (source file) that declares the class.
    QString UnitName;
    const QMetaObject *MetaObject = nullptr;
    // Set for a dataset class: constructed with an owner and the table name.
    std::function<TvqLiveQuery *(QObject *aOwner, const QString &aTableName)> CreateDataSet;
    // Set for an edit-form class: constructed with its business object.
    std::function<QWidget *(TvqBusinessObject *aBusinessObject)> CreateEditForm;
};

class TvqClassRegistry
{
  public:
    // A dataset class, registered under its own class name (so it must declare Q_OBJECT).
    template <class T> void RegisterDataSetClass(const QString &aUnitName)
    {
        static_assert(std::is_base_of_v<TvqLiveQuery, T>, "a dataset class derives from TvqLiveQuery");
        TvqRegisteredClass c;
        c.ClassName = QString::fromLatin1(T::staticMetaObject.className());
        c.UnitName = aUnitName;
        c.MetaObject = &T::staticMetaObject;
        c.CreateDataSet = [](QObject *aOwner, const QString &aTableName) -> TvqLiveQuery * {
            return new T(aOwner, aTableName);
        };
        Register(std::move(c));
    }

    // A dataset class under another name as well (a table whose name is qualified).
    template <class T> void RegisterDataSetClassAs(const QString &aClassName, const QString &aUnitName)
    {
        static_assert(std::is_base_of_v<TvqLiveQuery, T>, "a dataset class derives from TvqLiveQuery");
        TvqRegisteredClass c;
        c.ClassName = aClassName;
        c.UnitName = aUnitName;
        c.MetaObject = &T::staticMetaObject;
        c.CreateDataSet = [](QObject *aOwner, const QString &aTableName) -> TvqLiveQuery * {
            return new T(aOwner, aTableName);
        };
        Register(std::move(c));
    }

    // An edit-form class, registered under its own class name.
    template <class T> void RegisterEditFormClass(const QString &aUnitName)
    {
        static_assert(std::is_base_of_v<QWidget, T> && std::is_base_of_v<IvqBusObjEditForm, T>,
                      "an edit-form class is a widget implementing IvqBusObjEditForm");
        TvqRegisteredClass c;
        c.ClassName = QString::fromLatin1(T::staticMetaObject.className());
        c.UnitName = aUnitName;
        c.MetaObject = &T::staticMetaObject;
        c.CreateEditForm = [](TvqBusinessObject *aBusinessObject) -> QWidget * {
            return new T(aBusinessObject);
        };
        Register(std::move(c));
    }

    // Exact name; none when not registered.
    const TvqRegisteredClass *FindClass(const QString &aClassName) const;
    void UnRegisterClass(const QString &aClassName);
    void Clear() { FClasses.clear(); }
    QStringList ClassNames() const;

  private:
    // A second registration of a name replaces the first.
    void Register(TvqRegisteredClass aClass);

    QList<TvqRegisteredClass> FClasses;
};

// The registry of the process (empty until the application registers its classes).
TvqClassRegistry &RegisteredClasses();
