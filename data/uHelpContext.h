// Context help as data: the HelpItems table names in CodeClassName the class (or business object)
// each page documents. A control's help context adds the help item to its popup menu; choosing it
// opens the help window at the matching page.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QAction;
class QMenu;
class TvqIDStore;

// The help item of a menu carries this image index (at most one such item per menu).
constexpr int HelpImageIndex = 46;
// The action property that holds a menu item's image index.
inline constexpr char ImageIndexProperty[] = "ImageIndex";

class TvqHelpContext : public QObject
{
    Q_OBJECT
  public:
    explicit TvqHelpContext(QObject *aOwner = nullptr);

    // Each does nothing beyond SetUpDone while the database has no HelpItems table.
    void AddHelp(const QString &aClassName, QMenu *aPopupMenu);
    // The object's class, else up to four ancestor classes from the nearest.
    void AddHelp(const QObject *aObject, QMenu *aPopupMenu);
    // A form's menu (through HelpMenuOfForm) for a class or business-object name.
    void AddHelp(QObject *aForm, const QString &aName);
    // The help item's click.
    void ShowHelp();

    int ContextID = 0;
    bool SetUpDone = false;

  private:
    QAction *PlaceHelpItem(QMenu *aMenu, const QString &aCaption);
};

// The class name -> help ID store, filled from the HelpItems table on first use while connected;
// none while not connected. Freed at log-off and refilled on its next use.
TvqIDStore *HelpItemsIDStore();
void FreeHelpItemsIDStore();
// The help ID of a class name (ignoring case); -1 when there is none.
int HelpItemID(const QString &aClassName);
// The database has a HelpItems table.
bool HelpItemsTableExists();

// The help window of the forms layer, opened at a page (0: none chosen); DataSeam().HelpWindow.
using TvqHelpWindowHook = std::function<void(int aContextID)>;
// The popup menu that takes a form's help item (its data layout's menu for a business-object edit
// form, else its own popup menu); none when it has none. DataSeam().HelpMenuOfForm.
using TvqHelpMenuOfForm = std::function<QMenu *(QObject *aForm)>;
