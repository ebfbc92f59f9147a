// Work surfaces: the editor's commands, the drawing text and its flexible blocks; records placed as
// blocks in their kind's area with stacks and linked blocks; design mode storing the layout; the
// calendar moving records by days.
#include "data/uDB.h"
#include "data/uEntities.h"
#include "data/uResources.h"
#include "data/uSystemDB.h"
#include "forms/uFormsHooks.h"
#include "forms/uToolWindows.h"
#include "foundation/uToolbars.h"
#include "tests/controls/editors_fixture.h"
#include "tests/support/ServerFixture.h"
#include "views/uViewsHooks.h"
#include "views/uWorkSurfaces.h"

#include <QAction>
#include <QBuffer>
#include <QCalendarWidget>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QRadioButton>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Finds a menu entry by its captions, one per level, compared exactly. Returns null if a caption
// is not found. Most callers trigger the result at once, so a renamed entry shows up as a crash
// there. The path must hold at least one caption.
QAction *Item(QMenu *aMenu, const QStringList &aPath)
{
    for (QAction *a : aMenu->actions()) {
        if (a->text() != aPath.first())
            continue;
        if (aPath.size() == 1)
            return a;
        // Goes down with the rest of the path: {"Zoom", "Zoom In"} looks for "Zoom In" inside the
        // "Zoom" submenu. The answer of the first matching submenu is final; later entries with
        // the same caption are not tried.
        if (a->menu())
            return Item(a->menu(), aPath.mid(1));
    }
    return nullptr;
}

// Makes a control from its class name. Null comes back both for an unknown name and for a control
// that is not a T. The caller has to give the result an owner, either a diagram or a smart
// pointer.
template <class T> T *Make(const QString &aClass)
{
    const TvqDiagramClass *c = DiagramClass(aClass);
    return c ? qobject_cast<T *>(c->Make()) : nullptr;
}

// Returns the corner points of the block's first subpath in its own unit space, so the block's
// size on the diagram plays no part. A path without subpaths gives an empty list.
QList<QPointF> Outline(const TvqDiagramBlock &aBlock)
{
    const QList<QPolygonF> polygons = aBlock.UnitPath().toSubpathPolygons();
    QList<QPointF> points = polygons.value(0);
    // A closed subpath repeats its first point at the end. Dropping that copy lets the expected
    // lists name each corner once, while an open line keeps its last point.
    if (points.size() > 1 && points.first() == points.last())
        points.removeLast();
    return points;
}

// A fresh form for each test, used for the editor alone; the tests that need records are built on
// WorkSurfaceData further down.
class WorkSurfaceEditor : public TDialogTest
{
  protected:
    void SetUp() override
    {
        TDialogTest::SetUp();
        TvqBOWorkSurfaceForm::AddAllObjects();
        Form = std::make_unique<TvqWorkSurfaceForm>(nullptr);
    }
    // The form is destroyed before the base class tears down, so that it does not outlive what
    // TDialogTest set up for it.
    void TearDown() override
    {
        Form.reset();
        TDialogTest::TearDown();
    }
    // The diagram receives the control and the test keeps a plain pointer to change and check it.
    // The result of Make is passed on unchecked, so the name must exist and fit T.
    template <class T> T *Add(const QString &aClass)
    {
        T *c = Make<T>(aClass);
        Form->Diagram->AddControl(c);
        return c;
    }
    std::unique_ptr<TvqWorkSurfaceForm> Form;
    // Holds the drawings that the tests save and load; the directory is deleted together with the
    // fixture.
    QTemporaryDir Files;
};

// Three steps in view mode go from 100 to 130, and three in design mode from 100 to 160. The zoom
// is set back to 100 in between because both halves use the same form.
TEST_F(WorkSurfaceEditor, ZoomInStepsByTenInViewAndTwentyInDesign)
{
    for (int i = 0; i < 3; ++i)
        Item(Form->pmBaseDiagram, {QStringLiteral("Zoom"), QStringLiteral("Zoom In")})->trigger();
    EXPECT_EQ(Form->Diagram->Zoom(), 130);
    Form->Diagram->SetZoom(100);
    Form->StartEditing();
    for (int i = 0; i < 3; ++i)
        Item(Form->pmDesigningDiagram, {QStringLiteral("Zoom"), QStringLiteral("Zoom In")})->trigger();
    EXPECT_EQ(Form->Diagram->Zoom(), 160);
    // The caption carries the current percentage and is checked after the menu has been prepared,
    // so it must follow the zoom reached by the three steps.
    Form->PrepareDesigningMenu();
    EXPECT_EQ(Form->miPickZoomD->text(), QStringLiteral("Pick Zoom Percentage (160%)"));
}

// Each command of the design menu shows a picture of its own, not the one placeholder.
TEST_F(WorkSurfaceEditor, DesignCommandsShowPicturesOfTheirOwn)
{
    const QStringList names{"dGrid", "dCut",  "dCopy",       "dBringToFront", "dSendToBack",
                            "dUndo", "dRedo", "dShapeColor", "dShadow",       "dCentreHoriz"};
    // Maps a hash of each picture's pixels to the command that showed it first, so a clash can
    // name both commands.
    QHash<qint64, QString> seen;
    for (const QString &name : names) {
        QAction *a = Form->FDiagramActions.value(name);
        ASSERT_TRUE(a) << name.toStdString();
        ASSERT_FALSE(a->icon().isNull()) << name.toStdString();
        const QImage picture = a->icon().pixmap(16, 16).toImage();
        // The hash covers the raw bytes of the 16 by 16 image, so two commands sharing one picture
        // get the same key even if their icons are separate objects.
        const qint64 key =
            qHash(QByteArray(reinterpret_cast<const char *>(picture.constBits()), picture.sizeInBytes()));
        EXPECT_FALSE(seen.contains(key))
            << name.toStdString() << " shows the picture of " << seen.value(key).toStdString();
        seen.insert(key, name);
    }
}

// The selected pen is drawn wider than the normal one, and a new width must keep that difference:
// 4 - 2 = 2 before, so a width of 5 gives 5 + 2 = 7.
TEST_F(WorkSurfaceEditor, LineWidthKeepsTheSelectedPensDistance)
{
    Form->SetLineWidth(); // nothing selected: nothing asked
    EXPECT_TRUE(Responder.Asked.isEmpty());
    auto *line = Add<TvqDiagramLine>(QStringLiteral("TvqSimpleLine"));
    auto *block = Add<TvqDiagramBlock>(QStringLiteral("TvqRectangleBlock"));
    ASSERT_EQ(line->Pen.width(), 2);
    ASSERT_EQ(line->SelectedPen.width(), 4);
    line->setSelected(true);
    block->setSelected(true);
    Responder.AnswerFor(TvqDialogKind::Integer, 5);
    Form->SetLineWidth();
    EXPECT_EQ(line->Pen.width(), 5);
    EXPECT_EQ(line->SelectedPen.width(), 7);
    EXPECT_EQ(block->Pen.width(), 5);
    // The dialog comes once for the whole selection and opens with 3. That is the block's width
    // and not the line's 2, although the line was added and selected first.
    const auto asked = Responder.AskedOf(TvqDialogKind::Integer);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].Value.toInt(), 3); // the first selected block's width
    Form->Diagram->UndoStack()->undo();
    // The line is taken from the diagram again instead of through the earlier pointer, so the
    // check holds even if undo rebuilds the controls.
    EXPECT_EQ(Form->Diagram->Lines().value(0)->SelectedPen.width(), 4);
}

