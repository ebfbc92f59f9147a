/*
 * Turns SQL results and section texts into the nodes of a tree view that can be filtered,
 * remembers recent nodes and opens what a node stands for. Refresh runs each source and adds its
 * rows to the model, which finds parents by key, so a parent has to arrive before its children. A
 * filter proxy sits between model and view: the view's indexes belong to the proxy, while lookups
 * and the stored selection use the model's, and ViewIndex and SourceIndex translate. Opening a
 * node leads to a business object or a resource, of which one at a time is current. The framework
 * variant adds a splitter with a panel where opened resources are placed.
 */
#include "forms/uTrees.h"

#include "data/uDB.h"
#include "data/uEntities.h"
#include "data/uHelpContext.h"
#include "data/uQuery.h"
#include "data/uRecentList.h"
#include "data/uResources.h"
#include "data/uSystemDB.h"
#include "data/uSystemSettings.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uGUISubClasses.h"
#include "foundation/uImageResources.h"
#include "platform/dataset/Field.h"
#include "platform/rtl/Colors.h"
#include "platform/rtl/Format.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QSet>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// The number has the TColor byte order, blue before green before red, so it stands for red F4,
// green E7 and blue B5. It is the background until LoadSettings finds a stored colour.
const QColor TreeBackground = ColorFromTColor(0x00B5E7F4);

bool DatabaseConnected()
{
    // During shutdown the object is not asked for at all; code that saves settings on the way out
    // then just skips the database.
    TvqDBObject *db = AppExiting ? nullptr : DBObject();
    return db && db->Connected();
}

// Puts a control into the owner's vertical stack (made when the owner has no layout yet).
void Stack(QWidget *aOwner, QWidget *aControl, int aStretch)
{
    if (!aOwner)
        return;
    auto *box = qobject_cast<QBoxLayout *>(aOwner->layout());
    // An owner that already has a layout of another kind keeps it, and the control is then not
    // placed by this function.
    if (!box && !aOwner->layout()) {
        box = new QVBoxLayout(aOwner);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(0);
    }
    if (box)
        box->addWidget(aControl, aStretch);
}

// The stored form of the tree's recent list: "[RecentList]" and "<ID>=<name>" lines, oldest first.
QString RecentListText(const TvqRecentList &aList)
{
    // An empty list is stored as an empty text, without the section line.
    if (aList.Count() == 0)
        return QString();
    QString text = QStringLiteral("[RecentList]\r\n");
    for (int i = 0; i < aList.Count(); ++i) {
        QString name = aList.GetName(i);
        // The pair is replaced before the single characters, so a Windows line end becomes one
        // blank and not two.
        name.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        // Line ends, ';' and '=' would break the line form when it is read back; each becomes a
        // blank. ID 12 with name "A=B" is stored as "12=A B", and names are cut at 49 characters.
        for (const QChar c : {QChar(u'\n'), QChar(u'\f'), QChar(u'\r'), QChar(u';'), QChar(u'=')})
            name.replace(c, u' ');
        text += QString::number(aList.GetID(i)) + u'=' + name.left(49) + QStringLiteral("\r\n");
    }
    return text;
}

void LoadRecentListText(TvqRecentList &aList, const QString &aText)
{
    const QStringList lines = aText.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    for (int i = 1; i < lines.size() && aList.Count() < TvqRecentList::MaxEntries; ++i) {
        const int at = int(lines[i].indexOf(u'='));
        if (at < 0)
            continue;
        bool ok = false;
        const int id = lines[i].left(at).trimmed().toInt(&ok);
        const QString name = lines[i].mid(at + 1);
        // IDs of 1 and below are dropped, so group nodes that were stored with ID -1 or 0 do not
        // come back.
        if (ok && id > 1 && !name.isEmpty())
            aList.Add(name, id, false);
    }
    // Filling the list from its stored text is not a change by the user.
    aList.Changed = false;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Static-node texts

int StaticNodeInteger(const QString &aValue, int aDefault)
{
    // Takes "$1F" and "0x1F" as 31, as well as plain "31". Empty text, trailing letters as in
    // "12a" and numbers too large for an int give the default.
    const QString v = aValue.trimmed();
    bool ok = false;
    int result = 0;
    if (v.startsWith(u'$'))
        result = v.mid(1).toInt(&ok, 16);
    else if (v.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        result = v.mid(2).toInt(&ok, 16);
    else
        result = v.toInt(&ok, 10);
    return ok ? result : aDefault;
}

// Reads the text as sections of key lines, then makes one node of each section, titled with the
// section name. "[Sales]" followed by "ID=5" becomes a top node with title Sales and BOID 5.
QList<TvqTreeNodeData> ParseStaticNodes(const QString &aText)
{
    // Read section by section: two nodes of one title are two nodes, not one merged section.
    struct TSection
    {
        QString Name;
        QHash<QString, QString> Values; // folded key -> the first value given
    };
    QList<TSection> sections;
    for (const QString &raw : aText.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")))) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            sections.append({line.mid(1, line.size() - 2).trimmed(), {}});
            continue;
        }
        const int at = int(line.indexOf(u'='));
        // A line without a key before the '=', or one that comes before the first section, is
        // skipped.
        if (at <= 0 || sections.isEmpty())
            continue;
        // Keys are folded so their case does not matter; the lookup below has to fold in the same
        // way. The first value of a repeated key stays.
        const QString key = line.left(at).trimmed().toCaseFolded();
        if (!sections.last().Values.contains(key))
            sections.last().Values.insert(key, line.mid(at + 1).trimmed());
    }
    QList<TvqTreeNodeData> nodes;
    for (const TSection &s : sections) {
        auto value = [&s](const char *aKey, const QString &aDefault) {
            return s.Values.value(QString::fromLatin1(aKey).toCaseFolded(), aDefault);
        };
        TvqTreeNodeData n;
        n.Title = s.Name;
        n.SearchText = s.Name;
        n.BOID = StaticNodeInteger(value("ID", QString()), 0);
        n.StateID = StaticNodeInteger(value("StateID", QString()), 0);
        n.ReadOnly = StaticNodeInteger(value("ReadOnly", QString()), 0) != 0;
        n.TableName = value("TableName", QString());
        n.ResourceName = value("ResourceName", QString());
        // Without these keys a node gets position "1" under the root. If several nodes leave it
        // out they share that key, and children with ParentID=1 go to the first of them.
        n.PositionID = value("PositionID", QStringLiteral("1"));
        n.ParentID = value("ParentID", QStringLiteral("0"));
        nodes << n;
    }
    return nodes;
}

// The word counts only in capitals and at any place in the text. Refresh asks this before it looks
// for static nodes, so a static text must not contain it, not even in a title.
bool IsNodeSQLText(const QString &aText)
{
    return (QStringLiteral("  ") + aText).contains(QLatin1String("SELECT"));
}

bool IsStaticNodeText(const QString &aText)
{
    return !IsNodeSQLText(aText) && aText.contains(QLatin1String("ParentID="));
}

// ---------------------------------------------------------------------------------------------
// Model

struct TvqTreeModel::TNode
{
    TvqTreeNodeData Data;
    // Parent and Children are plain pointers; the nodes are owned by FNodes.
    TNode *Parent = nullptr;
    QList<TNode *> Children;
    // Equals the node's place in its parent's list, or in FRoots. createIndex uses it, so each
    // insertion and removal has to keep it right.
    int Row = 0;
};

TvqTreeModel::TvqTreeModel(QObject *aOwner) : QAbstractItemModel(aOwner) {}

// Written here and not in the class because TNode is complete only in this file, and the
// unique_ptrs need that to delete the nodes.
TvqTreeModel::~TvqTreeModel() = default;

// The index must be one of this model. An index from the view belongs to the proxy, whose internal
// pointer is something else; map it with SourceIndex first.
TvqTreeModel::TNode *TvqTreeModel::NodeOf(const QModelIndex &aIndex) const
{
    return aIndex.isValid() ? static_cast<TNode *>(aIndex.internalPointer()) : nullptr;
}

// A null node gives the invalid index, which is how Qt names the root; that makes it right for the
// parent of a top node.
QModelIndex TvqTreeModel::IndexOf(TNode *aNode) const
{
    return aNode ? createIndex(aNode->Row, 0, aNode) : QModelIndex();
}

QModelIndex TvqTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (column != 0 || row < 0)
        return {};
    const QList<TNode *> &list = parent.isValid() ? NodeOf(parent)->Children : FRoots;
    return row < list.size() ? createIndex(row, 0, list[row]) : QModelIndex();
}

