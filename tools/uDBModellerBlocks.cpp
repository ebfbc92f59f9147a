/*
 * Builds the blocks, notes and lines of the database modeller's diagram from the catalog. Load
 * reads a block's rows into attributes, FitSize sizes the block to them, and AddNote then hangs
 * collapsed SQL notes on link points, which are given as percentages of the block's size. While
 * the modeller holds its catalog caches the tables read from those, otherwise each runs its own
 * queries. Edits set the modified flag and Save writes them back, while changes to keys and
 * indexes go as statements to the modeller's script pane. A base constructor makes the popup menu
 * and the derived one extends it.
 */
#include "tools/uDBModellerBlocks.h"

#include "data/uDB.h"
#include "data/uEntities.h"
#include "data/uQuery.h"
#include "data/uSystemDB.h"
#include "forms/uGridForms.h"
#include "forms/uListForms.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uToolbars.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/MemDataSet.h"
#include "platform/engine/Engine.h"
#include "platform/rtl/Colors.h"
#include "platform/rtl/StringList.h"
#include "tools/uDBModeller.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QScreen>
#include <cmath>

namespace {

// FitSize, AttributeY and paint share these two, so the size, the link points and the drawn rows
// agree. TvqRoutinesBlock::Load repeats them as the plain numbers 17 and 20, which must change
// along with them.
constexpr double TitleHeight = 20, RowHeight = 17;

QString Q(const QString &aName)
{
    return TEngineConnection::QuoteIdentifier(aName);
}

// The low byte is red and the high byte blue, the reverse of the usual web order: 0x00D7FF gives
// red 255, green 215, blue 0.
QColor BGR(quint32 aValue)
{
    return ColorFromTColor(qint32(aValue));
}

// A column missing from the result gives an empty string instead of an error, so a renamed column
// in one of the queries shows up as missing text, not as a failure.
QString Str(const TMemDataSet &aRows, const char *aField)
{
    const TField *f = aRows.FindField(QString::fromUtf8(aField));
    return f ? f->AsString() : QString();
}

// Counts line feeds only, so empty text is one line and a lone carriage return does not start a
// new one. The heights of the notes are worked out from this number.
int LineCount(const QString &aText)
{
    return int(aText.count(u'\n')) + 1;
}

const QString CRLF = QStringLiteral("\r\n");

// The available area leaves out task bars and docks. The fixed size stands in when there is no
// primary screen, so the window sizes derived from it are still usable.
QSize Screen()
{
    const QScreen *s = QGuiApplication::primaryScreen();
    return s ? s->availableGeometry().size() : QSize(1600, 1000);
}

// Makes the window at the first call and hands back the same one afterwards. Because closing does
// not delete it, a closed window can be shown again; aSize counts only when the window is made.
TvqListGridForm *GridWindow(QPointer<TvqListGridForm> &aGrid, const QString &aName, QSize aSize)
{
    if (!aGrid) {
        aGrid = new TvqListGridForm(nullptr, aName);
        aGrid->setAttribute(Qt::WA_DeleteOnClose, false);
        aGrid->resize(aSize);
    }
    return aGrid;
}

} // namespace

// Finds which of aNames an answer begins with, where the name must be the whole answer or be
// followed by a comma and a space. With Staff and StaffRoles, "Staff, x" gives Staff and
// "StaffRoles" gives StaffRoles. The longest match wins, for names that hold a comma themselves;
// no match gives an empty string.
QString PickedName(const QString &aAnswer, const QStringList &aNames)
{
    QString best;
    for (const QString &n : aNames)
        if ((aAnswer == n || aAnswer.startsWith(n + QStringLiteral(", "))) && n.size() > best.size())
            best = n;
    return best;
}

// Steps a link position along an edge by 4 and starts again at 1 once it would pass 100: 92 goes
// to 96, 96 to 100, and 100 back to 1. The caller's counter is changed and also returned.
int NextLinkPoint(int &aCounter)
{
    aCounter = aCounter + 4 > 100 ? 1 : aCounter + 4;
    return aCounter;
}

// Height of a column note's link point, as a percentage of the block. The test uses a slightly
// steeper slope than the result: row 0 gives 8, row 18 gives 92.6, and from row 19 on the notes
// share the bottom corner at 100.
double ColumnNoteLinkY(int aRow)
{
    return 4.8 * aRow + 8 >= 96 ? 100 : 4.7 * aRow + 8;
}

// An unknown or empty letter gives an invalid colour, which SetBusObjType takes as the sign to
// leave the block's colour alone.
QColor BusObjTypeColor(const QString &aLetter)
{
    static const QHash<QString, quint32> colours = {
        {QStringLiteral("N"), 0x00D7FF}, {QStringLiteral("H"), 0x998877}, {QStringLiteral("M"), 0x578B2E},
        {QStringLiteral("E"), 0xAAB220}, {QStringLiteral("C"), 0xFACE87}, {QStringLiteral("U"), 0xFFFFFF}};
    const auto it = colours.constFind(aLetter);
    return it == colours.constEnd() ? QColor() : BGR(*it);
}

QString BusObjTypeText(const QString &aLetter)
{
    static const QHash<QString, QString> texts = {
        {QStringLiteral("N"), QStringLiteral("NORMAL")}, {QStringLiteral("H"), QStringLiteral("HIDDEN")},
        {QStringLiteral("M"), QStringLiteral("MASTER")}, {QStringLiteral("E"), QStringLiteral("EXTENSION")},
        {QStringLiteral("C"), QStringLiteral("CHILD")},  {QStringLiteral("U"), QStringLiteral("-unused-")}};
    return texts.value(aLetter, QStringLiteral("Not yet picked"));
}

// Puts a column's properties on one line, for example "VARCHAR<50> [NN]" for a length of 50 that
// is not nullable. The caller passes an empty aLength for columns without one.
QString ColumnTypeText(const QString &aType, const QString &aLength, int aPrecision, int aScale,
                       bool aNullable, bool aGenerated, bool aComputed, const QString &aDefault,
                       const QString &aDescription)
{
    QString t = aType;
    if (!aLength.isEmpty())
        t += u'<' + aLength + u'>';
    // The bracket opened here is closed at once only for scale 0; otherwise the scale part closes
    // it. Precision 10 gives " <10>" with scale 0 and " <10, 2>" with scale 2.
    if (aPrecision > 0) {
        t += QStringLiteral(" <") + QString::number(aPrecision);
        if (aScale == 0)
            t += u'>';
    }
    if (aScale > 0)
        t += QStringLiteral(", ") + QString::number(aScale) + u'>';
    if (!aNullable)
        t += QStringLiteral(" [NN]");
    if (aGenerated)
        t += QStringLiteral(" [Generated]");
    if (aComputed)
        t += QStringLiteral(" [Computed]");
    if (!aDefault.isEmpty())
        t += QStringLiteral(" DEFAULT ") + aDefault;
    // One row each: a description's lines (a properties text) run on.
    if (!aDescription.isEmpty())
        t += QStringLiteral(" [") + aDescription.simplified() + u']';
    return t;
}

// Codes which scripts a business object has, for the block's title. A view and a list script plus
// the add button give "<<V.L.>> N"; with nothing set the brackets stay empty.
QString ScriptCompletionText(bool aView, bool aDisplay, bool aList, bool aDiary, bool aSummary, bool aAddNew)
{
    QString letters;
    if (aView)
        letters += QStringLiteral("V.");
    if (aDisplay)
        letters += QStringLiteral("D.");
    if (aList)
        letters += QStringLiteral("L.");
    if (aDiary)
        letters += QStringLiteral("Di.");
    if (aSummary)
        letters += QStringLiteral("Su");
    return QStringLiteral("<<%1>> %2").arg(letters, aAddNew ? QStringLiteral("N") : QString());
}

