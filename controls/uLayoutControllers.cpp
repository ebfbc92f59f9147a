/*
 * Fills an edit layout with captioned controls, finds and changes them by field name, scales their
 * fonts, and loads and saves the user's arrangement. Item names tie it together: the adding
 * methods build them from object names or captions, and the finding methods build the same names
 * again. FIni is the working text shared by the layout and its controls. Loading fills it, applies
 * arrangement and look, then hands each saveable control a copy; saving rebuilds it in the same
 * order and stores the result. The look objects are shared between layouts, so a colour change is
 * announced rather than applied here.
 */
#include "controls/uLayoutControllers.h"

#include "controls/uEditControls.h"
#include "controls/uLayoutControllers_p.h"
#include "controls/uLayoutCustomize.h"
#include "controls/uSpecialEditors.h"
#include "controls/uSyntaxEdit.h"
#include "data/uDB.h"
#include "data/uEntities.h"
#include "data/uHelpContext.h"
#include "data/uResources.h"
#include "data/uSystemDB.h"
#include "data/uSystemSettings.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uToolbars.h"
#include "platform/rtl/Colors.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/FormatFloat.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTextEdit>
#include <QToolButton>

namespace {

// Qt runs this when the application object is constructed, and the post routine when that object
// is destroyed, so the two log lines bracket the application's life.
void UnitInitialization()
{
    DebugLog(QStringLiteral("uLayoutControllers Initialization"));
    qAddPostRoutine([] { DebugLog(QStringLiteral("uLayoutControllers Finalization")); });
}
Q_COREAPP_STARTUP_FUNCTION(UnitInitialization)

int GUIFontSizeSetting()
{
    // Layouts can be built before the settings exist; they then start at 10 points.
    const TvqSystemSettings *s = SystemSettings();
    return s ? s->GUIFontSize : 10;
}

// Picks the controls whose height SetFontSize and ResizeFont work out from the font. Date editors
// count too, because QDateEdit derives from QAbstractSpinBox.
bool SingleLine(const QWidget *aControl)
{
    return qobject_cast<const QLineEdit *>(aControl) || qobject_cast<const QAbstractSpinBox *>(aControl) ||
           qobject_cast<const QComboBox *>(aControl);
}

// The editors of the edit family: text, number, date and memo editors and the check box.
bool EditFamily(const QWidget *aControl)
{
    return SingleLine(aControl) || qobject_cast<const QPlainTextEdit *>(aControl) ||
           qobject_cast<const QTextEdit *>(aControl) || qobject_cast<const QCheckBox *>(aControl);
}

void SetPointSize(QWidget *aWidget, int aSize)
{
    QFont font = aWidget->font();
    // Qt refuses point sizes of zero or less, so repeated shrinking by ResizeFont stops at 1.
    font.setPointSize(qMax(1, aSize));
    aWidget->setFont(font);
}

} // namespace

// Captions and names pass through here before they become object names and item names. Code that
// looks up an item made from a caption has to clean the caption the same way, as
// UpdateControlWithValue does.
QString CleanName(const QString &aText)
{
    return TvqFrameworkFunctions::RemoveSpacesCommasStops(aText);
}

// Starts from the application's default font and overrides only what the settings give: an empty
// font name keeps the default family, and without settings the size stays the default too.
QFont LayoutGUIFont()
{
    QFont font;
    if (const TvqSystemSettings *s = SystemSettings()) {
        if (!s->GUIFontName.isEmpty())
            font.setFamily(s->GUIFontName);
        font.setPointSize(qMax(1, s->GUIFontSize));
    }
    return font;
}

// ---------------------------------------------------------------------------------------------

TvqLayoutLookAndFeel *LayoutLookAndFeelList()
{
    // The QPointer turns null when the application object deletes the owner, so a call under a new
    // application object makes a new holder instead of handing out the old address.
    static QPointer<QObject> owner;
    static TvqLayoutLookAndFeel *look = nullptr;
    if (!owner) {
        // Lives as long as the application object.
        owner = new QObject(QCoreApplication::instance());
        auto *holder = new TvqLookHolder(owner);
        look = &holder->Look;
    }
    // The values are written on each call, not just the first, so calling this puts the one shared
    // object back to these defaults for whoever uses it.
    TvqLayoutLookAndFeel &l = *look;
    l.Kind = lfkOffice;
    l.ItemCaptionFont = QFont(QStringLiteral("Tahoma"), 7, QFont::Bold);
    l.ItemCaptionFontColor = ColorFromTColor(0x225173);
    l.ItemCaptionTextColor = ColorFromTColor(0x225173);
    l.ItemCaptionUseDefaultFont = false;
    l.ControlBorderColor = ColorFromTColor(0x225173);
    l.ItemOffset = 4;
    l.RootItemsAreaOffsetHorz = 3;
    l.RootItemsAreaOffsetVert = 2;
    l.GroupCaptionFont = QFont(QStringLiteral("Tahoma"), 10, QFont::Bold);
    l.GroupCaptionFontColor = ColorFromTColor(0xFFFFFF);
    l.GroupCaptionTextColor = ColorFromTColor(0x17374F);
    l.GroupCaptionUseDefaultFont = false;
    l.GroupColor = ColorFromTColor(0xE0E0E0);
    return look;
}