QModelIndex TvqTreeModel::parent(const QModelIndex &child) const
{
    const TNode *n = NodeOf(child);
    return n ? IndexOf(n->Parent) : QModelIndex();
}

int TvqTreeModel::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    return int(parent.isValid() ? NodeOf(parent)->Children.size() : FRoots.size());
}

int TvqTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant TvqTreeModel::data(const QModelIndex &index, int role) const
{
    const TNode *n = NodeOf(index);
    if (!n)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return n->Data.Title;
    case Qt::DecorationRole:
        // A StateID the list does not have, such as -1, means no picture.
        if (Images && Images->ValidIndex(n->Data.StateID))
            return Images->Icon(n->Data.StateID);
        return {};
    case NodeRole:
        // Hands out the address of the node's data as a number. It is good only until the node is
        // removed or the model is cleared.
        return QVariant::fromValue(quintptr(&n->Data));
    case SearchRole:
        return n->Data.SearchText;
    default:
        return {};
    }
}

Qt::ItemFlags TvqTreeModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

// The parent is looked up among the nodes added so far. A ParentID that is not known yet puts the
// node at the root, and a parent added later does not fetch it; an empty ParentID or "0" means the
// root.
QModelIndex TvqTreeModel::AddNode(const TvqTreeNodeData &aNode)
{
    TNode *parent = nullptr;
    if (!aNode.ParentID.isEmpty() && aNode.ParentID != QLatin1String("0"))
        parent = FByKey.value(aNode.ParentID);
    auto node = std::make_unique<TNode>();
    node->Data = aNode;
    node->Parent = parent;
    QList<TNode *> &siblings = parent ? parent->Children : FRoots;
    node->Row = int(siblings.size());
    TNode *raw = node.get();
    // Views must hear of the row before the lists change. During a bulk load the open model reset
    // covers the rows, and a single insert must not be announced inside it.
    if (!FBulk)
        beginInsertRows(IndexOf(parent), raw->Row, raw->Row);
    siblings.append(raw);
    // Moving the owner into the vector does not move the node, so the raw pointer just stored
    // stays valid.
    FNodes.push_back(std::move(node));
    if (!FByKey.contains(aNode.PositionID)) // the first node of a key answers for it
        FByKey.insert(aNode.PositionID, raw);
    if (!FBulk)
        endInsertRows();
    return IndexOf(raw);
}

// Between this and EndBulk the model is in a reset and views do not read it. Calls do not nest:
// the first EndBulk ends the load, however often this was called.
void TvqTreeModel::BeginBulk()
{
    if (!FBulk) {
        beginResetModel();
        FBulk = true;
    }
}

void TvqTreeModel::EndBulk()
{
    if (FBulk) {
        // Cleared before the reset ends, so that a node added by a slot of that signal announces
        // itself normally.
        FBulk = false;
        endResetModel();
    }
}

// Inside a bulk load the reset is already open, and a second one must not be started. Data
// pointers got from Node() or NodeRole are invalid afterwards.
void TvqTreeModel::Clear()
{
    const bool bulk = FBulk;
    if (!bulk)
        beginResetModel();
    FRoots.clear();
    FByKey.clear();
    FNodes.clear();
    if (!bulk)
        endResetModel();
}

// Drops the keys of a whole branch, but only where the node itself answers for the key. A node
// elsewhere with the same key keeps its entry.
void TvqTreeModel::Unindex(TNode *aNode)
{
    for (TNode *c : aNode->Children)
        Unindex(c);
    if (FByKey.value(aNode->Data.PositionID) == aNode)
        FByKey.remove(aNode->Data.PositionID);
}

// Gives a key without an answer to the first node in tree order that carries it, if there is one.
// Each call that gets past the test may walk the whole tree.
void TvqTreeModel::Reindex(const QString &aKey)
{
    if (FByKey.contains(aKey))
        return;
    for (const QModelIndex &i : AllNodes())
        if (NodeOf(i)->Data.PositionID == aKey) {
            FByKey.insert(aKey, NodeOf(i));
            return;
        }
}

void TvqTreeModel::RemoveNode(const QModelIndex &aIndex)
{
    TNode *n = NodeOf(aIndex);
    if (!n)
        return;
    QList<TNode *> &siblings = n->Parent ? n->Parent->Children : FRoots;
    // Announced while node, row and lists still agree; only then may the branch be taken apart.
    beginRemoveRows(IndexOf(n->Parent), n->Row, n->Row);
    Unindex(n);
    siblings.removeAt(n->Row);
    // The rows behind the gap move up: with row 1 of 0 to 3 removed, 2 becomes 1 and 3 becomes 2.
    for (int i = n->Row; i < siblings.size(); ++i)
        siblings[i]->Row = i;
    // Free the node and its descendants.
    QSet<TNode *> gone;
    // The branch is collected before anything is freed, because the walk needs the child lists of
    // the nodes.
    std::function<void(TNode *)> collect = [&](TNode *x) {
        gone.insert(x);
        for (TNode *c : x->Children)
            collect(c);
    };
    collect(n);
    // Copied now, since the nodes that hold these keys are freed in the next step.
    QStringList keys;
    for (TNode *x : gone)
        keys << x->Data.PositionID;
    std::erase_if(FNodes, [&](const std::unique_ptr<TNode> &p) { return gone.contains(p.get()); });
    endRemoveRows();
    // Once the branch is gone, another node with one of its keys may take over the answer for it.
    for (const QString &k : keys)
        Reindex(k);
}

