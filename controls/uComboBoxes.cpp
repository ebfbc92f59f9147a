#include "controls/uComboBoxes.h"

#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "platform/rtl/Exception.h"

#include <QAbstractItemView>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>

// ---------------------------------------------------------------------------------------------
// TvqBaseComboBox

TvqBaseComboBox::TvqBaseComboBox(QWidget *aOwner) : QComboBox(aOwner)
{
    CreateGUI();
    addItem(QStringLiteral("   "));
}

void TvqBaseComboBox::CreateGUI()
{
    setMaxVisibleItems(15);
    setFrame(false);
    // A fixed list: typing searches the entries, nothing else can be entered.
    setEditable(false);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
}

void TvqBaseComboBox::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (view() && view()->isVisible())
            hidePopup();
        else
            showPopup();
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void TvqBaseComboBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    showPopup();
    event->accept();
}

void TvqBaseComboBox::showPopup()
{
    QComboBox::showPopup();
    if (view())
        view()->setMinimumWidth(width());
}

// ---------------------------------------------------------------------------------------------
// TvqComboBox

TvqComboBox::TvqComboBox(QWidget *aOwner, const QString &aSQLStr) : TvqBaseComboBox(aOwner)
{
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Button, Qt::white);
    setPalette(p);
    PopupMenu = new QMenu(this);
    if (!aSQLStr.isEmpty())
        SetSQLStr(aSQLStr);
}

void TvqComboBox::SetSQLStr(const QString &aSQLStr)
{
    static const QString caption = QStringLiteral("Refresh Data");
    bool present = false;
    for (const QAction *a : PopupMenu->actions())
        present = present || QString(a->text()).remove(QLatin1Char('&')) == caption;
    if (!present) {
        QAction *refresh = PopupMenu->addAction(caption, this, &TvqComboBox::RefreshData);
        refresh->setObjectName(QStringLiteral("miRefreshData"));
        refresh->setToolTip(QStringLiteral("Get data from database to bring drop down list up to date"));
    }
    FSQLStr = aSQLStr;
    RefreshData();
}

void TvqComboBox::RefreshData()
{
    TvqBusyCursor wait;
    clear();
    setCurrentText(QString());
    if (FSQLStr.isEmpty())
        return;
    try {
        const TvqIDStore *store = ListStore()->ReturnStore(FSQLStr, NeedsRefresh);
        for (int i = 0; i < store->Count(); ++i) {
            const TvqStringObject *entry = store->StringObject(i);
            addItem(store->Strings(i), entry ? QVariant(entry->ID) : QVariant());
        }
    } catch (const Exception &e) {
        clear();
        if (GlobalDialogs())
            GlobalDialogs()->ShowMessage(e.Message());
    }
}

int TvqComboBox::ID()
{
    if (currentIndex() < 0) {
        ShowTimedMessage(QStringLiteral("Cannot access ID, no item selected from the list"));
        return -1;
    }
    const QVariant entry = currentData();
    if (!entry.isValid()) {
        if (GlobalDialogs())
            GlobalDialogs()->ShowMessage(QStringLiteral("No record found for this ID"));
        return -1;
    }
    return entry.toInt();
}

void TvqComboBox::SetID(int aID)
{
    for (int i = count() - 1; i >= 0; --i)
        if (itemData(i).isValid() && itemData(i).toInt() == aID) {
            setCurrentIndex(i);
            break;
        }
    FID = aID;
}

void TvqComboBox::contextMenuEvent(QContextMenuEvent *event)
{
    if (!PopupMenu->isEmpty())
        PopupMenu->popup(event->globalPos());
    event->accept();
}