// Measuring text makes Qt load each font, so layouts built later find the fonts already in Qt's
// cache.
void WarmLayoutFonts()
{
    const QString sample =
        QStringLiteral("0123456789.,:-ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const TvqLayoutLookAndFeel *look = LayoutLookAndFeelList();
    QList<QFont> fonts{QApplication::font(), LayoutGUIFont(), look->ItemCaptionFont, look->GroupCaptionFont};
    // The count is taken before the loop because the body appends to the same list; testing the
    // live size would never end. The four fonts become eight, each with a bold copy.
    for (int i = 0, n = int(fonts.size()); i < n; ++i) {
        QFont bold = fonts[i];
        bold.setBold(true);
        fonts.append(bold);
    }
    for (const QFont &f : std::as_const(fonts))
        (void)QFontMetrics(f).boundingRect(sample);
}

void SetControlReadOnly(QWidget *aControl)
{
    // The editor's link keeps the state, so moving to another record or editing does not undo it.
    if (auto *editor = dynamic_cast<TvqFieldEditor *>(aControl))
        editor->EditorLink().SetReadOnly(true);
    else if (auto *url = qobject_cast<TvqDBURLCombo *>(aControl))
        url->EditorLink().SetReadOnly(true);
    // A second step, not an alternative to the one above: an editor with a link also gets its
    // widget's own read-only state, which is what ControlIsReadOnly looks at.
    if (auto *e = qobject_cast<QLineEdit *>(aControl))
        e->setReadOnly(true);
    else if (auto *s = qobject_cast<QAbstractSpinBox *>(aControl))
        s->setReadOnly(true);
    else if (auto *clob = qobject_cast<TvqDBCLOBEditor *>(aControl))
        clob->SetReadOnly(true);
    else if (auto *m = qobject_cast<QPlainTextEdit *>(aControl))
        m->setReadOnly(true);
    else if (auto *t = qobject_cast<QTextEdit *>(aControl))
        t->setReadOnly(true);
    else if (auto *c = qobject_cast<QCheckBox *>(aControl)) {
        // QCheckBox has no read-only state, so it is made up of three parts: mouse clicks pass
        // through, no focus means the space key cannot toggle it, and the property records the
        // state for ControlIsReadOnly. Unlike disabling, this does not grey the box.
        c->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        c->setFocusPolicy(Qt::NoFocus);
        c->setProperty("ReadOnly", true);
    } else if (auto *p = qobject_cast<TvqDateTimePicker *>(aControl))
        p->SetReadOnly(true);
    else if (auto *syn = qobject_cast<TvqBaseSyntaxEdit *>(aControl))
        syn->setReadOnly(true);
    else if (auto *colour = qobject_cast<TvqColourEdit *>(aControl))
        colour->SetReadOnly(true);
}

// Mirrors the type tests of SetControlReadOnly and reads the widget, not the editor's link. A
// control type added there needs a branch here as well, or it will be reported as editable.
bool ControlIsReadOnly(const QWidget *aControl)
{
    if (auto *e = qobject_cast<const QLineEdit *>(aControl))
        return e->isReadOnly();
    if (auto *s = qobject_cast<const QAbstractSpinBox *>(aControl))
        return s->isReadOnly();
    if (auto *clob = qobject_cast<const TvqDBCLOBEditor *>(aControl))
        return clob->ReadOnly();
    if (auto *m = qobject_cast<const QPlainTextEdit *>(aControl))
        return m->isReadOnly();
    if (auto *t = qobject_cast<const QTextEdit *>(aControl))
        return t->isReadOnly();
    if (auto *c = qobject_cast<const QCheckBox *>(aControl))
        return c->property("ReadOnly").toBool();
    if (auto *p = qobject_cast<const TvqDateTimePicker *>(aControl))
        return p->ReadOnly();
    if (auto *syn = qobject_cast<const TvqBaseSyntaxEdit *>(aControl))
        return syn->isReadOnly();
    if (auto *colour = qobject_cast<const TvqColourEdit *>(aControl))
        return colour->ReadOnly();
    // Reached for a null control and for types not listed above; both count as editable.
    return false;
}

// ---------------------------------------------------------------------------------------------

TvqBaseLayout::TvqBaseLayout(QWidget *aOwner, const QString &aIniName) : TvqLayoutControl(aOwner)
{
    IniName = CleanName(aIniName);
    setObjectName(QStringLiteral("DataLayout") + IniName);
    SetLookAndFeel(LayoutLookAndFeelList());
    FPopupMenu = new TvqPopupMenu(this);
    // The menu must exist by now, since CreateGUI clears and fills it. The qualified call runs
    // this class's version; a derived class is not constructed yet and has to do its own part in
    // its own constructor.
    TvqBaseLayout::CreateGUI();
    SetFontSize(GUIFontSizeSetting());
    AllowSaveSettings = true;
    OnClick = [this] { Arrange(); };
    OnContextMenu = [this](const QPoint &aPos) { ShowPopup(aPos); };
    FIni = std::make_unique<TvqMemIni>();
}

TvqBaseLayout::~TvqBaseLayout() = default;

// Can be called again: the menu is emptied and refilled, and miCustomize and miSaveThisLook are
// set anew so that they do not point at entries that were cleared.
void TvqBaseLayout::CreateGUI()
{
    SetLookAndFeel(LayoutLookAndFeelList());
    FPopupMenu->clear();
    miCustomize = FPopupMenu->AddItem(
        QStringLiteral("Customize and arrange fields"), [this](QObject *) { Customize(); }, QString(), 171);
    FPopupMenu->AddItem(
        QStringLiteral("Pick Colour"), [this](QObject *) { PickColour(); }, QString(), 148);
    FPopupMenu->AddItem(
        QStringLiteral("Pick a &Font"), [this](QObject *) { PickFont(); }, QString(), 82);
    miSaveThisLook = FPopupMenu->AddItem(
        QStringLiteral("&Save This Look"), [this](QObject *) { SaveSettings(); }, QString(), 60);
    // Help entries need a connected database, a HelpItems business object and a help context that
    // has not been set up yet. Otherwise just the closing separator is added.
    if (DBConnected && BusinessObjectByName(QStringLiteral("HelpItems")) &&
        !(FHelpContext && FHelpContext->SetUpDone)) {
        GetHelpContext()->AddHelp(this, FPopupMenu);
        FPopupMenu->addSeparator();
    }
    FPopupMenu->addSeparator();
}

TvqHelpContext *TvqBaseLayout::GetHelpContext()
{
    if (!FHelpContext)
        FHelpContext = new TvqHelpContext(this);
    return FHelpContext;
}

void TvqBaseLayout::UpdateMenu()
{
    if (miCustomize)
        miCustomize->setEnabled(AllowSaveSettings);
}

void TvqBaseLayout::ShowPopup(const QPoint &aGlobalPos)
{
    // AllowSaveSettings may change after the menu was built, so the customise entry is brought up
    // to date at each opening.
    UpdateMenu();
    FPopupMenu->popup(aGlobalPos);
}

void TvqBaseLayout::Customize()
{
    // Tested here as well as in the menu, because this method can be called without going through
    // the menu.
    if (!AllowSaveSettings)
        return;
    if (miSaveThisLook)
        miSaveThisLook->setEnabled(true);
    // The form is made once and kept; a later call shows the same one and brings it to the front.
    if (!FCustomizeForm)
        FCustomizeForm = new TvqLayoutCustomizeForm(this);
    FCustomizeForm->show();
    FCustomizeForm->raise();
}

void TvqBaseLayout::PickColour()
{
    const QColor colour = GlobalDialogs()->GetColour(GroupColour());
    if (!colour.isValid() || !LookAndFeel())
        return;
    // This changes the look object itself, which other layouts may be showing, so the change has
    // to be announced through LayoutLookAndFeelChanged and not just redrawn here.
    LookAndFeel()->GroupColor = colour;
    LayoutLookAndFeelChanged(LookAndFeel());
}

void TvqBaseLayout::PickFont()
{
    ShowTimedMessage(QStringLiteral("Sorry but this is not fully operational yet, font resize doesn't "
                                    "necessarily fit field perfectly."));
    const QFont font = GlobalDialogs()->GetFont(this->font());
    setFont(font);
}

void TvqBaseLayout::SetIni(std::unique_ptr<TvqMemIni> aIni)
{
    // The loading and saving code uses FIni without testing it, so passing null gives an empty ini
    // and never a null member.
    FIni = aIni ? std::move(aIni) : std::make_unique<TvqMemIni>();
}

// Just a first parent for a new control; once the control is added, its item's frame takes over as
// parent.
QWidget *TvqBaseLayout::ControlParent()
{
    return parentWidget() ? parentWidget() : this;
}

// ---------------------------------------------------------------------------------------------
// Adding items

void TvqBaseLayout::AddControl(QWidget *aControl, bool aShowCaption, bool aCreateGroup)
{
    if (!aControl)
        return;
    TvqLayoutGroup *group = nullptr;
    if (aCreateGroup) {
        group = AddGroup(Root(), QStringLiteral("Group") + aControl->objectName(), QString());
        group->SetShowCaption(false);
        group->SetShowBorder(false);
        group->FillHeight = true;
    }
    // The control's object name must be set before this call, because it supplies the key:
    // "Surname" gives "ItemSurname", which FindItemByFieldName("Surname") looks for. With no group
    // made, the null group means the root.
    TvqLayoutItem *item = AddItem(group, QStringLiteral("Item") + aControl->objectName(), aControl,
                                  aControl->objectName(), aShowCaption);
    item->FillWidth = true;
}

TvqLayoutGroup *TvqBaseLayout::AddGroupedControl(QWidget *aControl, const QString &aCaption,
                                                 const QString &aControlName)
{
    // A blank control name falls back to the caption, so the caption "Notes" gives GroupNotes
    // holding ItemNotes. The group shows the caption, which is why the item's own is switched off.
    const QString name = aControlName.trimmed().isEmpty() ? CleanName(aCaption) : CleanName(aControlName);
    TvqLayoutGroup *group = AddGroup(Root(), QStringLiteral("Group") + name, aCaption);
    group->FillHeight = true;
    TvqLayoutItem *item = AddItem(group, QStringLiteral("Item") + name, aControl, aCaption, false);
    item->FillWidth = true;
    item->FillHeight = true;
    return group;
}

void TvqBaseLayout::AddTopControl(const QString &aText)
{
    auto *label = new TvqTopLabel(this);
    label->setObjectName(QStringLiteral("LayoutTopControl"));
    label->setText(aText);
    // UpdateTopControlWithValue searches for exactly this name. A second top control would get a
    // numbered name, and updates would still go to the first.
    TvqLayoutItem *item = AddItem(Root(), QStringLiteral("ItemTopControl"), label, aText, false);
    item->FillWidth = true;
    item->AlignTop = true;
}

void TvqBaseLayout::AddTitle(const QString &aTitle, int aFontSize)
{
    auto *panel = new QLabel(this);
    panel->setObjectName(CleanName(aTitle));
    panel->setFrameShape(QFrame::NoFrame);
    QFont font = LayoutGUIFont();
    font.setBold(true);
    font.setPointSize(qMax(1, aFontSize));
    panel->setFont(font);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::WindowText, ColorFromTColor(0x225173));
    panel->setPalette(pal);
    panel->setContentsMargins(4, 4, 4, 4);
    panel->setText(aTitle);
    // Without this, Qt guesses the format, and a title that looks like markup would be rendered as
    // rich text.
    panel->setTextFormat(Qt::PlainText);
    // The 8 covers the top and bottom margins of 4 set above. A size of 12 gives 36 - 3 + 8 = 41
    // pixels, and 10 gives 30 - 2 + 8 = 36, the quarter being rounded down.
    panel->setFixedHeight(qMax(1, 3 * aFontSize - aFontSize / 4) + 8);
    TvqLayoutItem *item = AddItem(Root(), QStringLiteral("Item") + panel->objectName(), panel, aTitle, false);
    item->FillWidth = true;
    item->AlignTop = true;
}

