/*
 * Lets the user rearrange a layout in a tree that serves as a working copy. Reload reads the
 * layout's groups and elements into nodes, the buttons, boxes and drags change those nodes, and
 * the layout itself changes when OK runs Apply. A node carries its element's name and, for a
 * group, its properties as item data in column 0, and that data is what the methods share. Apply
 * has WriteArrangement turn the tree into arrangement text, which the layout loads before it is
 * arranged. FRemoved carries the names of dissolved groups along, and FUpdating keeps the form's
 * own changes to the property boxes from passing for the user's.
 */
#include "controls/uLayoutCustomize.h"

#include "controls/uLayoutControl.h"
#include "data/uMemIni.h"
#include "foundation/uFrameworkDialogs.h"
#include "platform/rtl/StringList.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTreeWidget>

namespace {

// Item data in column 0. AddNode sets the name and the group mark on every node; the roles from
// DirectionRole on are filled for groups. The caption has a role of its own because the visible
// text falls back to the name when the caption is empty and so cannot tell the two apart.
enum TRole {
    NameRole = Qt::UserRole,
    GroupRole,
    DirectionRole,
    TabbedRole,
    ShowCaptionRole,
    ShowBorderRole,
    CaptionRole
};

// The Items, Hidden and Removed values all pass through here, so they share one list format,
// TStringList's comma text.
QString CommaText(const QStringList &aNames)
{
    TStringList list;
    for (const QString &name : aNames)
        list.Add(name);
    return list.CommaText();
}

} // namespace

// The form deletes itself when closed, so it has to be created with new and not kept by plain
// pointer afterwards. The layout is its parent and is also held by QPointer; Reload and Apply test
// that pointer before they use it.
TvqLayoutCustomizeForm::TvqLayoutCustomizeForm(TvqLayoutControl *aLayout) : QDialog(aLayout), FLayout(aLayout)
{
    setObjectName(QStringLiteral("LayoutCustomizeForm"));
    setWindowTitle(QStringLiteral("Customize and arrange fields"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(420, 520);
    auto *main = new QVBoxLayout(this);
    main->addWidget(new QLabel(QStringLiteral("Drag fields to order them or move them into a group; "
                                              "untick what should not show."),
                               this));
    Tree = new QTreeWidget(this);
    Tree->setObjectName(QStringLiteral("tvArrangement"));
    Tree->setHeaderHidden(true);
    Tree->setDragDropMode(QAbstractItemView::InternalMove);
    Tree->setSelectionMode(QAbstractItemView::SingleSelection);
    Tree->setDefaultDropAction(Qt::MoveAction);
    main->addWidget(Tree, 1);

    auto *groupRow = new QHBoxLayout;
    btnNewGroup = new QPushButton(QStringLiteral("&New Group"), this);
    btnRename = new QPushButton(QStringLiteral("&Rename"), this);
    btnRemove = new QPushButton(QStringLiteral("Re&move Group"), this);
    groupRow->addWidget(btnNewGroup);
    groupRow->addWidget(btnRename);
    groupRow->addWidget(btnRemove);
    main->addLayout(groupRow);

    auto *propRow = new QHBoxLayout;
    cbDirection = new QComboBox(this);
    cbDirection->addItems({QStringLiteral("Vertical"), QStringLiteral("Horizontal")});
    chkTabbed = new QCheckBox(QStringLiteral("&Tabbed"), this);
    chkShowCaption = new QCheckBox(QStringLiteral("&Caption shown"), this);
    chkShowBorder = new QCheckBox(QStringLiteral("&Border"), this);
    propRow->addWidget(cbDirection);
    propRow->addWidget(chkTabbed);
    propRow->addWidget(chkShowCaption);
    propRow->addWidget(chkShowBorder);
    main->addLayout(propRow);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    main->addWidget(buttons);
    // Apply runs before accept, because accept closes the form and closing disposes of it.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        Apply();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(btnNewGroup, &QPushButton::clicked, this, [this] {
        // A cancelled prompt gives no value and makes no group, while an empty text that was
        // confirmed still makes one, shown under its generated name.
        const std::optional<QString> caption =
            GlobalDialogs()->GetStringInputOrCancel(QString(), QStringLiteral("Caption of the new group"));
        if (caption)
            NewGroup(*caption);
    });
    connect(btnRename, &QPushButton::clicked, this, [this] {
        QTreeWidgetItem *node = SelectedGroup();
        // The root is the one group without a parent node; it cannot be renamed or removed.
        if (!node || !node->parent())
            return;
        const std::optional<QString> caption = GlobalDialogs()->GetStringInputOrCancel(
            node->data(0, CaptionRole).toString(), QStringLiteral("New caption of the group"));
        if (caption)
            RenameGroup(node->data(0, NameRole).toString(), *caption);
    });
    connect(btnRemove, &QPushButton::clicked, this, [this] {
        if (QTreeWidgetItem *node = SelectedGroup(); node && node->parent())
            RemoveGroup(node->data(0, NameRole).toString());
    });
    connect(Tree, &QTreeWidget::itemSelectionChanged, this, &TvqLayoutCustomizeForm::SelectionChanged);
    connect(cbDirection, &QComboBox::currentIndexChanged, this,
            &TvqLayoutCustomizeForm::GroupPropertyChanged);
    for (QCheckBox *box : {chkTabbed, chkShowCaption, chkShowBorder})
        connect(box, &QCheckBox::toggled, this, &TvqLayoutCustomizeForm::GroupPropertyChanged);
    // Comes after the connections, so that selecting the root at the end of Reload already reaches
    // SelectionChanged and sets the boxes and buttons.
    Reload();
}

