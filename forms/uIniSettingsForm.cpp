/*
 * Two editors for INI-style text. The settings editor parses the text into FIni, shows a tab per
 * section with a line edit per key, and writes the edits back only after Save; until then
 * IniString returns the given text unchanged. The static-node editor loads its text into a tree:
 * focusing a node copies its values to the inputs, Add and Update copy the inputs into nodes, and
 * Save turns the whole tree into text again. In that form the enabled Save button is also the mark
 * of unsaved changes. Execute runs the first editor modally; the second reports through
 * OnSaveClick.
 */
#include "forms/uIniSettingsForm.h"

#include "controls/uBaseInputForm.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uGUISubClasses.h"
#include "foundation/uImageResources.h"
#include "foundation/uToolbars.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// A tab's form of labelled inputs, named as the layouts of the framework name their items.
QFormLayout *NewInputsPage(QWidget *aPage, const QString &aName)
{
    aPage->setObjectName(QStringLiteral("DataLayout") + aName);
    auto *form = new QFormLayout(aPage);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->setLabelAlignment(Qt::AlignRight);
    return form;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Settings editor

TvqIniSettingsForm::TvqIniSettingsForm(QWidget *aOwner, const QString &aIniName) : TvqForm(aOwner, aIniName)
{
    setWindowTitle(aIniName);
    resize(640, 480);
    tbSave = MainToolbar->AddButton(
        QStringLiteral("&Save"), 60, [this](QObject *) { SaveClick(); },
        QStringLiteral("Save the changes and close"));
    PageControl = new TvqPageControl(this, Qt::Alignment(), pcsNiceColor);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    layout()->addWidget(PageControl);
}

void TvqIniSettingsForm::ClearPages()
{
    // Edits points into the pages deleted below, so it is emptied first. removeTab() only detaches
    // a page, which is why each needs its own delete; that takes the scroll area's contents along.
    Edits.clear();
    while (PageControl->count() > 0) {
        QWidget *page = PageControl->widget(0);
        PageControl->removeTab(0);
        delete page;
    }
}

void TvqIniSettingsForm::SetIniString(const QString &aText)
{
    FIni->SetAsString(aText);
    // Kept so that without Save IniString can return exactly what came in, not FIni's rendering of
    // it.
    FGiven = aText;
    ChangesMade = false;
    ClearPages();
    for (const QString &section : FIni->Sections()) {
        auto *scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto *page = new QWidget;
        const QString pageName = TvqFrameworkFunctions::RemoveSpacesCommasStops(section);
        QFormLayout *form = NewInputsPage(page, pageName);
        for (const QString &key : FIni->ReadSection(section)) {
            auto *edit = new QLineEdit(FIni->ReadString(section, key, QString()), page);
            // The cleaned key names the widget only; the text keeps the key as it was written.
            edit->setObjectName(TvqFrameworkFunctions::RemoveSpacesCommasStops(key));
            // Taken from the form's width at this moment: 640 gives 480, and anything below 290
            // stays at 130.
            edit->setMinimumWidth(std::max(130, width() - 160));
            edit->installEventFilter(this);
            form->addRow(key, edit);
            Edits.append({section, key, edit});
        }
        scroll->setWidget(page);
        PageControl->AddTab(section, scroll, -1, QColor(), false);
    }
    if (PageControl->count() > 0)
        PageControl->setCurrentIndex(0);
}

QString TvqIniSettingsForm::IniString() const
{
    if (!ChangesMade)
        return FGiven;
    // Each edit overwrites its key in FIni, so the parsed settings change although the method is
    // const; calling it again writes the same values.
    for (const TKeyEdit &e : Edits)
        FIni->WriteString(e.Section, e.Key, e.Edit->text());
    return FIni->AsString();
}

void TvqIniSettingsForm::SaveClick()
{
    // Execute looks at this flag once the modal run ends; it is what separates Save from merely
    // closing the window. Typing alone does not set it.
    ChangesMade = true;
    accept();
    close();
}

bool TvqIniSettingsForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && qobject_cast<QLineEdit *>(watched)) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Returning true keeps the key press from the line edit, so the quote is dropped even when
        // there is no dialog object to explain it.
        if (key->text() == QLatin1String("'")) {
            if (TvqGlobalDialogs *d = GlobalDialogs()) {
                d->Beep();
                d->ShowMessage(QStringLiteral("Please do not use single-quotation in DB Properties"));
            }
            return true;
        }
    }
    return TvqForm::eventFilter(watched, event);
}