TvqLayoutSplitter *TvqBaseLayout::AddSplitter(bool aHorizontal)
{
    // The base class is named because this one-argument method would otherwise hide its
    // three-argument one. The name is the same each time; the base adds a number to keep later
    // splitters distinct.
    return TvqLayoutControl::AddSplitter(Root(), QStringLiteral("Splitter"), aHorizontal);
}

// Buttons with the same group name collect in one root-level group, made on the first call. Case
// is ignored, so "Tools" and then "TOOLS" both end up in ToolsGroup, which keeps the caption
// "Tools". If several groups match, the last in layout order is used.
QToolButton *TvqBaseLayout::AddButtonControl(const QString &aGroupName, int aImageIndex,
                                             std::function<void()> aOnClick, const QString &aHint)
{
    const QString name = aGroupName + QStringLiteral("Group");
    TvqLayoutGroup *group = nullptr;
    for (TvqLayoutElement *e : AbsoluteElements())
        if (auto *g = qobject_cast<TvqLayoutGroup *>(e);
            g && g->Name().compare(name, Qt::CaseInsensitive) == 0)
            group = g;
    if (!group)
        group = AddGroup(Root(), name, aGroupName);
    return group->AddButton(ToolbarIcon(aImageIndex), aHint, std::move(aOnClick));
}