// TvqTableBlock::Rows binds :T to the table name when it runs one of these queries itself. Load
// reads the columns by name, so the names here and there must match.
const QString ModelBusinessObjectSQL = QStringLiteral(
    " SELECT \"ID\", \"BusObjType\", \"Color\", \"Icon\", \"ListScript\", \"DisplayScript\", \"ViewScript\", "
    "\"SummaryScript\", \"DiaryScript\", \"AddNewButton\" FROM \"BusinessObjects\" WHERE \"Name\" = :T ");
// The ordinal order matters: the rows become attributes in this order, and a column note is tied
// to its column by row index.
const QString ModelColumnsSQL = QStringLiteral(
    " SELECT \"Name\", \"Type\", \"Length\", \"Precision\", \"Scale\", \"Nullable\", \"GenerateExpr\", "
    "\"ComputeExpr\", \"DefaultExpr\", \"Description\" FROM Information.TableColumns WHERE \"TableName\" = "
    ":T "
    "ORDER BY \"OrdinalPos\" ");
// An empty description is turned into NULL so that COALESCE can drop the heading along with it,
// leaving the creation text alone.
const QString ModelDescriptionSQL = QStringLiteral(
    " SELECT CONCAT(\"CreateSQL\", COALESCE(CONCAT(CHAR(13), CHAR(13), 'DESCRIPTION:', CHAR(13), "
    "NULLIF(\"Description\", '')), '')) AS \"Text\" FROM Information.Tables WHERE \"Name\" = :T ");
const QString ModelTriggersSQL =
    QStringLiteral(" SELECT \"Name\", \"CreateSQL\" FROM Information.Triggers WHERE \"TableName\" = :T ");
// Indexes without creation text are left out here, so that they add no blank lines to the index
// note.
const QString ModelIndexesSQL = QStringLiteral(" SELECT \"Name\", \"CreateSQL\" FROM Information.Indexes "
                                               "WHERE \"TableName\" = :T AND NOT \"CreateSQL\" = '' ");

// ---------------------------------------------------------------------------------------------
// Database blocks

TvqBaseDatabaseBlock::TvqBaseDatabaseBlock(TvqDBModeller *aModeller, const QString &aDatabaseName)
    : FDatabaseName(aDatabaseName), FModeller(aModeller)
{
    Transient = true; // the model comes from the catalog, never from a stored drawing
    SetTransparency(10);
    SelColor = BGR(0x7AA0FF);
    Font = QFont(QStringLiteral("Tahoma"), 8);
    // The size follows from the text through FitSize, so resizing by hand is barred; the block
    // stands for something in the catalog, so deleting it from the diagram is barred too.
    SetRestriction(crNoResize, true);
    SetRestriction(crNoDelete, true);
    // During this constructor the derived part does not exist yet, so this runs the base version
    // whatever block is being made. A derived class that has items of its own must call its
    // version from its own constructor.
    AddMenuItems();
}

// The class name serves as the title as long as the block has no text of its own, so a new one can
// change the width needed.
void TvqBaseDatabaseBlock::SetClassName(const QString &aName)
{
    FClassName = aName;
    FitSize();
}

// Besides the flag this keeps the menu item in step and repaints, because paint draws a red shadow
// behind a modified block.
void TvqBaseDatabaseBlock::SetModified(bool aModified)
{
    FModified = aModified;
    if (FSaveItem)
        FSaveItem->setEnabled(aModified);
    update();
}

void TvqBaseDatabaseBlock::AddMenuItems()
{
    PopupMenu = new TvqPopupMenu(nullptr);
    // The menu has no parent widget to delete it, so its life is tied to the block's here.
    connect(this, &QObject::destroyed, PopupMenu, &QObject::deleteLater);
    connect(PopupMenu, &QMenu::aboutToShow, this, [this] { MenuPopup(); });
    FSaveItem = PopupMenu->AddItem(
        QStringLiteral("Save Changes"), [this](QObject *) { SaveChangesClick(); }, QString(), 30, false);
    PopupMenu->AddSpacer();
}

void TvqBaseDatabaseBlock::MenuPopup()
{
    FSaveItem->setEnabled(FModified);
}

// Runs Save only when something changed, then shows the message that Save left. A block whose Save
// leaves SavingMessage empty gets no dialog.
void TvqBaseDatabaseBlock::SaveChangesClick()
{
    ShowTimedMessage(QStringLiteral("Saving"));
    if (FModified) {
        Save();
        SetModified(false);
    }
    if (!SavingMessage.isEmpty())
        GlobalDialogs()->ShowMessage(SavingMessage);
}

// Overrides call this first and set their own SavingMessage afterwards; the other way round their
// message would be wiped.
void TvqBaseDatabaseBlock::Save()
{
    SavingMessage.clear();
    SetModified(false);
}

// Empties the block before a reload. A table's description note is not in Notes, since
// SetDescription takes it out, so it outlives this call together with its link point.
void TvqBaseDatabaseBlock::Clear()
{
    Attributes.clear();
    for (const auto &note : std::as_const(Notes)) {
        if (!note)
            continue;
        // The point stays (lines count on the indexes) but no longer opens anything.
        if (note->OriginLinkPoint >= 0 && note->OriginLinkPoint < LinkPoints.size())
            LinkPoints[note->OriginLinkPoint].Collapsible = false;
        // A block that is not on a diagram has nothing to remove its notes from.
        if (Diagram())
            Diagram()->RemoveControl(note);
    }
    Notes.clear();
    FitSize();
}

// Does not resize the block, so callers add all their rows first and then call FitSize once.
void TvqBaseDatabaseBlock::AddAttribute(const QString &aName, const QString &aType)
{
    Attributes.append({aName, aType, false});
}

// The middle of a row as a percentage of the height, the unit of the link points. With three rows
// the block is 20 + 51 + 4 = 75 high, and row 0 is at 28.5 * 100 / 75 = 38. The height must be up
// to date, so call FitSize first.
double TvqBaseDatabaseBlock::AttributeY(int aRow) const
{
    return (TitleHeight + RowHeight * aRow + RowHeight / 2) * 100 / Height();
}

// Takes the widest of the bold title and the rows, plus a margin of 16, and at least 120. The
// height is the title, 17 for each row and 4 at the bottom, so an empty block is 24 high.
void TvqBaseDatabaseBlock::FitSize()
{
    QFont bold = Font;
    bold.setBold(true);
    const QFontMetricsF title(bold), rows(Font);
    double w = title.horizontalAdvance(Text().isEmpty() ? FClassName : Text()) + 16;
    for (const TvqBlockAttribute &a : std::as_const(Attributes))
        w = std::max(w, rows.horizontalAdvance(a.Name + QStringLiteral(" : ") + a.Type) + 16);
    SetSize(QSizeF(std::max(120.0, std::ceil(w)), TitleHeight + RowHeight * Attributes.size() + 4));
}