// Builds a node whose flags decide what dragging can do: groups accept drops, plain elements do
// not, so an element can land beside another but not inside it. The root, made with a null parent,
// gets neither a check box nor the drag flag. An empty text shows the name instead.
QTreeWidgetItem *TvqLayoutCustomizeForm::AddNode(QTreeWidgetItem *aParent, const QString &aName,
                                                 const QString &aText, bool aGroup)
{
    auto *node = aParent ? new QTreeWidgetItem(aParent) : new QTreeWidgetItem(Tree);
    node->setText(0, aText.isEmpty() ? aName : aText);
    node->setData(0, NameRole, aName);
    node->setData(0, GroupRole, aGroup);
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    if (aGroup)
        flags |= Qt::ItemIsDropEnabled;
    if (aParent)
        flags |= Qt::ItemIsUserCheckable;
    else
        flags &= ~Qt::ItemIsDragEnabled;
    node->setFlags(flags);
    if (aParent)
        node->setCheckState(0, Qt::Checked);
    if (aGroup) {
        QFont font = node->font(0);
        font.setBold(true);
        node->setFont(0, font);
    }
    return node;
}

bool TvqLayoutCustomizeForm::IsGroupNode(const QTreeWidgetItem *aNode) const
{
    return aNode && aNode->data(0, GroupRole).toBool();
}

// Throws away unsaved changes in the tree and rebuilds it from the layout; with the layout gone
// the tree stays empty. A std::function is used for the walk because the lambda has to call itself
// for nested groups.
void TvqLayoutCustomizeForm::Reload()
{
    Tree->clear();
    if (!FLayout)
        return;
    // Starts from the groups the layout already counts as removed, so that applying again writes
    // those names out as well and not just the ones removed in this session.
    FRemoved = FLayout->RemovedGroups;
    std::function<void(TvqLayoutGroup *, QTreeWidgetItem *)> fill = [&](TvqLayoutGroup *aGroup,
                                                                        QTreeWidgetItem *aNode) {
        aNode->setData(0, DirectionRole, aGroup->Direction() == TvqLayoutDirection::Horizontal);
        aNode->setData(0, TabbedRole, aGroup->Tabbed());
        aNode->setData(0, ShowCaptionRole, aGroup->ShowCaption());
        aNode->setData(0, ShowBorderRole, aGroup->ShowBorder());
        aNode->setData(0, CaptionRole, aGroup->Caption());
        for (TvqLayoutElement *c : aGroup->Children()) {
            if (c->CodeHidden())
                continue; // what code hid is not the user's to show
            const bool group = c->Kind() == TvqLayoutElementKind::Group;
            QString text = c->Caption().isEmpty() ? c->Name() : c->Caption();
            if (c->Kind() == TvqLayoutElementKind::Splitter)
                text = QStringLiteral("(splitter)");
            QTreeWidgetItem *node = AddNode(aNode, c->Name(), text, group);
            node->setCheckState(0, c->UserVisible() ? Qt::Checked : Qt::Unchecked);
            if (group)
                fill(static_cast<TvqLayoutGroup *>(c), node);
        }
    };
    QTreeWidgetItem *root = AddNode(nullptr, QStringLiteral("Root"), QStringLiteral("Layout"), true);
    fill(FLayout->Root(), root);
    Tree->expandAll();
    // Changes the selection, which makes SelectionChanged load the root's direction into the
    // boxes.
    Tree->setCurrentItem(root);
}

