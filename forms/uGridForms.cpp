/*
 * Shows query results in grid windows, some of them editable, and builds batches of forecast rows.
 * In the editable windows an enabled Post button marks unposted changes, and closing asks about
 * them. Derived forms write their rows first and then call the base post, which clears that mark.
 * Forecast rows are made in memory, inserted in one transaction and remembered by ID for undo. The
 * rapid entry window fetches with its resource's SQL and posts by running its script. The resource
 * views keep their window with the resource and reuse it.
 */
#include "forms/uGridForms.h"

#include "controls/uComboBoxes.h"
#include "controls/uInputForms.h"
#include "data/uActivityLog.h"
#include "data/uDB.h"
#include "data/uScriptModule.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uImageResources.h"
#include "foundation/uToolbars.h"
#include "platform/engine/Engine.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"

#include <QCoreApplication>
#include <QDateEdit>
#include <QDoubleValidator>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// Takes the area left free by taskbars and the like. Without a screen it assumes 1280 by 1024,
// which gives 853 by 682. The multiplication comes first because 2 / 3 alone is 0 in whole
// numbers.
QSize TwoThirdsOfScreen()
{
    const QRect screen = QGuiApplication::primaryScreen()
                             ? QGuiApplication::primaryScreen()->availableGeometry()
                             : QRect(0, 0, 1280, 1024);
    return {screen.width() * 2 / 3, screen.height() * 2 / 3};
}

// The grid as the grid windows show it: no toolbar, no group-by box, alternate rows, auto width.
void SetUpFormGrid(TvqDataGrid &aGrid)
{
    aGrid.Toolbar()->setVisible(false);
    aGrid.GroupPanel()->setVisible(false);
    QTableView *view = aGrid.GridView();
    // The palette is a copy, so it has to be set back on the view. The even-row colour shows only
    // once alternating rows are switched on as well.
    QPalette p = view->palette();
    p.setColor(QPalette::Base, aGrid.GridStyles()->GridOdd.Background);
    p.setColor(QPalette::AlternateBase, aGrid.GridStyles()->GridEven.Background);
    view->setPalette(p);
    view->setAlternatingRowColors(true);
    // This is a toggle: one call here switches automatic width on, and TvqListGridForm calls it
    // again to switch it off.
    aGrid.AutoWidthClick();
}

// Uses the window's present size, so it has to be called again after a resize. A main form of 1000
// by 800 at 0,0 has its centre at 499,399 and a window of 400 by 300 has its own at 199,149, so
// the window moves to 300,250. Without a main form it stays where it is.
void CentreOnMainWindow(QWidget &aWindow)
{
    if (QWidget *main = ApplicationMainForm())
        aWindow.move(main->geometry().center() - aWindow.rect().center());
}

void SetButtonImage(QToolButton *aButton, TvqImageList *aImages, int aImageIndex)
{
    // The framework's own buttons also remember the image number. A plain tool button gets only
    // the icon, and without an image list no icon is set.
    if (auto *b = qobject_cast<TvqToolButton *>(aButton))
        b->ImageIndex = aImageIndex;
    if (aImages)
        aButton->setIcon(aImages->Icon(aImageIndex));
}

// The print menu item of a report over the grid's rows (both grid windows).
void AddGridFormReport(TvqForm &aForm, TvqDataGrid &aGrid, int aID)
{
    const TvqGridFormReports &reports = GridFormReports();
    // There are three outcomes. No name, also when no ReportName function is set, is an error and
    // throws. An empty name adds nothing and says nothing. Other names become a menu item.
    const std::optional<QString> name = reports.ReportName ? reports.ReportName(aID) : std::nullopt;
    if (!name)
        throw Exception(QStringLiteral(
            "Unable to find report being added to the Grid-form, exiting. ERR uGridForms 284"));
    if (name->isEmpty())
        return;
    TvqToolbar *bar = aForm.MainToolbar;
    // The print button is made for the first report. Further reports join its menu.
    if (!bar->tbPrintReports)
        bar->AddPrintingToolbutton();
    // The item may be clicked long after this call, so it holds a guarded pointer to the grid and
    // asks for the rows at the click.
    QPointer<TvqDataGrid> grid(&aGrid);
    QAction *item = bar->pmPrintReports->AddItem(*name, [grid, aID](QObject *) {
        if (!grid)
            return;
        TDataSet *rows = grid->Model()->DataSet();
        if (!rows || !GridFormReports().Preview)
            return;
        // The preview receives the ID of the current row, or -1 when the rows are closed or have
        // no ID column.
        const int variable = rows->Active() && rows->FindField(QStringLiteral("ID"))
                                 ? rows->FieldByName(QStringLiteral("ID"))->AsInteger()
                                 : -1;
        GridFormReports().Preview(aID, *rows, variable);
    });
    item->setData(aID);
}

// Text that is not a number counts as 0, the same reading that ForecastComplaints uses for its
// test.
double NumberOf(const QLineEdit *aEdit)
{
    return aEdit->text().trimmed().toDouble();
}

} // namespace

// One set of functions for the whole program, made at the first call. The reference lets other
// code fill in ReportName and Preview, and both are tested before they are called.
TvqGridFormReports &GridFormReports()
{
    static TvqGridFormReports reports;
    return reports;
}

// ---------------------------------------------------------------------------------------------
// TvqGridForm, TvqListGridForm

TvqGridForm::TvqGridForm(QWidget *aOwner, const QString &aIniName) : TvqForm(aOwner, aIniName)
{
    Grid = new TvqDataGrid(this);
    layout()->addWidget(Grid);
    SetUpFormGrid(*Grid);
}

void TvqGridForm::AddReport(int aID)
{
    AddGridFormReport(*this, *Grid, aID);
}

TvqListGridForm::TvqListGridForm(QWidget *aOwner, const QString &aIniName) : TvqGridForm(aOwner, aIniName)
{
    Grid->AutoWidthClick(); // off again: long texts keep their columns
}

