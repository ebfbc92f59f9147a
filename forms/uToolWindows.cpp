/*
 * Builds three windows: a miniature of a diagram, an about box and a dialog for two database
 * names. The miniature shows the diagram view's own scene, frames the part visible there in red,
 * and scrolls the diagram when clicked or dragged in. Its window is kept in one shared guarded
 * pointer, so Execute reuses it until it is destroyed, while the about box is built anew for each
 * modal show. The database dialog gathers a source and a target name and passes itself to the
 * OnCreateScript handler, which must be assigned before the button is pressed.
 */
#include "forms/uToolWindows.h"

#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uImageResources.h"
#include "foundation/uToolbars.h"
#include "platform/rtl/StringList.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>

namespace {

// Returned by reference so that Execute can store a new form in it. QPointer turns null by itself
// when the form is destroyed, so the next Execute sees null and builds another one.
QPointer<TvqDiagramNavigatorForm> &TheNavigator()
{
    static QPointer<TvqDiagramNavigatorForm> form;
    return form;
}

} // namespace

TvqDiagramNavigator::TvqDiagramNavigator(QWidget *aParent) : QGraphicsView(aParent)
{
    // The scene belongs to the diagram as well, so a mouse action passed on to the items here
    // would select or move them there too.
    setInteractive(false);
    // Fit runs from resizeEvent. Scroll bars that came and went with the scale would resize the
    // viewport again and could make the two call each other without end.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setRenderHint(QPainter::Antialiasing);
}

// Passing null detaches the view: the scene is cleared, Fit returns at once and no frame is drawn.
// Passing the current diagram again is allowed and takes over its scene and background anew.
void TvqDiagramNavigator::SetDiagram(QGraphicsView *aDiagram)
{
    // Drops the repaint links to the previous diagram's scroll bars. Without this, setting the
    // same diagram again would add a second pair, and an old diagram would go on repainting this
    // view.
    if (FDiagram) {
        FDiagram->horizontalScrollBar()->disconnect(this);
        FDiagram->verticalScrollBar()->disconnect(this);
    }
    FDiagram = aDiagram;
    setScene(aDiagram ? aDiagram->scene() : nullptr);
    if (aDiagram) {
        setBackgroundBrush(aDiagram->backgroundBrush());
        // Scrolling the diagram changes nothing in the scene, so the scene asks for no redraw; the
        // red frame would stay at its old place without this. The scale is left alone.
        auto repaint = [this] { viewport()->update(); };
        connect(aDiagram->horizontalScrollBar(), &QScrollBar::valueChanged, this, repaint);
        connect(aDiagram->verticalScrollBar(), &QScrollBar::valueChanged, this, repaint);
    }
    Fit();
}

QRectF TvqDiagramNavigator::VisibleRect() const
{
    if (!FDiagram)
        return QRectF();
    // The mapped viewport is a polygon, which is slanted if the diagram view is rotated; its
    // bounding rectangle gives an upright frame in scene coordinates.
    return FDiagram->mapToScene(FDiagram->viewport()->rect()).boundingRect();
}

// Picks the scale that shows all items and the diagram's visible part. It runs on SetDiagram and
// on a resize, so items added in between don't change the scale until one of these happens.
void TvqDiagramNavigator::Fit()
{
    if (!scene())
        return;
    // The visible part is joined in so that the frame fits even when the diagram shows space
    // beyond its items. Items at 0,0 sized 400x300 and a visible part at 200,100 of the same size
    // give 0,0 sized 600x400, and with the margin -10,-10 sized 620x420.
    QRectF r = scene()->itemsBoundingRect() | VisibleRect();
    // With no items and no visible area there is nothing to scale to, so the scene's own rectangle
    // is used.
    if (r.isEmpty())
        r = scene()->sceneRect();
    fitInView(r.adjusted(-10, -10, 10, 10), Qt::KeepAspectRatio);
}

void TvqDiagramNavigator::drawForeground(QPainter *aPainter, const QRectF &)
{
    if (!FDiagram)
        return;
    // A pen of width 0 is cosmetic: it stays one pixel wide at any scale, where a width in scene
    // units would shrink with the miniature. The painter already works in scene coordinates, so
    // VisibleRect needs no conversion.
    aPainter->setPen(QPen(Qt::red, 0));
    aPainter->setBrush(Qt::NoBrush);
    aPainter->drawRect(VisibleRect());
}

void TvqDiagramNavigator::resizeEvent(QResizeEvent *event)
{
    // The base class goes first, so that Fit measures the viewport at its new size.
    QGraphicsView::resizeEvent(event);
    Fit();
}