namespace {

// The look of a value control: a single border, the GUI font, read-only and bold as asked.
void ValueLook(QWidget *aControl, bool aShowBold, bool aReadOnly, bool aFont = true)
{
    if (aFont) {
        QFont font = LayoutGUIFont();
        font.setBold(aShowBold);
        aControl->setFont(font);
    }
    if (aReadOnly)
        SetControlReadOnly(aControl);
}

// A value control of a fixed width on the layout's root, with its caption.
QWidget *AddValueItem(TvqBaseLayout &aLayout, const QString &aName, QWidget *aControl,
                      const QString &aCaption, int aWidth)
{
    aControl->setFixedWidth(aWidth);
    // FillWidth is turned off to go with the fixed width set above; AddMemoWithValue, whose
    // control should stretch, adds its item directly instead.
    aLayout.AddItem(aLayout.Root(), aName, aControl, aCaption, true)->FillWidth = false;
    return aControl;
}

} // namespace

QWidget *TvqBaseLayout::AddEditWithValue(const QString &aValue, const QString &aCaption, bool, bool aShowBold,
                                         bool aReadOnly)
{
    // The item is named with the bare cleaned caption, without the "Item" prefix that
    // FindItemByFieldName puts in front. Values added this way are meant to be reached through
    // UpdateControlWithValue.
    const QString name = CleanName(aCaption);
    auto *edit = new QLineEdit(this);
    edit->setObjectName(name + QStringLiteral("Edit"));
    edit->setText(aValue);
    // Setting the text leaves the cursor at the end; moving it back makes a long value show its
    // beginning.
    edit->setCursorPosition(0);
    ValueLook(edit, aShowBold, aReadOnly);
    return AddValueItem(*this, name, edit, aCaption, 200);
}