void TvqListGridForm::SetSQLStr(const QString &aSQLStr)
{
    // A new statement can bring other columns, so the grid is told that its present ones no longer
    // count.
    Grid->ColumnsCreated = false;
    FSQLStr = aSQLStr;
    // Clearing the text first makes the same statement count as a change when it is set again.
    if (RefreshOnOpen)
        Grid->SetSQLStr(QString());
    Grid->SetSQLStr(aSQLStr);
}

// ---------------------------------------------------------------------------------------------
// TvqCDSGridForm

TvqCDSGridForm::TvqCDSGridForm(QWidget *aOwner, const QString &aCaption, const QString &aIniName)
    : TvqForm(aOwner, aIniName)
{
    setWindowTitle(aCaption);
    Grid = new TvqCDSGrid(this);
    layout()->addWidget(Grid);
    SetUpFormGrid(*Grid);
    Grid->setFocus();
    tbPost = MainToolbar->AddButton(
        QStringLiteral("&Post"), 6, [this](QObject *Sender) { tbPostClick(Sender); },
        QStringLiteral("Click to post data changes to the database."));
    // Edits and inserts share one handler, since either leaves changes that are not yet posted.
    const auto edited = [this](TDataSet &aDataset) { CDSAfterEdit(aDataset); };
    Grid->CDS->AfterEdit = edited;
    Grid->CDS->AfterInsert = edited;
    CentreOnMainWindow(*this);
}

void TvqCDSGridForm::AddReport(int aID)
{
    AddGridFormReport(*this, *Grid, aID);
}

// The enabled button is more than a display: EditsPending reads it as the mark of unposted
// changes. Code that enables or disables tbPost therefore also decides whether closing asks.
void TvqCDSGridForm::CDSAfterEdit(TDataSet &)
{
    tbPost->setEnabled(true);
}

void TvqCDSGridForm::RefreshData(QObject *)
{
    // The edits are replaced by fresh rows, so the mark is cleared after the refresh.
    Grid->RefreshData();
    tbPost->setEnabled(false);
}

// The closing part of a post: it clears the mark and reports. The derived forms call it last,
// after their rows are written, and leave it out when the write fails.
void TvqCDSGridForm::tbPostClick(QObject *)
{
    tbPost->setEnabled(false);
    ShowTimedMessage(Format(QStringLiteral("action complete for \"%s\""), {windowTitle()}));
}

// A closed dataset has nothing to lose, even if the button is still enabled.
bool TvqCDSGridForm::EditsPending() const
{
    return tbPost->isEnabled() && Grid->CDS->Active();
}

// Without pending edits it agrees at once and shows a short message. Otherwise it asks the user,
// and without a dialog service the answer is no and the window stays open.
bool TvqCDSGridForm::MayClose()
{
    if (!EditsPending()) {
        ShowTimedMessage(QStringLiteral("action complete"));
        return true;
    }
    return GlobalDialogs() && GlobalDialogs()->SimpleCheck(QStringLiteral("Data not posted, close anyway?"));
}

void TvqCDSGridForm::tbCloseClick(QObject *)
{
    if (!MayClose())
        return;
    // close() leads to DoCloseQuery, which would put the same question again. The flag tells it
    // that the user has answered, and it is taken back afterwards because the window can be shown
    // again.
    FCloseAnswered = true;
    Grid->Q()->CloseUnprepare();
    close();
    FCloseAnswered = false;
}

void TvqCDSGridForm::DoCloseQuery(bool &aCanClose)
{
    // Reached without an answer when the window is closed by other means than the Close button.
    // The order of the tests matters: MayClose is called only with edits pending, so its
    // completion message does not appear here, and an ending Windows session is not held up by a
    // question.
    if (!FCloseAnswered && !WindowsSessionEnding() && EditsPending() && !MayClose()) {
        aCanClose = false;
        return;
    }
    TvqForm::DoCloseQuery(aCanClose);
}

void TvqCDSGridForm::showEvent(QShowEvent *aEvent)
{
    // A show by the program starts with no pending edits. A spontaneous one, such as restoring a
    // minimised window, comes from the window system and must keep the mark.
    if (!aEvent->spontaneous())
        tbPost->setEnabled(false);
    TvqForm::showEvent(aEvent);
}

// ---------------------------------------------------------------------------------------------
// Forecasts

TDateIncrementPeriod ForecastPeriodOfText(const QString &aPeriodText)
{
    if (aPeriodText == QLatin1String("Weekly"))
        return dipWeekly;
    if (aPeriodText == QLatin1String("Monthly"))
        return dipMonthly;
    if (aPeriodText == QLatin1String("Annual"))
        return dipAnnual;
    return dipCustom;
}

// Moves one period on from the given date. Qt shortens a day that the month lacks, so 31 January
// gives 28 February in a common year, and a second step from there gives 28 March. ForecastSeries
// counts from the start date for that reason. An unknown period returns the date unchanged.
QDate NextForecastDate(const QDate &aDate, TDateIncrementPeriod aPeriod, int aDaysIncrement)
{
    switch (aPeriod) {
    case dipWeekly:
        return aDate.addDays(7);
    case dipMonthly:
        return aDate.addMonths(1);
    case dipAnnual:
        return aDate.addYears(1);
    case dipCustom:
        return aDate.addDays(aDaysIncrement);
    case dipUnKnown:
        break;
    }
    return aDate;
}