TEST_F(WorkSurfaceEditor, LineStyleGoesToBlocksAndLines)
{
    // An empty Pick matches none of the radio buttons, so the second case accepts the dialog with
    // its preset choice, which is the solid line.
    const struct
    {
        QString Pick;
        Qt::PenStyle Style;
    } cases[] = {{QStringLiteral("Dash Dot"), Qt::DashDotLine}, {QString(), Qt::SolidLine}};
    for (const auto &c : cases) {
        // Both cases share one form, so the controls of the case before are removed first.
        Form->Diagram->Clear();
        auto *line = Add<TvqDiagramLine>(QStringLiteral("TvqBezierLine"));
        auto *block = Add<TvqDiagramBlock>(QStringLiteral("TvqEllipseBlock"));
        // The block starts dotted, a style that neither case expects, so a command that changed
        // nothing would be noticed.
        block->Pen.setStyle(Qt::DotLine);
        line->setSelected(true);
        block->setSelected(true);
        // Plays the user in the dialog: ticks the button with the wanted caption, if there is one,
        // and accepts. The caption is copied into the lambda, which runs later, inside
        // SetLineStyle.
        Drivers << [pick = c.Pick](QDialog &aDialog) {
            for (QRadioButton *b : aDialog.findChildren<QRadioButton *>())
                if (b->text() == pick)
                    b->setChecked(true);
            return int(QDialog::Accepted);
        };
        Form->SetLineStyle();
        EXPECT_EQ(block->Pen.style(), c.Style) << c.Pick.toStdString();
        EXPECT_EQ(line->Pen.style(), c.Style);
        EXPECT_EQ(line->SelectedPen.style(), c.Style);
        // The dialog is kept with its last choice; the next case starts from its first state.
        if (Form->LineStyleSelector)
            Form->LineStyleSelector->rgLineStyle.last()->setChecked(true);
    }
}

// One control of every "Workflow" class and some changed flexible values are saved, loaded into a
// second form and compared, first part by part and then as whole texts.
TEST_F(WorkSurfaceEditor, EveryPaletteClassAndTheFlexibleValuesSurviveAFile)
{
    QStringList classes;
    for (const TvqDiagramClass &c : DiagramClasses(QStringLiteral("Workflow"))) {
        classes << c.Name;
        TvqDiagramControl *made = c.Make();
        Form->Diagram->AddControl(made);
        // Blocks are spread out, the n-th control at (10n, 7n), so that a lost or swapped position
        // would show in the text comparison at the end. Lines are left where they were made.
        if (auto *b = qobject_cast<TvqDiagramBlock *>(made))
            b->setPos(classes.size() * 10, classes.size() * 7);
    }
    // Ties the test to the size of the palette: adding or removing a "Workflow" class means
    // changing this number.
    ASSERT_EQ(classes.size(), 28);
    TvqFlexibleTBlock *t = nullptr;
    TvqFlexiblePolygonBlock *hopper = nullptr;
    for (TvqDiagramBlock *b : Form->Diagram->Blocks()) {
        // Keeps the first block of each flexible kind; once found, the pointer is no longer
        // replaced.
        t = t ? t : qobject_cast<TvqFlexibleTBlock *>(b);
        hopper = hopper ? hopper : qobject_cast<TvqFlexiblePolygonBlock *>(b);
    }
    ASSERT_TRUE(t && hopper);
    // Values that differ from those of a new block, so that a value missing from the file cannot
    // pass by falling back to its default. 33.5 also checks that the fraction is kept.
    t->SetShaftLength(33.5);
    t->SetShaftWidth(12);
    t->SetMaxShaftWidth(70);
    // A new hopper has its lower corners 20 in from the sides; moving the handle 15 to the right
    // gives 35.
    hopper->DragExtraHandle(QPointF(15, 0), true);
    ASSERT_EQ(hopper->PolyLen, 35);
    const QString file = Files.filePath(QStringLiteral("drawing.xml"));
    Responder.AnswerFor(TvqDialogKind::SaveFile, file);
    Form->SetDiagramModified(true);
    Form->SaveDiagram();
    EXPECT_FALSE(Form->DiagramModified());

    // The second form goes into design mode and out again, and its modified mark is cleared, so
    // that LoadDiagram goes straight to the file dialog without asking about lost changes.
    TvqWorkSurfaceForm other(nullptr);
    other.StartEditing();
    other.StopEditing();
    other.SetDiagramModified(false);
    Responder.AnswerFor(TvqDialogKind::OpenFile, file);
    other.LoadDiagram();
    QStringList loaded;
    for (TvqDiagramControl *c : other.Diagram->Controls())
        loaded << c->ClassName();
    // Both lists are sorted because this check is about which classes came back, not about their
    // order.
    loaded.sort();
    classes.sort();
    EXPECT_EQ(loaded, classes);
    // The second form is in view mode, so the controls that were just loaded must be locked
    // against moving too.
    for (TvqDiagramControl *c : other.Diagram->Controls())
        EXPECT_TRUE(c->HasRestriction(crNoMove)) << c->ClassName().toStdString();
    for (TvqDiagramBlock *b : other.Diagram->Blocks()) {
        if (auto *t2 = qobject_cast<TvqFlexibleTBlock *>(b)) {
            EXPECT_EQ(t2->ShaftLength, 33.5);
            EXPECT_EQ(t2->ShaftWidth, 12);
            EXPECT_EQ(t2->MaxShaftWidth, 70);
            // Comparing the outline as well shows that the loaded values were used to rebuild the
            // shape and not merely stored in the fields.
            EXPECT_EQ(Outline(*t2), Outline(*t));
        }
        if (auto *h2 = qobject_cast<TvqFlexiblePolygonBlock *>(b)) {
            EXPECT_EQ(h2->PolyLen, 35);
        }
    }
    // The loaded drawing is locked and the source is not. Freezing the source puts both in the
    // same state, so that the texts can be compared whole.
    Form->SetFrozen(true);
    EXPECT_EQ(other.Diagram->SaveToText().toStdString(), Form->Diagram->SaveToText().toStdString());
}

// A new T block has a shaft length of 60 and a width of 40, as the untouched columns of the table
// show. A value outside the limits is pulled to the nearest one, and moving a limit pulls the
// present value along.
TEST_F(WorkSurfaceEditor, TheShaftClampsToItsLimits)
{
    // For example, a length of 120 stops at 95 and -5 at 0, and a width of 1 is raised to 5.
    // Lowering the maximum length to 50 shortens the 60 to 50, and raising the minimum to 70
    // lengthens it to 70.
    const struct
    {
        const char *Set;
        double Value, Length, Width;
    } cases[] = {{"MaxShaftLength", 50, 50, 40}, {"MinShaftLength", 70, 70, 40}, {"ShaftLength", 120, 95, 40},
                 {"ShaftWidth", 1, 60, 5},       {"MaxShaftWidth", 30, 60, 30},  {"ShaftLength", -5, 0, 40}};
    for (const auto &c : cases) {
        // A new block for each case, so that a limit moved in one does not affect the next.
        TvqFlexibleTBlock t;
        const QString set = QString::fromLatin1(c.Set);
        // Picks the setter by name. The last branch takes whatever is left over, so a case with
        // another setter needs its own branch here, or it would silently set the maximum width.
        if (set == QLatin1String("MaxShaftLength"))
            t.SetMaxShaftLength(c.Value);
        else if (set == QLatin1String("MinShaftLength"))
            t.SetMinShaftLength(c.Value);
        else if (set == QLatin1String("ShaftLength"))
            t.SetShaftLength(c.Value);
        else if (set == QLatin1String("ShaftWidth"))
            t.SetShaftWidth(c.Value);
        else
            t.SetMaxShaftWidth(c.Value);
        EXPECT_EQ(t.ShaftLength, c.Length) << c.Set;
        EXPECT_EQ(t.ShaftWidth, c.Width) << c.Set;
        EXPECT_EQ(t.LinkPoints.size(), 2);
    }
}

