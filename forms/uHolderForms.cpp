/*
 * Moves widgets into windows of their own and puts them back. Two of the windows borrow: on taking
 * a tab sheet or a single control they note where it stood, and they use that note to return it
 * when done() runs. Giving back empties the list or pointer of what is held first, so a repeated
 * call finds nothing to do. The third window hosts generated inputs: AddControl fills the layout,
 * ControlsToString reads it through ControlValue, and GoodToGo drops to false on Cancel or on a
 * value that cannot be read.
 */
#include "forms/uHolderForms.h"

#include "controls/uLayoutControl.h"
#include "controls/uLayoutControllers.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uGUISubClasses.h"
#include "foundation/uToolbars.h"
#include "platform/rtl/Exception.h"

#include <QAbstractSpinBox>
#include <QBoxLayout>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

// The page index a held sheet had, kept on the sheet as its tag.
const char PageIndexTag[] = "Tag";

} // namespace

// ---------------------------------------------------------------------------------------------

TvqTabSheetHolderForm::TvqTabSheetHolderForm(QWidget *aOwner, const QString &aIniName)
    : TvqForm(aOwner, aIniName)
{
    setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    PageControl = new TvqPageControl(this, Qt::Alignment(), pcsNiceColor);
    layout()->addWidget(PageControl);
    resize(800, 600);
}

TvqTabSheetHolderForm::~TvqTabSheetHolderForm()
{
    // Sheets still held sit inside this window's page control and would be deleted with it. After
    // done() the list is already empty.
    GiveBackAll();
}

void TvqTabSheetHolderForm::Add(TvqTabSheet *aTabSheet, int aPageIndex)
{
    if (!aTabSheet)
        return;
    TvqPageControl *from = aTabSheet->PageControl();
    // Set only when the sheet has no original yet, so passing through a second holder does not
    // replace its first home.
    if (!aTabSheet->OriginalPageControl())
        aTabSheet->SetOriginalPageControl(from);
    if (from) {
        const int index = from->indexOf(aTabSheet);
        if (index >= 0)
            from->removeTab(index);
    }
    aTabSheet->setProperty(PageIndexTag, aPageIndex);
    PageControl->SetActivePage(PageControl->Pages().value(
        PageControl->insertTab(PageControl->count(), aTabSheet, aTabSheet->Caption())));
    PageControl->setCurrentWidget(aTabSheet);
    if (!TabsList.contains(aTabSheet))
        TabsList << aTabSheet;
    QString caption;
    for (const QPointer<TvqTabSheet> &sheet : TabsList)
        if (sheet)
            caption += sheet->Caption() + u' ';
    setWindowTitle(caption);
}

void TvqTabSheetHolderForm::GiveBackAll()
{
    const QList<QPointer<TvqTabSheet>> held = TabsList;
    TabsList.clear();
    // Last out, first back: each index was taken with the sheets popped before it gone.
    for (auto it = held.crbegin(); it != held.crend(); ++it) {
        // With tabs A, B, C, popping A and then B records 0 for both; B goes back at 0, then A at
        // 0, which restores A, B, C. A sheet destroyed meanwhile reads as null here.
        TvqTabSheet *sheet = *it;
        if (!sheet)
            continue;
        TvqPageControl *back = sheet->OriginalPageControl();
        if (!back)
            continue;
        const int here = PageControl->indexOf(sheet);
        if (here >= 0)
            PageControl->removeTab(here);
        // The bound covers a page control that has lost tabs since: a recorded 5 with 3 tabs left
        // becomes 3, the end.
        const int index = back->insertTab(qBound(0, sheet->property(PageIndexTag).toInt(), back->count()),
                                          sheet, sheet->Caption());
        back->SetTabVisibleOf(sheet, true);
        back->setCurrentIndex(index);
    }
}

void TvqTabSheetHolderForm::done(int aResult)
{
    GiveBackAll();
    TvqForm::done(aResult);
}

// ---------------------------------------------------------------------------------------------

TvqHolderForm::TvqHolderForm(QWidget *aOwner, const QString &aIniName) : TvqForm(aOwner, aIniName) {}

void TvqHolderForm::SetControl(QWidget *aControl)
{
    // A different control, or null, sends the held one home first, since the fields below have
    // room for one origin only.
    if (FControl && FControl != aControl)
        GiveBack();
    FControl = aControl;
    if (!aControl)
        return;
    OriginalHeight = aControl->height();
    OriginalWidth = aControl->width();
    // Parent, index and alignment are read before the control leaves its layout; adding it to this
    // window's layout further down changes its parent.
    OriginalParent = aControl->parentWidget();
    OriginalIndex = -1;
    OriginalAlign = {};
    if (OriginalParent && OriginalParent->layout()) {
        QLayout *layout = OriginalParent->layout();
        OriginalIndex = layout->indexOf(aControl);
        if (OriginalIndex >= 0)
            OriginalAlign = layout->itemAt(OriginalIndex)->alignment();
        layout->removeWidget(aControl);
    }
    layout()->addWidget(aControl);
    aControl->show();
}

void TvqHolderForm::PopOut(QWidget *aControl)
{
    SetControl(aControl);
    show();
    raise();
}