// Searches level by level and ignores case: nodes are taken from the front of the list and their
// children added at its end, so a match nearer the root wins. Null when no node has the name.
QTreeWidgetItem *TvqLayoutCustomizeForm::Node(const QString &aName) const
{
    QList<QTreeWidgetItem *> pending;
    for (int i = 0; i < Tree->topLevelItemCount(); ++i)
        pending << Tree->topLevelItem(i);
    while (!pending.isEmpty()) {
        QTreeWidgetItem *node = pending.takeFirst();
        if (node->data(0, NameRole).toString().compare(aName, Qt::CaseInsensitive) == 0)
            return node;
        for (int i = 0; i < node->childCount(); ++i)
            pending << node->child(i);
    }
    return nullptr;
}

// Climbs from the current node to the nearest group, so with a field selected the answer is the
// group it lies in. Without a current node it is the root, and null when the tree is empty.
QTreeWidgetItem *TvqLayoutCustomizeForm::SelectedGroup() const
{
    QTreeWidgetItem *node = Tree->currentItem();
    while (node && !IsGroupNode(node))
        node = node->parent();
    return node ? node : Tree->topLevelItem(0);
}

QString TvqLayoutCustomizeForm::NewGroup(const QString &aCaption)
{
    QString name;
    // The layout is asked as well as the tree, since the tree lacks elements hidden by code and
    // groups removed here but not yet applied. With UserGroup1 in the tree and UserGroup2 just in
    // the layout, the new group becomes UserGroup3.
    for (int n = 1;; ++n) {
        name = QStringLiteral("UserGroup%1").arg(n);
        if (!Node(name) && (!FLayout || !FLayout->FindElement(name)))
            break;
    }
    QTreeWidgetItem *parent = SelectedGroup();
    QTreeWidgetItem *node = AddNode(parent, name, aCaption, true);
    node->setData(0, DirectionRole, false);
    node->setData(0, TabbedRole, false);
    node->setData(0, ShowCaptionRole, true);
    node->setData(0, ShowBorderRole, true);
    node->setData(0, CaptionRole, aCaption);
    // Selected after its properties are set, because SelectionChanged copies them into the boxes.
    // Selected earlier, the caption and border boxes would show off, and the next change to any
    // box would store that.
    Tree->setCurrentItem(node);
    return name;
}

// Changes the caption alone; the name stays, as it is the key for the arrangement section and for
// Node. False for an unknown name, a plain element or the root.
bool TvqLayoutCustomizeForm::RenameGroup(const QString &aName, const QString &aCaption)
{
    QTreeWidgetItem *node = Node(aName);
    if (!IsGroupNode(node) || !node->parent())
        return false;
    node->setData(0, CaptionRole, aCaption);
    node->setText(0, aCaption.isEmpty() ? aName : aCaption);
    return true;
}

// Dissolves a group without losing what is in it. False for an unknown name, a plain element or
// the root.
bool TvqLayoutCustomizeForm::RemoveGroup(const QString &aName)
{
    QTreeWidgetItem *node = Node(aName);
    if (!IsGroupNode(node) || !node->parent())
        return false;
    QTreeWidgetItem *parent = node->parent();
    // The index is raised before each insert, so the members line up behind the group in their old
    // order. For a group at 2 holding A and B, A goes to 3 and B to 4, and deleting the group
    // brings them to 2 and 3.
    int index = parent->indexOfChild(node);
    // Its members stay, in its place.
    while (node->childCount())
        parent->insertChild(++index, node->takeChild(0));
    delete node;
    FRemoved << aName;
    return true;
}

bool TvqLayoutCustomizeForm::MoveNode(const QString &aName, const QString &aGroupName, int aIndex)
{
    QTreeWidgetItem *node = Node(aName);
    QTreeWidgetItem *group = Node(aGroupName);
    if (!node || !node->parent() || !IsGroupNode(group))
        return false;
    // Refuses to move a group into itself or into one of its own descendants, which would cut the
    // branch off from the tree.
    for (QTreeWidgetItem *up = group; up; up = up->parent())
        if (up == node)
            return false;
    QTreeWidgetItem *from = node->parent();
    const int oldIndex = from->indexOfChild(node);
    from->takeChild(oldIndex);
    // The index is meant as counted before the node is taken out, so a move further down the same
    // group loses one. With A, B, C, moving A to 2 leaves B, C, lowers the index to 1 and gives B,
    // A, C.
    if (from == group && aIndex > oldIndex)
        --aIndex;
    if (aIndex < 0 || aIndex > group->childCount())
        aIndex = group->childCount();
    group->insertChild(aIndex, node);
    return true;
}