void TvqBaseDatabaseBlock::paint(QPainter *aPainter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const QRectF r(QPointF(0, 0), FSize);
    // Drawn before the body, which then covers all but an edge of 6 at the right and the bottom.
    if (FModified) {
        aPainter->setPen(Qt::NoPen);
        aPainter->setBrush(QColor(255, 0, 0, 128));
        aPainter->drawRect(r.translated(6, 6));
    }
    QColor fill = isSelected() ? SelColor : Color;
    // Transparency is a percentage: the 10 set in the constructor gives an alpha of 229 out of
    // 255.
    fill.setAlpha(255 * (100 - Transparency()) / 100);
    aPainter->setBrush(fill);
    aPainter->setPen(QPen(Qt::black, 1));
    aPainter->drawRect(r);
    aPainter->drawLine(QPointF(0, TitleHeight), QPointF(r.width(), TitleHeight));
    QFont bold = Font;
    bold.setBold(true);
    aPainter->setFont(bold);
    aPainter->drawText(QRectF(4, 0, r.width() - 8, TitleHeight), Qt::AlignCenter,
                       Text().isEmpty() ? FClassName : Text());
    for (int i = 0; i < Attributes.size(); ++i) {
        aPainter->setFont(Attributes[i].Public ? bold : Font);
        aPainter->drawText(QRectF(6, TitleHeight + RowHeight * i, r.width() - 10, RowHeight),
                           Qt::AlignLeft | Qt::AlignVCenter,
                           Attributes[i].Name + QStringLiteral(" : ") + Attributes[i].Type);
    }
    // Comes after the body and the rows, which would otherwise be painted over the boxes.
    PaintCollapseBoxes(aPainter);
    if (isSelected()) {
        aPainter->setBrush(Qt::NoBrush);
        aPainter->setPen(QPen(Qt::blue, 1, Qt::DashLine));
        aPainter->drawRect(r);
    }
}

QVariant TvqBaseDatabaseBlock::itemChange(GraphicsItemChange aChange, const QVariant &aValue)
{
    // Only the block held by the mouse is snapped. Positions set by code, such as the stored ones
    // in Load, pass through unchanged.
    if (aChange == ItemPositionChange && scene() && scene()->mouseGrabberItem() == this) {
        // Dragged blocks keep to the grid of 4.
        const QPointF p = aValue.toPointF();
        // Qt moves the item to the value returned here, so x = 10.3 becomes 12 and x = 9 becomes
        // 8.
        return QPointF(std::round(p.x() / 4) * 4, std::round(p.y() / 4) * 4);
    }
    // A selected block that moves has a new place to save. Blocks placed by code while not
    // selected are not marked by this.
    if (aChange == ItemPositionHasChanged && isSelected())
        SetModified(true);
    return TvqDiagramBlock::itemChange(aChange, aValue);
}

// Makes a note, a link point on it and one on this block, and the line between them, then folds
// the note away. aPos is in diagram coordinates, while aBlockPoint and aNotePoint are percentages.
// The note is as high as its text needs: three lines of 14 plus 20 make 62. The note is returned
// so that the caller can name or keep it.
TvqSQLCommentBlock *TvqBaseDatabaseBlock::AddNote(const QString &aText, QPointF aPos, QPointF aBlockPoint,
                                                  QPointF aNotePoint, const QColor &aColor,
                                                  const QColor &aLineColor, int aLineWidth, double aWidth,
                                                  int aLineHeight)
{
    TvqDiagram *d = Diagram();
    auto *note = new TvqSQLCommentBlock(this);
    note->SetSQLStr(aText);
    note->Color = aColor;
    note->SetBoundsRect(QRectF(aPos, QSizeF(aWidth, aLineHeight * LineCount(aText) + 20)));
    const int a = note->AddLinkPoint(aNotePoint);
    const int b = AddLinkPoint(aBlockPoint, true);
    // The note remembers the block's point, not its own: Clear uses the index to disarm the point,
    // and the note's Close item to fold the note away.
    note->SetOriginLinkPoint(b);
    auto *line = new TvqDiagramLine;
    line->Pen = QPen(aLineColor, aLineWidth);
    // The line looks the same in both states, as it is only a tie between block and note.
    line->SelectedPen = line->Pen;
    line->Transient = true;
    line->SetRestriction(crNoSelect, true);
    // Without a diagram the note and the line are still made and joined, but are not added
    // anywhere.
    if (d) {
        d->AddControl(note);
        d->AddControl(line);
    }
    line->Connect(this, b, note, a);
    // Folding comes last, when the line already ties point b to the note.
    SetCollapsed(b, true);
    Notes << note;
    return note;
}

// ---------------------------------------------------------------------------------------------
// Table blocks

TvqTableBlock::TvqTableBlock(TvqDBModeller *aModeller, const QString &aDatabaseName)
    : TvqBaseDatabaseBlock(aModeller, aDatabaseName)
{
    // Stays white until Load finds a type with a colour of its own or a stored colour.
    Color = Qt::white;
    // Adds the table's items below those the base constructor already put in the menu.
    AddMenuItems();
}

void TvqTableBlock::AddMenuItems()
{
    if (!PopupMenu)
        return; // the base constructor's call: the table's items come with the table's own
    TvqPopupMenu *m = PopupMenu;
    m->AddItem(
        QStringLiteral("Edit BusinessObjects data for this table"), [this](QObject *) { Edit(); }, QString(),
        16);
    m->AddItem(
        QStringLiteral("View Dependencies for this table"), [this](QObject *) { ViewDependenciesClick(); },
        QString(), 42);
    m->AddItem(
        QStringLiteral("View Resources for this table"),
        [this](QObject *) {
            // The window is kept between calls but its query is set anew at each click, so the
            // list is built from the current table name.
            TvqListGridForm *g =
                GridWindow(SystemResourcesGrid, TableName() + QStringLiteral("SystemResourcesGrid"),
                           QSize(Screen().width() / 2 + 100, Screen().height() / 2 + 200));
            // Grouping by the resource's ID gives one row for each resource, with the latest date
            // of its history. The left joins keep resources that have no history, location or
            // component.
            g->SetSQLStr(
                QStringLiteral(
                    " SELECT R.\"ID\", CAST(MAX(EH.\"DateCreated\") AS DATE) AS \"LastRun\", R.\"Name\", "
                    "T.\"Name\" AS \"Location\", T1.\"Name\" AS \"Component\", R.\"SecurityLevel\", "
                    "R.\"SQLStr\", R.\"DateCreated\" FROM \"Resources\" R LEFT JOIN \"Types\" T ON T.\"ID\" "
                    "= R.\"LocationID\" LEFT JOIN \"Types\" T1 ON T1.\"ID\" = R.\"ComponentID\" LEFT JOIN "
                    "\"EditHistory\" EH ON EH.\"LinkID\" = R.\"ID\" WHERE R.\"LinkTable\" = %1 GROUP BY "
                    "R.\"ID\" ORDER BY \"LastRun\" DESC ")
                    .arg(QuotedSQLString(TableName())));
            g->show();
        },
        QString(), 26);
    m->AddSpacer();
    m->AddItem(
        QStringLiteral("Add Report/Dashboard/Resource for this BusinessObject"),
        [this](QObject *) { AddResourceClick(); }, QString(), 26);
    m->AddItem(
        QStringLiteral("Add \"DataViewer\" for this BusinessObject"),
        [this](QObject *) {
            // A table that is not known as a business object is passed over without a message.
            if (TvqBusinessObject *bo = BusinessObjectList()->BusinessObjectByName(TableName()))
                bo->AddSystemDataViewer();
        },
        QStringLiteral(
            "Adds SQL to show a list of records in a Viewer Panel in the \"System Entities\" Screen"),
        70);
    m->AddItem(
        QStringLiteral("Reverse engineer this BusinessObject to SQL"),
        [this](QObject *) { ReverseEngineerBusinessObjectToSQLClick(); }, QString(), 197);
    m->AddSpacer();
    m->AddItem(QStringLiteral("Edit \"Types\" Data"), [this](QObject *) {
        // Made at the first click and bound to this table then; later clicks show the same form
        // again.
        if (!fmTypesTableEdit) {
            fmTypesTableEdit = new TvqTypesEditForm(nullptr);
            fmTypesTableEdit->SetLinkTableName(TableName());
        }
        fmTypesTableEdit->show();
    });
    m->AddItem(QStringLiteral("Edit \"Status\" Data"), [this](QObject *) {
        if (!fmStatusTableEdit) {
            fmStatusTableEdit = new TvqStatusEditForm(nullptr);
            fmStatusTableEdit->SetLinkTableName(TableName());
        }
        fmStatusTableEdit->show();
    });
    m->AddItem(
        QStringLiteral("Pick Color"), [this](QObject *) { PickColorClick(); }, QString(), 148);
    m->AddItem(
        QStringLiteral("Set \"Add New Button\" State"),
        [this](QObject *) {
            // The answer is held in the block until Save writes it, unlike a picked colour, which
            // goes to the database at once.
            FAddNewButton =
                GlobalDialogs()->SimpleCheck(QStringLiteral("Entity should show \"Add New Record\" Button"));
            SetModified(true);
        },
        QString(), 105);
    FTypeItem = m->AddItem(
        QStringLiteral("Pick BusinessObject Type"), [this](QObject *) { PickBusinessObjectTypeClick(); },
        QString(), 20);
    m->AddSpacer();
    // Loading again replaces unsaved changes with what is stored, and clears the modified mark.
    m->AddItem(
        QStringLiteral("Reload Data from BO DB table"), [this](QObject *) { Load(); }, QString(), 190);
    m->AddItem(
        QStringLiteral("Display raw table data in grid"), [this](QObject *) { DisplayRawDataClick(); },
        QString(), 36);
}