void TvqDiagramNavigator::mousePressEvent(QMouseEvent *event)
{
    if (FDiagram && event->button() == Qt::LeftButton) {
        // Both views share one scene, so a point mapped here is valid for the diagram as it
        // stands. How far the diagram really moves is limited by its scroll range.
        FDiagram->centerOn(mapToScene(event->pos()));
        viewport()->update();
        return;
    }
    QGraphicsView::mousePressEvent(event);
}

void TvqDiagramNavigator::mouseMoveEvent(QMouseEvent *event)
{
    // A move event reports no single button, so the held buttons are tested instead; this makes
    // dragging scroll the diagram continuously.
    if (FDiagram && (event->buttons() & Qt::LeftButton)) {
        FDiagram->centerOn(mapToScene(event->pos()));
        viewport()->update();
        return;
    }
    QGraphicsView::mouseMoveEvent(event);
}

TvqDiagramNavigatorForm::TvqDiagramNavigatorForm(QWidget *aOwner)
    : TvqForm(aOwner, QStringLiteral("DiagramNavigator"))
{
    setWindowFlag(Qt::Tool);
    setWindowTitle(QStringLiteral("Diagram Navigator"));
    resize(300, 200);
    // The overview fills the window; the framework's toolbar has no place on it.
    if (MainToolbar)
        MainToolbar->hide();
    DiagramNavigator = new TvqDiagramNavigator(this);
    DiagramNavigator->setObjectName(QStringLiteral("DiagramNavigator"));
    if (QLayout *layout = this->layout())
        layout->addWidget(DiagramNavigator);
    pMenu = new TvqPopupMenu(this);
    // Setting the current diagram again is what refreshes: it takes over the background and fits
    // the scale to items added or moved since the last fit.
    pMenu->AddItem(
        QStringLiteral("Refresh View"),
        [this](QObject *) { DiagramNavigator->SetDiagram(DiagramNavigator->Diagram()); }, QString(), 48);
    DiagramNavigator->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DiagramNavigator, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &aPos) { pMenu->popup(DiagramNavigator->mapToGlobal(aPos)); });
}

// Shows the one navigator window for the given diagram, replacing the diagram it showed before.
// The main form is its parent, so callers must not delete the returned pointer as their own.
TvqDiagramNavigatorForm *TvqDiagramNavigatorForm::Execute(QGraphicsView *aDiagram)
{
    QPointer<TvqDiagramNavigatorForm> &form = TheNavigator();
    if (!form)
        form = new TvqDiagramNavigatorForm(ApplicationMainForm());
    form->DiagramNavigator->SetDiagram(aDiagram);
    form->show();
    form->raise();
    return form;
}

// Null before the first Execute and after the window has been destroyed; it never creates one.
TvqDiagramNavigatorForm *TvqDiagramNavigatorForm::Instance()
{
    return TheNavigator();
}

// ---------------------------------------------------------------------------------------------
// The about box