QWidget *TvqBaseLayout::AddSpinEditWithValue(int aValue, const QString &aCaption, bool, bool aShowBold,
                                             bool aReadOnly)
{
    const QString name = CleanName(aCaption);
    auto *spin = new TvqInt64SpinBox(this);
    spin->setObjectName(name + QStringLiteral("SpinEdit"));
    spin->SetValue(aValue);
    ValueLook(spin, aShowBold, aReadOnly);
    return AddValueItem(*this, name, spin, aCaption, 60);
}

QWidget *TvqBaseLayout::AddDateEditWithValue(const QDateTime &aValue, const QString &aCaption, bool,
                                             bool aShowBold, bool aReadOnly)
{
    const QString name = CleanName(aCaption);
    auto *date = new QDateEdit(this);
    date->setObjectName(name + QStringLiteral("Edit"));
    date->setCalendarPopup(true);
    date->setDisplayFormat(ShortDateDisplayFormat());
    // Qt ignores an invalid date here, so an empty aValue leaves the editor on its default date.
    date->setDate(aValue.date());
    ValueLook(date, aShowBold, aReadOnly);
    return AddValueItem(*this, name, date, aCaption, 100);
}

QWidget *TvqBaseLayout::AddMemoWithValue(const QString &aValue, const QString &aCaption, bool, bool aShowBold,
                                         bool aReadOnly)
{
    const QString name = CleanName(aCaption);
    auto *memo = new QPlainTextEdit(ControlParent());
    memo->setObjectName(name + QStringLiteral("Memo"));
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setPlainText(aValue);
    ValueLook(memo, aShowBold, aReadOnly);
    TvqLayoutItem *item = AddItem(Root(), name, memo, aCaption, true);
    item->FillWidth = true;
    item->FillHeight = true;
    return memo;
}

QWidget *TvqBaseLayout::AddCheckBoxWithValue(bool aValue, const QString &aCaption, bool, bool, bool aReadOnly)
{
    const QString name = CleanName(aCaption);
    auto *box = new QCheckBox(this);
    box->setObjectName(name + QStringLiteral("CheckBox"));
    box->setChecked(aValue);
    // The box carries no text of its own, as the item shows the caption, so its font is left alone
    // and bold has no effect.
    ValueLook(box, false, aReadOnly, false);
    return AddValueItem(*this, name, box, aCaption, 30);
}

QWidget *TvqBaseLayout::AddFloatEditWithValue(double aValue, const QString &aCaption, bool, bool aShowBold,
                                              bool aReadOnly)
{
    const QString name = CleanName(aCaption);
    auto *edit = new TvqDBCalculatorEdit(this);
    edit->setObjectName(name + QStringLiteral("Edit"));
    // Thousands are grouped and up to ten decimals are shown without trailing zeros: 1234.5
    // becomes 1,234.5 and 2 stays 2. UpdateControlWithValue must use the same pattern, or the look
    // of a value would change on update.
    edit->setText(FormatFloat(QStringLiteral("#,##0.##########"), aValue));
    edit->setCursorPosition(0);
    ValueLook(edit, aShowBold, aReadOnly);
    return AddValueItem(*this, name, edit, aCaption, 100);
}

// ---------------------------------------------------------------------------------------------
// Finding and changing items

TvqLayoutItem *TvqBaseLayout::FindItemByFieldName(const QString &aFieldName) const
{
    return FindItem(QStringLiteral("Item") + aFieldName);
}

// Null means either that no item has this name or that the item is empty; callers cannot tell
// which.
QWidget *TvqBaseLayout::FindControlByFieldName(const QString &aFieldName) const
{
    TvqLayoutItem *item = FindItemByFieldName(aFieldName);
    return item ? item->ItemControl() : nullptr;
}