void TvqTableBlock::MenuPopup()
{
    TvqBaseDatabaseBlock::MenuPopup();
    if (FTypeItem)
        FTypeItem->setText(
            QStringLiteral("Pick BusinessObject Type, currently %1").arg(BusObjTypeText(FBusObjType)));
    // Items are found by their caption, so a reworded one must keep the quoted \"Types\" or
    // \"Status\". The accelerator marks are stripped first, since they could split the word.
    for (QAction *a : PopupMenu->actions()) {
        const QString caption = StripAccelerators(a->text());
        if (caption.contains(QLatin1String("\"Types\"")))
            a->setEnabled(HasTypeConstraints);
        else if (caption.contains(QLatin1String("\"Status\"")))
            a->setEnabled(HasStatusConstraints);
    }
}

// Reads the table's properties, columns, triggers, views and indexes and builds the notes for
// them. The steps depend on each other: the stored position comes first, because notes are placed
// from pos(), and the columns come before anything placed by the block's width.
void TvqTableBlock::Load()
{
    Clear();
    const TEngineParams table{{QStringLiteral("T"), TableName()}};
    std::unique_ptr<TMemDataSet> rows = Rows(QStringLiteral("BusinessObject"), ModelBusinessObjectSQL);
    if (rows->Active() && !rows->Eof()) {
        DataInBO = true;
        FBOID = rows->FieldByName(QStringLiteral("ID"))->AsInteger();
        // A table whose place was not stored gets 0 for both values and so lands in the top left
        // corner.
        if (SysIni()) {
            const int top = SysIni()->ReadInteger(QStringLiteral("SystemModeller"),
                                                  TableName() + QStringLiteral("Top"), 0, false);
            const int left = SysIni()->ReadInteger(QStringLiteral("SystemModeller"),
                                                   TableName() + QStringLiteral("Left"), 0, false);
            setPos(left, top);
        }
        SetBusObjType(Str(*rows, "BusObjType"));
        // Must follow SetBusObjType, which sets the colour of the type: a colour stored for the
        // table overrides it, while NULL leaves the type's colour.
        if (!rows->FieldByName(QStringLiteral("Color"))->IsNull())
            Color = ColorFromTColor(rows->FieldByName(QStringLiteral("Color"))->AsInteger());
        ViewScript = Str(*rows, "ViewScript");
        DisplayScript = Str(*rows, "DisplayScript");
        ListScript = Str(*rows, "ListScript");
        DiaryScript = Str(*rows, "DiaryScript");
        SummaryScript = Str(*rows, "SummaryScript");
        FAddNewButton = rows->FieldByName(QStringLiteral("AddNewButton"))->AsBoolean();
        ScriptCompletionDetails =
            ScriptCompletionText(!ViewScript.isEmpty(), !DisplayScript.isEmpty(), !ListScript.isEmpty(),
                                 !DiaryScript.isEmpty(), !SummaryScript.isEmpty(), FAddNewButton);
        PropertiesLoaded = true;
    } else {
        // Tells Save that it has to insert a record instead of updating one.
        DataInBO = false;
        GlobalDialogs()->ShowMessage(
            QStringLiteral(
                "No data found in \"BusinessObjects\" system-table for the table: \"%1\", add data "
                "for this item to the \"BusinessObjects table to include it in future.")
                .arg(TableName()));
    }

    // Columns, then the notes that hang on them.
    rows = Rows(QStringLiteral("Columns"), ModelColumnsSQL);
    // Notes are gathered here and made after the loop, because their place depends on the block's
    // width, which is known only when all the columns are in.
    struct TColumnNote
    {
        int Row;
        QString Text;
        bool Generated;
    };
    QList<TColumnNote> columnNotes;
    if (rows->Active())
        for (rows->First(); !rows->Eof(); rows->Next()) {
            const QString name = Str(*rows, "Name"), generate = Str(*rows, "GenerateExpr"),
                          compute = Str(*rows, "ComputeExpr");
            // The length is text, and "0" counts as having none, so that no "<0>" is shown.
            const QString length = Str(*rows, "Length");
            AddAttribute(name,
                         ColumnTypeText(Str(*rows, "Type"), length == QLatin1String("0") ? QString() : length,
                                        rows->FieldByName(QStringLiteral("Precision"))->AsInteger(),
                                        rows->FieldByName(QStringLiteral("Scale"))->AsInteger(),
                                        rows->FieldByName(QStringLiteral("Nullable"))->AsBoolean(),
                                        !generate.isEmpty(), !compute.isEmpty(), Str(*rows, "DefaultExpr"),
                                        Str(*rows, "Description")));
            // Index of the attribute just added; it decides both where the note stands and where
            // its line starts.
            const int row = int(Attributes.size()) - 1;
            if (!generate.isEmpty())
                columnNotes.append({row, QStringLiteral("--") + name + CRLF + generate, true});
            if (!compute.isEmpty())
                columnNotes.append({row, QStringLiteral("--") + name + u'\r' + compute, false});
        }
    // Sets the width that the notes below are placed by.
    FitSize();
    // A note stands 150 to the right of the block and 20 lower for each row: for row 2 that is 40
    // below the block's top, with the line starting at 4.7 * 2 + 8 = 17.4 percent of the height.
    // The line's colour tells generated columns from computed ones.
    for (const TColumnNote &n : std::as_const(columnNotes))
        AddNote(n.Text, pos() + QPointF(Width() + 150, 20 * n.Row), QPointF(100, ColumnNoteLinkY(n.Row)),
                QPointF(0, 10), Qt::white, n.Generated ? BGR(0xC0DCC0) : BGR(0xF0CAA6), 2, 500, 14);

    // While the whole model loads, a description is not queried for each table. A placeholder
    // holds its place until EnsureDescription is called for by a click on its box or by
    // Description(). A note left from an earlier load keeps its old text until then.
    if (Modeller() && Modeller()->CatalogOfTables) {
        FDescriptionPending = true;
        if (!DescriptionBlock)
            SetDescription(QStringLiteral("..."));
    } else {
        // Set even though the text is read at once, since EnsureDescription returns without
        // reading when the flag is off.
        FDescriptionPending = true;
        EnsureDescription();
    }

    TriggerDiagramPosition = 10;
    rows = Rows(QStringLiteral("Triggers"), ModelTriggersSQL);
    if (rows->Active())
        for (rows->First(); !rows->Eof(); rows->Next()) {
            // Trigger notes stand to the left, 500 wide with a gap of 60, but not left of the
            // diagram's edge. The first hangs at 10 percent of the height and 5 * 10 + 20 = 70
            // below the block's top, the next at 15 percent and 95 below.
            AddNote(Str(*rows, "CreateSQL"),
                    QPointF(std::max(0.0, x() - 560), y() + 5 * TriggerDiagramPosition + 20),
                    QPointF(0, TriggerDiagramPosition), QPointF(100, 10), Qt::white, BGR(0x7280FA), 2, 500,
                    14);
            TriggerDiagramPosition += 5;
        }

    // A view is this table's when the catalog says it depends on it, not when its text merely holds
    // a longer name that begins with this one.
    ViewDiagramPosition = 10;
    QList<QPair<QString, QString>> views;
    // The modeller has read the views of the tables in one go while the model loads; a single
    // reload asks the catalog itself.
    if (Modeller() && Modeller()->ViewsOfTables) {
        views = Modeller()->ViewsOfTables->value(TableName());
    } else {
        rows = ExecQRows(
            QStringLiteral(
                " SELECT \"Name\", \"CreateSQL\" FROM Information.Views WHERE \"Name\" IN (SELECT "
                "\"DependentName\" FROM Information.Dependencies WHERE \"DependentType\" = 'View' AND "
                "\"Type\" IN ('Table', 'View') AND \"Name\" = :T) ORDER BY \"Name\" "),
            table);
        if (rows->Active())
            for (rows->First(); !rows->Eof(); rows->Next())
                views.append({Str(*rows, "Name"), Str(*rows, "CreateSQL")});
    }
    for (const auto &view : std::as_const(views)) {
        // The lines leave from the top edge, the first at 10 percent of the width. Its note stands
        // 50 right of the block and 50 down, and each further note 25 more both ways, so that they
        // overlap like a fan of cards.
        AddNote(view.second, pos() + QPointF(5 * ViewDiagramPosition + Width(), 5 * ViewDiagramPosition),
                QPointF(ViewDiagramPosition, 0), QPointF(0, 10), BGR(0xC0DCC0), BGR(0xC0DCC0), 2, 500, 14);
        ViewDiagramPosition += 5;
    }

    // The indexes share one note below the block, a line for each. The word CREATE is taken out to
    // keep the lines short.
    rows = Rows(QStringLiteral("Indexes"), ModelIndexesSQL);
    QString indexes;
    if (rows->Active())
        for (rows->First(); !rows->Eof(); rows->Next())
            indexes += Str(*rows, "CreateSQL").remove(QStringLiteral("CREATE ")) + CRLF;
    if (!indexes.isEmpty())
        AddNote(indexes, pos() + QPointF(10, Height() + 50), QPointF(10, 100), QPointF(0, 10), BGR(0xCBC0FF),
                BGR(0x000080), 2, 500, 14);
    UpdateTitle();
    // Must stay last: SetBusObjType above marks the block modified, though nothing has changed
    // against the database.
    SetModified(false);
}