// Replaces the data in place. A changed ParentID does not move the node; only the key index
// follows the new data.
void TvqTreeModel::SetNodeData(const QModelIndex &aIndex, const TvqTreeNodeData &aData)
{
    TNode *n = NodeOf(aIndex);
    if (!n)
        return;
    const QString oldKey = n->Data.PositionID;
    n->Data = aData;
    // The old key passes to the next node that carries it. The new key is taken out and looked up
    // again in tree order, so an earlier node with that key keeps answering for it and a later one
    // gives way to this node.
    if (oldKey != aData.PositionID) {
        if (FByKey.value(oldKey) == n)
            FByKey.remove(oldKey);
        Reindex(oldKey);
        FByKey.remove(aData.PositionID);
        Reindex(aData.PositionID);
    }
    emit dataChanged(aIndex, aIndex);
}

QModelIndex TvqTreeModel::FindNode(const QString &aPositionID) const
{
    return IndexOf(FByKey.value(aPositionID));
}

// Compares the whole title, case included; of several nodes with one title the first in tree order
// is found. It walks the tree, where FindNode uses the key index.
QModelIndex TvqTreeModel::FindNodeByName(const QString &aTitle) const
{
    for (const QModelIndex &i : AllNodes())
        if (NodeOf(i)->Data.Title == aTitle)
            return i;
    return {};
}

// Points into the model, so it must not be kept across a Clear, a Refresh or the removal of the
// node.
const TvqTreeNodeData *TvqTreeModel::Node(const QModelIndex &aIndex) const
{
    const TNode *n = NodeOf(aIndex);
    return n ? &n->Data : nullptr;
}

// Lists the nodes depth first, a parent directly before its branch. The searches for the first
// node of a title or key depend on this order.
QList<QModelIndex> TvqTreeModel::AllNodes() const
{
    QList<QModelIndex> out;
    out.reserve(qsizetype(FNodes.size()));
    std::function<void(const QList<TNode *> &)> walk = [&](const QList<TNode *> &list) {
        for (TNode *n : list) {
            out << IndexOf(n);
            walk(n->Children);
        }
    };
    walk(FRoots);
    return out;
}

// A top node has level 0; an invalid index gives 0 too.
int TvqTreeModel::Level(const QModelIndex &aIndex) const
{
    int level = 0;
    for (const TNode *n = NodeOf(aIndex); n && n->Parent; n = n->Parent)
        ++level;
    return level;
}

// ---------------------------------------------------------------------------------------------
// Filter

TvqTreeFilterProxy::TvqTreeFilterProxy(QObject *aOwner) : QSortFilterProxyModel(aOwner)
{
    // A matching node brings its ancestors with it, so it can be reached in the tree. Its children
    // are shown only if they pass by themselves.
    setRecursiveFilteringEnabled(true);
}

void TvqTreeFilterProxy::SetFilterText(const QString &aText)
{
    // Always again: the level rule may have changed with the same text.
    FText = aText;
    invalidateRowsFilter();
}

bool TvqTreeFilterProxy::filterAcceptsRow(int source_row, const QModelIndex &source_parent) const
{
    if (FText.isEmpty())
        return true;
    const auto *model = qobject_cast<const TvqTreeModel *>(sourceModel());
    const QModelIndex i = sourceModel()->index(source_row, 0, source_parent);
    if (!model)
        return true;
    // With 1, the nodes of levels 0 and 1 pass whatever the text is; a negative number turns this
    // rule off.
    if (MinimumFilterNodeLevel >= 0 && model->Level(i) <= MinimumFilterNodeLevel)
        return true;
    const TvqTreeNodeData *n = model->Node(i);
    // The search text decides, not the title shown, and the two may differ when the query has a
    // SearchText column.
    return n && SearchMatches(n->SearchText, FText);
}

// ---------------------------------------------------------------------------------------------
// Toolbar

TvqTreeToolBar::TvqTreeToolBar(QWidget *aOwner) : TvqToolbar(aOwner)
{
    setObjectName(QStringLiteral("TreeToolBar") + TvqFrameworkFunctions::GetUniqueName());
    SetTextOptions(1);
    // Made without a handler, like the expand button; TvqVirtualTree connects both in
    // CreateToolBar.
    tbRefreshTree = AddButton(QStringLiteral("Re&fresh"), 48, {}, QStringLiteral("Refresh data in tree "));
    pmView = new TvqPopupMenu(this);
    tbView = AddDropButton(QStringLiteral("&View"), 34, pmView,
                           QStringLiteral("Show list of possible data-views for this tree"));
    if (tbView)
        tbView->hide();
    tbExpandCollapse =
        AddButton(QStringLiteral("Exp&and"), 101, {}, QStringLiteral("Expand all visible nodes"));
}

// ---------------------------------------------------------------------------------------------
// Tree

// Every row one height, which the font keys change a pixel at a time.
class TNodeDelegate : public QStyledItemDelegate
{
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        // The larger one wins, so a big font is not cut off: a font 20 high asks for 22 even while
        // NodeHeight is 18.
        s.setHeight(std::max(NodeHeight, option.fontMetrics.height() + 2));
        return s;
    }
    int NodeHeight = 18;
};