// The points lie in a unit space from 0 to 100 in both directions, whatever the size of the block:
// the processing block measures 200 by 100, yet its outline still ends at 100.
TEST_F(WorkSurfaceEditor, OwnOutlinesAsPointLists)
{
    std::unique_ptr<TvqDiagramBlock> processing(Make<TvqDiagramBlock>(QStringLiteral("TvqProcessingBlock")));
    EXPECT_EQ(Outline(*processing), (QList<QPointF>{{0, 30},
                                                    {25, 30},
                                                    {25, 0},
                                                    {75, 0},
                                                    {75, 30},
                                                    {100, 30},
                                                    {100, 70},
                                                    {75, 70},
                                                    {75, 100},
                                                    {25, 100},
                                                    {25, 70},
                                                    {0, 70}}));
    EXPECT_EQ(processing->Width(), 200);
    EXPECT_EQ(processing->Height(), 100);
    TvqFlexibleTBlock t;
    // The defaults can be read from the points: the shaft runs 60 to the right, where the crossbar
    // begins, and its width of 40 is centred between y = 30 and y = 70, as (100 - 40) / 2 = 30.
    EXPECT_EQ(
        Outline(t),
        (QList<QPointF>{{0, 30}, {60, 30}, {60, 0}, {100, 0}, {100, 100}, {60, 100}, {60, 70}, {0, 70}}));
    TvqFlexiblePolygonBlock hopper;
    EXPECT_EQ(Outline(hopper), (QList<QPointF>{{0, 0}, {100, 0}, {80, 90}, {20, 90}}));
    std::unique_ptr<TvqDiagramBlock> lx(Make<TvqDiagramBlock>(QStringLiteral("TvqElectricityBlock")));
    // An open zigzag: its first and last points differ, so Outline removes nothing and all five
    // points remain.
    EXPECT_EQ(Outline(*lx), (QList<QPointF>{{0, 70}, {25, 10}, {50, 70}, {75, 10}, {100, 70}}));
    EXPECT_EQ(lx->Pen.width(), 5);
    EXPECT_TRUE(lx->HasRestriction(crKeepRatio));
}

// Loading and closing both ask first while the drawing is modified. "No" stops the action before
// anything happens, and "Yes" lets it go on.
TEST_F(WorkSurfaceEditor, AModifiedDrawingIsOnlyLostAfterYes)
{
    Form->SetDiagramModified(true);
    EXPECT_TRUE(Form->miSaveDiagram->isEnabled());
    Responder.AnswerFor(TvqDialogKind::Check, false);
    Form->LoadDiagram();
    // The question comes before the file dialog, so after "No" the user is not asked for a file at
    // all.
    EXPECT_TRUE(Responder.AskedOf(TvqDialogKind::OpenFile).isEmpty());
    EXPECT_EQ(Responder.AskedOf(TvqDialogKind::Check).value(0).Text,
              QStringLiteral("Are you sure?\rDiagram has been modified, if you load changes will be lost."));
    Form->show();
    Responder.AnswerFor(TvqDialogKind::Check, false);
    Form->close();
    // The refused close leaves the form open, and the drawing is still marked as modified for the
    // next attempt.
    EXPECT_TRUE(Form->isVisible());
    EXPECT_EQ(
        Responder.AskedOf(TvqDialogKind::Check).value(1).Text,
        QStringLiteral("Exit: Are you sure?\rDiagram has been modified, if you exit changes will be lost."));
    Responder.AnswerFor(TvqDialogKind::Check, true);
    Form->close();
    EXPECT_FALSE(Form->isVisible());
    Form->SetDiagramModified(false);
    Form->show();
    Form->close(); // nothing to lose: no question
    // The three questions are the refused load, the refused close and the accepted close; the
    // close of the unmodified drawing adds none.
    EXPECT_EQ(Responder.AskedOf(TvqDialogKind::Check).size(), 3);
}

// A file is loaded completely or not at all: whatever is wrong with it, the drawing stays as it
// was and the user gets one message.
TEST_F(WorkSurfaceEditor, AnUnreadableFileLeavesTheDrawingAsItWas)
{
    Add<TvqDiagramBlock>(QStringLiteral("TvqCubeBlock"))->SetText(QStringLiteral("kept"));
    // Frozen before the text is taken, so that the text before and the texts after the failed
    // loads describe the drawing in the same state.
    Form->SetFrozen(true);
    const QString before = Form->Diagram->SaveToText();
    // In order: plain text, text in another format, an unknown class, a position that is no
    // number, and a well-formed drawing padded with 10 * 1024 * 1024 spaces, which has to be
    // refused for its size.
    const QList<QByteArray> contents = {
        QByteArray("not a drawing at all"), QByteArray("object TatDiagram\r  Left = 0\rend"),
        QByteArray("<Drawing><Block class=\"TvqNoSuchBlock\"/></Drawing>"),
        QByteArray("<Drawing><Block class=\"TvqCubeBlock\" x=\"abc\"/></Drawing>"),
        QByteArray("<Drawing>") + QByteArray(10 * 1024 * 1024, ' ') + QByteArray("</Drawing>")};
    for (int i = 0; i < contents.size(); ++i) {
        const QString file = Files.filePath(QStringLiteral("bad%1.xml").arg(i));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(contents[i]);
        f.close();
        Responder.AnswerFor(TvqDialogKind::OpenFile, file);
        Form->LoadDiagram();
        EXPECT_EQ(Form->Diagram->SaveToText().toStdString(), before.toStdString()) << i;
        // The messages add up over the loop, so after file i there must be i + 1 of them: one for
        // each file and no more.
        EXPECT_EQ(Told(TvqDialogKind::Message).size(), i + 1) << i;
    }
}

// One navigator window serves all work surfaces. Opening it for another diagram returns the same
// window, now with the scene and background colour of that diagram.
TEST_F(WorkSurfaceEditor, TheNavigatorShowsTheDiagramInItsColour)
{
    Form->Diagram->SetColor(QColor(Qt::yellow));
    Item(Form->pmBaseDiagram, {QStringLiteral("Show Diagram Navigator")})->trigger();
    TvqDiagramNavigatorForm *nav = TvqDiagramNavigatorForm::Instance();
    ASSERT_TRUE(nav);
    EXPECT_EQ(nav->DiagramNavigator->scene(), Form->Diagram->Scene());
    TvqWorkSurfaceForm second(nullptr);
    second.Diagram->SetColor(QColor(Qt::green));
    EXPECT_EQ(TvqDiagramNavigatorForm::Execute(second.Diagram), nav);
    EXPECT_EQ(nav->DiagramNavigator->scene(), second.Diagram->Scene());
    EXPECT_EQ(nav->DiagramNavigator->backgroundBrush().color(), QColor(Qt::green));
    // Closed while the second form still exists, since the navigator is showing that form's scene.
    nav->close();
}

// An empty text gives a kind its defaults, written out one per line with \r after each. The order
// and the line ends matter, because the text is compared whole.
TEST_F(WorkSurfaceEditor, ThePropertiesTextIsWrittenAsStored)
{
    TvqItemBlockProperties kind;
    kind.SetObjectProperties(QString());
    EXPECT_EQ(kind.PropertiesText(),
              QStringLiteral("[Properties]\rBoundsTop=100\rBoundsLeft=100\rBoundsHeight=1000\r"
                             "BoundsWidth=1000\rStackXShift=30\rStackYShift=0\rHeight=120\r"
                             "Width=80\r"));
    kind.SetObjectProperties(QStringLiteral("[Properties]\rBoundsLeft=20\rStackXShift=30.5\r"));
    EXPECT_EQ(kind.Left(), 20);
    // The fraction is written back with a point, just as it was read.
    EXPECT_TRUE(kind.PropertiesText().contains(QStringLiteral("\rStackXShift=30.5\r")));
    // The text leaves out the block's own width, which stays at 80. An area of 50 cannot hold it,
    // so the user is told.
    kind.SetObjectProperties(QStringLiteral("[Properties]\rBoundsWidth=50\r"));
    EXPECT_EQ(Told(TvqDialogKind::Message),
              QStringList{QStringLiteral(
                  "Block has been set with Boundary-Area narrower than itself, please change")});
}