// Gives the rows of one kind for this table, from the modeller's cache when there is one and
// otherwise from aSQL. A table that the cache does not hold gets a data set that was not loaded,
// which is why the callers test Active() before reading.
std::unique_ptr<TMemDataSet> TvqTableBlock::Rows(const QString &aKind, const QString &aSQL)
{
    if (!Modeller() || !Modeller()->CatalogOfTables)
        return ExecQRows(aSQL, {{QStringLiteral("T"), TableName()}});
    auto rows = std::make_unique<TMemDataSet>();
    const TEngineResult result = Modeller()->CatalogOfTables->value(aKind).value(TableName());
    if (!result.Columns.isEmpty())
        rows->LoadFromResult(result);
    return rows;
}

// With the properties loaded a title reads like "[N] Orders <<V.L.>> N", otherwise it is the bare
// table name. The block is resized because the title may be its widest line.
void TvqTableBlock::UpdateTitle()
{
    if (PropertiesLoaded)
        SetText(QStringLiteral("[%1] %2 %3").arg(FBusObjType, TableName(), ScriptCompletionDetails));
    else
        SetText(TableName());
    FitSize();
}

// Writes the position to the settings and the colour, type and add button to the database. The
// scripts shown in the title are not written here.
void TvqTableBlock::Save()
{
    TvqBaseDatabaseBlock::Save();
    if (SysIni()) {
        // Positions are stored as whole numbers under keys made from the table name, the same keys
        // that Load reads; a fraction is cut off.
        SysIni()->WriteInteger(QStringLiteral("SystemModeller"), TableName() + QStringLiteral("Top"),
                               int(y()), false);
        SysIni()->WriteInteger(QStringLiteral("SystemModeller"), TableName() + QStringLiteral("Left"),
                               int(x()), false);
    }
    // A table without a type is saved as N. The block itself keeps its empty letter until it is
    // loaded again or a type is picked.
    const TEngineParams params{
        {QStringLiteral("Name"), TableName()},
        {QStringLiteral("Color"), TColorFromColor(Color)},
        {QStringLiteral("BusObjType"), FBusObjType.isEmpty() ? QStringLiteral("N") : FBusObjType},
        {QStringLiteral("AddNewButton"), FAddNewButton}};
    // DataInBO turns true only when the insert succeeded, so a failed one is tried as an insert
    // again and a good one is followed by updates.
    if (DataInBO)
        ExecQStatement(
            QStringLiteral(
                " UPDATE \"BusinessObjects\" SET \"Color\" = :Color, \"BusObjType\" = :BusObjType, "
                "\"AddNewButton\" = :AddNewButton WHERE \"Name\" = :Name "),
            params);
    else if (ExecQStatement(
                 QStringLiteral(
                     " INSERT INTO \"BusinessObjects\" (\"Color\", \"BusObjType\", \"AddNewButton\", "
                     "\"Name\") VALUES (:Color, :BusObjType, :AddNewButton, :Name) "),
                 params))
        DataInBO = true;
    SavingMessage = TableName() + QStringLiteral(" changed saved.");
}

// Asks the catalog at each call, so it reflects the table as it is now. A table that is not found
// gives an empty string.
QString TvqTableBlock::CreateScript() const
{
    std::unique_ptr<TMemDataSet> rows =
        ExecQRows(QStringLiteral("SELECT \"CreateSQL\" FROM Information.Tables WHERE \"Name\" = :T "),
                  {{QStringLiteral("T"), TableName()}});
    return rows->Active() && !rows->Eof() ? rows->Fields()[0]->AsString() : QString();
}

// Opens the table's own record in BusinessObjects, using the ID that Load took from it.
void TvqTableBlock::Edit()
{
    TvqBusinessObject *bo = BusinessObjectList()->BusinessObjectByName(QStringLiteral("BusinessObjects"));
    if (!bo)
        return;
    bo->SetParent(nullptr);
    bo->Execute(FBOID);
    SetModified(true);
}

// A known letter also replaces the block's colour, even one picked by hand; an unknown letter
// leaves it.
void TvqTableBlock::SetBusObjType(const QString &aLetter)
{
    FBusObjType = aLetter;
    const QColor c = BusObjTypeColor(aLetter);
    if (c.isValid())
        Color = c;
    SetModified(true);
}

// Although const, the first call may run a query and fill the note, hence the cast. Without a
// description note the result is empty.
QString TvqTableBlock::Description() const
{
    const_cast<TvqTableBlock *>(this)->EnsureDescription();
    return DescriptionBlock ? DescriptionBlock->SQLStr() : QString();
}

// Reads the description at most once for each load. The flag is cleared before the query, so a
// table without a result is not asked for again, and its placeholder stays.
void TvqTableBlock::EnsureDescription()
{
    if (!FDescriptionPending)
        return;
    FDescriptionPending = false;
    std::unique_ptr<TMemDataSet> rows = ExecQRows(ModelDescriptionSQL, {{QStringLiteral("T"), TableName()}});
    if (rows->Active() && !rows->Eof())
        SetDescription(Str(*rows, "Text"));
}