TvqVirtualTree::TvqVirtualTree(QWidget *aOwner, TvqImageList *aImages, const QString &aIniName)
    : QTreeView(aOwner)
{
    FIni = std::make_unique<TvqMemIni>();
    IniName = TvqFrameworkFunctions::GetSafeName(aIniName);
    // A tree without a name gets a unique object name, but IniName stays empty.
    setObjectName(IniName.isEmpty() ? QStringLiteral("VirtualTree") + TvqFrameworkFunctions::GetUniqueName()
                                    : IniName);
    MinimumFilterNodeLevel = 0;
    // Made before the tree is stacked below, which puts the toolbar above it in the owner.
    CreateToolBar();
    Stack(aOwner, this, 1);

    FModel = new TvqTreeModel(this);
    FModel->Images = aImages ? aImages : (ImageResources() ? ImageResources()->ToolbarImages : nullptr);
    FProxy = new TvqTreeFilterProxy(this);
    FProxy->setSourceModel(FModel);
    // The view sees only the proxy, so currentIndex() and the selection hold proxy indexes.
    setModel(FProxy);
    FDelegate = new TNodeDelegate(this);
    setItemDelegate(FDelegate);
    if (FModel->Images)
        setIconSize(FModel->Images->Size());

    setHeaderHidden(true);
    // Qt then measures one row and uses its height for all, which keeps large trees quick;
    // ChangeFontSize counts on it as well.
    setUniformRowHeights(true);
    setFrameShape(QFrame::Box);
    setLineWidth(1);
    setDragEnabled(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setAnimated(true);
    setMinimumSize(30, 30);
    setAutoExpandDelay(400);
    setExpandsOnDoubleClick(true);
    setMouseTracking(true); // hot tracking
    ApplyColour(TreeBackground);

    // During construction the virtual metaObject() does not answer for a derived class, so the
    // query of a TvqFrameworkTreeview is not named after that class.
    const QString className = QString::fromLatin1(metaObject()->className());
    // Each tree has its own query, so reading one does not disturb the rows of another.
    LocalQ = new TvqQuery(this);
    LocalQ->setObjectName(className + IniName + TvqFrameworkFunctions::GetUniqueName());

    PopupMenu = new TvqPopupMenu(this);
    PopupMenu->AddItem(
        QStringLiteral("&Refresh"), [this](QObject *) { RefreshClick(); },
        QStringLiteral("Bring back data for the tree-view from the database"), 48);
    miFont = PopupMenu->AddItem(
        QStringLiteral("&Font"), [this](QObject *) { ChooseFont(); },
        QStringLiteral("Set the font for this window"), 180);
    miColor = PopupMenu->AddItem(
        QStringLiteral("&Color"), [this](QObject *) { ChooseColour(); },
        QStringLiteral("Set the Color for this window"), 148);
    PopupMenu->AddSpacer();
    miShowHideToolbar = PopupMenu->AddItem(
        QStringLiteral("Show Hide &Toolbar"),
        [this](QObject *) {
            if (ToolBar)
                ToolBar->setVisible(!ToolBar->isVisible());
        },
        QStringLiteral("Show / hide toolbar for this window"), 170);
    // The help entry is added only if the database is connected when the tree is made; a later
    // connection does not add it.
    if (DatabaseConnected()) {
        GetHelpContext()->AddHelp(this, PopupMenu);
        PopupMenu->AddSpacer();
    }
}

TvqVirtualTree::~TvqVirtualTree() = default;

void TvqVirtualTree::CreateToolBar()
{
    ToolBar = new TvqTreeToolBar(parentWidget());
    Stack(parentWidget(), ToolBar, 0);
    // Goes through RefreshClick and not straight to Refresh, so a filter in use is applied to the
    // new nodes.
    connect(ToolBar->tbRefreshTree, &QToolButton::clicked, this, [this] { RefreshClick(); });
    connect(ToolBar->tbExpandCollapse, &QToolButton::clicked, this, [this] { ExpandCollapse(); });
}

TvqHelpContext *TvqVirtualTree::GetHelpContext()
{
    // Made at the first request, with the tree as its parent.
    if (!FHelpContext)
        FHelpContext = new TvqHelpContext(this);
    return FHelpContext;
}

void TvqVirtualTree::ApplyColour(const QColor &aColour)
{
    QPalette p = palette();
    p.setColor(QPalette::Base, aColour);
    setPalette(p);
}

void TvqVirtualTree::ChooseFont()
{
    if (TvqGlobalDialogs *d = GlobalDialogs())
        setFont(d->GetFont(font()));
}

void TvqVirtualTree::ChooseColour()
{
    if (TvqGlobalDialogs *d = GlobalDialogs())
        ApplyColour(d->GetColour(palette().color(QPalette::Base)));
}

// ---- sources

void TvqVirtualTree::AddSQLStr(const QString &aName, const QString &aText)
{
    // The first text of a name stays; adding the name again with another text changes nothing.
    if (!SQLStrs.contains(aName))
        SQLStrs.insert(aName, aText);
}

void TvqVirtualTree::AddSQLResource(const QString &aName)
{
    if (TvqResource *r = ResourceByName(aName); r && r->ID > 0)
        AddSQLStr(aName, r->SQLStr);
}

void TvqVirtualTree::AddSQLResources(const QString &aPrefix)
{
    TvqDBObject *db = DBObject();
    if (!DatabaseConnected())
        return;
    LocalQ->CloseUnprepare();
    // LOCATE(...) = 1 means the name starts with the prefix. Unlike with LIKE, '%' and '_' in the
    // prefix are ordinary characters.
    const QString sql = QStringLiteral("SELECT \"Name\", \"SQLStr\" FROM \"Resources\" WHERE "
                                       "LOCATE(:Prefix, \"Name\") = 1 AND \"SecurityLevel\" <= :Level "
                                       "ORDER BY \"Name\", \"ID\"");
    // The text is set first so that its parameters exist and can be given values before
    // RefreshData runs it.
    LocalQ->SetSQL(sql);
    if (TParam *p = LocalQ->Params().FindParam(QStringLiteral("Prefix")))
        p->SetAsString(aPrefix);
    if (TParam *p = LocalQ->Params().FindParam(QStringLiteral("Level")))
        p->SetAsInteger(db->FSecurityLevel);
    LocalQ->RefreshData(sql);
    if (LocalQ->Active()) {
        // Rows come by name and then ID, and AddSQLStr keeps the first text, so of two resources
        // with one name the lower ID is used.
        for (LocalQ->First(); !LocalQ->Eof(); LocalQ->Next())
            AddSQLStr(LocalQ->FieldByName(QStringLiteral("Name"))->AsString(),
                      LocalQ->FieldByName(QStringLiteral("SQLStr"))->AsString());
    }
    LocalQ->CloseUnprepare();
}

void TvqVirtualTree::Clear()
{
    FSelectionOrder.clear();
    FModel->Clear();
}

// Empties the tree and loads it again from the added sources. The clearing comes before the test
// for sources, so a tree without any ends up empty and shows the message.
void TvqVirtualTree::Refresh()
{
    Clear();
    if (SQLStrs.isEmpty()) {
        if (TvqGlobalDialogs *d = GlobalDialogs())
            d->ShowMessage(
                QStringLiteral("No SQL Statement resources to load data into the tree, cannot continue"));
        return;
    }
    FRecordCount = 0;
    TvqBusyCursor cursor;
    // One reset spans the sources together, so the view is rebuilt once and not for each row.
    FModel->BeginBulk();
    try {
        // Nodes of one source may hang under those of another, provided the other one comes
        // earlier in this container's order.
        for (auto it = SQLStrs.cbegin(); it != SQLStrs.cend(); ++it) {
            const QString &text = it.value();
            if (IsNodeSQLText(text)) {
                LocalQ->RefreshData(text);
                if (!LocalQ->Active())
                    continue; // the query has told why
                // Only rows of queries are counted; static nodes do not add to the number.
                FRecordCount += LocalQ->RecordCount();
                for (LocalQ->First(); !LocalQ->Eof(); LocalQ->Next())
                    AddNodeFromQuery(*LocalQ);
                LocalQ->CloseUnprepare();
            } else if (text.contains(QLatin1String("ParentID="))) {
                LoadStaticNodes(text);
            }
        }
    } catch (...) {
        // The reset has to be closed on failure too, or the view would go on waiting for its end.
        // The nodes read so far stay, and the caller still gets the exception.
        FModel->EndBulk();
        UpdateCountLabel();
        throw;
    }
    FModel->EndBulk();
    // A model reset forgets which nodes were open, so the tree is collapsed now.
    TreeExpanded = false;
    UpdateCountLabel();
}

void TvqVirtualTree::RefreshClick()
{
    Refresh();
    // The text still stands in the box. Applying it again opens the matching branches and corrects
    // the count.
    if (edtFilterTree && !edtFilterTree->text().isEmpty())
        FilterTree(edtFilterTree->text());
}

void TvqVirtualTree::UpdateCountLabel()
{
    // The label exists only once AddFiltering has been called.
    if (!lblTreeRecordCount)
        return;
    // While a filter is set the count is of the nodes it lets through.
    int shown = FRecordCount;
    if (FProxy && !FProxy->FilterText().isEmpty()) {
        shown = 0;
        // Walks the proxy with a list of parents still to visit, beginning with the root. The
        // count includes ancestors and upper levels that are shown without matching themselves.
        QList<QModelIndex> todo{QModelIndex()};
        while (!todo.isEmpty()) {
            const QModelIndex parent = todo.takeLast();
            const int rows = FProxy->rowCount(parent);
            shown += rows;
            for (int r = 0; r < rows; ++r)
                todo << FProxy->index(r, 0, parent);
        }
    }
    lblTreeRecordCount->setText(QStringLiteral("  ") + QString::number(shown));
}

void TvqVirtualTree::AddNodeFromQuery(TDataSet &aQuery)
{
    // Gives no value only if the result has none of the named columns. A column that is there but
    // empty counts, so an empty SearchText stays empty, while a missing one is replaced by the
    // title.
    auto text = [&aQuery](const char *aName, const char *aOther = nullptr) -> std::optional<QString> {
        if (TField *f = aQuery.FindField(QString::fromLatin1(aName)))
            return f->AsString();
        if (aOther)
            if (TField *f = aQuery.FindField(QString::fromLatin1(aOther)))
                return f->AsString();
        return std::nullopt;
    };
    TvqTreeNodeData n;
    n.PositionID = text("PositionID").value_or(QString());
    n.ParentID = text("ParentID").value_or(QString());
    n.Title = text("Title").value_or(QString());
    n.SearchText = text("SearchText").value_or(n.Title);
    // A NULL becomes 0; without the column the default of TvqTreeNodeData stays.
    if (TField *f = aQuery.FindField(QStringLiteral("ID")))
        n.BOID = f->IsNull() ? 0 : f->AsInteger();
    if (TField *f = aQuery.FindField(QStringLiteral("StateID")))
        n.StateID = f->IsNull() ? -1 : f->AsInteger();
    // ReadOnly goes before ExecData, which says the opposite and is turned round. A NULL in either
    // one leaves the node open to execution.
    if (TField *f = aQuery.FindField(QStringLiteral("ReadOnly")))
        n.ReadOnly = !f->IsNull() && f->AsBoolean();
    else if (TField *f = aQuery.FindField(QStringLiteral("ExecData")))
        n.ReadOnly = !f->IsNull() && !f->AsBoolean();
    n.TableName = text("TableName", "LinkTable").value_or(QString());
    n.ResourceName = text("ResourceName").value_or(QString());
    FModel->AddNode(n);
}

void TvqVirtualTree::LoadStaticNodes(const QString &aText)
{
    for (const TvqTreeNodeData &n : ParseStaticNodes(aText))
        FModel->AddNode(n);
}

// Adds a node by hand, found by the search under its title. It lasts until the next Refresh, which
// begins by clearing the model.
QModelIndex TvqVirtualTree::AddNode(const QString &aParentID, const QString &aPositionID,
                                    const QString &aResourceName, const QString &aTableName, bool aReadOnly,
                                    int aStateID, int aBOID, const QString &aTitle)
{
    TvqTreeNodeData n;
    n.ParentID = aParentID;
    n.PositionID = aPositionID;
    n.ResourceName = aResourceName;
    n.TableName = aTableName;
    n.ReadOnly = aReadOnly;
    n.StateID = aStateID;
    n.BOID = aBOID;
    n.Title = aTitle;
    n.SearchText = aTitle;
    return FModel->AddNode(n);
}

// ---- extras

void TvqVirtualTree::AddFiltering()
{
    // A second call leaves the existing box and label alone.
    if (edtFilterTree)
        return;
    edtFilterTree = new QLineEdit(ToolBar);
    edtFilterTree->setObjectName(QStringLiteral("edtFilterTree"));
    edtFilterTree->setMinimumWidth(140);
    edtFilterTree->setToolTip(QStringLiteral(
        "Type TEXT here to search the tree (Case Insensitive), \rclick \"x\" to clear search."));
    const QIcon clearIcon = QIcon::fromTheme(QStringLiteral("edit-clear"));
    actClearFilter = edtFilterTree->addAction(clearIcon, QLineEdit::TrailingPosition);
    actClearFilter->setToolTip(QStringLiteral("Click here to cancel tree filter"));
    actClearFilter->setEnabled(false);
    connect(actClearFilter, &QAction::triggered, this, [this] {
        // Clearing by program does not send textEdited, so the filter has to be lifted explicitly.
        edtFilterTree->clear();
        FilterTree(QString());
    });
    // textEdited comes only from the user's typing. Code that uses setText, such as keyPressEvent,
    // calls FilterTree itself and so does not filter twice.
    connect(edtFilterTree, &QLineEdit::textEdited, this, [this](const QString &aText) { FilterTree(aText); });
    ToolBar->AddControl(edtFilterTree);
    lblTreeRecordCount = new QLabel(ToolBar);
    lblTreeRecordCount->setObjectName(QStringLiteral("lblTreeRecordCount"));
    QFont bold = lblTreeRecordCount->font();
    bold.setBold(true);
    lblTreeRecordCount->setFont(bold);
    QPalette p = lblTreeRecordCount->palette();
    p.setColor(QPalette::WindowText, Qt::black);
    lblTreeRecordCount->setPalette(p);
    lblTreeRecordCount->setToolTip(QStringLiteral("Count of items in the tree-view"));
    ToolBar->AddControl(lblTreeRecordCount);
    UpdateCountLabel();
}

void TvqVirtualTree::FilterTree(const QString &aText)
{
    // Copied at each filtering, so an owner may set the level at any time after the tree is made.
    FProxy->MinimumFilterNodeLevel = MinimumFilterNodeLevel;
    FProxy->SetFilterText(aText);
    // Opens the branches so that matches deep in the tree are seen. An empty text does the same:
    // lifting the filter leaves the tree expanded.
    expandAll();
    TreeExpanded = true;
    if (ToolBar && ToolBar->tbExpandCollapse) {
        ToolBar->tbExpandCollapse->setText(QStringLiteral("Coll&apse"));
        ToolBar->tbExpandCollapse->setToolTip(QStringLiteral("Collapse to smallest size"));
    }
    if (actClearFilter)
        actClearFilter->setEnabled(!aText.isEmpty());
    UpdateCountLabel();
}

// TreeExpanded remembers the last action on the whole tree and not the state of single branches.
// The button is named after what its next click will do.
void TvqVirtualTree::ExpandCollapse()
{
    TvqToolButton *b = ToolBar ? ToolBar->tbExpandCollapse : nullptr;
    if (TreeExpanded) {
        collapseAll();
        TreeExpanded = false;
        if (b) {
            b->setText(QStringLiteral("Exp&and"));
            b->setToolTip(QStringLiteral("Expand so all nodes of the tree are visible"));
        }
    } else {
        expandAll();
        TreeExpanded = true;
        if (b) {
            b->setText(QStringLiteral("Coll&apse"));
            b->setToolTip(QStringLiteral("Collapse to smallest size"));
        }
    }
    if (b && ToolBar->Images()) {
        // The picture beside the one shown: one higher once expanded, back once collapsed.
        b->ImageIndex = TreeExpanded ? 102 : 101;
        b->setIcon(ToolBar->Images()->Icon(b->ImageIndex));
    }
}

void TvqVirtualTree::AddRecentList()
{
    if (RecentList)
        return;
    RecentList = new TvqRecentList(this);
    // The stored list is read from the section IniName names at this moment, so an owner with
    // another name has to set it first.
    if (DatabaseConnected())
        LoadRecentListText(*RecentList,
                           SysIni()->ReadString(IniName, QStringLiteral("RecentList"), QString(), true));
    ToolBar->CreateRecentListButton();
    if (ToolBar->pmRecent)
        connect(ToolBar->pmRecent, &QMenu::aboutToShow, this, [this] { pmRecentPopup(); });
}

void TvqVirtualTree::pmRecentPopup()
{
    TvqPopupMenu *menu = ToolBar ? ToolBar->pmRecent : nullptr;
    if (!menu || !RecentList)
        return;
    // Built anew at each opening, since the list grows as the user moves through the tree.
    menu->clear();
    menu->AutoHotkeys = false;
    // The list runs from oldest to newest, so going backwards puts the latest node on top.
    for (int i = RecentList->Count() - 1; i >= 0; --i) {
        const QString title = RecentList->GetName(i);
        QString caption = title;
        // A single '&' would mark a shortcut key in a menu; "R&D" has to be given as "R&&D" to be
        // shown as it is.
        caption.replace(u'&', QStringLiteral("&&"));
        menu->AddItem(caption, [this, title](QObject *) {
            // Looked up at the click because an index kept from before would not survive a
            // Refresh. A title that is no longer in the tree does nothing.
            const QModelIndex found = FModel->FindNodeByName(title);
            if (found.isValid())
                SelectNode(found);
        });
    }
}

void TvqVirtualTree::AddCloseButton()
{
    if (ToolBar)
        ToolBar->AddClose([this](QObject *) { CloseClick(); }, 0, QStringLiteral("&Close"));
}

void TvqVirtualTree::CloseClick()
{
    // Stored before OnClose is called, since that handler may close the window that holds the
    // tree.
    if (RecentList && DatabaseConnected())
        SysIni()->WriteString(IniName, QStringLiteral("RecentList"), RecentListText(*RecentList), true);
    if (OnClose)
        OnClose(this);
}

void TvqVirtualTree::SetTitle(const QString &aText)
{
    FTitle = aText;
    if (ToolBar)
        ToolBar->SetTitle(aText);
}

// ---- queries

QModelIndex TvqVirtualTree::FindNode(const QString &aPositionID) const
{
    return FModel->FindNode(aPositionID);
}

QModelIndex TvqVirtualTree::FindNodeByName(const QString &aTitle) const
{
    return FModel->FindNodeByName(aTitle);
}

bool TvqVirtualTree::FindAndSelectNode(const QString &aPositionID)
{
    const QModelIndex found = FindNode(aPositionID);
    if (!found.isValid())
        return false;
    SelectNode(found);
    return true;
}

QModelIndex TvqVirtualTree::ViewIndex(const QModelIndex &aSourceIndex) const
{
    return FProxy->mapFromSource(aSourceIndex);
}

// Leaves an index of the model, or an invalid one, as it is, so callers need not know which kind
// they hold.
QModelIndex TvqVirtualTree::SourceIndex(const QModelIndex &aViewIndex) const
{
    return aViewIndex.model() == FProxy ? FProxy->mapToSource(aViewIndex) : aViewIndex;
}

void TvqVirtualTree::SelectNode(const QModelIndex &aSourceIndex)
{
    const QModelIndex v = ViewIndex(aSourceIndex);
    // A node that the filter hides has no index in the view and is not selected.
    if (!v.isValid())
        return;
    // Qt opens closed parents on the way to the node, so a node in a collapsed branch comes into
    // view.
    scrollTo(v, QAbstractItemView::PositionAtCenter);
    setFocus();
    selectionModel()->setCurrentIndex(v, QItemSelectionModel::ClearAndSelect);
}

// Goes by the current index and not by the selection, so of several selected rows it is the one
// with the focus. Null when there is none; the getters below then give an empty text, -1 or 0.
const TvqTreeNodeData *TvqVirtualTree::FocusedNode() const
{
    return FModel->Node(SourceIndex(currentIndex()));
}

QString TvqVirtualTree::FocusedNodeTitle() const
{
    const TvqTreeNodeData *n = FocusedNode();
    return n ? n->Title : QString();
}

// The node's own table wins; TargetTableName stands in for nodes that have none, and also when no
// node has the focus.
QString TvqVirtualTree::NodeTableName() const
{
    const TvqTreeNodeData *n = FocusedNode();
    if (n && !n->TableName.isEmpty())
        return n->TableName;
    return TargetTableName;
}

QString TvqVirtualTree::NodeResource() const
{
    const TvqTreeNodeData *n = FocusedNode();
    return n ? n->ResourceName : QString();
}

int TvqVirtualTree::NodeStateID() const
{
    const TvqTreeNodeData *n = FocusedNode();
    return n ? n->StateID : -1;
}

int TvqVirtualTree::NodeBOID() const
{
    const TvqTreeNodeData *n = FocusedNode();
    return n ? n->BOID : 0;
}

bool TvqVirtualTree::NodeReadOnly() const
{
    const TvqTreeNodeData *n = FocusedNode();
    return n && n->ReadOnly;
}

// Lists the selected nodes with the latest first: picking ID 5 and then ID 9 gives "9, 5".
QString TvqVirtualTree::IDs() const
{
    QStringList ids;
    for (qsizetype i = FSelectionOrder.size() - 1; i >= 0; --i)
        if (const TvqTreeNodeData *n = FModel->Node(FSelectionOrder[i]))
            ids << QString::number(n->BOID);
    return ids.join(QStringLiteral(", "));
}

void TvqVirtualTree::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    QTreeView::selectionChanged(selected, deselected);
    for (const QModelIndex &i : deselected.indexes())
        FSelectionOrder.removeAll(QPersistentModelIndex(SourceIndex(i)));
    for (const QModelIndex &i : selected.indexes()) {
        // Kept as persistent indexes of the model, which Qt updates when rows move and which do
        // not depend on the filter's row numbers.
        const QPersistentModelIndex s(SourceIndex(i));
        if (!FSelectionOrder.contains(s))
            FSelectionOrder << s;
    }
    // The index of a removed node has turned invalid and equals an empty one, so this clears such
    // leftovers.
    FSelectionOrder.removeAll(QPersistentModelIndex());
}