// ---------------------------------------------------------------------------------------------
// On the real server

class WorkSurfaceData : public TEditorsTest
{
  protected:
    // Tables are made once per run, while rows, resources and settings are cleared for every test.
    // The user ends up at level 50, above the ordinary test tables and below WsSecret.
    void SetUp() override
    {
        TEditorsTest::SetUp();
        StartForms();
        StartViews();
        // Static, so the CREATE statements run for the first test alone; a second run would fail
        // on tables that already exist.
        static bool made = false;
        if (!made) {
            made = true;
            Side().Exec(QStringLiteral(
                "CREATE TABLE \"WsTasks\" (\"ID\" INT NOT NULL DEFAULT 0, \"Name\" VARCHAR(60), \"Cnt\" "
                "INT, \"StateID\" INT, \"DateStart\" DATETIME, \"DateEnd\" DATETIME, PRIMARY KEY "
                "(\"ID\"))"));
            // Gives a new record its ID on the server when it arrives without one or with 0, which
            // lets a test add a record through the form. Rows with an ID of their own keep it.
            Side().Exec(QStringLiteral(
                "CREATE TRIGGER \"WsTasks_UID\" BEFORE INSERT ON \"WsTasks\" FOR EACH ROW BEGIN IF "
                "NEW.\"ID\" IS NULL OR NEW.\"ID\" = 0 THEN SET NEW.\"ID\" = UID(); END IF; END"));
            Side().Exec(QStringLiteral("CREATE TABLE \"WsPlans\" (\"ID\" INT NOT NULL, \"Name\" VARCHAR(60), "
                                       "\"DatePlanned\" DATETIME, PRIMARY KEY (\"ID\"))"));
            Side().Exec(QStringLiteral("CREATE TABLE \"WsSecret\" (\"ID\" INT NOT NULL, \"Name\" "
                                       "VARCHAR(60), PRIMARY KEY (\"ID\"))"));
            // "Name" may not be null and has no default, so posting a record without a name fails.
            // AnAddWhosePostFailsPlacesNoBlock depends on this.
            Side().Exec(QStringLiteral("CREATE TABLE \"WsStrict\" (\"ID\" INT NOT NULL DEFAULT 0, \"Name\" "
                                       "VARCHAR(60) NOT NULL, PRIMARY KEY (\"ID\"))"));
        }
        for (const char *t : {"WsTasks", "WsPlans", "WsSecret", "WsStrict"})
            Side().Exec(QStringLiteral("DELETE FROM \"%1\"").arg(QString::fromLatin1(t)));
        Side().Exec(QStringLiteral("DELETE FROM \"Comments\" WHERE \"LinkTable\" = 'WsTasks'"));
        Side().Exec(QStringLiteral("DELETE FROM \"Images\" WHERE \"LinkTable\" = 'WsTasks'"));
        Side().Exec(
            QStringLiteral("DELETE FROM \"EditHistory\" WHERE \"LinkTable\" IN ('WsTasks', 'WsPlans')"));
        Side().Exec(QStringLiteral("DELETE FROM \"Resources\" WHERE \"Name\" = 'Floor'"));
        // The surface's per-user settings start from their defaults.
        SettingsTeardown();
        // The kinds a user has unticked are remembered between forms. Without this, a kind hidden
        // by one test would stay hidden in the next.
        TestConnection(QStringLiteral("SystemDB"))
            ->Exec(QStringLiteral("DELETE FROM \"ConfigurationSettings\" WHERE \"SectionName\" IN ('Floor', "
                                  "'FloorWhatToShow')"));
        for (const char *t : {"WsTasks", "WsPlans", "WsSecret", "WsStrict"})
            AddBusinessObject(QString::fromLatin1(t), QString());
        Side().Exec(QStringLiteral(
            "UPDATE \"BusinessObjects\" SET \"SecurityLevel\" = 90 WHERE \"Name\" = 'WsSecret'"));
        // The level is set in the table and also on the object already in memory, so the two agree
        // without loading the business objects again.
        BusinessObjectByName(QStringLiteral("WsSecret"))->SecurityLevel = 90;
        DBObject()->FSecurityLevel = 50;
    }
    void TearDown() override
    {
        // The surface's rows are removed before the base class tears down, while Side() can still
        // be used.
        Side().Exec(QStringLiteral("DELETE FROM \"Resources\" WHERE \"Name\" = 'Floor'"));
        TEditorsTest::TearDown();
    }
    // Adds one row for the surface or for one of its kinds. All of them carry the name 'Floor',
    // which ties the kinds to their surface. TypeID turns the component's name into its ID on the
    // server.
    int AddRow(const QString &aComponent, const QString &aTarget, const QString &aSQL, const QString &aProps)
    {
        Side().Exec(
            QStringLiteral(
                "INSERT INTO \"Resources\" (\"Name\", \"ComponentID\", \"TargetTable\", \"SQLStr\", "
                "\"ObjectProperties\", \"SecurityLevel\") VALUES ('Floor', TypeID(:C), :T, :S, :P, 0)"),
            {{QStringLiteral("C"), aComponent},
             {QStringLiteral("T"), aTarget},
             {QStringLiteral("S"), aSQL},
             {QStringLiteral("P"), aProps}});
        // Takes the highest ID as that of the row just added, which holds as long as IDs rise and
        // nobody else inserts in between.
        return Side().Query(QStringLiteral("SELECT MAX(\"ID\") FROM \"Resources\"")).Rows[0][0].toInt();
    }
    // A surface of one or more kinds; each pair is a target table and its item SQL.
    template <class TForm = TvqBOWorkSurfaceForm>
    std::unique_ptr<TForm> Surface(const QList<std::pair<QString, QString>> &aKinds,
                                   const QString &aProps = QString(),
                                   const QString &aComponent = QStringLiteral("WorkSurface"))
    {
        // The surface's own row comes first, with no target, SQL or properties. The kinds follow
        // in the order given, and aProps goes to every one of them.
        const int id = AddRow(aComponent, QString(), QString(), QString());
        for (const auto &[target, sql] : aKinds)
            AddRow(QStringLiteral("WorkSurface Item"), target, sql, aProps);
        // The resources were read before these rows existed, so they are reopened before the form
        // looks up its ID.
        ResourcesQ()->Reopen();
        auto form = std::make_unique<TForm>(nullptr);
        form->SetResourceID(id);
        return form;
    }
    // Returns either the records' own blocks or the copies stacked behind them, sorted from top to
    // bottom and then from left to right. Tests can therefore index them by place, whatever order
    // the form keeps.
    static QList<TvqItemBlock *> Records(TvqBOWorkSurfaceForm &aForm, bool aStack = false)
    {
        QList<TvqItemBlock *> out;
        for (TvqItemBlock *b : aForm.ItemBlocks())
            if (b->IsStackBlock == aStack)
                out << b;
        std::sort(out.begin(), out.end(), [](TvqItemBlock *a, TvqItemBlock *b) {
            return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
        });
        return out;
    }
    // Adds aCount tasks with rising IDs from aFirstID, named after the ID: Tasks(2) gives 'Task
    // 11' and 'Task 12'. They have no dates.
    void Tasks(int aCount, int aFirstID = 11)
    {
        for (int i = 0; i < aCount; ++i)
            Side().Exec(QStringLiteral(
                            "INSERT INTO \"WsTasks\" (\"ID\", \"Name\", \"Cnt\") VALUES (%1, 'Task %1', 1)")
                            .arg(aFirstID + i));
    }
    // The %d stays in the text for the form to fill in. The order by ID fixes the order in which
    // the blocks are placed, which the position checks count on.
    static inline const QString TasksSQL =
        QStringLiteral("SELECT \"ID\", \"Name\", 'WsTasks' AS \"TableName\" FROM \"WsTasks\" WHERE \"ID\" <> "
                       "%d ORDER BY \"ID\"");
};