// Collects all the complaints instead of stopping at the first, so the user can amend everything
// at once. An empty result means that the series may be made. Each later complaint begins with a
// line break.
QString ForecastComplaints(const QString &aName, const QString &aQtyStart, const QString &aQtyEnd,
                           const QString &aValueStart, const QString &aValueEnd, const QString &aCount,
                           const QString &aPeriodText)
{
    const auto zero = [](const QString &aText) { return aText.trimmed().toDouble() == 0.0; };
    QString complaints;
    if (aName.trimmed().isEmpty())
        complaints += QStringLiteral("No Entry added in the \"Name\" field.");
    // One value other than zero is enough: a series from 0 to 100 passes, and so does one with
    // quantities alone.
    if (zero(aQtyStart) && zero(aQtyEnd) && zero(aValueStart) && zero(aValueEnd))
        complaints += QStringLiteral("\r\"Value\" and \"Quantity\" start and end values are still zero.");
    // Text that is not a whole number converts to 0 and is refused here too.
    if (aCount.trimmed().toInt() < 1)
        complaints += QStringLiteral("\r\"Count Entries\" is zero, it should be a positive, whole number.");
    if (aPeriodText.isEmpty())
        complaints += QStringLiteral(
            "\r\"Period\" has not been set, it should be something like \"Monthly\" or \"Weekly\".");
    return complaints;
}

// Makes aCount rows whose value and quantity run in even steps from start to end, both ends
// included. A count of zero or less gives an empty list.
QList<TvqForecastRow> ForecastSeries(const QDate &aStart, TDateIncrementPeriod aPeriod, int aDaysIncrement,
                                     int aCount, double aValueStart, double aValueEnd, double aQtyStart,
                                     double aQtyEnd)
{
    // One row has nowhere to step to: it holds the start values.
    const double steps = aCount > 1 ? double(aCount - 1) : 0.0;
    // Twelve rows have eleven steps between them: from 100 to 210 each step is 10, and the last
    // row, with i = 11, holds 210.
    const double valueStep = steps > 0 && aValueEnd != aValueStart ? (aValueEnd - aValueStart) / steps : 0.0;
    const double qtyStep = steps > 0 && aQtyEnd != aQtyStart ? (aQtyEnd - aQtyStart) / steps : 0.0;
    QList<TvqForecastRow> rows;
    rows.reserve(qMax(0, aCount));
    // Each date from the start, not from the last one, so 31 January goes on to 31 March.
    for (int i = 0; i < aCount; ++i) {
        QDate date = aStart;
        switch (aPeriod) {
        case dipMonthly:
            date = aStart.addMonths(i);
            break;
        case dipAnnual:
            date = aStart.addYears(i);
            break;
        case dipWeekly:
            // Widened before the multiplication, so a large count cannot overflow an int.
            date = aStart.addDays(qint64(i) * 7);
            break;
        case dipCustom:
            // A count of days steps alike each time: no walk from the start for every row.
            date = aStart.addDays(qint64(i) * aDaysIncrement);
            break;
        case dipUnKnown:
            break;
        }
        rows.append({date, aValueStart + valueStep * i, aQtyStart + qtyStep * i});
    }
    return rows;
}

TvqForecastsEntryGrid::TvqForecastsEntryGrid(QWidget *aOwner, const QString &aTableName)
    : TvqCDSGridForm(aOwner, QStringLiteral("Forecast Batch Entry Screen"),
                     aTableName + QStringLiteral("ForecastsGrid")),
      TableName(aTableName)
{
    // There are no rows to insert until Activate has made some.
    tbPost->setEnabled(false);
    tbPost->setText(QStringLiteral("Insert New Forecasts"));
    tbPost->setFixedWidth(180);
    resize(840, 840);
    CentreOnMainWindow(*this); // again, at its own size
    tbActivate = MainToolbar->AddButton(
        QStringLiteral("Activate"), 30, [this](QObject *Sender) { ActivateAndInsertIntoGridClick(Sender); },
        QStringLiteral("Activate the Grid, adding the correct number of rows"));
    tbUndo = MainToolbar->AddButton(
        QStringLiteral("Undo"), 8, [this](QObject *Sender) { UndoClick(Sender); },
        QStringLiteral("Undo last insert of Forecast records"));
    tbUndo->setEnabled(false);
    // Gives the grid the table that its rows are meant for, although they are inserted by
    // tbPostClick and not through the grid.
    Grid->SetTableName(QStringLiteral("Forecasts"));
    // The rows are made here, not fetched.
    Grid->CDS->SetProvider(nullptr);
    // Called here because a base constructor cannot reach this class's override while it runs.
    CreateGUI();
}

// A value of 1 or more means one record of the table, and anything lower means the table as a
// whole. tbPostClick makes the same distinction. Before the panel exists only the value is kept,
// and CreateGUI calls this again to set the title.
void TvqForecastsEntryGrid::SetLinkID(int aValue)
{
    FLinkID = aValue;
    if (aValue > 0 && lblTitle) {
        const QString full = BusinessObjectSeam().FullNameFromID
                                 ? BusinessObjectSeam().FullNameFromID(TableName, aValue)
                                 : QString();
        lblTitle->setText(QStringLiteral("Add Forecasts for: ") + full);
    } else if (lblTitle) {
        lblTitle->setText(QStringLiteral("Add forecasts for table: ") + TableName);
    }
}

