/*
 * Docks or floats an edit form, and keeps the process's list of registered classes, which is
 * searched by exact name.
 */
#include "data/uClassRegistry.h"

#include <QLayout>

void IvqBusObjEditForm::Dock(QWidget *aParent)
{
    QWidget *form = dynamic_cast<QWidget *>(this);
    if (!form)
        return;
    // Qt hides a widget when its parent changes, so the form is shown again at the end.
    form->setParent(aParent, Qt::Widget);
    if (aParent && aParent->layout() && aParent->layout()->indexOf(form) < 0)
        aParent->layout()->addWidget(form);
    form->setVisible(true);
}

void IvqBusObjEditForm::Float(bool aBringToFront)
{
    QWidget *form = dynamic_cast<QWidget *>(this);
    if (!form)
        return;
    form->setParent(nullptr, Qt::Window);
    if (!UnparentedBounds.isEmpty())
        form->setGeometry(UnparentedBounds);
    form->setVisible(true);
    if (aBringToFront) {
        form->raise();
        form->activateWindow();
    }
}

const TvqRegisteredClass *TvqClassRegistry::FindClass(const QString &aClassName) const
{
    // The returned pointer points into the list, so a later registration or removal can leave it
    // dangling.
    for (const TvqRegisteredClass &c : FClasses)
        if (c.ClassName == aClassName)
            return &c;
    return nullptr;
}

void TvqClassRegistry::UnRegisterClass(const QString &aClassName)
{
    FClasses.removeIf([&](const TvqRegisteredClass &c) { return c.ClassName == aClassName; });
}

QStringList TvqClassRegistry::ClassNames() const
{
    QStringList names;
    for (const TvqRegisteredClass &c : FClasses)
        names << c.ClassName;
    return names;
}

void TvqClassRegistry::Register(TvqRegisteredClass aClass)
{
    // Removing the old entry first keeps names unique; the replacement goes to the end of the
    // list.
    UnRegisterClass(aClass.ClassName);
    FClasses.append(std::move(aClass));
}

TvqClassRegistry &RegisteredClasses()
{
    static TvqClassRegistry registry;
    return registry;
}