// Returns nothing when the user closes without Save. A Save with no edits still returns a text,
// the one FIni writes.
std::optional<QString> TvqIniSettingsForm::Execute(const QString &aSettingsName, const QString &aText)
{
    TvqIniSettingsForm form(QApplication::activeWindow(), aSettingsName);
    form.SetIniString(aText);
    form.ShowModal();
    if (!form.ChangesMade)
        return std::nullopt;
    return form.IniString();
}

// ---------------------------------------------------------------------------------------------
// Static-node editor

TvqStaticTableCreationForm::TvqStaticTableCreationForm(QWidget *aOwner)
    : TvqForm(aOwner, QStringLiteral("TableCreationForm"))
{
    setWindowTitle(QStringLiteral("Tree Nodes"));
    resize(500, 420);
    tbAddNode = MainToolbar->AddButton(QStringLiteral("Add Node"), 4, [this](QObject *) { AddNodeClick(); });
    tbDeleteNodes =
        MainToolbar->AddButton(QStringLiteral("Delete Nodes"), 2, [this](QObject *) { DeleteNodesClick(); });
    tbUpdateNode =
        MainToolbar->AddButton(QStringLiteral("Update Node"), 16, [this](QObject *) { UpdateNodeClick(); });
    tbSave = MainToolbar->AddButton(QStringLiteral("Save"), 60, [this](QObject *) { SaveClick(); });
    // Adding, deleting or updating a node turns it on, and tbCloseClick asks about saving only
    // while it is on.
    tbSave->setEnabled(false);

    Splitter = new TvqSplitter(this, Qt::AlignLeft);
    layout()->addWidget(Splitter);
    auto *treeHolder = new QWidget(Splitter);
    VirtualTree =
        new TvqVirtualTree(treeHolder, ImageResources() ? ImageResources()->FrameworkImageList : nullptr,
                           QStringLiteral("TreeCreationTree"));
    VirtualTree->setObjectName(QStringLiteral("TreeCreationTree"));
    VirtualTree->ToolBar->hide();
    VirtualTree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The node's values follow the focused node.
    connect(VirtualTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { ShowFocusedNode(); });

    TablePropertiesLayout = new QWidget(Splitter);
    TablePropertiesLayout->setObjectName(QStringLiteral("TablePropertiesLayout"));
    auto *form = new QFormLayout(TablePropertiesLayout);
    auto edit = [&](const char *aName, const QString &aValue) {
        auto *e = new QLineEdit(aValue, TablePropertiesLayout);
        e->setObjectName(QString::fromLatin1(aName));
        form->addRow(QString::fromLatin1(aName), e);
        return e;
    };
    auto integer = [&](const char *aName, int aValue) {
        auto *e = new QSpinBox(TablePropertiesLayout);
        e->setObjectName(QString::fromLatin1(aName));
        // The range has to come before the value: a new QSpinBox allows 0 to 99 and would turn the
        // -1 default into 0.
        e->setRange(-1000000000, 1000000000);
        e->setValue(aValue);
        e->setFixedWidth(130);
        form->addRow(QString::fromLatin1(aName), e);
        return e;
    };
    edtParentID = edit("ParentID", QString());
    edtPositionID = edit("PositionID", QString());
    edtTitle = edit("Title", QStringLiteral("Node"));
    edtID = integer("ID", -1);
    edtStateID = integer("StateID", -1);
    cbReadOnly = new QCheckBox(TablePropertiesLayout);
    cbReadOnly->setObjectName(QStringLiteral("ReadOnly"));
    form->addRow(QStringLiteral("ReadOnly"), cbReadOnly);
    edtTableName = edit("TableName", QString());
    edtResourceName = edit("ResourceName", QString());

    Splitter->addWidget(treeHolder);
    Splitter->addWidget(TablePropertiesLayout);
    Splitter->setSizes({260, 240});
}

TvqTreeNodeData TvqStaticTableCreationForm::LayoutNode() const
{
    TvqTreeNodeData n;
    n.ParentID = edtParentID->text();
    n.PositionID = edtPositionID->text();
    n.Title = edtTitle->text();
    n.SearchText = n.Title;
    n.BOID = edtID->value();
    n.StateID = edtStateID->value();
    n.ReadOnly = cbReadOnly->isChecked();
    n.TableName = edtTableName->text();
    n.ResourceName = edtResourceName->text();
    return n;
}

void TvqStaticTableCreationForm::ShowFocusedNode()
{
    const TvqTreeNodeData *n = VirtualTree->FocusedNode();
    // With no focused node the inputs keep their last values, which Add Node can still use.
    if (!n)
        return;
    edtParentID->setText(n->ParentID);
    edtPositionID->setText(n->PositionID);
    edtTitle->setText(n->Title);
    edtID->setValue(n->BOID);
    edtStateID->setValue(n->StateID);
    cbReadOnly->setChecked(n->ReadOnly);
    edtTableName->setText(n->TableName);
    edtResourceName->setText(n->ResourceName);
}