void TvqBaseLayout::HideItemByFieldName(const QString &aFieldName)
{
    BeginUpdate();
    // Uses code's flag rather than the user's, so loading a stored arrangement afterwards cannot
    // bring the field back.
    if (TvqLayoutItem *item = FindItemByFieldName(aFieldName))
        item->SetCodeHidden(true);
    EndUpdate();
}

// Swaps the control but keeps the item, so its place, caption and name survive. On success the old
// control is deleted and the item holds the new one; a null control just empties the item. On
// false nothing was touched, and the new control is still the caller's.
bool TvqBaseLayout::SubstituteControl(QWidget *aControl, const QString &aFieldName)
{
    TvqLayoutItem *item = FindItemByFieldName(aFieldName);
    if (!item)
        return false;
    if (aControl && aControl->parentWidget())
        aControl->setParent(nullptr);
    // The old control comes back alive, which allows its tag to be copied before the delete below.
    QWidget *old = item->SetItemControl(aControl);
    if (aControl)
        aControl->setProperty("tag", old ? old->property("tag") : QVariant());
    delete old;
    return true;
}

void TvqBaseLayout::ChangeControlReadOnly(const QString &aFieldName)
{
    // The variable stays in scope for the else branches. When the field is not found it is null,
    // each cast then gives null, and nothing happens.
    if (QWidget *control = FindControlByFieldName(aFieldName); control && EditFamily(control))
        SetControlReadOnly(control);
    else if (auto *picker = qobject_cast<TvqDateTimePicker *>(control))
        picker->SetReadOnly(true);
    else if (auto *syn = qobject_cast<TvqBaseSyntaxEdit *>(control))
        syn->setReadOnly(true);
}

void TvqBaseLayout::ChangeFontBold(const QString &aFieldName)
{
    if (QWidget *control = FindControlByFieldName(aFieldName)) {
        QFont font = control->font();
        font.setBold(true);
        control->setFont(font);
    }
}

void TvqBaseLayout::ChangeFontLarge(const QString &aFieldName)
{
    if (QWidget *control = FindControlByFieldName(aFieldName))
        SetPointSize(control, 12);
}

void TvqBaseLayout::UpdateControlWithValue(const QVariant &aValue, const QString &aItemCaption)
{
    // The Add...WithValue items are named after the cleaned caption; the caller may pass either.
    const QString cleaned = CleanName(aItemCaption);
    // The loop does not stop at the first hit, so each item that has the raw or the cleaned name
    // gets the value.
    for (TvqLayoutItem *item : AbsoluteItems()) {
        if (item->Name() != aItemCaption && item->Name() != cleaned)
            continue;
        QWidget *control = item->ItemControl();
        if (!control)
            continue;
        // Tested ahead of the plain line edit so that the number is formatted; the next branch
        // would show it without thousands separators.
        if (auto *calc = qobject_cast<TvqDBCalculatorEdit *>(control)) {
            calc->setText(FormatFloat(QStringLiteral("#,##0.##########"), aValue.toDouble()));
        } else if (auto *edit = qobject_cast<QLineEdit *>(control)) {
            edit->setText(aValue.toString());
        } else if (auto *memo = qobject_cast<QPlainTextEdit *>(control)) {
            memo->setPlainText(aValue.toString());
        } else if (auto *box = qobject_cast<QCheckBox *>(control)) {
            box->setChecked(aValue.toBool());
        } else if (auto *date = qobject_cast<QDateEdit *>(control)) {
            date->setDate(aValue.toDate());
        } else if (auto *spin = qobject_cast<TvqInt64SpinBox *>(control)) {
            spin->SetValue(aValue.toLongLong());
        }
    }
}

void TvqBaseLayout::UpdateTopControlWithValue(const QString &aText)
{
    if (TvqLayoutItem *item = FindItem(QStringLiteral("ItemTopControl")))
        if (auto *label = qobject_cast<QLabel *>(item->ItemControl()))
            label->setText(aText);
}

void TvqBaseLayout::FocusFirstControl()
{
    // The first editor as the user reads the layout, top to bottom then left to right, whatever the
    // order of the table's columns.
    // Before its window is first shown too; a lookup's own list window is no editor.
    QWidget *top = window();
    const auto takesKeys = [top](const QWidget *w) {
        return w->window() == top && w->isVisibleTo(top) && w->isEnabled() &&
               (w->focusPolicy() & Qt::TabFocus);
    };
    QWidget *first = nullptr;
    QPoint firstAt;
    for (TvqLayoutItem *item : AbsoluteItems()) {
        QWidget *control = item->IsVisible() ? item->ItemControl() : nullptr;
        if (!control || !control->isEnabled())
            continue;
        // The item's control is preferred if it takes keys itself; for a composite one, the first
        // child that does is used, passing over its buttons.
        QWidget *editor = takesKeys(control) ? control : nullptr;
        for (QWidget *child : control->findChildren<QWidget *>())
            if (!editor && takesKeys(child) && !qobject_cast<QAbstractButton *>(child))
                editor = child;
        // A read-only line edit rules out the whole item, and the search goes on with the next.
        if (auto *line = qobject_cast<QLineEdit *>(editor); line && line->isReadOnly())
            continue;
        if (!editor)
            continue;
        // Where the item stands, not where a part of it lies.
        const QPoint at = control->mapTo(this, QPoint(0, 0));
        // Compares height first, then the left edge: an item at x 200, y 10 beats one at x 0, y
        // 40, but loses to one at x 5, y 10. On an exact tie the earlier item in the layout's
        // order stays.
        if (!first || at.y() < firstAt.y() || (at.y() == firstAt.y() && at.x() < firstAt.x())) {
            first = editor;
            firstAt = at;
        }
    }
    if (first)
        first->setFocus(Qt::OtherFocusReason);
}