void TvqLayoutCustomizeForm::SelectionChanged()
{
    QTreeWidgetItem *node = SelectedGroup();
    // Setting the boxes fires their change signals. Without this flag the first one would make
    // GroupPropertyChanged write the previous group's remaining box values into the group just
    // selected.
    FUpdating = true;
    cbDirection->setCurrentIndex(node && node->data(0, DirectionRole).toBool() ? 1 : 0);
    chkTabbed->setChecked(node && node->data(0, TabbedRole).toBool());
    chkShowCaption->setChecked(node && node->data(0, ShowCaptionRole).toBool());
    chkShowBorder->setChecked(node && node->data(0, ShowBorderRole).toBool());
    // The root keeps nothing but its direction editable, so cbDirection is left out of the list
    // below.
    const bool inner = node && node->parent();
    for (QWidget *w : {static_cast<QWidget *>(chkTabbed), static_cast<QWidget *>(chkShowCaption),
                       static_cast<QWidget *>(chkShowBorder), static_cast<QWidget *>(btnRename),
                       static_cast<QWidget *>(btnRemove)})
        w->setEnabled(inner);
    FUpdating = false;
}

// Stores all the boxes in the selected group's node, whichever of them changed; for the root it
// stops after the direction. The layout sees none of it until Apply.
void TvqLayoutCustomizeForm::GroupPropertyChanged()
{
    if (FUpdating)
        return;
    QTreeWidgetItem *node = SelectedGroup();
    if (!node)
        return;
    node->setData(0, DirectionRole, cbDirection->currentIndex() == 1);
    if (!node->parent())
        return;
    node->setData(0, TabbedRole, chkTabbed->isChecked());
    node->setData(0, ShowCaptionRole, chkShowCaption->isChecked());
    node->setData(0, ShowBorderRole, chkShowBorder->isChecked());
}

// Writes one section per group, working down from the root, and then the Hidden and Removed lists
// under Layout. Plain elements get no section; they appear by name in their group's Items, whose
// order is the order in the tree.
void TvqLayoutCustomizeForm::WriteArrangement(TvqMemIni &aIni) const
{
    // The base writer: the values are encoded here once.
    TMemIniFile &ini = aIni;
    QStringList hidden;
    QStringList removed = FRemoved;
    std::function<void(QTreeWidgetItem *)> write = [&](QTreeWidgetItem *aNode) {
        const QString name = aNode->data(0, NameRole).toString();
        const QString section = TvqLayoutControl::SectionOf(name);
        QStringList items;
        for (int i = 0; i < aNode->childCount(); ++i) {
            QTreeWidgetItem *child = aNode->child(i);
            items << child->data(0, NameRole).toString();
            // An unticked group is still written in full with its members, so its contents are
            // kept while it is hidden.
            if (child->checkState(0) == Qt::Unchecked)
                hidden << child->data(0, NameRole).toString();
            if (IsGroupNode(child))
                write(child);
        }
        ini.WriteString(section, QStringLiteral("Items"), TvqMemIni::EncodeValue(CommaText(items)));
        ini.WriteString(section, QStringLiteral("Direction"),
                        aNode->data(0, DirectionRole).toBool() ? QStringLiteral("Horizontal")
                                                               : QStringLiteral("Vertical"));
        // The root has just Items and Direction; the keys below belong to inner groups.
        if (!aNode->parent())
            return;
        // A name that is in the tree again, such as a removed group's name reused by NewGroup,
        // must not be listed as removed too. The work is done on a copy because this method leaves
        // the form unchanged.
        removed.removeAll(name);
        ini.WriteString(section, QStringLiteral("Caption"),
                        TvqMemIni::EncodeValue(aNode->data(0, CaptionRole).toString()));
        ini.WriteBool(section, QStringLiteral("ShowCaption"), aNode->data(0, ShowCaptionRole).toBool());
        ini.WriteBool(section, QStringLiteral("ShowBorder"), aNode->data(0, ShowBorderRole).toBool());
        ini.WriteBool(section, QStringLiteral("Tabbed"), aNode->data(0, TabbedRole).toBool());
    };
    if (Tree->topLevelItemCount())
        write(Tree->topLevelItem(0));
    ini.WriteString(QStringLiteral("Layout"), QStringLiteral("Hidden"),
                    TvqMemIni::EncodeValue(CommaText(hidden)));
    ini.WriteString(QStringLiteral("Layout"), QStringLiteral("Removed"),
                    TvqMemIni::EncodeValue(CommaText(removed)));
}

// Hands the tree to the layout through a temporary ini, so the form does not alter layout elements
// itself. Does nothing once the layout has been destroyed.
void TvqLayoutCustomizeForm::Apply()
{
    if (!FLayout)
        return;
    TvqMemIni ini;
    WriteArrangement(ini);
    FLayout->LoadArrangement(ini);
    FLayout->Arrange();
}