// The default area starts at (100, 100) and is 1000 wide; blocks of 80 by 120 stand 10 apart. The
// eleventh begins at 100 + 10 * 90 = 1000 and ends at 1080, inside the edge at 1100.
TEST_F(WorkSurfaceData, DefaultAreasFillARowOfElevenThenWrap)
{
    Tasks(12);
    auto form = Surface({{QStringLiteral("WsTasks"), TasksSQL}});
    form->LoadDiagramItems();
    const QList<TvqItemBlock *> blocks = Records(*form);
    ASSERT_EQ(blocks.size(), 12);
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(blocks[i]->pos(), QPointF(100 + i * 90, 100)) << i;
    // A twelfth block in the first row would end at 1090 + 80 = 1170, past the edge. It starts a
    // new row at the left, at y = 100 + 120 + 10 = 230.
    EXPECT_EQ(blocks[11]->pos(), QPointF(100, 230));
    EXPECT_EQ(blocks[0]->Title(), QStringLiteral("Task 11"));
    EXPECT_TRUE(blocks[0]->HasRestriction(crNoMove));
    // Unticking the kind empties the surface and is kept for the user.
    form->cgWhatToShow->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_TRUE(Records(*form).isEmpty());
    // A second form for the same resource has to find the kind unticked, which shows that the
    // choice was stored and not just held by the first form.
    auto again = std::make_unique<TvqBOWorkSurfaceForm>(nullptr);
    again->SetResourceID(form->ResourceID());
    EXPECT_EQ(again->cgWhatToShow->item(0)->checkState(), Qt::Unchecked);
}

// A "Count" column stacks copies behind a record: a count of 1 adds none, 2 adds one, and 60 stops
// at 51 copies. The area is made very wide so that the long stack, 51 * 30 = 1530, stays in one
// row.
TEST_F(WorkSurfaceData, CountGivesStackCopiesThirtyApart)
{
    Side().Exec(QStringLiteral("INSERT INTO \"WsTasks\" (\"ID\", \"Name\", \"Cnt\") VALUES (11, 'one', 1), "
                               "(12, 'two', 2), (13, 'many', 60)"));
    auto form = Surface(
        {{QStringLiteral("WsTasks"),
          QStringLiteral(
              "SELECT \"ID\", \"Name\", 'WsTasks' AS \"TableName\", \"Cnt\" AS \"Count\" FROM \"WsTasks\" "
              "WHERE \"ID\" <> %d ORDER BY \"ID\"")}},
        QStringLiteral("[Properties]\rBoundsWidth=100000\r"));
    form->LoadDiagramItems();
    const QList<TvqItemBlock *> records = Records(*form);
    ASSERT_EQ(records.size(), 3);
    // A copy carries the ID of its record, so the copies can be grouped by it.
    QHash<int, QList<double>> copies;
    for (TvqItemBlock *b : Records(*form, true))
        copies[b->ID] << b->x();
    EXPECT_EQ(copies.value(11).size(), 0);
    ASSERT_EQ(copies.value(12).size(), 1);
    ASSERT_EQ(copies.value(13).size(), 51);
    EXPECT_EQ(copies[12].first(), records[1]->x() + 30);
    std::sort(copies[13].begin(), copies[13].end());
    for (int k = 0; k < 51; ++k)
        EXPECT_EQ(copies[13][k], records[2]->x() + 30 * (k + 1));
    // The next record starts 10 right of the last copy.
    EXPECT_EQ(records[2]->x(), copies[12].first() + 80 + 10);
}

// Two comments and one image belong to a single record. Their blocks are placed to its right but
// start hidden, each behind a collapsed link point of its own.
TEST_F(WorkSurfaceData, LinkedBlocksHangBesideTheRecordCollapsed)
{
    Tasks(1);
    QImage thumb(20, 10, QImage::Format_RGB32);
    thumb.fill(Qt::red);
    // A small JPEG made in memory, so the image block gets real picture data without needing a
    // file.
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    thumb.save(&buffer, "JPG");
    Side().Exec(QStringLiteral(
        "INSERT INTO \"Comments\" (\"LinkTable\", \"LinkID\", \"Name\", \"Memo\", \"Complete\") "
        "VALUES ('WsTasks', 11, 'First', 'a', 1), ('WsTasks', 11, 'Second', 'b', 0)"));
    Side().Exec(QStringLiteral(
                    "INSERT INTO \"Images\" (\"LinkTable\", \"LinkID\", \"ThumbImage\") VALUES ('WsTasks', "
                    "11, :J)"),
                {{QStringLiteral("J"), jpeg}});
    auto form = Surface({{QStringLiteral("WsTasks"), TasksSQL}});
    form->LoadDiagramItems();
    const QList<TvqItemBlock *> records = Records(*form);
    ASSERT_EQ(records.size(), 1);
    TvqItemBlock *rec = records[0];
    QList<TvqDiagramBlock *> linked;
    for (TvqDiagramBlock *b : form->Diagram->Blocks())
        if (qobject_cast<TvqCommentBlock *>(b) || qobject_cast<TvqImageBlock *>(b))
            linked << b;
    // Sorted by x because the blocks stand in steps to the right, which makes the index the order
    // in which they were hung.
    std::sort(linked.begin(), linked.end(), [](auto *a, auto *b) { return a->x() < b->x(); });
    ASSERT_EQ(linked.size(), 3);
    const double right = rec->x() + rec->Width();
    // The first block stands 50 right of the record and 50 below its top; each further one is
    // moved another 40 right and 20 down. The comments come before the image.
    EXPECT_EQ(linked[0]->pos(), QPointF(right + 50, rec->y() + 50));
    EXPECT_EQ(linked[1]->pos(), QPointF(right + 90, rec->y() + 70));
    EXPECT_EQ(linked[2]->pos(), QPointF(right + 130, rec->y() + 90));
    // The finished comment has its mark added to the name; the memo follows after an empty line.
    EXPECT_TRUE(linked[0]->Text().startsWith(QStringLiteral("First (COMPLETE)\r\ra")));
    EXPECT_TRUE(qobject_cast<TvqImageBlock *>(linked[2]));
    ASSERT_EQ(rec->LinkPoints.size(), 3);
    for (int i = 0; i < 3; ++i) {
        // Link points use the unit space of the block, so x = 100 is its right edge. They stand at
        // heights 16, 24 and 32.
        EXPECT_EQ(rec->LinkPoints[i].Pos, QPointF(100, 16 + 8 * i));
        EXPECT_TRUE(rec->LinkPoints[i].Collapsed);
        EXPECT_FALSE(linked[i]->isVisible());
    }
    // Opening a link point by its index brings back the block that hangs on it.
    rec->SetCollapsed(0, false);
    EXPECT_TRUE(linked[0]->isVisible());
}