void TvqStaticTableCreationForm::AddNodeClick()
{
    // Focusing a node fills the inputs, so pressing Add Node without changing them passes that
    // node's ParentID, PositionID and title again.
    const TvqTreeNodeData n = LayoutNode();
    VirtualTree->AddNode(n.ParentID, n.PositionID, n.ResourceName, n.TableName, n.ReadOnly, n.StateID, n.BOID,
                         n.Title);
    tbSave->setEnabled(true);
}

void TvqStaticTableCreationForm::DeleteNodesClick()
{
    // Removing a node moves the rows behind it up. With sibling rows 1 and 2 selected, a plain
    // index to row 2 would mean the former row 3 once row 1 has gone; persistent indexes follow
    // their nodes. They are taken on the source model, where RemoveNode works.
    QList<QPersistentModelIndex> selected;
    for (const QModelIndex &i : VirtualTree->selectionModel()->selectedRows())
        selected << QPersistentModelIndex(VirtualTree->SourceIndex(i));
    for (const QPersistentModelIndex &i : selected)
        if (i.isValid()) // gone already with a selected ancestor
            VirtualTree->Model()->RemoveNode(i);
    tbSave->setEnabled(true);
}

void TvqStaticTableCreationForm::UpdateNodeClick()
{
    const QModelIndex focused = VirtualTree->SourceIndex(VirtualTree->currentIndex());
    if (!focused.isValid())
        return;
    VirtualTree->Model()->SetNodeData(focused, LayoutNode());
    tbSave->setEnabled(true);
}

QString TvqStaticTableCreationForm::NodesText() const
{
    // One line per value: a line break in a value would start a line of its own.
    auto line = [](QString aValue) {
        // The pair goes first, so that a CR LF becomes one space; replacing the single characters
        // first would leave two.
        aValue.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        aValue.replace(u'\r', u' ');
        aValue.replace(u'\n', u' ');
        return aValue;
    };
    QString text;
    const TvqTreeModel *model = VirtualTree->Model();
    for (const QModelIndex &i : model->AllNodes()) {
        const TvqTreeNodeData *n = model->Node(i);
        // A node becomes a section headed by its title, with seven keys and an empty line after
        // it; a read-only node with ID 12 gives ID=12 and ReadOnly=1. SearchText is not written,
        // as LayoutNode takes it from the title.
        text += u'[' + line(n->Title) + QStringLiteral("]\r\n");
        text += QStringLiteral("ParentID=") + line(n->ParentID) + QStringLiteral("\r\n");
        text += QStringLiteral("PositionID=") + line(n->PositionID) + QStringLiteral("\r\n");
        text += QStringLiteral("ID=") + QString::number(n->BOID) + QStringLiteral("\r\n");
        text += QStringLiteral("StateID=") + QString::number(n->StateID) + QStringLiteral("\r\n");
        text += QStringLiteral("ReadOnly=") + (n->ReadOnly ? u'1' : u'0') + QStringLiteral("\r\n");
        text += QStringLiteral("TableName=") + line(n->TableName) + QStringLiteral("\r\n");
        text += QStringLiteral("ResourceName=") + line(n->ResourceName) + QStringLiteral("\r\n");
        text += QStringLiteral("\r\n");
    }
    return text;
}

void TvqStaticTableCreationForm::SaveClick()
{
    // Text and button are settled before the callback, so a handler that looks at the form finds
    // it saved. Without a handler the text is only kept in FIniStr.
    FIniStr = NodesText();
    tbSave->setEnabled(false);
    if (OnSaveClick)
        OnSaveClick(this);
}

void TvqStaticTableCreationForm::SetIniStr(const QString &aText)
{
    // FIniStr is the text last loaded or saved. Setting the same one again leaves the tree alone,
    // with its focus, expanded nodes and unsaved edits.
    if (aText == FIniStr)
        return;
    VirtualTree->Clear();
    VirtualTree->LoadStaticNodes(aText);
    VirtualTree->expandAll();
    FIniStr = aText;
}

void TvqStaticTableCreationForm::tbCloseClick(QObject *Sender)
{
    // The question and SaveClick come before the base class handles the click, so OnSaveClick gets
    // the form while it is still open. Answering no goes on without saving.
    if (tbSave->isEnabled())
        if (TvqGlobalDialogs *d = GlobalDialogs();
            d && d->SimpleCheck(QStringLiteral("Save before closing?")))
            SaveClick();
    TvqForm::tbCloseClick(Sender);
}