void TvqBaseLayout::ClearAll()
{
    Clear();
}

// ---------------------------------------------------------------------------------------------
// Fonts

void TvqBaseLayout::SetFontSize(int aSize)
{
    FFontSize = aSize;
    BeginUpdate();
    // Two pixels for each point plus 4, so 10 points give a height of 24. ResizeFont relies on the
    // same slope.
    const int h = 2 * aSize + 4;
    for (TvqLayoutItem *item : AbsoluteItems()) {
        QWidget *control = item->ItemControl();
        if (!control)
            continue;
        // The special controls are tested before the general edit family. The LayoutPickers branch
        // has an empty body because the call in its condition does the work; a true result just
        // keeps the control from being handled again below.
        if (auto *picker = qobject_cast<TvqDateTimePicker *>(control)) {
            SetPointSize(picker->DatePick, aSize);
            SetPointSize(picker->TimePick, aSize);
            picker->setFixedHeight(h);
        } else if (auto *syn = qobject_cast<TvqDBSyntaxEdit *>(control)) {
            SetPointSize(syn, aSize);
        } else if (LayoutPickers::SetFontSize(control, aSize, h, false)) {
        } else if (EditFamily(control)) {
            SetPointSize(control, aSize);
            // An item that fills the height is left out, since a fixed height would stop it from
            // stretching.
            if (SingleLine(control) && !item->FillHeight)
                control->setFixedHeight(h);
        }
    }
    EndUpdate();
}

void TvqBaseLayout::ResizeFont(int aIncrement)
{
    BeginUpdate();
    for (TvqLayoutItem *item : AbsoluteItems()) {
        QWidget *control = item->ItemControl();
        if (!control)
            continue;
        // Works from each control's present size, so differences survive: with an increment of 1,
        // a 12-point field goes to 13 and its 10-point neighbour to 11, where SetFontSize would
        // make them equal. Heights move by two pixels a point, so 24 becomes 26, as SetFontSize
        // gives for 11, and they never fall below 8.
        if (auto *picker = qobject_cast<TvqDateTimePicker *>(control)) {
            SetPointSize(picker->DatePick, picker->DatePick->font().pointSize() + aIncrement);
            SetPointSize(picker->TimePick, picker->TimePick->font().pointSize() + aIncrement);
            picker->setFixedHeight(qMax(8, picker->height() + 2 * aIncrement));
        } else if (auto *syn = qobject_cast<TvqDBSyntaxEdit *>(control)) {
            SetPointSize(syn, syn->font().pointSize() + aIncrement);
        } else if (LayoutPickers::SetFontSize(control, aIncrement, 2 * aIncrement, true)) {
        } else if (EditFamily(control)) {
            SetPointSize(control, control->font().pointSize() + aIncrement);
            if (SingleLine(control) && !item->FillHeight)
                control->setFixedHeight(qMax(8, control->height() + 2 * aIncrement));
        }
    }
    EndUpdate();
}

// ---------------------------------------------------------------------------------------------
// Settings

QString TvqBaseLayout::OfflineFileName() const
{
    // Built from the current directory at each call, so a saved file is found again only while the
    // program runs in the same directory.
    return QDir::current().filePath(IniName + QStringLiteral(".ini"));
}

void TvqBaseLayout::ArrangementToIni()
{
    SaveArrangement(*FIni);
}

void TvqBaseLayout::ArrangementFromIni()
{
    // The result can be ignored: without an arrangement in the text, the layout stays as code
    // built it.
    LoadArrangement(*FIni);
}

void TvqBaseLayout::ApplyLookAndFeelCounter(const QString &aSection)
{
    // The present counter is the default, so a missing key changes nothing. Without settings the
    // look becomes null, a case PickColour tests for.
    LookAndFeelCounter = FIni->ReadInteger(aSection, QStringLiteral("LookAndFeel"), LookAndFeelCounter);
    TvqSystemSettings *settings = SystemSettings();
    SetLookAndFeel(settings ? settings->LayoutLookAndFeel(LookAndFeelCounter) : nullptr);
}