// Fetches a waiting description when the press lands on its box, before the base class handles the
// press. The point is a percentage: (100, 0) on a block 200 wide is the corner (200, 0), and
// presses up to 6 away from it count. The index test covers a table that has no description note.
void TvqTableBlock::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (DescriptionLinkStartPoint >= 0 && DescriptionLinkStartPoint < LinkPoints.size()) {
        const QPointF p = LinkPoints[DescriptionLinkStartPoint].Pos;
        const QPointF c(p.x() * Width() / 100, p.y() * Height() / 100);
        if (std::abs(event->pos().x() - c.x()) <= 6 && std::abs(event->pos().y() - c.y()) <= 6)
            EnsureDescription();
    }
    TvqBaseDatabaseBlock::mousePressEvent(event);
}

// Makes the description note at the first call and afterwards changes its text and size. Blank
// text is ignored, so what is there stays.
void TvqTableBlock::SetDescription(const QString &aText)
{
    if (aText.trimmed().isEmpty())
        return;
    if (!DescriptionBlock) {
        DescriptionBlock = AddNote(aText, pos() + QPointF(Width() + 30, 30), QPointF(100, 0), QPointF(0, 0),
                                   Color, Qt::black, 2, 500, 14);
        DescriptionBlock->Hint = QStringLiteral("Description");
        DescriptionLinkStartPoint = DescriptionBlock->OriginLinkPoint;
        Notes.removeAll(DescriptionBlock); // kept across reloads
    }
    DescriptionBlock->SetSQLStr(aText);
    const int lines = LineCount(aText);
    // Text of one line, such as the placeholder, gets a height of 100. From two lines on the
    // height follows the text: 2 lines give 48, 10 lines give 160.
    DescriptionBlock->SetSize(QSizeF(500, lines < 2 ? 100 : 14 * lines + 20));
}

void TvqTableBlock::PickBusinessObjectTypeClick()
{
    // The first letter of each caption is the code that gets stored, so the captions must keep
    // their initials and no two may share one.
    const QStringList types{QStringLiteral("Normal"),    QStringLiteral("Hidden"), QStringLiteral("Master"),
                            QStringLiteral("Extension"), QStringLiteral("Child"),  QStringLiteral("Unused")};
    // Stays -1, for no preselection, when the table has no type or a letter that is not in the
    // list.
    int index = -1;
    for (int i = 0; i < types.size(); ++i)
        if (!FBusObjType.isEmpty() && types[i].startsWith(FBusObjType))
            index = i;
    const QString answer = GlobalDialogs()->SelectStringFromList(
        types, index, QStringLiteral("Please pick one of the following"));
    if (answer.isEmpty())
        return;
    const QString letter = answer.left(1);
    SetBusObjType(letter);
    // A child needs a parent and an extension a master, so these types go on to ask for it. The
    // block shows the new type even when that second question is cancelled.
    if (letter == QLatin1String("C"))
        ParentLink();
    else if (letter == QLatin1String("E"))
        MasterLink();
    SetModified(true);
    if (DescriptionBlock)
        DescriptionBlock->setPos(pos() + QPointF(Width() + 30, 30));
    UpdateTitle();
}

// Marks one of the table's foreign keys as the link to its parent. Nothing is changed here: the
// statements go to the script pane and take effect when they are run. Links to Types are not
// offered.
void TvqTableBlock::ParentLink()
{
    std::unique_ptr<TMemDataSet> rows = ExecQRows(
        QStringLiteral(
            " SELECT \"Name\", \"TargetTable\", \"EnforcingIndex\", \"Description\" FROM "
            "Information.Constraints "
            "WHERE \"TableName\" = :T AND \"TargetTable\" IS NOT NULL AND NOT \"TargetTable\" = 'Types' "),
        {{QStringLiteral("T"), TableName()}});
    if (!rows->Active() || rows->Eof()) {
        GlobalDialogs()->ShowMessage(QStringLiteral("No relationships found"));
        return;
    }
    TStringList targets;
    // A table with two keys to the same target is listed twice; the loop below then takes the
    // first of them.
    for (rows->First(); !rows->Eof(); rows->Next())
        targets.Add(Str(*rows, "TargetTable"));
    const QString picked = PickedName(
        GlobalDialogs()->SelectStringFromList(targets.CommaText(), QStringLiteral("Pick Parent Table")),
        targets.ToStringList());
    if (picked.isEmpty())
        return;
    for (rows->First(); !rows->Eof(); rows->Next()) {
        if (Str(*rows, "TargetTable") != picked)
            continue;
        // The word Parent in the description is the mark that the script below sets on the index,
        // so finding it means the link is already there.
        if ((u' ' + Str(*rows, "Description")).contains(QLatin1String("Parent"))) {
            GlobalDialogs()->ShowMessage(QStringLiteral("This relationship has already been created"));
            return;
        }
        // The description lives on the supporting index; the constraint stays in place.
        const QString index =
            Str(*rows, "EnforcingIndex").isEmpty() ? Str(*rows, "Name") : Str(*rows, "EnforcingIndex");
        if (!Modeller())
            return;
        // The order counts: an earlier parent mark is removed first, then the chosen index is
        // rebuilt with the comment, and last the type is set. The exclamation mark ends each
        // statement.
        Modeller()->AddExecSQL(QStringLiteral(" CALL \"ResetConstraintsRemovingParent\"(%1)! ")
                                   .arg(QuotedSQLString(TableName())));
        Modeller()->AddExecSQL(
            QStringLiteral(" ALTER TABLE %1 \r DROP INDEX %2, \r ADD INDEX %2 (%2) \r COMMENT 'Parent' \r!")
                .arg(Q(TableName()), Q(index)));
        Modeller()->AddExecSQL(
            QStringLiteral(
                " UPDATE \"BusinessObjects\" \r SET \"BusObjType\" = 'C' \r WHERE \"Name\" = %1 \r!")
                .arg(QuotedSQLString(TableName())));
        return;
    }
}

// Makes the table an extension of a master through a foreign key on its ID column, so that both
// records share one ID. As with ParentLink, the statements only go to the script pane.
void TvqTableBlock::MasterLink()
{
    if (!Modeller())
        return;
    std::unique_ptr<TMemDataSet> rows = ExecQRows(
        QStringLiteral(
            " SELECT \"TargetTable\", \"ConstraintName\" FROM Information.Constraints WHERE \"TableName\" = "
            ":T AND \"Name\" = 'ID' AND \"TargetTable\" IS NOT NULL "),
        {{QStringLiteral("T"), TableName()}});
    if (rows->Active() && !rows->Eof()) {
        if (!GlobalDialogs()->SimpleCheck(
                QStringLiteral("Master \"%1\" already selected, reset?").arg(Str(*rows, "TargetTable")))) {
            GlobalDialogs()->ShowMessage(
                QStringLiteral("Since master is already set, cannot set a second master table, exiting"));
            return;
        }
        // The old key is dropped ahead of the new one: a key made by this method has the same
        // name, such as FK_Staff_ID for Staff, and the two would clash.
        Modeller()->AddExecSQL(QStringLiteral(" ALTER TABLE %1  DROP FOREIGN KEY %2! ")
                                   .arg(Q(TableName()), Q(Str(*rows, "ConstraintName"))));
    }
    const QString master =
        GlobalDialogs()->GetStringInput(QString(), QStringLiteral("Enter Master Table Name"));
    if (master.isEmpty()) {
        GlobalDialogs()->ShowMessage(QStringLiteral("No master-table given, process aborted"));
        return;
    }
    Modeller()->AddExecSQL(
        QStringLiteral(
            " ALTER TABLE %1 \r ADD CONSTRAINT %2 FOREIGN KEY (\"ID\") \r REFERENCES %3 (\"ID\") \r ! \r")
            .arg(Q(TableName()), Q(QStringLiteral("FK_") + TableName() + QStringLiteral("_ID")), Q(master)));
    Modeller()->AddExecSQL(
        QStringLiteral(" UPDATE \"BusinessObjects\" \r SET \"BusObjType\" = 'E' \r WHERE \"Name\" = %1 \r!")
            .arg(QuotedSQLString(TableName())));
}