void TvqVirtualTree::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTreeView::currentChanged(current, previous);
    // Group nodes are noted as well while the tree is open; those with ID 1 or less drop out when
    // the stored list is read again.
    if (RecentList)
        if (const TvqTreeNodeData *n = FModel->Node(SourceIndex(current)))
            RecentList->Add(n->Title, n->BOID, true);
}

// ---- keys and mouse

void TvqVirtualTree::ChangeFontSize(int aDelta)
{
    QFont f = font();
    const int size = f.pointSize() + aDelta;
    // The keys work from 8 to 16 points. Beyond that neither font nor row height changes, so the
    // two keep in step; a stored font of 20 cannot be altered this way, as 19 and 21 are both out
    // of range.
    if (size < 8 || size > 16)
        return;
    f.setPointSize(size);
    setFont(f);
    FDelegate->NodeHeight += aDelta;
    // Uniform rows take their height again from the first row.
    doItemsLayout();
}

int TvqVirtualTree::NodeHeight() const
{
    return FDelegate->NodeHeight;
}

void TvqVirtualTree::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_F2 || key == Qt::Key_F3) {
        ExecuteNode(this);
        return;
    }
    // Lifts the filter and is not passed on, so Escape in the tree does not reach a surrounding
    // dialog and close it.
    if (key == Qt::Key_Escape) {
        if (edtFilterTree)
            edtFilterTree->clear();
        FilterTree(QString());
        return;
    }
    // Only the keys of the number pad, together with Ctrl. Tested before the typed text below, so
    // they do not end up in the filter box.
    if ((mods & Qt::ControlModifier) && (mods & Qt::KeypadModifier) &&
        (key == Qt::Key_Plus || key == Qt::Key_Minus)) {
        ChangeFontSize(key == Qt::Key_Plus ? 1 : -1);
        return;
    }
    // Typing in the tree adds to the filter box, if there is one, without moving the focus there.
    // Keys that give no text, such as the arrows, go on to the view.
    if (const QString text = TypedSearchText(event, false); edtFilterTree && !text.isEmpty()) {
        edtFilterTree->setText(edtFilterTree->text() + text);
        FilterTree(edtFilterTree->text());
        return;
    }
    QTreeView::keyPressEvent(event);
}