void TvqHolderForm::GiveBack()
{
    QWidget *control = FControl;
    FControl = nullptr;
    if (!control)
        return;
    layout()->removeWidget(control);
    control->resize(OriginalWidth, OriginalHeight);
    control->setParent(OriginalParent);
    if (OriginalParent) {
        // A box layout takes the control at its old index, cut to the present count: index 4 with
        // 2 items left goes in at 2, and -1 is appended. QLayout itself has no insert, so other
        // layouts just add it.
        if (auto *box = qobject_cast<QBoxLayout *>(OriginalParent->layout()))
            box->insertWidget(OriginalIndex < 0 ? box->count() : qMin(OriginalIndex, box->count()), control,
                              0, OriginalAlign);
        else if (QLayout *layout = OriginalParent->layout()) {
            layout->addWidget(control);
            layout->setAlignment(control, OriginalAlign);
        }
    }
    control->resize(OriginalWidth, OriginalHeight);
    // setParent() hides a widget, so it has to be shown again.
    control->show();
}

void TvqHolderForm::done(int aResult)
{
    GiveBack();
    TvqForm::done(aResult);
}

// ---------------------------------------------------------------------------------------------

TvqLayoutForm::TvqLayoutForm(QWidget *aOwner, const QString &aIniName) : TvqForm(aOwner, aIniName)
{
    if (MainToolbar->tbClose) {
        MainToolbar->tbClose->setText(QStringLiteral("&OK"));
        MainToolbar->tbClose->ImageIndex = 6;
        if (ImageResources() && ImageResources()->ToolbarImages)
            MainToolbar->tbClose->setIcon(ImageResources()->ToolbarImages->Icon(6));
    }
    MainToolbar->AddButton(QStringLiteral("&Cancel"), 177, [this](QObject *) {
        // Cleared before close(), so that whoever reads the inputs afterwards can tell Cancel from
        // OK.
        GoodToGo = false;
        close();
    });
    Layout = new TvqBaseLayout(this, IniName + QStringLiteral("Layout"));
    layout()->addWidget(Layout);
    resize(480, height());
    if (QWidget *main = ApplicationMainForm())
        move(main->geometry().center() - rect().center());
}

void TvqLayoutForm::SetUserMessage(const QString &aMessage)
{
    if (!lblMessage) {
        lblMessage = new QLabel(Layout);
        lblMessage->setObjectName(QStringLiteral("HelpMessage"));
        lblMessage->setWordWrap(true);
        QFont f = lblMessage->font();
        f.setBold(true);
        lblMessage->setFont(f);
        TvqLayoutItem *item =
            Layout->AddItem(Layout->Root(), QStringLiteral("HelpMessage"), lblMessage, QString(), false);
        Layout->MoveElement(item, Layout->Root(), 0);
    }
    lblMessage->setText(aMessage);
    resize(width(), height() + 70);
}

void TvqLayoutForm::ClearLayout()
{
    // Reset so that the next SetUserMessage builds a new label instead of writing to the freed
    // one.
    lblMessage = nullptr; // freed with its item
    Layout->Clear();
    resize(width(), MainToolbar->sizeHint().height() + 40);
}

void TvqLayoutForm::AddControl(QWidget *aControl, const QString &aCaption, int aTag)
{
    // ControlsToString reads the tag from this property, not from the item. A control without an
    // object name lends its caption to the item's name, but ControlsToString passes it over.
    aControl->setProperty("Tag", aTag);
    const QString name = aControl->objectName().isEmpty() ? aCaption : aControl->objectName();
    TvqLayoutItem *item =
        Layout->AddItem(Layout->Root(), QStringLiteral("Item") + name, aControl, aCaption, true);
    item->Tag = aTag;
}

QString TvqLayoutForm::ControlValue(QWidget *aControl)
{
    try {
        if (auto *e = qobject_cast<QLineEdit *>(aControl))
            return e->text();
        if (auto *c = qobject_cast<QCheckBox *>(aControl))
            return c->isChecked() ? QStringLiteral("true") : QStringLiteral("false");
        // Must come before the spin box test: QDateEdit is a QAbstractSpinBox too and would come
        // back in its display format instead of yyyy-MM-dd.
        if (auto *d = qobject_cast<QDateEdit *>(aControl)) {
            if (!d->date().isValid())
                throw Exception(QStringLiteral("No valid date in ") + d->objectName());
            return d->date().toString(QStringLiteral("yyyy-MM-dd"));
        }
        if (auto *m = qobject_cast<QPlainTextEdit *>(aControl))
            return m->toPlainText();
        if (auto *m = qobject_cast<QTextEdit *>(aControl))
            return m->toPlainText();
        if (auto *s = qobject_cast<QAbstractSpinBox *>(aControl))
            return s->text();
    } catch (const Exception &e) {
        GlobalDialogs()->ShowMessage(QStringLiteral("Unable to encode parameters, they may have been entered "
                                                    "incorrectly.\r\rERROR UserMessage: \r") +
                                     e.Message());
        // The exception stops here, so ControlsToString carries on and writes this control with an
        // empty value; the flag is what tells the caller.
        GoodToGo = false;
    }
    return QString();
}

QString TvqLayoutForm::ControlsToString()
{
    QString text;
    for (const TvqLayoutItem *item : Layout->AbsoluteItems()) {
        QWidget *control = item->ItemControl();
        // An unset Tag reads as 0, which leaves out the message label although it has an object
        // name.
        if (!control || control->objectName().isEmpty() || control->property("Tag").toInt() <= 0)
            continue;
        text += control->objectName() + u'=' + ControlValue(control) + QStringLiteral("\r\n");
    }
    return text;
}