// Written to the database right away, without waiting for Save. An invalid colour means the dialog
// was cancelled.
void TvqTableBlock::PickColorClick()
{
    const QColor c = GlobalDialogs()->GetColour(Color);
    if (!c.isValid())
        return;
    SetColor(c);
    ExecQStatement(
        QStringLiteral("UPDATE \"BusinessObjects\" SET \"Color\" = :Color WHERE \"Name\" = :Name "),
        {{QStringLiteral("Color"), TColorFromColor(c)}, {QStringLiteral("Name"), TableName()}});
}

void TvqTableBlock::ViewDependenciesClick()
{
    TvqListGridForm *g =
        GridWindow(DependenciesGrid, TableName() + QStringLiteral("ModellerDependenciesGrid"),
                   QSize(Screen().width() / 3 + 100, Screen().height() / 2 + 200));
    const QString t = QuotedSQLString(TableName());
    // Looks both ways, at what this table uses and at what uses it. Each dependent object gets one
    // row, with the columns, tables and functions concerned joined into a list each; the IF turns
    // the other kinds into NULL, which the joining skips.
    g->SetSQLStr(
        QStringLiteral(
            "  SELECT \"DependentType\", \"DependentName\", CAST(GROUP_CONCAT(IF(\"Type\" = 'Column', "
            "\"Name\", NULL) SEPARATOR ', ') AS CHAR(200)) AS \"Columns\", CAST(GROUP_CONCAT(IF(\"Type\" "
            "= 'Table', \"Name\", NULL) SEPARATOR '') AS CHAR(200)) AS \"Tables\", "
            "CAST(GROUP_CONCAT(IF(\"Type\" = 'Function', \"Name\", NULL) SEPARATOR '') AS CHAR(200)) AS "
            "\"Functions\" FROM Information.Dependencies WHERE (\"ParentName\" = %1 OR "
            "\"DependentParentName\" = %1) AND NOT \"Name\" = 'PrimaryKey' AND NOT \"DependentName\" = "
            "'PrimaryKey' GROUP BY \"DependentType\", \"DependentName\" ORDER BY \"DependentType\", "
            "\"DependentName\", \"Columns\" ")
            .arg(t));
    g->show();
}

// Asks for the details of a new Resources record, inserts it and opens it for editing. Only the
// first question stops the process; the answers to the later ones go into the record as they are.
void TvqTableBlock::AddResourceClick()
{
    if (!GlobalDialogs()->SimpleCheck(
            QStringLiteral("Add a \"Resources\" record to create a report/dashboard linked to "
                           "this business-object?\r\nPlease pick a report type:")))
        return;
    const int location =
        DBObject()->PickTypesIDLinkedToTable(QStringLiteral("Resources"), QStringLiteral("LocationID"));
    const QString name = GlobalDialogs()->GetStringInput(
        TableName() + QStringLiteral(" dashboard"), QStringLiteral("Type a provisional name for the report"));
    const int component =
        DBObject()->PickTypesIDLinkedToTable(QStringLiteral("Resources"), QStringLiteral("ComponentID"));
    QString sql;
    // The second question comes only when the first is refused. When both are refused the SQL
    // stays empty.
    if (GlobalDialogs()->SimpleCheck(QStringLiteral(
            "Use the ViewScript of this BusinessObject as the starting point for the SQL in this Resource?")))
        sql = ViewScript;
    else if (GlobalDialogs()->SimpleCheck(QStringLiteral("Use the DisplayScript of this BusinessObject as "
                                                         "the starting point for the SQL in this Resource?")))
        sql = DisplayScript;
    TEngineConnection *c = DBObject()->Connection();
    if (!c)
        return;
    int id = 0;
    try {
        // A location or component that was not picked, 0 or less, is stored as NULL. RETURNING
        // hands back the new ID from the same statement; with no row returned the ID would be 0.
        id =
            c->Query(QStringLiteral(
                         " INSERT INTO \"Resources\" (\"Name\", \"LocationID\", \"ComponentID\", \"SQLStr\", "
                         "\"AuthorID\", \"LinkTable\") VALUES (:Name, :Location, :Component, :SQL, :Author, "
                         ":LinkTable) RETURNING \"ID\" "),
                     {{QStringLiteral("Name"), name},
                      {QStringLiteral("Location"), location > 0 ? QVariant(location) : QVariant()},
                      {QStringLiteral("Component"), component > 0 ? QVariant(component) : QVariant()},
                      {QStringLiteral("SQL"), sql},
                      {QStringLiteral("Author"), DBObject()->FAuthorID},
                      {QStringLiteral("LinkTable"), TableName()}})
                .Rows.value(0)
                .value(0)
                .toInt();
    } catch (const std::exception &e) {
        // After a failed insert there is no record to open, so the method ends with the message.
        GlobalDialogs()->ShowMessage(ExceptionMessage(e));
        return;
    }
    if (TvqBusinessObject *bo = BusinessObjectList()->BusinessObjectByName(QStringLiteral("Resources"))) {
        bo->SetParent(nullptr);
        bo->Execute(id);
    }
}

void TvqTableBlock::DisplayRawDataClick()
{
    TvqListGridForm *g = GridWindow(RawDataGrid, TableName() + QStringLiteral("ModellerRawDataGrid"),
                                    QSize(Screen().width() * 2 / 3, Screen().height() * 2 / 3));
    g->SetSQLStr(QStringLiteral(" SELECT * FROM %1 ").arg(Q(TableName())));
    g->show();
}

// The SQL is placed in the modeller's script pane as text and is not run here.
void TvqTableBlock::ReverseEngineerBusinessObjectToSQLClick()
{
    if (!GlobalDialogs()->SimpleCheck(
            QStringLiteral("Export this data-record to a SQL file which can be used in another database "
                           "system.\rResult will "
                           "be shown in the DB Utility, where it can be edited and saved.\rAre You sure?"))) {
        GlobalDialogs()->ShowMessage(QStringLiteral("Process cancelled"));
        return;
    }
    const QString sql = DBObject()->ReverseEngineerBusinessObjectToSQL(TableName());
    if (!sql.isEmpty() && Modeller())
        Modeller()->AddExecSQL(sql);
}

// ---------------------------------------------------------------------------------------------
// Functions and procedures

TvqRoutinesBlock::TvqRoutinesBlock(TvqDBModeller *aModeller, const QString &aDatabaseName, bool aFunctions)
    : TvqBaseDatabaseBlock(aModeller, aDatabaseName), FFunctions(aFunctions)
{
    FDatabaseBlockType = aFunctions ? QStringLiteral("FUNCTIONS") : QStringLiteral("PROCEDURES");
    Color = BGR(aFunctions ? 0xC8EAF7 : 0xF7DCC8);
    SelColor = BGR(aFunctions ? 0x79ADCA : 0xCA9C6F);
    // Comes last because it sizes the block to its title, which for a database named sales reads
    // "SALES" FUNCTIONS, with the name in quotes.
    SetClassName(u'"' + aDatabaseName.toUpper() + QStringLiteral("\" ") + FDatabaseBlockType);
}