void TvqVirtualTree::mouseDoubleClickEvent(QMouseEvent *event)
{
    QTreeView::mouseDoubleClickEvent(event);
    // A double-click on the empty area would otherwise open the node that happens to have the
    // focus.
    if (indexAt(event->position().toPoint()).isValid())
        ExecuteNode(this);
}

void TvqVirtualTree::contextMenuEvent(QContextMenuEvent *event)
{
    // PopupMenu is read at each click, so an owner may put its own menu in its place.
    if (PopupMenu)
        PopupMenu->popup(event->globalPos());
}

// ---- opening

void TvqVirtualTree::ExecuteNode(QObject *)
{
    const TvqTreeNodeData *n = FocusedNode();
    // Group nodes are read-only, which makes Enter and double-click do nothing on them.
    if (!n || n->ReadOnly)
        return;
    // A named resource goes before the table: a node with both runs the resource.
    if (!n->ResourceName.isEmpty()) {
        ExecuteResource();
        return;
    }
    const QString table = NodeTableName();
    TvqBusinessObject *bo = BusinessObjectList()->BusinessObjectByName(table);
    if (!bo) {
        if (TvqGlobalDialogs *d = GlobalDialogs())
            d->ShowMessage(Format(
                QStringLiteral(
                    "\"BusinessObject Object\" \"%s\" is not correctly assigned, closing. ERR uTrees 496"),
                {table}));
        return;
    }
    // Copied because n points into the model, and the calls below may run code that refreshes the
    // tree.
    const int id = n->BOID;
    // For the object that is already current this returns at once, and the SetID below just brings
    // the other record.
    SetCurrentResource(bo);
    bo->SetID(id);
    bo->SetParent(nullptr);
}