void TvqForecastsEntryGrid::CreateGUI()
{
    // The panel is built once. Further calls run only the base part.
    if (FGUIBuilt) {
        TvqForm::CreateGUI();
        return;
    }
    FGUIBuilt = true;
    TvqForm::CreateGUI();
    pnlInfo = new QFrame(this);
    pnlInfo->setObjectName(QStringLiteral("pnlInfo"));
    pnlInfo->setFixedHeight(161);
    pnlInfo->setMinimumWidth(823);
    auto *grid = new QGridLayout(pnlInfo);
    grid->setContentsMargins(8, 4, 8, 4);
    lblTitle = new QLabel(QStringLiteral("Add forecasts for table: ") + TableName, pnlInfo);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont f = lblTitle->font();
    f.setBold(true);
    f.setPointSize(14);
    lblTitle->setFont(f);
    grid->addWidget(lblTitle, 0, 0, 1, 6);

    // The object name comes from the text, so DateStart gives lblDateStart.
    const auto label = [this](const QString &aText) {
        auto *l = new QLabel(aText, pnlInfo);
        l->setObjectName(QStringLiteral("lbl") + aText);
        return l;
    };
    // Each number starts at 0, and ForecastComplaints objects when all four are left so. The edit
    // owns its validator.
    const auto number = [this](const QString &aName) {
        auto *e = new QLineEdit(QStringLiteral("0"), pnlInfo);
        e->setObjectName(aName);
        e->setValidator(new QDoubleValidator(e));
        e->setMaximumWidth(100);
        return e;
    };
    edtName = new QLineEdit(pnlInfo);
    edtName->setObjectName(QStringLiteral("edtName"));
    // The same length as the Name column that ActivateAndInsertIntoGridClick defines.
    edtName->setMaxLength(40);
    dtStart = new QDateEdit(QDate::currentDate(), pnlInfo);
    dtStart->setObjectName(QStringLiteral("dtStart"));
    dtStart->setCalendarPopup(true);
    dtStart->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    // The name is the text that ForecastPeriodOfText compares. The ID is what goes into
    // PeriodTypeID.
    PeriodLookup = new TvqComboBox(pnlInfo, QStringLiteral(" SELECT Name, ID  FROM Types  WHERE LinkTable = "
                                                           "'Forecasts'  AND LinkField = 'PeriodTypeID' "));
    PeriodLookup->setObjectName(QStringLiteral("PeriodLookup"));
    edtCountEntries = new QLineEdit(QStringLiteral("12"), pnlInfo);
    edtCountEntries->setObjectName(QStringLiteral("edtCountEntries"));
    // The validator lets 0 through, and ForecastComplaints then refuses it when the user
    // activates.
    edtCountEntries->setValidator(new QIntValidator(0, 100000, edtCountEntries));
    edtCountEntries->setMaximumWidth(100);
    edtQtyStart = number(QStringLiteral("edtQtyStart"));
    edtQtyEnd = number(QStringLiteral("edtQtyEnd"));
    edtValueStart = number(QStringLiteral("edtValueStart"));
    edtValueEnd = number(QStringLiteral("edtValueEnd"));

    grid->addWidget(label(QStringLiteral("Name")), 1, 0);
    grid->addWidget(edtName, 1, 1);
    grid->addWidget(label(QStringLiteral("DateStart")), 2, 0);
    grid->addWidget(dtStart, 2, 1);
    grid->addWidget(label(QStringLiteral("PeriodType")), 3, 0);
    grid->addWidget(PeriodLookup, 3, 1);
    grid->addWidget(label(QStringLiteral("RecordsToInsert")), 4, 0);
    grid->addWidget(edtCountEntries, 4, 1);
    grid->addWidget(label(QStringLiteral("Start")), 1, 3);
    grid->addWidget(label(QStringLiteral("End")), 1, 4);
    grid->addWidget(label(QStringLiteral("Quantity")), 2, 2);
    grid->addWidget(edtQtyStart, 2, 3);
    grid->addWidget(edtQtyEnd, 2, 4);
    grid->addWidget(label(QStringLiteral("Value")), 3, 2);
    grid->addWidget(edtValueStart, 3, 3);
    grid->addWidget(edtValueEnd, 3, 4);
    auto *description = new QLabel(
        QStringLiteral(
            "Forecasts batch entry. Enter values in the above fields, and Activate. The system will "
            "use the data you have added to create a set of data which you can manually edit and "
            "update. Click \"Post\" to actually insert these rows into the database."),
        pnlInfo);
    description->setObjectName(QStringLiteral("lblDescription"));
    description->setWordWrap(true);
    grid->addWidget(description, 4, 2, 1, 4);
    grid->setColumnStretch(5, 1);
    // The cast is unchecked and relies on the base form using a vertical box layout. The panel
    // goes directly below the toolbar.
    auto *box = static_cast<QVBoxLayout *>(layout());
    box->insertWidget(box->indexOf(MainToolbar) + 1, pnlInfo);
    SetLinkID(FLinkID);
}

// Turns the chosen period type into a period and, for a custom one, a number of days. It works
// only while the period is unknown, so the caller resets it first.
void TvqForecastsEntryGrid::SettleIncrementPeriod()
{
    if (DateIncrementPeriod != dipUnKnown)
        return;
    const QString text = PeriodLookup->currentText();
    DateIncrementPeriod = ForecastPeriodOfText(text);
    if (DateIncrementPeriod != dipCustom)
        return;
    QString description;
    bool ok = false;
    // With nothing chosen the ID is -1.
    const int typeID = PeriodLookup->currentData().isValid() ? PeriodLookup->ID() : -1;
    std::unique_ptr<TMemDataSet> rows = ExecQRows(
        QStringLiteral(" SELECT Description FROM Types WHERE ID = :ID"), {{QStringLiteral("ID"), typeID}});
    if (rows && rows->Active() && !rows->IsEmpty()) {
        description = rows->Fields()[0]->AsString();
        // A custom type keeps its number of days as text in Description: "14" gives steps of 14
        // days, while "fortnightly" does not convert and leaves ok false.
        DaysIncrement = description.trimmed().toInt(&ok);
    }
    // Zero or negative days would leave the dates standing still or send them backwards, so they
    // are treated like unreadable text. The series is still made, with 30 days, and the message
    // names the entry to correct.
    if (!ok || DaysIncrement <= 0) {
        DaysIncrement = 30;
        if (GlobalDialogs())
            GlobalDialogs()->ShowMessage(
                Format(QStringLiteral(
                           "Period Type: \"%s\" does not have an entry in its \"Description\" field for the "
                           "number of days\rInstead: \"%s\" is entered there. \rPlease correct this so that "
                           "Forecasts can be added correctly for this PeriodType"),
                       {text, description}));
    }
}