TvqAboutForm::TvqAboutForm(QWidget *aOwner) : TvqForm(aOwner, QStringLiteral("AboutForm"))
{
    if (MainToolbar)
        MainToolbar->hide();
    setWindowTitle(QStringLiteral("About"));
    // Replaces the whole set of window flags, so only a title bar with a close button remains.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    QFont f(QStringLiteral("Calibri"), 11);
    setFont(f);
    QPalette p = palette();
    p.setColor(QPalette::Window, p.color(QPalette::Button));
    setPalette(p);
    setAutoFillBackground(true);
    auto *client = new QWidget(this);
    client->setFixedSize(300, 250);
    layout()->addWidget(client);
    // Ties the dialog to its layout's size hint, so the fixed 300x250 client decides the window
    // size and the user can't change it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    MainPanel = new QFrame(client);
    MainPanel->setObjectName(QStringLiteral("MainPanel"));
    MainPanel->setGeometry(8, 8, 281, 141);
    // A lowered outer and a raised inner edge.
    MainPanel->setFrameStyle(QFrame::Box | QFrame::Sunken);
    ProgramIcon = new QLabel(MainPanel);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProgramIcon->setGeometry(8, 12, 64, 64);
    ProgramIcon->setScaledContents(true);
    // The icon is the first picture of the image collection. If the resources or the picture are
    // absent or empty, the label just stays blank.
    if (TImageResourcesForm *images = ImageResources())
        if (const TJPEGImage *jpg = images->ImageCollectionJPG(0); jpg && !jpg->Empty())
            ProgramIcon->setPixmap(QPixmap::fromImage(jpg->Image()));
    ProductName = new QLabel(MainPanel);
    ProductName->setObjectName(QStringLiteral("ProductName"));
    ProductName->setGeometry(80, 16, 193, 60);
    ProductName->setWordWrap(true);
    ProductName->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Copyright = new QLabel(MainPanel);
    Copyright->setObjectName(QStringLiteral("Copyright"));
    Copyright->setGeometry(8, 104, 265, 24);
    QFont bold = f;
    bold.setBold(true);
    Copyright->setFont(bold);
    Copyright->setText(QStringLiteral("Licence: GPL-3.0-or-later"));
    Comments = new QLabel(client);
    Comments->setObjectName(QStringLiteral("Comments"));
    Comments->setGeometry(16, 160, 274, 60);
    Comments->setWordWrap(true);
    Comments->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    OKButton = new QPushButton(QStringLiteral("OK"), client);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(108, 210, 80, 30);
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

void TvqAboutForm::ShowAbout(const QString &aComments)
{
    // The form lives on the stack, which works because ShowModal returns only after the dialog has
    // ended. Without global dialogs the product label stays empty.
    TvqAboutForm form(ApplicationMainForm());
    if (TvqGlobalDialogs *d = GlobalDialogs())
        form.ProductName->setText(d->ApplicationVersion());
    form.Comments->setText(aComments);
    form.ShowModal();
}

// ---------------------------------------------------------------------------------------------
// The choice of the two databases

namespace {

// The design's width, from which the stretching lists and the right-anchored buttons move.
constexpr int DesignWidth = 636;

// The dialog's hints: a control of another window under the mouse leaves the general hint.
class TDialogHints : public TvqHintManager
{
  public:
    using TvqHintManager::TvqHintManager;

  protected:
    // Handles only Enter and ToolTip events for widgets outside the hint label's window;
    // everything else goes to the base filter. Here the base never sees the event, and returning
    // false still lets the widget receive it.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Enter || event->type() == QEvent::ToolTip)
            if (auto *control = qobject_cast<QWidget *>(watched);
                control && HintTargetControl() && control->window() != HintTargetControl()->window()) {
                if (auto *label = qobject_cast<QLabel *>(HintTargetControl()))
                    label->setText(GeneralHint);
                return false;
            }
        return TvqHintManager::eventFilter(watched, event);
    }
};

} // namespace

TvqCompareDatabasesForm::TvqCompareDatabasesForm(QWidget *aOwner, const QString &aIniName)
    : TvqForm(aOwner, aIniName)
{
    if (MainToolbar)
        MainToolbar->hide();
    setWindowTitle(
        QStringLiteral("Create \"ALTER SQL\" to transform Target database to match schema of Source"));
    // The form is still hidden, so Qt holds the resize event back until it is shown. By then the
    // controls that resizeEvent moves exist.
    resize(DesignWidth, 260);
    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("Client"));
    layout()->addWidget(client);
    // The cast is unchecked, so the base form's layout must be a box layout. The client takes the
    // spare height, while Panel1 keeps its fixed 90 pixels.
    static_cast<QBoxLayout *>(layout())->setStretchFactor(client, 1);

    lblSourceDB = new QLabel(QStringLiteral("Name of Source Database"), client);
    lblSourceDB->setObjectName(QStringLiteral("lblSourceDB"));
    lblSourceDB->setGeometry(15, 26, 158, 18);
    lblTargetDB = new QLabel(QStringLiteral("Name of Target Database"), client);
    lblTargetDB->setObjectName(QStringLiteral("lblTargetDB"));
    lblTargetDB->setGeometry(17, 60, 154, 18);
    // The user may type a name that isn't listed; NoInsert keeps Enter from adding it to the list.
    // The left edge, tops and width are repeated in resizeEvent, so change them in both places.
    auto combo = [client](const char *aName, const QString &aText, int aTop) {
        auto *c = new QComboBox(client);
        c->setObjectName(QString::fromLatin1(aName));
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        c->setEditText(aText);
        c->setGeometry(198, aTop, 229, 26);
        return c;
    };
    cbSourceDatabase = combo("cbSourceDatabase", QStringLiteral("DevDB"), 23);
    cbTargetDatabase = combo("cbTargetDatabase", QStringLiteral("Data"), 61);
    btnCreateScript = new QPushButton(QStringLiteral("Create Script"), client);
    btnCreateScript->setObjectName(QStringLiteral("btnCreateScript"));
    btnCreateScript->setGeometry(488, 16, 120, 50);
    connect(btnCreateScript, &QPushButton::clicked, this, [this] { btnCreateScriptClick(); });
    btnCancel = new QPushButton(QStringLiteral("Cancel"), client);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setGeometry(489, 77, 120, 50);
    connect(btnCancel, &QPushButton::clicked, this, &QWidget::close);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(90);
    Panel1->setAutoFillBackground(true);
    QPalette p = Panel1->palette();
    p.setColor(QPalette::Window, QColor(0xC7, 0xE1, 0xE7));
    Panel1->setPalette(p);
    auto *panelLayout = new QVBoxLayout(Panel1);
    panelLayout->setContentsMargins(8, 8, 8, 8);
    const QString general = QStringLiteral(
        "Use this screen to pick databases to use when creating an \"Alter / Upgrade\" SQL Script.\rNote "
        "that "
        "both databases must exist prior to running this process.\rThe script generated, when run, will "
        "transform the second database to match the structure of the first.");
    // The label breaks lines at a line feed, so the carriage returns are swapped. The replacement
    // works in place, hence the copy of the constant text.
    lblHint = new QLabel(QString(general).replace(u'\r', u'\n'), Panel1);
    lblHint->setObjectName(QStringLiteral("lblHint"));
    lblHint->setWordWrap(true);
    lblHint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    panelLayout->addWidget(lblHint);
    layout()->addWidget(Panel1);

    HintManager = new TDialogHints(this, lblHint, QString(general).replace(u'\r', u'\n'));
    // A caption and its box are linked as a pair, so that pointing at either gives the same hint.
    HintManager->AddHintLink(
        {lblSourceDB, cbSourceDatabase},
        QStringLiteral("This should display the name of the database that has been upgraded and contains the "
                       "schema changes you want to make in the target."));
    HintManager->AddHintLink(
        {lblTargetDB, cbTargetDatabase},
        QStringLiteral("This should display the name of the database that you want to change / upgrade."));
    HintManager->AddHintLink(btnCreateScript,
                             QStringLiteral("Click here to create the \"AlterSQL\". Note that because it is "
                                            "computer generated it will require review by a Developer to "
                                            "correct some issues."));
    HintManager->AddHintLink(btnCancel, QStringLiteral("Click here to exit with no action taken."));
}