// Lists the routines as attributes and gives each a note with its source. It goes through the rows
// twice, because the notes are placed by the block's width, which FitSize sets after the last row
// is added.
void TvqRoutinesBlock::Load()
{
    Clear();
    std::unique_ptr<TMemDataSet> rows = ExecQRows(
        FFunctions
            ? QStringLiteral(
                  " SELECT \"Name\", CONCAT(\"Type\", IF(\"Length\" IS NULL OR \"Length\" = 0, '', "
                  "CONCAT('(', "
                  "\"Length\", ')')), IF(\"ModuleName\" IS NULL, '', CONCAT(' ', \"ModuleName\"))) AS "
                  "\"Type\", \"CreateSQL\" FROM Information.Functions ORDER BY \"Name\" ")
            : QStringLiteral(
                  " SELECT \"Name\", \"Implementation\" AS \"Type\", \"Definition\" AS \"CreateSQL\" FROM "
                  "Information.Procedures ORDER BY \"Name\" "));
    if (!rows->Active())
        return;
    const int n = rows->RecordCount();
    const double h = 17.0 * n + 20;
    // Turns distances into percentages of the height. For 10 routines h is 190, so the increment
    // is about 2.77 and the start is 24 / 190 * 100 + 1.39, rounded to 14. With no routines h is
    // still 20, so the division holds.
    LinkIncrement = 5.27 / h * 100;
    FDefLinkPosition = std::nearbyint(24 / h * 100 + LinkIncrement / 2);
    for (rows->First(); !rows->Eof(); rows->Next())
        AddAttribute(Str(*rows, "Name"), Str(*rows, "Type"));
    FitSize();
    for (rows->First(); !rows->Eof(); rows->Next()) {
        // Taken one after the other in separate variables, since the arguments of a single call
        // may be evaluated in any order.
        const double p1 = DefLinkPosition(), p2 = DefLinkPosition(), p3 = DefLinkPosition();
        TvqSQLCommentBlock *note =
            AddNote(Str(*rows, "CreateSQL"), QPointF(p1 * 4 + x() + Width() + 30, p2 * 4 + y()),
                    QPointF(100, p3), QPointF(0, 30), Color, Qt::black, 1, 480, 16);
        note->BlockName =
            (FFunctions ? QStringLiteral("Function: ") : QStringLiteral("Procedure: ")) + Str(*rows, "Name");
    }
}

// Keeps the position in a section for each kind of block, with Top and Left as plain keys, whereas
// the tables share one section and put their name in the key.
void TvqRoutinesBlock::Save()
{
    TvqBaseDatabaseBlock::Save();
    if (SysIni()) {
        const QString section =
            QStringLiteral("SystemModeller") +
            (FFunctions ? QStringLiteral("TvqFunctionsBlock") : QStringLiteral("TvqProceduresBlock"));
        SysIni()->WriteFloat(section, QStringLiteral("Top"), y(), true);
        SysIni()->WriteFloat(section, QStringLiteral("Left"), x(), true);
    }
    SavingMessage =
        FFunctions ? QStringLiteral("Functions Save Complete") : QStringLiteral("Procedures Save Complete");
}

// ---------------------------------------------------------------------------------------------
// Notes and lines

TvqSQLCommentBlock::TvqSQLCommentBlock(TvqBaseDatabaseBlock *aParentBlock) : ParentBlock(aParentBlock)
{
    Transient = true;
    SetTransparency(5);
    Font = QFont(QStringLiteral("Courier New"), 8);
    TextAlign = Qt::AlignLeft | Qt::AlignTop;
    WordWrap = true;
    // A note has a fixed size, so text that does not fit is cut at its edge and not drawn over its
    // neighbours.
    ClipText = true;
    SetRestriction(crNoDelete, true);
    PopupMenu = new TvqPopupMenu(nullptr);
    connect(this, &QObject::destroyed, PopupMenu, &QObject::deleteLater);
    PopupMenu->AddItem(
        QStringLiteral("Append SQL to editor window"), [this](QObject *) { AppendSQLClick(); }, QString(),
        16);
}

void TvqSQLCommentBlock::SetSQLStr(const QString &aText)
{
    SetText(aText);
}

// Adds a Close item at each call, so it is meant to be called once, as AddNote does. Closing only
// folds the note away on the parent's side; a click on the point brings it back.
void TvqSQLCommentBlock::SetOriginLinkPoint(int aPoint)
{
    OriginLinkPoint = aPoint;
    PopupMenu->AddItem(
        QStringLiteral("Close"),
        [this](QObject *) {
            if (ParentBlock)
                ParentBlock->SetCollapsed(OriginLinkPoint, true);
        },
        QString(), 0);
}

void TvqSQLCommentBlock::AppendSQLClick()
{
    if (!ParentBlock || !ParentBlock->Modeller())
        return;
    TvqDBModeller *m = ParentBlock->Modeller();
    TvqSyntaxEdit *pane = m->ExecScriptMemo();
    m->ShowExecScript();
    // The exclamation mark ends the text as a statement of its own, so that it does not run into
    // what is appended next.
    m->AddExecSQL(SQLStr() + QStringLiteral("!"));
    Q_UNUSED(pane);
}

TvqConstraintLine::TvqConstraintLine()
{
    Transient = true;
    SetRestriction(crNoSelect, true);
}

// Sets the line's looks from its target table and constraint, which must be filled in before. The
// tests run from general to specific and later ones override earlier ones, so their order decides.
void TvqConstraintLine::SetPens(int aLineWidth)
{
    static const QStringList people{QStringLiteral("People"),    QStringLiteral("Staff"),
                                    QStringLiteral("Farmers"),   QStringLiteral("Organisations"),
                                    QStringLiteral("Customers"), QStringLiteral("Suppliers")};
    if (TargetTable == QLatin1String("Types")) {
        Pen = QPen(Qt::black, 1, Qt::DashDotLine);
        SelectedPen = QPen(Qt::black, 3, Qt::DashDotLine);
    } else if (TargetTable == QLatin1String("Status")) {
        Pen = QPen(BGR(0x808080), 1, Qt::DashDotLine);
        SelectedPen = QPen(BGR(0x808080), 3, Qt::DashDotLine);
    } else {
        Pen = QPen(BGR(0x8083C6), aLineWidth, Qt::DotLine);
        SelectedPen = QPen(BGR(0x8083C6), aLineWidth + 3, Qt::SolidLine);
    }
    // Replaces the general dotted style for these targets, so this test has to come after it.
    if (people.contains(TargetTable)) {
        Pen = QPen(BGR(0x6BC270), aLineWidth + 1, Qt::DashLine);
        SelectedPen = QPen(BGR(0x6BC270), aLineWidth + 3, Qt::SolidLine);
    }
    // A key on ID ties an extension to its master and looks the same whatever the target: a link
    // to Staff on ID is solid and 2 wide, not dashed.
    if (ConstraintName == QLatin1String("ID")) {
        Pen = QPen(BGR(0xF0CAA6), 2, Qt::SolidLine);
        SelectedPen = QPen(BGR(0xF0CAA6), 4, Qt::SolidLine);
    }
    // Changes the widths only, so the colour and style chosen above stay. With aLineWidth 1 the
    // line is 2 wide, and 4 when selected.
    if (TargetTable == QLatin1String("Products")) {
        Pen.setWidth(aLineWidth + 1);
        SelectedPen.setWidth(aLineWidth + 3);
    }
}

// Describes the link as text with its parts on separate lines; the description line is left out
// when there is none.
QString TvqConstraintLine::ToString() const
{
    QString s =
        TableName + QStringLiteral(" linked to ") + TargetTable + QStringLiteral("\ron ") + ConstraintName;
    if (!Description.isEmpty())
        s += QStringLiteral("\rDescription: ") + Description;
    return s;
}