void TvqVirtualTree::ExecuteResource()
{
    const TvqTreeNodeData *n = FocusedNode();
    if (!n || n->ResourceName.isEmpty())
        return;
    TvqResource *res = ResourceByName(n->ResourceName);
    if (!res)
        return;
    // Has to come before Execute, which is meant to run for this node's ID.
    res->SetVariableID(n->BOID);
    // Without a widget as result, the resource shown so far stays the current one.
    if (QWidget *shown = res->Execute(ResourcePanel))
        SetCurrentResource(shown);
}

void TvqVirtualTree::SetCurrentResource(QObject *aResource)
{
    if (aResource == FCurrentResource)
        return;
    // The old resource leaves the panel before the new one is placed, so the two do not share it.
    ReleaseCurrentResource();
    FCurrentResource = aResource;
    PlaceCurrentResource();
}

void TvqVirtualTree::ReleaseCurrentResource()
{
    QObject *previous = FCurrentResource;
    // Cleared before the old one is closed, so code that runs during the closing finds no current
    // resource.
    FCurrentResource = nullptr;
    if (!previous)
        return;
    if (auto *bo = qobject_cast<TvqBusinessObject *>(previous)) {
        bo->Close();
        bo->SetParent(nullptr);
    } else if (auto *w = qobject_cast<QWidget *>(previous)) {
        // Hidden, not re-parented: whoever made it still owns it and shows it again.
        if (qobject_cast<QDialog *>(w))
            w->close();
        w->hide();
    }
}