void TvqForecastsEntryGrid::ActivateAndInsertIntoGridClick(QObject *)
{
    const QString complaints =
        ForecastComplaints(edtName->text(), edtQtyStart->text(), edtQtyEnd->text(), edtValueStart->text(),
                           edtValueEnd->text(), edtCountEntries->text(), PeriodLookup->currentText());
    if (!complaints.isEmpty()) {
        if (GlobalDialogs())
            GlobalDialogs()->ShowMessage(complaints +
                                         QStringLiteral("\r... cannot continue, please amend values"));
        return;
    }
    // Each series takes the period chosen now, not the one of an earlier series.
    DateIncrementPeriod = dipUnKnown;
    DaysIncrement = 0;
    SettleIncrementPeriod();
    // Kept with the series because the lookup can be changed between Activate and the post. The
    // inserted rows must carry the period that their dates were made with.
    FSeriesPeriodID = PeriodLookup->currentData().isValid() ? PeriodLookup->ID() : -1;
    TClientDataSet *cds = Grid->CDS;
    // The columns are defined once for the window's life. Later activations only empty the dataset
    // and fill it again.
    if (!DatasetCreated) {
        cds->Close();
        cds->ClearFieldDefs();
        cds->AddFieldDef(QStringLiteral("ID"), ftInteger);
        cds->AddFieldDef(QStringLiteral("DateStart"), ftDate);
        cds->AddFieldDef(QStringLiteral("Name"), ftString, 40);
        cds->AddFieldDef(QStringLiteral("Value"), ftFloat);
        cds->AddFieldDef(QStringLiteral("Quantity"), ftFloat);
        cds->CreateDataSet();
        DatasetCreated = true;
    }
    // Activating again discards the rows of the previous series, including changes made to them by
    // hand.
    cds->EmptyDataSet();
    const QList<TvqForecastRow> rows = ForecastSeries(
        dtStart->date(), DateIncrementPeriod, DaysIncrement, edtCountEntries->text().toInt(),
        NumberOf(edtValueStart), NumberOf(edtValueEnd), NumberOf(edtQtyStart), NumberOf(edtQtyEnd));
    // Keeps the grid from following each appended row. The rows get no ID here: it is assigned
    // when they are inserted into the database.
    cds->DisableControls();
    for (const TvqForecastRow &row : rows) {
        cds->Append();
        cds->FieldByName(QStringLiteral("DateStart"))->SetValue(row.DateStart);
        cds->FieldByName(QStringLiteral("Name"))->SetAsString(edtName->text());
        cds->FieldByName(QStringLiteral("Value"))->SetAsFloat(row.Value);
        cds->FieldByName(QStringLiteral("Quantity"))->SetAsFloat(row.Quantity);
        cds->Post();
    }
    cds->First();
    cds->EnableControls();
    // Enables the insert and also marks the rows as pending, so closing the window now asks first.
    tbPost->setEnabled(true);
}

void TvqForecastsEntryGrid::tbPostClick(QObject *Sender)
{
    TClientDataSet *cds = Grid->CDS;
    // The question is required: without a dialog service nothing is inserted.
    if (!GlobalDialogs() ||
        !GlobalDialogs()->SimpleCheck(Format(QStringLiteral("Insert Forecasts for \"%s\""), {TableName})))
        return;
    if (!cds->Active())
        return;
    TEngineConnection *c = DBObject()->Connection();
    if (!c) {
        GlobalDialogs()->ShowMessage(QStringLiteral("Not connected to database, unable to insert forecasts"));
        return;
    }
    const int periodID = FSeriesPeriodID;
    // The statement without LinkID serves forecasts for a whole table. The parameters are built to
    // match, with LinkID added only when the record ID is 1 or more.
    const QString sql =
        FLinkID >= 1
            ? QStringLiteral(
                  " INSERT INTO \"Forecasts\" \r (\"ID\", \"Name\", \"DateStart\", \"PeriodTypeID\", "
                  "\"Value\", \"Quantity\", \"LinkTable\", \"LinkID\", \"StaffID\") \r VALUES \r (:ID, "
                  ":Name, :DateStart, :PeriodTypeID, :Value, :Quantity, :LinkTable, :LinkID, :StaffID) ")
            : QStringLiteral(
                  " INSERT INTO \"Forecasts\" \r (\"ID\", \"Name\", \"DateStart\", \"PeriodTypeID\", "
                  "\"Value\", \"Quantity\", \"LinkTable\", \"StaffID\") \r VALUES \r (:ID, :Name, "
                  ":DateStart, :PeriodTypeID, :Value, :Quantity, :LinkTable, :StaffID) ");
    // All rows or none: a failure part-way leaves no partial series.
    QList<int> ids;
    // The loops below move through the rows, so the grid is kept still. Each way out from here has
    // to enable the controls again.
    cds->DisableControls();
    try {
        c->Begin();
        try {
            for (cds->First(); !cds->Eof(); cds->Next()) {
                // The ID is fetched before the insert, so it is known for the row, the history and
                // the undo without reading the row back.
                const TEngineResult uid = c->Query(QStringLiteral("SELECT UID()"));
                const int id = uid.Rows.isEmpty() ? 0 : uid.Rows.first().value(0).toInt();
                TEngineParams params{
                    {QStringLiteral("ID"), id},
                    {QStringLiteral("Name"), cds->FieldByName(QStringLiteral("Name"))->AsString()},
                    {QStringLiteral("DateStart"), cds->FieldByName(QStringLiteral("DateStart"))->Value()},
                    {QStringLiteral("PeriodTypeID"), periodID > 0 ? QVariant(periodID) : QVariant()},
                    {QStringLiteral("Value"), cds->FieldByName(QStringLiteral("Value"))->Value()},
                    {QStringLiteral("Quantity"), cds->FieldByName(QStringLiteral("Quantity"))->Value()},
                    {QStringLiteral("LinkTable"), TableName},
                    {QStringLiteral("StaffID"), CurrentAuthorID()}};
                if (FLinkID >= 1)
                    params.insert(QStringLiteral("LinkID"), FLinkID);
                c->Exec(sql, params);
                ids << id;
            }
            c->Commit();
        } catch (...) {
            // Rolls back only if the transaction is still open. The exception then goes on to the
            // outer handler, which also receives a failure of Begin.
            if (c->InTransaction())
                c->Rollback();
            throw;
        }
    } catch (const std::exception &e) {
        // The rows and the enabled Post button remain, so the user can amend the series and try
        // again.
        cds->First();
        cds->EnableControls();
        GlobalDialogs()->ShowMessage(QStringLiteral("Unable to insert the forecasts, none were inserted.\r") +
                                     ExceptionMessage(e));
        return;
    }
    QStringList texts;
    int i = 0;
    // Runs only after the commit, so the grid and the edit history show just those IDs that are in
    // the database. Both passes go through the rows in the same order, which is how ids[i] meets
    // its row.
    for (cds->First(); !cds->Eof() && i < ids.size(); cds->Next(), ++i) {
        cds->Edit();
        cds->FieldByName(QStringLiteral("ID"))->SetAsInteger(ids[i]);
        cds->Post();
        texts << QString::number(ids[i]);
        TvqDBLog::LogEditHistory(QStringLiteral("Forecasts"), QStringLiteral("INS"), -1, ids[i]);
    }
    // Folds the changes into the data, so the dataset itself no longer counts them as pending.
    cds->MergeChangeLog();
    cds->First();
    cds->EnableControls();
    // Replaces the IDs of an earlier post, so Undo covers the last batch only. UndoClick splits
    // the text at the same separator.
    InsertedIDs = texts.join(QStringLiteral(", "));
    ShowTimedMessage(Format(QStringLiteral("Success: %d Forecasts records inserted"), {int(ids.size())}));
    tbUndo->setEnabled(true);
    TvqCDSGridForm::tbPostClick(Sender);
}