// Many records read their comments together; each comment still hangs, hidden, on its own record,
// and a reload replaces them rather than adding to them.
TEST_F(WorkSurfaceData, EachOfManyRecordsKeepsItsOwnCommentAcrossReloads)
{
    Tasks(700);
    // The server writes one comment for each task with the task's ID in its name, so a comment
    // hung on the wrong record is recognised by its text.
    Side().Exec(QStringLiteral("INSERT INTO \"Comments\" (\"LinkTable\", \"LinkID\", \"Name\", \"Memo\") "
                               "SELECT 'WsTasks', \"ID\", CONCAT('On ', \"ID\"), 'm' FROM \"WsTasks\""));
    auto form = Surface({{QStringLiteral("WsTasks"), TasksSQL}});
    // The second round loads into the same form. Blocks or lines left over from the first would
    // give 1400 instead of 700.
    for (int load = 0; load < 2; ++load) {
        form->LoadDiagramItems();
        const QList<TvqItemBlock *> records = Records(*form);
        ASSERT_EQ(records.size(), 700);
        QList<TvqCommentBlock *> comments;
        for (TvqDiagramBlock *b : form->Diagram->Blocks())
            if (auto *c = qobject_cast<TvqCommentBlock *>(b))
                comments << c;
        EXPECT_EQ(comments.size(), 700) << load;
        EXPECT_EQ(form->Diagram->Lines().size(), 700) << load;
        for (TvqItemBlock *rec : records) {
            ASSERT_EQ(rec->Lines.size(), 1) << rec->ID;
            // Follows the record's single line to its other end, so the link itself is checked and
            // not just the presence of a comment somewhere.
            auto *c = qobject_cast<TvqCommentBlock *>(rec->Lines[0]->Target.data());
            ASSERT_TRUE(c) << rec->ID;
            EXPECT_EQ(c->Text(), QStringLiteral("On %1\r\rm").arg(rec->ID));
            EXPECT_EQ(c->pos(), QPointF(rec->x() + rec->Width() + 50, rec->y() + 50));
            EXPECT_FALSE(c->isVisible());
            EXPECT_FALSE(rec->Lines[0]->isVisible());
            EXPECT_TRUE(rec->LinkPoints.value(0).Collapsed);
        }
    }
}

TEST_F(WorkSurfaceData, RowsAboveTheUsersLevelAreSkipped)
{
    Side().Exec(QStringLiteral("INSERT INTO \"WsSecret\" VALUES (5, 'hidden')"));
    Tasks(2);
    // The hidden row is sorted in front of the tasks on purpose. Its level of 90 is above the
    // user's 50, so it is left out, and the first task must take the first place at (100, 100)
    // without a gap.
    auto form = Surface(
        {{QStringLiteral("WsTasks"),
          QStringLiteral("SELECT * FROM (SELECT 0 AS o, \"ID\", \"Name\", 'WsSecret' AS \"TableName\" FROM "
                         "\"WsSecret\" UNION ALL SELECT 1, \"ID\", \"Name\", 'WsTasks' FROM \"WsTasks\") "
                         "x WHERE \"ID\" <> %d ORDER BY o, \"ID\"")}});
    form->LoadDiagramItems();
    const QList<TvqItemBlock *> blocks = Records(*form);
    ASSERT_EQ(blocks.size(), 2);
    EXPECT_EQ(blocks[0]->pos(), QPointF(100, 100));
    EXPECT_EQ(blocks[0]->TableName(), QStringLiteral("WsTasks"));
}

// A row that names no table has no level to pass and shows; a row naming a table that is no
// business object cannot be checked, so it is held back, and the user is told which table.
TEST_F(WorkSurfaceData, RowsWithoutATableShowAndUnknownTablesAreTold)
{
    Tasks(2);
    // The two tasks come with an empty table name, and a third row names a table that does not
    // exist. The two are shown, the third is not.
    auto form = Surface(
        {{QStringLiteral("WsTasks"),
          QStringLiteral("SELECT * FROM (SELECT 0 AS o, \"ID\", \"Name\", '' AS \"TableName\" FROM "
                         "\"WsTasks\" UNION ALL SELECT 1, 99, 'ghost', 'NoSuchTable') x WHERE \"ID\" <> %d "
                         "ORDER BY o, \"ID\"")}});
    form->LoadDiagramItems();
    const QList<TvqItemBlock *> blocks = Records(*form);
    ASSERT_EQ(blocks.size(), 2);
    for (TvqItemBlock *b : blocks)
        EXPECT_TRUE(b->TableName().isEmpty());
    const QStringList told = TimedMessages();
    // Looks for the table's name in any of the messages, so neither the wording nor other messages
    // matter.
    EXPECT_TRUE(std::any_of(told.begin(), told.end(), [](const QString &t) {
        return t.contains(QStringLiteral("\"NoSuchTable\""));
    })) << told.join(QLatin1Char('|')).toStdString();
}

// The search compares upper and lower case exactly and looks through the titles still visible, so
// successive searches narrow the result until an empty text shows everything again.
TEST_F(WorkSurfaceData, TheFilterNarrowsWhatIsVisible)
{
    Side().Exec(
        QStringLiteral("INSERT INTO \"WsTasks\" (\"ID\", \"Name\") VALUES (11, 'Alpha'), (12, 'Beta'), (13, "
                       "'Alphabet'), (14, 'alpha')"));
    auto form = Surface({{QStringLiteral("WsTasks"), TasksSQL}});
    form->LoadDiagramItems();
    Item(form->pmBaseDiagram, {QStringLiteral("Search/Filter")})->trigger();
    auto *filter = qobject_cast<TvqWorksurfaceFilterForm *>(form->WorksurfaceFilterForm.data());
    ASSERT_TRUE(filter);
    // Lists the visible titles in the order of their places, which here follows the IDs 11 to 14.
    auto visible = [&] {
        QStringList out;
        for (TvqItemBlock *b : Records(*form))
            if (b->isVisible())
                out << b->Title();
        return out;
    };
    // The steps build on each other and must stay in this order. "Alpha" leaves two titles, "a" is
    // found in both, "bet" keeps "Alphabet" alone, and " Beta" with its space matches nothing that
    // is left.
    const struct
    {
        QString Text;
        QStringList Visible;
    } steps[] = {{QStringLiteral("Alpha"), {QStringLiteral("Alpha"), QStringLiteral("Alphabet")}},
                 // "Beta" and "alpha" hold an "a" but stay hidden: a second search narrows the first.
                 {QStringLiteral("a"), {QStringLiteral("Alpha"), QStringLiteral("Alphabet")}},
                 {QStringLiteral("bet"), {QStringLiteral("Alphabet")}},
                 {QStringLiteral(" Beta"), {}},
                 {QString(),
                  {QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Alphabet"),
                   QStringLiteral("alpha")}}};
    for (const auto &s : steps) {
        filter->SearchEdit->setText(s.Text);
        filter->RunSearch();
        EXPECT_EQ(visible(), s.Visible) << s.Text.toStdString();
    }
    filter->SearchEdit->setText(QStringLiteral("Beta"));
    filter->RunSearch();
    // Clearing brings back all four records and puts the hint text into the search box again.
    filter->ClearSearch();
    EXPECT_EQ(visible().size(), 4);
    EXPECT_EQ(filter->SearchEdit->text(), QStringLiteral("type to search"));
}

TEST_F(WorkSurfaceData, ManyRowsAndBadSQLAreTold)
{
    // The recursive query counts from 1 to 501 on the server and makes the IDs 11 to 511, which
    // avoids sending 501 separate inserts.
    Side().Exec(QStringLiteral(
        "INSERT INTO \"WsTasks\" (\"ID\", \"Name\") WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL "
        "SELECT i + 1 FROM n WHERE i < 501) SELECT i + 10, CONCAT('T', i) FROM n"));
    auto form =
        Surface({{QStringLiteral("WsTasks"), TasksSQL},
                 {QStringLiteral("WsPlans"), QStringLiteral("SELECT nonsense FROM nowhere WHERE %d")}});
    form->LoadDiagramItems();
    EXPECT_TRUE(TimedMessages().contains(
        QStringLiteral("There are 501 items to display ... adding them all may take some time!")));
    EXPECT_TRUE(
        Messages().contains(QStringLiteral("\"Worksurface\" failed to load due to incorrect Database "
                                           "SQL.\rPlease rewrite the SQL in the resources data-table")));
    // The kind with the bad SQL is reported but does not keep the other kind from loading all its
    // rows.
    EXPECT_EQ(Records(*form).size(), 501);
}