void TvqVirtualTree::PlaceCurrentResource()
{
    if (!FCurrentResource)
        return;
    if (auto *bo = qobject_cast<TvqBusinessObject *>(FCurrentResource.data())) {
        bo->SetParent(ResourcePanel);
        return;
    }
    auto *w = qobject_cast<QWidget *>(FCurrentResource.data());
    if (!w || !ResourcePanel)
        return;
    // Qt::Widget takes the window flags away, so a dialog becomes part of the panel. Changing the
    // parent hides a widget, which is why show() follows below.
    if (w->parentWidget() != ResourcePanel)
        w->setParent(ResourcePanel, Qt::Widget);
    Stack(ResourcePanel, w, 1);
    w->show();
}

// ---- settings

void TvqVirtualTree::SetIni(std::unique_ptr<TvqMemIni> aIni)
{
    FIni = std::move(aIni);
}

void TvqVirtualTree::LoadSettings()
{
    // Without a database the tree keeps the look its constructor gave it.
    if (!DatabaseConnected())
        return;
    FIni->LoadFromConfigSettings(IniName, QStringLiteral("TreeviewSettings"), false);
    TvqSystemSettings *global = SystemSettings();
    // Three steps: the tree's own stored value, else the system setting, else the font in use.
    const int fontSize = global ? global->GUIFontSize : font().pointSize();
    const QString fontName = global && !global->GUIFontName.isEmpty() ? global->GUIFontName : font().family();
    if (ToolBar)
        ToolBar->setVisible(FIni->ReadBool(IniName, QStringLiteral("ToolbarVisible"), true));
    ApplyColour(ColorFromTColor(FIni->ReadInteger(IniName, QStringLiteral("Color"),
                                                  TColorFromColor(palette().color(QPalette::Base)))));
    QFont f = font();
    // Limits a stored size to a usable range: 0 becomes 6 and 100 becomes 72.
    f.setPointSize(std::clamp(FIni->ReadInteger(IniName, QStringLiteral("FontSize"), fontSize), 6, 72));
    f.setFamily(FIni->ReadString(IniName, QStringLiteral("FontName"), fontName));
    setFont(f);
}

void TvqVirtualTree::SaveSettings()
{
    // Done before the connection test, so the query is closed even if nothing can be saved.
    LocalQ->CloseUnprepare();
    if (!DatabaseConnected())
        return;
    // Asks isHidden and not isVisible: in a window that is already closed, isVisible is false for
    // each control, and the toolbar would be stored as switched off.
    FIni->WriteBool(IniName, QStringLiteral("ToolbarVisible"), ToolBar && !ToolBar->isHidden());
    FIni->WriteInteger(IniName, QStringLiteral("Color"), TColorFromColor(palette().color(QPalette::Base)));
    FIni->WriteInteger(IniName, QStringLiteral("FontSize"), font().pointSize());
    FIni->WriteString(IniName, QStringLiteral("FontName"), font().family());
    FIni->SaveToConfigSettings(IniName, QStringLiteral("TreeviewSettings"), false);
}

QString TvqVirtualTree::ReadRecentListText()
{
    return RecentList ? RecentListText(*RecentList) : QString();
}

// ---------------------------------------------------------------------------------------------
// Framework treeview

namespace {

QWidget *MakeHolderPanel(QWidget *aOwner, const QString &aIniName)
{
    auto *panel = new QFrame(aOwner);
    panel->setFrameShape(QFrame::NoFrame);
    panel->setObjectName(TvqFrameworkFunctions::GetSafeName(aIniName) + QStringLiteral("TreeHolderPanel"));
    Stack(aOwner, panel, 1);
    return panel;
}

} // namespace

// Makes the holder panel first and passes it on, because the base constructor already stacks
// toolbar and tree into its owner.
TvqFrameworkTreeview::TvqFrameworkTreeview(QWidget *aOwner, const QString &aIniName)
    : TvqFrameworkTreeview(MakeHolderPanel(aOwner, aIniName), aOwner, aIniName)
{
}

// The unnamed second parameter is not used; it only tells this constructor from the public one.
TvqFrameworkTreeview::TvqFrameworkTreeview(QWidget *aHolder, QWidget *, const QString &aIniName)
    : TvqVirtualTree(aHolder, ImageResources() ? ImageResources()->FrameworkImageList : nullptr,
                     QStringLiteral("MainTree") + aIniName)
{
    FHolderPanel = aHolder;
    FSettingsName = aIniName;
    // Once the tree has moved into it below, the holder shows the toolbar on top and the splitter
    // under it, with the tree on the left and the resource panel on the right.
    Splitter = new TvqSplitter(aHolder, Qt::AlignLeft);
    Splitter->setObjectName(objectName() + QStringLiteral("Splitter"));
    Stack(aHolder, Splitter, 1);
    auto *resources = new QFrame(Splitter);
    resources->setObjectName(TvqFrameworkFunctions::GetSafeName(aIniName) + QStringLiteral("ResourcePanel"));
    auto *box = new QVBoxLayout(resources);
    box->setContentsMargins(0, 0, 0, 0);
    Splitter->addWidget(this); // takes the tree out of the holder's stack
    Splitter->addWidget(resources);
    // Extra width goes to the resource panel; the tree keeps its own.
    Splitter->setStretchFactor(1, 1);
    // From here on PlaceCurrentResource has a panel to put opened resources in.
    ResourcePanel = resources;
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    AddFiltering();
    resize(880, height());
    Splitter->setSizes({880, 400});
}

void TvqFrameworkTreeview::LoadSettings()
{
    TvqVirtualTree::LoadSettings();
    if (!DatabaseConnected())
        return;
    // With nothing stored the tree gives up 280 of its present width: 880 becomes 600.
    const int width = SysIni()->ReadInteger(IniName, QStringLiteral("TreeWidth"), this->width() - 280, true);
    const QList<int> sizes = Splitter->sizes();
    const int total = sizes.size() == 2 ? sizes[0] + sizes[1] : width + 400;
    // The total stays and the panel takes what is left: parts of 880 and 400 with a stored width
    // of 600 become 600 and 680. The tree gets at least 30, and a stored width beyond the total
    // leaves the panel 0.
    Splitter->setSizes({std::max(30, width), std::max(0, total - width)});
}

void TvqFrameworkTreeview::SaveSettings()
{
    TvqVirtualTree::SaveSettings();
    if (DatabaseConnected())
        SysIni()->WriteInteger(IniName, QStringLiteral("TreeWidth"), width(), true);
}