void TvqForecastsEntryGrid::UndoClick(QObject *)
{
    if (InsertedIDs.isEmpty() || !GlobalDialogs() ||
        !GlobalDialogs()->SimpleCheck(QStringLiteral("Remove Forecast Records with IDs: \r") + InsertedIDs))
        return;
    TEngineParams params;
    QStringList marks;
    const QStringList ids = InsertedIDs.split(QStringLiteral(", "), Qt::SkipEmptyParts);
    // One parameter is made for each ID: "101, 102" becomes IN (:ID0, :ID1) with 101 and 102 as
    // values.
    for (int i = 0; i < ids.size(); ++i) {
        const QString name = QStringLiteral("ID%1").arg(i);
        params.insert(name, ids[i].toInt());
        marks << u':' + name;
    }
    // If the delete fails, the IDs and the button stay, so the undo can be tried again.
    if (!ExecQStatement(QStringLiteral("DELETE FROM \"Forecasts\" WHERE \"ID\" IN (") +
                            marks.join(QStringLiteral(", ")) + u')',
                        params))
        return;
    InsertedIDs.clear();
    tbUndo->setEnabled(false);
}

namespace {

// Frees the forecasts window with the business object that keeps it.
class TForecastsHolder : public QObject
{
  public:
    TForecastsHolder(QObject *aOwner, const QString &aName) : QObject(aOwner) { setObjectName(aName); }
    // Not once the application object has gone: a widget cannot be deleted then.
    ~TForecastsHolder() override
    {
        if (QCoreApplication::instance())
            delete Form;
    }
    // The window is a child of the main form and may be freed with it. The pointer is then null,
    // and the holder's delete does nothing.
    QPointer<TvqForecastsEntryGrid> Form;
};

} // namespace

// Keeps one window for each table and keeper and reuses it, so its entries remain from one call to
// the next. The keeper is the business object when the caller asks for that or when there is no
// main form, otherwise the main form.
void ShowForecastsEntryGrid(TvqBusinessObject &aBO, int aLinkID, bool aOwnedByObject)
{
    const QString name = aBO.TableName() + QStringLiteral("ForecastsGridHolder");
    QObject *keeper = aOwnedByObject || !ApplicationMainForm()
                          ? static_cast<QObject *>(&aBO)
                          : static_cast<QObject *>(ApplicationMainForm());
    auto *holder = keeper->findChild<TForecastsHolder *>(name, Qt::FindDirectChildrenOnly);
    if (!holder)
        holder = new TForecastsHolder(keeper, name);
    // The holder can outlast its window, so the two are checked separately.
    if (!holder->Form)
        holder->Form = new TvqForecastsEntryGrid(ApplicationMainForm(), aBO.TableName());
    // Set at each call, since a reused window still has the record of the previous one.
    holder->Form->SetLinkID(aLinkID);
    holder->Form->ShowModal();
}

// ---------------------------------------------------------------------------------------------
// TvqRapidEntryGridForm

TvqRapidEntryGridForm::TvqRapidEntryGridForm(QWidget *aOwner, int aResourceID)
    : TvqCDSGridForm(aOwner, QString(), QStringLiteral("RapidEntryGridForm") + QString::number(aResourceID))
{
    if (TvqResource *r = ResourceByID(aResourceID))
        setWindowTitle(r->ResName);
    Grid->SimpleOpen = true;
    TvqImageList *images = ImageResources() ? ImageResources()->FrameworkImageList : nullptr;
    MainToolbar->SetImages(images);
    SetButtonImage(tbPost, images, 158);
    tbFetch = MainToolbar->AddButton(
        QStringLiteral("Fetch"), 164, [this](QObject *Sender) { FetchClick(Sender); },
        QStringLiteral("Click to refresh data"));
    if (MainToolbar->tbClose)
        SetButtonImage(MainToolbar->tbClose, images, 148);
    // Fetches as well, so the first rows are read while the window is being built.
    SetResourceID(aResourceID);
    if (CurrentSecurityLevel() > 100) {
        tbEditScript = MainToolbar->AddButton(QStringLiteral("Edit \"Post\" Script"), 95,
                                              [this](QObject *Sender) { EditScriptClick(Sender); });
        ScriptEditorForm = new TvqScriptEditorForm(this);
        ScriptEditorForm->SetResourceID(aResourceID);
    }
    UpdatePostVisible();
    // Set after the first fetch, when the buttons that the handler changes have been made.
    Grid->CDS->AfterScroll = [this](TDataSet &) { AfterScroll(); };
}