TEST_F(WorkSurfaceData, AFaultyDrawingIsToldAndCleared)
{
    // The row is added directly because Surface() leaves the surface's own properties empty, and
    // here exactly that text has to be unreadable.
    const int id =
        AddRow(QStringLiteral("WorkSurface"), QString(), QString(), QStringLiteral("object TatDiagram\rend"));
    ResourcesQ()->Reopen();
    TvqBOWorkSurfaceForm form(nullptr);
    form.SetResourceID(id);
    ASSERT_EQ(Messages().size(), 1);
    EXPECT_EQ(
        Messages()[0],
        QStringLiteral(
            "Failed to load \"Floor\" Worksurface ... \rProblem loading Worksurface from ResourceID %1\r"
            "It is possible the Resource ObjectProperties are faulty.\r[ERR: uWorksurfaces 2927]")
            .arg(id));
    EXPECT_TRUE(form.Diagram->Controls().isEmpty());
}

// The menu's add command creates and posts a record before it places a block. If the server
// refuses the record, the surface must not show a block for it.
TEST_F(WorkSurfaceData, AnAddWhosePostFailsPlacesNoBlock)
{
    auto form = Surface(
        {{QStringLiteral("WsStrict"), QStringLiteral("SELECT \"ID\", \"Name\", 'WsStrict' AS "
                                                     "\"TableName\" FROM \"WsStrict\" WHERE \"ID\" <> %d")}});
    form->LoadDiagramItems();
    QAction *add = Item(form->pmBaseDiagram, {QStringLiteral("Add WsStrict")});
    ASSERT_TRUE(add);
    add->trigger(); // "Name" may not be NULL: the post fails
    EXPECT_TRUE(Records(*form).isEmpty());
    bool told = false;
    // The start of the message is enough here, so the test does not depend on the text that
    // follows it.
    for (const QString &m : Messages())
        told = told || m.startsWith(QStringLiteral(
                           "Unable to auto-add event, as attempt to post the record created an error."));
    EXPECT_TRUE(told) << Messages().join(u'|').toStdString();
}

// Walks through design mode as a whole: who may enter it, what is shown there, what is stored on
// leaving it, and how the records then follow the new layout.
TEST_F(WorkSurfaceData, DesignNeedsALevelAboveAHundredAndStoresTheLayout)
{
    Tasks(1);
    auto form = Surface(
        {{QStringLiteral("WsTasks"), TasksSQL},
         {QStringLiteral("WsPlans"), QStringLiteral("SELECT \"ID\", \"Name\", 'WsPlans' AS "
                                                    "\"TableName\" FROM \"WsPlans\" WHERE \"ID\" <> %d")}});
    // The area of the tasks' kind.
    auto tasksArea = [&form]() -> TvqDesigningItemBlock * {
        // Looked up anew each time, because the areas exist in design mode alone and a pointer
        // from an earlier round would no longer be valid.
        for (TvqDesigningItemBlock *a : form->DesigningBlocks())
            if (a->FProperties && a->FProperties->ItemName == QLatin1String("WsTasks"))
                return a;
        return nullptr;
    };
    // Level 100 is still too low and 101 is enough. The resource is set again after each change so
    // that the form takes up the new level.
    DBObject()->FSecurityLevel = 100;
    form->SetResourceID(form->ResourceID());
    EXPECT_FALSE(form->miStartEditing->isEnabled());
    // Called directly, past the disabled menu entry, so StartEditing has to refuse by itself.
    form->StartEditing();
    EXPECT_FALSE(form->Editing());
    DBObject()->FSecurityLevel = 101;
    form->SetResourceID(form->ResourceID());
    EXPECT_TRUE(form->miStartEditing->isEnabled());
    form->LoadDiagramItems();
    form->Diagram->AddControl(Make<TvqDiagramBlock>(QStringLiteral("TvqNamedAreaBlock")));
    form->StartEditing();
    ASSERT_TRUE(form->Editing());
    // In design mode the records give way to one area per kind, two here.
    EXPECT_TRUE(Records(*form).isEmpty());
    ASSERT_EQ(form->DesigningBlocks().size(), 2);
    ASSERT_TRUE(tasksArea() && tasksArea()->ItemBlock);
    EXPECT_EQ(tasksArea()->Text(), QStringLiteral("Boundary area for \"WsTasks\" Items"));
    // The first size is stored as it is. In the second the width of 30 is below the smallest
    // allowed and is stored as 40, while the height of 60 stays.
    const struct
    {
        double W, H;
        QString Width, Height;
    } cases[] = {{100, 60, QStringLiteral("Width=100\r"), QStringLiteral("Height=60\r")},
                 {30, 60, QStringLiteral("Width=40\r"), QStringLiteral("Height=60\r")}};
    const int kindID = form->Kinds()[0]->ResourceID;
    for (const auto &c : cases) {
        // The first round is already in design mode; the second has to enter it again, since
        // StopEditing ended it.
        if (form->DesigningBlocks().isEmpty())
            form->StartEditing();
        TvqDesigningItemBlock *area = tasksArea();
        area->setPos(150, 200);
        area->ItemBlock->SetSize(QSizeF(c.W, c.H));
        // Leaving design mode writes the layout to the server, so the text is read back from there
        // and not from the form.
        form->StopEditing();
        const QString stored =
            Side()
                .Query(QStringLiteral("SELECT \"ObjectProperties\" FROM \"Resources\" WHERE \"ID\" = %1")
                           .arg(kindID))
                .Rows[0][0]
                .toString();
        EXPECT_TRUE(stored.contains(c.Width)) << stored.toStdString();
        EXPECT_TRUE(stored.contains(c.Height)) << stored.toStdString();
        // The position of the area becomes its bounds: y = 200 is the top and x = 150 the left.
        EXPECT_TRUE(stored.startsWith(QStringLiteral("[Properties]\rBoundsTop=200\rBoundsLeft=150\r")));
    }
    const QString drawing =
        Side()
            .Query(QStringLiteral("SELECT \"ObjectProperties\" FROM \"Resources\" WHERE \"ID\" = %1")
                       .arg(form->ResourceID()))
            .Rows[0][0]
            .toString();
    EXPECT_TRUE(drawing.contains(QStringLiteral("TvqNamedAreaBlock")));
    // Every kind's text is stored, the untouched one with its defaults.
    EXPECT_EQ(
        Side()
            .Query(QStringLiteral("SELECT \"ObjectProperties\" FROM \"Resources\" WHERE \"ID\" = %1")
                       .arg(form->Kinds()[1]->ResourceID))
            .Rows[0][0]
            .toString(),
        QStringLiteral("[Properties]\rBoundsTop=100\rBoundsLeft=100\rBoundsHeight=1000\rBoundsWidth=1000\r"
                       "StackXShift=0\rStackYShift=0\rHeight=120\rWidth=80\r"));
    // The drawing keeps the shapes a user drew. Areas and records stay out of it, since areas are
    // stored with their kinds and records come from the data.
    EXPECT_FALSE(drawing.contains(QStringLiteral("TvqDesigningItemBlock")));
    EXPECT_FALSE(drawing.contains(QStringLiteral("TvqItemBlock")));
    const QList<TvqItemBlock *> records = Records(*form);
    ASSERT_EQ(records.size(), 1);
    // The records are laid out again after the last round, from the new corner of the area and
    // with the stored width of 40.
    EXPECT_EQ(records[0]->pos(), QPointF(150, 200));
    EXPECT_EQ(records[0]->Width(), 40);

    // "Edit Properties of this Group" stores the edited text at once and lays the area out again.
    DataHooks->IniSettingsEditor = [](const QString &aName, const QString &aText) -> std::optional<QString> {
        EXPECT_EQ(aName, QStringLiteral("DesigningBlockSettingsForm"));
        // Stands in for the user in the settings editor: changes the width of 40 left by the last
        // round to 90 and returns the text as accepted.
        QString text = aText;
        return text.replace(QStringLiteral("Width=40\r"), QStringLiteral("Width=90\r"));
    };
    form->StartEditing();
    TvqDesigningItemBlock *area = tasksArea();
    ASSERT_TRUE(area);
    Item(area->PopupMenu, {QStringLiteral("Edit Properties of this Group")})->trigger();
    EXPECT_EQ(area->ItemBlock->Width(), 90);
    // Read from the server while design mode is still on, so the command has stored the text
    // without waiting for StopEditing.
    EXPECT_TRUE(Side()
                    .Query(QStringLiteral("SELECT \"ObjectProperties\" FROM \"Resources\" WHERE \"ID\" = %1")
                               .arg(kindID))
                    .Rows[0][0]
                    .toString()
                    .contains(QStringLiteral("\rWidth=90\r")));
}