void TvqCompareDatabasesForm::SetDatabaseNamesCommaText(const QString &aNames)
{
    TStringList list;
    list.SetCommaText(aNames);
    const QStringList names = list.ToStringList();
    for (QComboBox *c : {cbSourceDatabase, cbTargetDatabase}) {
        // Clearing the box also wipes its text, and filling it selects the first name. With
        // "DevDB" typed and the names A and B, the box would end up showing "A"; saving and
        // restoring the text keeps "DevDB", even if it isn't in the new list.
        const QString text = c->currentText();
        c->clear();
        c->addItems(names);
        c->setEditText(text);
    }
}

// Gives the text in the box as it stands, which need not be one of the listed names and may be
// empty.
QString TvqCompareDatabasesForm::SourceDBName() const
{
    return cbSourceDatabase->currentText();
}

QString TvqCompareDatabasesForm::TargetDBName() const
{
    return cbTargetDatabase->currentText();
}

void TvqCompareDatabasesForm::btnCreateScriptClick()
{
    // Without a handler the user gets a message and the dialog stays open with the names
    // untouched.
    if (!OnCreateScript) {
        GlobalDialogs()->ShowMessage(
            QStringLiteral("No \"On Create Script event\" assigned, cannot continue, sorry. "));
        return;
    }
    // The handler gets the form itself and can read both names from it. It must not delete the
    // form, because close is called on it afterwards.
    OnCreateScript(this);
    close();
}

void TvqCompareDatabasesForm::showEvent(QShowEvent *event)
{
    TvqForm::showEvent(event);
    // Hints work only while the dialog is on screen; hideEvent turns them off again before the
    // base class handles the hiding.
    HintManager->SetActive(true);
}

void TvqCompareDatabasesForm::hideEvent(QHideEvent *event)
{
    HintManager->SetActive(false);
    TvqForm::hideEvent(event);
}

void TvqCompareDatabasesForm::resizeEvent(QResizeEvent *event)
{
    TvqForm::resizeEvent(event);
    // The change against the design width, negative when narrower. At 736 it is 100: the boxes
    // become 329 wide and the buttons move to 588 and 589, keeping their distance from the right
    // edge. At 480 it is -156, which would leave the boxes 73 wide, so the minimum of 80 applies.
    const int grow = width() - DesignWidth;
    cbSourceDatabase->setGeometry(198, 23, qMax(80, 229 + grow), 26);
    cbTargetDatabase->setGeometry(198, 61, qMax(80, 229 + grow), 26);
    btnCreateScript->move(488 + grow, 16);
    btnCancel->move(489 + grow, 77);
}