// The grid is a child widget and is freed after this class's own members. Its handler captures
// this form, so it is removed before the dataset can scroll again.
TvqRapidEntryGridForm::~TvqRapidEntryGridForm()
{
    if (Grid && Grid->CDS)
        Grid->CDS->AfterScroll = {};
}

// Looked up by ID each time instead of keeping a pointer, so resources that are read again do not
// leave a stale one here. Callers test for null.
TvqResource *TvqRapidEntryGridForm::Resource() const
{
    return ResourceByID(FResourceID);
}

QString TvqRapidEntryGridForm::Script() const
{
    const TvqResource *r = Resource();
    return r ? r->ObjectProperties : QString();
}

// A script of eight characters or fewer counts as none, and the button is hidden. Visibility
// depends on the script, while the enabled state depends on the edits.
void TvqRapidEntryGridForm::UpdatePostVisible()
{
    tbPost->setVisible(Script().size() > 8);
}

// The current row comes first, by LinkTable and then by TableName, and the resource's target table
// is the fallback. Rows of one result can thus belong to different tables, which is why
// AfterScroll renews the button text.
QString TvqRapidEntryGridForm::FormTableName() const
{
    const TClientDataSet *cds = Grid->CDS;
    if (cds->Active()) {
        for (const char *field : {"LinkTable", "TableName"})
            if (const TField *f = cds->FindField(QLatin1String(field)))
                return f->AsString();
    }
    const TvqResource *r = Resource();
    return r ? r->TargetTable : QString();
}

void TvqRapidEntryGridForm::SetResourceID(int aValue)
{
    FResourceID = aValue;
    // The rows must be there first: the test below looks for their ID column, and the table name
    // may come from the current row.
    FetchClick(this);
    const TClientDataSet *cds = Grid->CDS;
    const QString table = FormTableName();
    // The button is made once, and only when there is both an ID to show and a table to show it
    // in. A double click on the grid does the same as the button.
    if (!tbShowRecord && cds->Active() && cds->FindField(QStringLiteral("ID")) && !table.isEmpty()) {
        int image = -1;
        if (BusinessObjectSeam().ImageIndex)
            BusinessObjectSeam().ImageIndex(table, image);
        tbShowRecord = MainToolbar->AddButton(QStringLiteral("Show %1 record").arg(table), image,
                                              [this](QObject *Sender) { ShowRecordClick(Sender); });
        tbShowRecord->setProperty("Tag", 101);
        Grid->OnDblClick = [this](TvqDataGrid &) { ShowRecordClick(this); };
    }
}

void TvqRapidEntryGridForm::AfterScroll()
{
    // Closing and opening the dataset in FetchClick can also move the current row, and those moves
    // are ignored.
    if (!FScrollUpdates)
        return;
    if (tbShowRecord) {
        const QString table = FormTableName();
        tbShowRecord->setText(QStringLiteral("Show %1 record").arg(table));
        int image = -1;
        if (BusinessObjectSeam().ImageIndex && BusinessObjectSeam().ImageIndex(table, image))
            SetButtonImage(tbShowRecord, MainToolbar->Images(), image);
    }
    tbPost->setEnabled(true);
}

void TvqRapidEntryGridForm::ShowRecordClick(QObject *)
{
    const TClientDataSet *cds = Grid->CDS;
    const TField *id = cds->Active() ? cds->FindField(QStringLiteral("ID")) : nullptr;
    if (!id)
        return;
    // The table's business object is told to go to the ID of the current row. An unknown table
    // does nothing.
    TvqBusinessObjectList *list = BusinessObjectList();
    if (TvqBusinessObject *bo = list ? list->BusinessObjectByName(FormTableName()) : nullptr)
        bo->SetID(id->AsInteger());
}

void TvqRapidEntryGridForm::FetchClick(QObject *)
{
    FScrollUpdates = false;
    const TvqResource *r = Resource();
    try {
        // Closed first, so the old rows do not remain when the resource is missing.
        Grid->CDS->Close();
        if (r)
            Grid->SetSQLStr(r->SQLStr);
        // Opens the client dataset only if setting the SQL has not done so and the query has
        // something to deliver.
        if (!Grid->CDS->Active() && Grid->Q()->Active())
            Grid->CDS->Open();
    } catch (...) {
        // Without this a failed fetch would leave the scroll handler switched off for good.
        FScrollUpdates = true;
        throw;
    }
    tbPost->setEnabled(true);
    FScrollUpdates = true;
    UpdatePostVisible();
}

void TvqRapidEntryGridForm::EditScriptClick(QObject *)
{
    if (!ScriptEditorForm)
        return;
    ScriptEditorForm->SetScriptContent(Script());
    // The module exists only while the editor is open. The editor's pointer is cleared before the
    // module is freed at the end of the method.
    auto module = std::make_unique<TDM>();
    module->SetQ(Grid->CDS);
    ScriptEditorForm->DM = module.get();
    ScriptEditorForm->ShowModal();
    ScriptEditorForm->DM = nullptr;
    // The script may have been written or emptied in the editor, which decides whether Post is
    // shown.
    UpdatePostVisible();
}