// The chosen day is a target for each record's start, so each moves by its own distance: the first
// task by 7 days, from 3 to 10 March, and the plan by 9, from 1 to 10 March.
TEST_F(WorkSurfaceData, ChangeDateMovesEachRecordByItsOwnDays)
{
    Side().Exec(QStringLiteral(
        "INSERT INTO \"WsTasks\" (\"ID\", \"Name\", \"DateStart\", \"DateEnd\") VALUES (11, 'a', "
        "'2026-03-03 09:00', '2026-03-05 17:00'), (12, 'same', '2026-03-10 08:00', NULL)"));
    Side().Exec(QStringLiteral("INSERT INTO \"WsPlans\" VALUES (21, 'p', '2026-03-01 00:00')"));
    // One query has the date placeholder bare and the other has it inside quotes. Both kinds must
    // load, so the form has to cope with either way of writing it.
    auto form = Surface<TvqBOCalendarWorkSurfaceForm>(
        {{QStringLiteral("WsTasks"),
          QStringLiteral("SELECT \"ID\", \"Name\", 'WsTasks' AS \"TableName\" FROM "
                         "\"WsTasks\" WHERE DATE(\"DateStart\") <= %s ORDER BY \"ID\"")},
         {QStringLiteral("WsPlans"),
          QStringLiteral("SELECT \"ID\", \"Name\", 'WsPlans' AS \"TableName\" FROM "
                         "\"WsPlans\" WHERE DATE(\"DatePlanned\") <= '%s'")}},
        QString(), QStringLiteral("Calendar WorkSurface"));
    // Later than all the dates in the data, so the "<=" conditions bring all three records onto
    // the surface.
    form->SetSelectedDate(QDate(2026, 3, 20));
    ASSERT_EQ(form->DateNavigator->selectedDate(), QDate(2026, 3, 20));
    const QList<TvqItemBlock *> blocks = form->ItemBlocks();
    ASSERT_EQ(blocks.size(), 3);
    for (TvqItemBlock *b : blocks)
        b->setSelected(true);
    Responder.AnswerFor(TvqDialogKind::Date, QDateTime(QDate(2026, 3, 10), QTime(0, 0)));
    form->ChangeDate();
    const TEngineResult tasks =
        Side().Query(QStringLiteral("SELECT \"DateStart\", \"DateEnd\" FROM \"WsTasks\" ORDER BY \"ID\""));
    EXPECT_EQ(tasks.Rows[0][0].toDateTime(), QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
    // The end moves by the same 7 days as the start, from 5 to 12 March, and the times of day stay
    // as they were.
    EXPECT_EQ(tasks.Rows[0][1].toDateTime(), QDateTime(QDate(2026, 3, 12), QTime(17, 0)));
    // This task is already on 10 March, so it is left alone and reported as unchanged; the count
    // of updated records is therefore 2.
    EXPECT_EQ(tasks.Rows[1][0].toDateTime(), QDateTime(QDate(2026, 3, 10), QTime(8, 0)));
    EXPECT_EQ(Side().Query(QStringLiteral("SELECT \"DatePlanned\" FROM \"WsPlans\"")).Rows[0][0].toDateTime(),
              QDateTime(QDate(2026, 3, 10), QTime(0, 0)));
    EXPECT_TRUE(TimedMessages().contains(
        QStringLiteral("New date is the same as the current date, no changes made")));
    EXPECT_TRUE(TimedMessages().contains(QStringLiteral("2 records updated")));
    // One entry in the history for each of the two moved records.
    EXPECT_EQ(
        Side()
            .Query(QStringLiteral("SELECT COUNT(*) FROM \"EditHistory\" WHERE \"LinkTable\" IN ('WsTasks', "
                                  "'WsPlans') AND \"LinkID\" IN (11, 21)"))
            .Rows[0][0]
            .toInt(),
        2);
    EXPECT_EQ(form->ItemBlocks().size(), 3); // reloaded
}

// A record added from the calendar starts on the selected day and lasts an hour. It is added while
// the edit form of the same table is open on another record.
TEST_F(WorkSurfaceData, ARecordAddedOnTheCalendarTakesTheDay)
{
    auto form = Surface<TvqBOCalendarWorkSurfaceForm>(
        {{QStringLiteral("WsTasks"),
          QStringLiteral("SELECT \"ID\", \"Name\", 'WsTasks' AS \"TableName\" FROM "
                         "\"WsTasks\" WHERE DATE(\"DateStart\") = %s")}},
        QString(), QStringLiteral("Calendar WorkSurface"));
    form->SetSelectedDate(QDate(2026, 3, 14));
    // The user has the table's edit form open.
    Tasks(1);
    TvqBusinessObject *bo = BusinessObjectByName(QStringLiteral("WsTasks"));
    bo->SetID(11);
    // Without a parent the edit form is a window of its own, as when a user has opened it
    // separately.
    bo->SetParent(nullptr);
    bo->SetVisible(true);
    ASSERT_TRUE(bo->Visible());
    QAction *add = Item(form->pmBaseDiagram, {QStringLiteral("Add WsTasks")});
    ASSERT_TRUE(add);
    add->trigger();
    // The edit form has moved from record 11 to the new one, whose ID was given on the server.
    ASSERT_TRUE(bo->ID() > 11) << Messages().join(u'|').toStdString();
    // Task 11 has no start date and so does not match the day; the one block belongs to the new
    // record.
    ASSERT_EQ(Records(*form).size(), 1);
    EXPECT_EQ(Records(*form)[0]->Text(), QStringLiteral("Dummy \"WsTasks\" Record"));
    EXPECT_EQ(Records(*form)[0]->ID, bo->ID());
    EXPECT_EQ(bo->FieldByName(QStringLiteral("DateStart"))->AsDateTime(),
              QDateTime(QDate(2026, 3, 14), QTime(0, 0)));
    EXPECT_EQ(bo->FieldByName(QStringLiteral("DateEnd"))->AsDateTime(),
              QDateTime(QDate(2026, 3, 14), QTime(1, 0)));
    // Drops any edit still open in the shared business object, so that it is not carried into the
    // tear-down.
    bo->Cancel();
}

} // namespace