void TvqBaseLayout::LoadSettings()
{
    // The arrangement, the look and the controls' own settings all change inside one update, so
    // the widgets are arranged once at the end.
    BeginUpdate();
    if (DBConnected) {
        QString text;
        // A SaveID below 1 means the text is kept in the system ini under this layout's section;
        // otherwise it is in the resource with that id. If that resource is not found, the text
        // stays empty.
        if (SaveID < 1)
            text =
                SysIni()->ReadString(LayoutSectionName(), QStringLiteral("LayoutSettings"), QString(), false);
        else if (TvqResource *resource = ResourceByID(SaveID))
            text = resource->ObjectProperties;
        // Empty text is skipped, which leaves FIni and the arrangement as they were.
        if (!text.isEmpty()) {
            FIni->SetAsString(text);
            ArrangementFromIni();
        }
    } else if (QFile::exists(OfflineFileName())) {
        try {
            // The offline file holds nothing but the arrangement, as SaveOfflineFile writes it, so
            // it is read through a local ini and FIni is left alone.
            TvqMemIni file;
            file.LoadFromFile(OfflineFileName());
            LoadArrangement(file);
        } catch (const std::exception &e) {
            // A file that cannot be read is logged and otherwise ignored, so the layout still
            // opens.
            DebugLog(ExceptionMessage(e));
        }
    }
    ApplyLookAndFeelCounter(LayoutSectionName());
    ControlsLoadSettings();
    EndUpdate();
}

void TvqBaseLayout::SaveOfflineFile()
{
    ShowTimedMessage(QStringLiteral("No database, layout saved to \"ini\" file on-disk"));
    TvqMemIni file;
    SaveArrangement(file);
    try {
        QFile::remove(OfflineFileName());
        file.SaveToFile(OfflineFileName());
    } catch (const std::exception &e) {
        ShowMessageOrTrace(ExceptionMessage(e));
    }
}

void TvqBaseLayout::SaveSettings()
{
    if (!AllowSaveSettings) {
        ShowTimedMessage(QStringLiteral("Unable to save, this layout has been frozen."));
        return;
    }
    if (!DBConnected) {
        SaveOfflineFile();
        return;
    }
    // The text starts again from the arrangement; each control adds its keys after it.
    FIni->SetAsString(QString());
    ArrangementToIni();
    FIni->WriteInteger(LayoutSectionName(), QStringLiteral("LookAndFeel"), LookAndFeelCounter);
    // Has to run before the text is stored below, because the controls put their keys into FIni
    // here.
    ControlsSaveSettings();
    if (SaveID < 1)
        SysIni()->WriteString(LayoutSectionName(), QStringLiteral("LayoutSettings"), FIni->AsString(), false);
    else if (TvqResource *resource = ResourceByID(SaveID))
        resource->UpdateObjectProperties(FIni->AsString());
}

void TvqBaseLayout::ControlsLoadSettings()
{
    // Counts the root's direct children, not the whole tree. ControlsSaveSettings has the same
    // limit, and the two should change together so that what is saved is also loaded.
    if (Root()->Children().size() >= 1000)
        return;
    for (TvqLayoutItem *item : AbsoluteItems()) {
        // The cast gives null for an empty item as well as for a control without the interface. A
        // control that has no ini is also left out.
        auto *saveable = qobject_cast<ISaveable *>(item->ItemControl());
        if (!saveable || !saveable->GetIni())
            continue;
        try {
            // The control takes ownership of the ini it is given, so each gets its own copy, made
            // through the text. What a control does to its copy while loading reaches neither FIni
            // nor the other controls.
            auto ini = std::make_unique<TvqMemIni>();
            ini->SetAsString(FIni->AsString());
            saveable->SetIni(std::move(ini));
            saveable->LoadSettings();
        } catch (const std::exception &) {
            // A failure is logged for that control alone, and the loop carries on with the next.
            DebugLog(Format(
                QStringLiteral("Layout load-settings failed in interface for %s uLayoutControllers ln944"),
                {item->ItemControl()->objectName()}));
        }
    }
}

void TvqBaseLayout::ControlsSaveSettings()
{
    if (Root()->Children().size() >= 1000)
        return;
    for (TvqLayoutItem *item : AbsoluteItems()) {
        auto *saveable = qobject_cast<ISaveable *>(item->ItemControl());
        if (!saveable || !saveable->GetIni())
            continue;
        // The text is passed along like a chain: the control starts from everything gathered so
        // far, adds its keys and gives the whole back. With arrangement A, the first control
        // returns A and B, and the second receives both and returns A, B and C.
        auto ini = std::make_unique<TvqMemIni>();
        ini->SetAsString(FIni->AsString());
        saveable->SetIni(std::move(ini));
        saveable->SaveSettings();
        // This replaces FIni instead of merging into it, so a control must keep the keys it does
        // not know; any it drops would be lost to the layout and to the controls before it.
        FIni->SetAsString(saveable->GetIni()->AsString());
    }
}