void TvqRapidEntryGridForm::tbPostClick(QObject *Sender)
{
    // The module is made at the first post and then kept. The script is handed over each time, so
    // a changed one takes effect at the next post.
    if (!DM) {
        DM = std::make_unique<TDM>();
        DM->SetQ(Grid->CDS);
    }
    DM->SetScriptContent(Script());
    // All lines or none: one transaction the script cannot end, lost whole at the first failure.
    try {
        DM->ExecuteAsOneTransaction();
    } catch (const std::exception &e) {
        // Names the line that the module reports, else the current row if the dataset is open,
        // else 0.
        const int line = DM->FailedLine() > 0  ? DM->FailedLine()
                         : Grid->CDS->Active() ? Grid->CDS->RecNo()
                                               : 0;
        if (GlobalDialogs())
            GlobalDialogs()->ShowMessage(
                Format(QStringLiteral("The \"Post\" stopped at line %d and nothing was written:\r%s"),
                       {line, ExceptionMessage(e)}));
        // Leaves the button enabled, because the edits are still unposted.
        return;
    }
    tbPost->setEnabled(false);
    TvqCDSGridForm::tbPostClick(Sender);
}

void TvqRapidEntryGridForm::tbCloseClick(QObject *Sender)
{
    if (!MayClose())
        return;
    // The module works on the grid's dataset, so it goes before the base closes the query behind
    // it.
    DM.reset();
    tbPost->setEnabled(false); // answered: the base asks no more
    TvqCDSGridForm::tbCloseClick(Sender);
}

// ---------------------------------------------------------------------------------------------
// The resource views and the syntax editors' grid window

QWidget *ShowRapidEntryGridResource(TvqResource &aResource, TvqResourceRun &aRun)
{
    // Null when no window was made yet or when the last one is gone. In both cases a new one is
    // built.
    auto *form = qobject_cast<TvqRapidEntryGridForm *>(aResource.RapidEntryGridForm.data());
    if (!form) {
        form = new TvqRapidEntryGridForm(nullptr, aResource.ID);
        // The form is made without a parent, so the resource takes it over.
        aResource.Own(form);
        aResource.RapidEntryGridForm = form;
        form->resize(TwoThirdsOfScreen());
        CentreOnMainWindow(*form);
    }
    if (aRun.Parent) {
        // Qt hides a widget when its parent changes, so show() below is needed even for a window
        // that was already visible. The Qt::Widget flag makes it part of the parent instead of a
        // window of its own.
        form->setParent(aRun.Parent, Qt::Widget);
        if (aRun.Parent->layout())
            aRun.Parent->layout()->addWidget(form);
    }
    form->raise();
    form->show();
    return form;
}

QWidget *ShowGridResource(TvqResource &aResource, TvqResourceRun &aRun)
{
    auto *form = qobject_cast<TvqListGridForm *>(aResource.GridForm.data());
    if (!form) {
        // The settings name comes from the resource name without spaces, commas and full stops, so
        // each such name has its own settings.
        form = new TvqListGridForm(nullptr,
                                   QStringLiteral("DataGrid") +
                                       TvqFrameworkFunctions::RemoveSpacesCommasStops(aResource.ResName));
        aResource.Own(form);
        aResource.GridForm = form;
        form->RefreshOnOpen = true;
        form->resize(TwoThirdsOfScreen());
        CentreOnMainWindow(*form);
    }
    // The save ID has to be set before LoadSettings, which follows once the new statement has been
    // given to the grid.
    form->Grid->SetSaveID(aResource.ID);
    const QString sql = aRun.SQL.Text();
    form->Grid->Q()->StoredSQLStr = sql;
    form->SetSQLStr(sql);
    form->Grid->LoadSettings();
    if (!aResource.TargetTable.isEmpty())
        form->Grid->SetTableName(aResource.TargetTable);
    if (aRun.Parent) {
        form->setParent(aRun.Parent, Qt::Widget);
        if (aRun.Parent->layout())
            aRun.Parent->layout()->addWidget(form);
    } else {
        // Only a free-standing window shows a caption of its own, such as "12, Sales" for resource
        // 12.
        form->setWindowTitle(Format(QStringLiteral("%d, %s"), {aResource.ID, aResource.ResName}));
    }
    form->raise();
    form->show();
    return form;
}

// The caller keeps the returned window and passes it in the next time. Null, or a widget of
// another kind, leads to a new window.
QWidget *ShowRawDataGrid(QWidget *aExisting, const QString &aName, const QString &aCaption,
                         const QString &aSQLStr)
{
    auto *form = qobject_cast<TvqListGridForm *>(aExisting);
    if (!form) {
        form = new TvqListGridForm(ApplicationMainForm(), aName);
        // The window must survive being closed, since the caller may still hold a pointer to it.
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        form->RefreshOnOpen = true;
        form->Grid->Toolbar()->setVisible(true);
        form->resize(TwoThirdsOfScreen());
        CentreOnMainWindow(*form);
    }
    form->setWindowTitle(aCaption);
    form->SetSQLStr(aSQLStr);
    form->show();
    form->raise();
    return form;
}

TvqListGridWindow::TvqListGridWindow(QWidget *aOwner, const QString &aIniName, TvqQuery *aQuery)
    : TvqRawDataGridWindow(aOwner, aIniName, aQuery)
{
    // The plain table of the base stays hidden behind the list grid.
    for (QWidget *child : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        child->hide();
    // Made after the loop above, which would otherwise hide it too. The base form is normally a
    // window, so its flags are reset to make it a plain child. That hides it, hence the show() at
    // the end.
    Form = new TvqListGridForm(this, aIniName);
    Form->setWindowFlags(Qt::Widget);
    Form->RefreshOnOpen = true;
    Form->Grid->Toolbar()->setVisible(true);
    // A query given by the caller takes the place of the grid's own.
    if (aQuery)
        Form->Grid->SetQ(aQuery);
    layout()->addWidget(Form);
    Form->show();
}

void TvqListGridWindow::SetSQLStr(const QString &aSQLStr)
{
    setWindowTitle(QStringLiteral("Raw Data"));
    Form->SetSQLStr(aSQLStr);
}

// Returns the base type, so callers can create the window without knowing this class.
TvqRawDataGridWindow *MakeListGridWindow(QWidget *aOwner, const QString &aIniName, TvqQuery *aQuery)
{
    return new TvqListGridWindow(aOwner, aIniName, aQuery);
}
