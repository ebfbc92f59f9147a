/*
 * Runs a diary widget: ticked SQL sources are queried for the visible days and their rows become
 * events, painted by a day, weeks or year view. Picking days, changing the view or ticking a
 * source leads to DateNavigatorSelectionChanged, which calls LoadEvents and refills the one event
 * list the views share. An edited event goes through EventModified to AlterTiming, which does
 * nothing in the base class and updates the record in the business object variant. Build must run
 * before anything else is used, and saved ticks should be read before the first load.
 */
#include "comms/uSchedulers.h"
#include "comms/uSchedulers_p.h"

#include "controls/uBaseInputForm.h"

#include "data/uDB.h"
#include "data/uEntities.h"
#include "data/uHelpContext.h"
#include "data/uQuery.h"
#include "data/uResources.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "foundation/uImageResources.h"
#include "foundation/uToolbars.h"
#include "platform/dataset/MemDataSet.h"
#include "platform/engine/Engine.h"
#include "platform/rtl/Colors.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"

#include <QButtonGroup>
#include <QContextMenuEvent>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

struct TUnitTrace
{
    TUnitTrace() { DebugLog(QStringLiteral("uSchedulers Initialization")); }
    ~TUnitTrace() { DebugLog(QStringLiteral("uSchedulers Finalization")); }
};
// The function-local static is built on the first call and destroyed at program exit, so the two
// log lines appear once each however many schedulers are made, and not at all if none is.
void TraceUnit()
{
    static TUnitTrace trace;
}

// Without a dialogs object the text goes to the log, so a load that fails early still leaves a
// trace.
void ShowDiaryMessage(const QString &aText)
{
    if (TvqGlobalDialogs *dialogs = GlobalDialogs())
        dialogs->ShowMessage(aText);
    else
        DebugLog(aText);
}

// The order of aNames is the order of preference: with {"StateID", "ColorID", "Color"} a result
// that has both StateID and Color yields StateID. Returns null when none is present, so callers
// must test the result.
TField *FirstField(TDataSet &aRows, std::initializer_list<const char *> aNames)
{
    for (const char *name : aNames)
        if (TField *f = aRows.FindField(QString::fromLatin1(name)))
            return f;
    return nullptr;
}

// AlterTiming writes those of these columns that a table really has; DateEnd takes the finish and
// the other four take the start.
const QStringList TimingColumns = {QStringLiteral("DateStart"), QStringLiteral("DateEnd"),
                                   QStringLiteral("DateDone"), QStringLiteral("DatePlanned"),
                                   QStringLiteral("DateWanted")};

} // namespace

// ---- construction

TvqScheduler::TvqScheduler(QWidget *aOwner) : QWidget(aOwner)
{
    Build();
}

// Leaves the object unbuilt for a derived class, which must call Build from its own constructor.
// While a base constructor runs, virtual calls stop at the base class, so a Build here would miss
// the derived CreateWhatToShow.
TvqScheduler::TvqScheduler(QWidget *aOwner, TDeferBuild) : QWidget(aOwner) {}

// The order matters: CreateLayout makes FPopup, which AddResourceMenuItems fills, and
// pnlCheckGroup, in which CreateWhatToShow puts its list. The navigator is connected last, so
// nothing it signals during the build starts a load.
void TvqScheduler::Build()
{
    TraceUnit();
    FIni = std::make_unique<TvqMemIni>();
    LocalQ = new TvqQuery(this);
    LocalQ->setObjectName(QString::fromLatin1(metaObject()->className()) + objectName() +
                          TvqFrameworkFunctions::GetUniqueName());
    CreateLayout();
    setCursor(Qt::PointingHandCursor);
    AddResourceMenuItems();
    CreateWhatToShow();

    auto *pmWhatToShow = new TvqPopupMenu(cgWhatToShow);
    pmWhatToShow->setObjectName(QStringLiteral("pmWhatToShow"));
    pmWhatToShow->AddItem(
        QStringLiteral("Save Settings"),
        [this](QObject *) {
            SaveSettings();
            ShowTimedMessage(QStringLiteral("Settings saved ..."));
        },
        QString(), 60);
    cgWhatToShow->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(
        cgWhatToShow, &QWidget::customContextMenuRequested, pmWhatToShow,
        [this, pmWhatToShow](const QPoint &aPos) { pmWhatToShow->popup(cgWhatToShow->mapToGlobal(aPos)); });

    AddUKHolidays();
    connect(FNavigator, &TvqSchedulerNavigator::SelectionChanged, this,
            [this](const QDate &aFirst, const QDate &aLast) {
                // The picked days in the signal are ignored on purpose: what gets loaded is the
                // range the current view shows, which need not be the same as the days picked.
                ViewsChanged();
                DateNavigatorSelectionChanged(FirstVisibleDate(), LastVisibleDate());
                Q_UNUSED(aFirst);
                Q_UNUSED(aLast);
            });
}

// Logs the child objects while they still exist; the QWidget base destructor deletes them only
// after this body has ended.
TvqScheduler::~TvqScheduler()
{
    int index = 0;
    for (QObject *child : children()) {
        const QString name = child->objectName();
        DebugLog(QString::fromLatin1(child->metaObject()->className()) + u' ' + name +
                 QString::number(index++));
    }
}

void TvqScheduler::CreateLayout()
{
    setFont(QFont(QStringLiteral("Tahoma"), font().pointSize()));
    FPopup = new TvqPopupMenu(this);
    if (ImageResources())
        FPopup->SetImages(ImageResources()->ToolbarImages);
    FPopup->AddItem(
        QStringLiteral("Print current view"), [this](QObject *) { PrintCurrentView(); }, QString(), 29);
    FPopup->AddItem(QStringLiteral("Show/Hide Weekend"), [this](QObject *) { HideWeekendClick(); });
    FPopup->AddSpacer();
    // The help entry needs the database. Its separator is added only when a help context was
    // found, so the menu gets no stray line.
    if (DBObject() && DBObject()->Connected()) {
        FHelp = new TvqHelpContext(this);
        FHelp->AddHelp(this, FPopup);
        if (FHelp->ContextID > 0)
            FPopup->AddSpacer();
    }

    auto *controlBox = new QWidget(this);
    controlBox->setObjectName(QStringLiteral("ControlBox"));
    auto *boxLayout = new QVBoxLayout(controlBox);
    boxLayout->setContentsMargins(2, 2, 2, 2);
    FNavigator = new TvqSchedulerNavigator(this, controlBox);
    FNavigator->setObjectName(QStringLiteral("DateNavigator"));
    boxLayout->addWidget(FNavigator, 1);

    pnlCheckGroup = new QWidget(controlBox);
    pnlCheckGroup->setObjectName(QStringLiteral("pnlCheckGroup"));
    pnlCheckGroup->setMinimumSize(120, 90);
    auto *panelLayout = new QVBoxLayout(pnlCheckGroup);
    panelLayout->setContentsMargins(3, 3, 3, 3);
    auto *view = new QGroupBox(QStringLiteral("View"), pnlCheckGroup);
    view->setMinimumHeight(75);
    auto *viewLayout = new QGridLayout(view);
    gbYearView = new QButtonGroup(this);
    const QStringList items = {QStringLiteral("Days"), QStringLiteral("Weeks"), QStringLiteral("3 month"),
                               QStringLiteral("6 month"), QStringLiteral("Year")};
    // The button ids 0 to 4 are the indexes ViewClick expects, so the order of the captions is
    // tied to its months table. Two columns: "6 month" (3) lands in row 1, column 1 and "Year" (4)
    // in row 2, column 0.
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QRadioButton(items[i], view);
        gbYearView->addButton(b, i);
        viewLayout->addWidget(b, i / 2, i % 2);
    }
    gbYearView->button(0)->setChecked(true);
    connect(gbYearView, &QButtonGroup::idClicked, this, &TvqScheduler::ViewClick);
    panelLayout->addWidget(view);
    boxLayout->addWidget(pnlCheckGroup);
    controlBox->setFixedWidth(190);

    FViews = new QStackedWidget(this);
    // Made without a parent because the scroll area takes ownership in setWidget. Only the day
    // view scrolls; the other two sit directly in the stack.
    FDayView = new TvqSchedulerView(this, svDays, nullptr);
    FDayView->setObjectName(QStringLiteral("DayView"));
    FDayScroll = new QScrollArea(FViews);
    FDayScroll->setWidget(FDayView);
    FDayScroll->setWidgetResizable(true);
    FWeeksView = new TvqSchedulerView(this, svWeeks, FViews);
    FWeeksView->setObjectName(QStringLiteral("WeeksView"));
    FYearView = new TvqSchedulerView(this, svYear, FViews);
    FYearView->setObjectName(QStringLiteral("YearView"));
    // SetView uses the view kind's number as the stack index, so these pages must be added in the
    // order of the enum values svDays, svWeeks and svYear.
    FViews->addWidget(FDayScroll);
    FViews->addWidget(FWeeksView);
    FViews->addWidget(FYearView);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(FViews, 1);
    layout->addWidget(controlBox);
}

void TvqScheduler::CreateWhatToShow()
{
    // The flag keeps WhatToShowChange from loading events while the list is being filled;
    // otherwise each item added would run every ticked source.
    SettingWhatToShow = true;
    cgWhatToShow = new QListWidget(pnlCheckGroup);
    cgWhatToShow->setObjectName(QStringLiteral("cgWhatToShow"));
    cgWhatToShow->setMinimumHeight(60);
    cgWhatToShow->setMouseTracking(true);
    auto *caption = new QLabel(QStringLiteral("What To Show"), pnlCheckGroup);
    pnlCheckGroup->layout()->addWidget(caption);
    pnlCheckGroup->layout()->addWidget(cgWhatToShow);
    connect(cgWhatToShow, &QListWidget::itemChanged, this, [this] { WhatToShowChange(); });
    // Without a connection the list simply starts empty. Each custom resource of the scheduler
    // whose SQL contains SELECT becomes one source.
    if (DBObject() && DBObject()->Connected()) {
        const std::unique_ptr<TMemDataSet> rows = ExecQRows(QStringLiteral(
            " SELECT Name, SQLStr FROM Resources  WHERE LocationID = TypeID('Scheduler')  AND ComponentID = "
            "TypeID('Custom Resource')  AND SQLStr LIKE '%SELECT%' "));
        if (rows)
            for (rows->First(); !rows->Eof(); rows->Next())
                AddSource(rows->FieldByName(QStringLiteral("Name"))->AsString(),
                          rows->FieldByName(QStringLiteral("SQLStr"))->AsString());
    }
    SettingWhatToShow = false;
}

// Appends to the list and to FSourceSQL together: row i of the list runs FSourceSQL[i], so neither
// may be sorted, inserted into or shortened alone. A new source starts ticked, but its events
// appear only with the next load.
void TvqScheduler::AddSource(const QString &aCaption, const QString &aSQLStr)
{
    // Restoring the earlier value rather than false lets this be called on its own or from inside
    // CreateWhatToShow, where the flag must stay up for the sources that follow. Setting the flags
    // and check state would otherwise signal a change.
    const bool setting = SettingWhatToShow;
    SettingWhatToShow = true;
    auto *item = new QListWidgetItem(aCaption, cgWhatToShow);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
    FSourceSQL << aSQLStr;
    // Grows with the list up to a limit: 5 sources give 160 pixels, and from 12 sources on it
    // stays at 300.
    cgWhatToShow->setMinimumHeight(std::min(60 + 20 * cgWhatToShow->count(), 300));
    SettingWhatToShow = setting;
}

void TvqScheduler::AddResourceMenuItems()
{
    TvqResourcesQ *resources = DBObject() && DBObject()->Connected() ? ResourcesQ() : nullptr;
    if (!resources)
        return;
    const QStringList kinds = {QStringLiteral("Report"), QStringLiteral("Chart"), QStringLiteral("Cube"),
                               QStringLiteral("Grid")};
    bool any = false;
    for (resources->First(); !resources->Eof(); resources->Next()) {
        TvqResource *res = resources->Resource;
        if (!res || res->ActionTarget != atScheduler || !kinds.contains(res->Component))
            continue;
        // The menu action keeps the ID, not the resource pointer, and looks the resource up again
        // when clicked; RunResource ignores a null result.
        const int id = res->ID;
        QAction *a = FPopup->AddItem(
            res->ResName, [this, id](QObject *) { RunResource(ResourceByID(id)); }, QString(),
            res->ImageIndex());
        a->setData(id);
        any = true;
    }
    if (any)
        FPopup->AddSpacer();
}

void TvqScheduler::AddUKHolidays()
{
    for (const auto &[date, title] : UKHolidays())
        AddHoliday(date, title);
}

// Two holidays may fall on one date: FHolidays keeps both, while the lookup by date keeps the
// title added first.
void TvqScheduler::AddHoliday(const QDate &aDate, const QString &aTitle)
{
    FHolidays.append({aDate, aTitle});
    if (!FHolidayOfDate.contains(aDate))
        FHolidayOfDate.insert(aDate, aTitle);
}

// Gives an empty string for a day that is no holiday.
QString TvqScheduler::HolidayOf(const QDate &aDate) const
{
    return FHolidayOfDate.value(aDate);
}

// ---- sources and settings

int TvqScheduler::SourceCount() const
{
    return cgWhatToShow ? cgWhatToShow->count() : 0;
}

// The index must lie in 0 to SourceCount() - 1, here and in the two methods below: the list
// returns null for any other row and the result is used unchecked.
QString TvqScheduler::SourceCaption(int aIndex) const
{
    return cgWhatToShow->item(aIndex)->text();
}

bool TvqScheduler::SourceTicked(int aIndex) const
{
    return cgWhatToShow->item(aIndex)->checkState() == Qt::Checked;
}

void TvqScheduler::SetSourceTicked(int aIndex, bool aTicked)
{
    cgWhatToShow->item(aIndex)->setCheckState(aTicked ? Qt::Checked : Qt::Unchecked);
}

// Ticks are stored by caption, so a source with no saved value, such as a new or renamed one,
// comes up ticked. Changes made here do not reload the events; the caller loads them afterwards,
// as TvqBOScheduler does with SelectDays.
void TvqScheduler::LoadSettings()
{
    if (!FIni)
        return;
    FIni->LoadFromConfigSettings(SettingsSection(), QStringLiteral("Settings"), true);
    SettingWhatToShow = true;
    for (int i = 0; i < SourceCount(); ++i)
        SetSourceTicked(i, FIni->ReadBool(QStringLiteral("WhatToShow"), SourceCaption(i), true));
    SettingWhatToShow = false;
}

void TvqScheduler::SaveSettings()
{
    if (!FIni)
        return;
    for (int i = 0; i < SourceCount(); ++i)
        FIni->WriteBool(QStringLiteral("WhatToShow"), SourceCaption(i), SourceTicked(i));
    FIni->SaveToConfigSettings(SettingsSection(), QStringLiteral("Settings"), true);
}

// ---- the period and the views

void TvqScheduler::SelectDays(const QDate &aFirst, const QDate &aLast)
{
    // The selection has to be in place first, since the visible range asked for below belongs to
    // the view showing it.
    FNavigator->SetSelection(aFirst, aLast);
    ViewsChanged();
    DateNavigatorSelectionChanged(FirstVisibleDate(), LastVisibleDate());
}

TvqSchedulerView *TvqScheduler::CurrentView() const
{
    switch (FViewKind) {
    case svWeeks:
        return FWeeksView;
    case svYear:
        return FYearView;
    default:
        return FDayView;
    }
}

QDate TvqScheduler::FirstVisibleDate() const
{
    return CurrentView()->FirstDay();
}

QDate TvqScheduler::LastVisibleDate() const
{
    return CurrentView()->LastDay();
}

// Switches and repaints without loading events; ViewClick does the loading for the new range.
// aMonths is the length of the year view and is kept while another view is shown.
void TvqScheduler::SetView(TvqSchedulerViewKind aKind, int aMonths)
{
    FViewKind = aKind;
    FYearMonths = aMonths;
    FViews->setCurrentIndex(int(aKind));
    ViewsChanged();
}

void TvqScheduler::ViewClick(int aIndex)
{
    // Indexed by radio button: 2, 3 and 4 show the year view with 3, 6 or 12 months. Days and
    // Weeks pass the current FYearMonths back, so their zeros are not used.
    static const int months[] = {0, 0, 3, 6, 12};
    if (aIndex < 0 || aIndex > 4)
        return;
    // Covers calls from code, where the button has not been pressed. Checking a button this way
    // does not emit idClicked, so the method does not call itself again.
    if (gbYearView->checkedId() != aIndex)
        gbYearView->button(aIndex)->setChecked(true);
    SetView(aIndex == 0   ? svDays
            : aIndex == 1 ? svWeeks
                          : svYear,
            aIndex >= 2 ? months[aIndex] : FYearMonths);
    DateNavigatorSelectionChanged(FirstVisibleDate(), LastVisibleDate());
}

void TvqScheduler::HideWeekendClick()
{
    FHideWeekend = !FHideWeekend;
    ViewsChanged();
}

void TvqScheduler::ViewsChanged()
{
    // The day view's height follows its all-day rows; out of sight it is sized when shown again.
    if (FViewKind == svDays) {
        FDayView->updateGeometry();
        FDayView->adjustSize();
    }
    for (TvqSchedulerView *v : {FDayView, FWeeksView, FYearView})
        v->update();
}

// Falls back to the navigator's days when no period is picked on the grid.
QDateTime TvqScheduler::SelectionStart() const
{
    return FSelStart.isValid() ? FSelStart : QDateTime(FNavigator->First(), QTime(0, 0));
}

// The finish is exclusive: with 10 to 12 March picked in the navigator it is 13 March 00:00, so
// the last day counts in full.
QDateTime TvqScheduler::SelectionFinish() const
{
    return FSelFinish.isValid() ? FSelFinish : QDateTime(FNavigator->Last().addDays(1), QTime(0, 0));
}

// Accepts the two ends in either order: a drag upwards from 11:00 to 09:00 is stored as 09:00 to
// 11:00. Both ends are set together, which is why testing FSelStart alone tells whether a period
// is picked.
void TvqScheduler::SetSelectedPeriod(const QDateTime &aStart, const QDateTime &aFinish)
{
    FSelStart = std::min(aStart, aFinish);
    FSelFinish = std::max(aStart, aFinish);
    if (TvqSchedulerView *view = CurrentView())
        view->update();
}

// Common end of every change of days, view or sources: drops a picked period that has left the
// range, loads the events, then tells the listener. With 10 to 12 March visible, a period ending
// 13 March 00:00 is kept, because that midnight is the exclusive end of the last day.
void TvqScheduler::DateNavigatorSelectionChanged(const QDate &aFirst, const QDate &aLast)
{
    // Other days picked: a period picked on the grid before is no longer the selection.
    if (FSelStart.isValid() && (FSelStart.date() < aFirst || FSelFinish.date() > aLast.addDays(1))) {
        FSelStart = QDateTime();
        FSelFinish = QDateTime();
    }
    LoadEvents(aFirst, aLast);
    if (OnPropagateSelectionChange)
        OnPropagateSelectionChange(aFirst, aLast);
}

void TvqScheduler::WhatToShowChange()
{
    if (!SettingWhatToShow)
        DateNavigatorSelectionChanged(FirstVisibleDate(), LastVisibleDate());
}

// Reads the same days again, without touching the picked period or calling
// OnPropagateSelectionChange. AlterTiming uses it to bring back the stored times after a failed
// save.
void TvqScheduler::ReloadEvents()
{
    LoadEvents(FirstVisibleDate(), LastVisibleDate());
}

void TvqScheduler::resizeEvent(QResizeEvent *aEvent)
{
    QWidget::resizeEvent(aEvent);
    // One row of the navigator for each full 120 pixels left above the controls; the division
    // drops the rest.
    FNavigator->SetRows((height() - ControlsHeight) / 120);
}

void TvqScheduler::contextMenuEvent(QContextMenuEvent *aEvent)
{
    FPopup->popup(aEvent->globalPos());
}

// ---- events

void TvqScheduler::AddEvent(int aID, const QString &aTitle, const QString &aContent,
                            const QString &aTableName, const QDateTime &aStart, const QDateTime &aFinish,
                            bool aReadOnly, const QColor &aColour, const QString &aHint,
                            const QString &aResourceName)
{
    TvqDiaryEvent e;
    e.ID = aID;
    e.Caption = aTitle;
    e.Message = aContent;
    e.TableName = aTableName;
    e.Start = aStart;
    e.Finish = aFinish;
    e.ReadOnly = aReadOnly;
    e.LabelColor = aColour;
    e.Hint = aHint;
    e.ResourceName = aResourceName;
    FEvents << e;
    // During a load the repaint is left to the end of LoadEvents, which does it once for all
    // events.
    if (!FLoading)
        ViewsChanged();
}

// Replaces the whole event list, so indexes and references into FEvents from before the call are
// no longer valid. Each ticked source is handled separately: one that cannot be opened or lacks a
// needed column is skipped and the next one still runs.
void TvqScheduler::LoadEvents(const QDate &aStart, const QDate &aFinish)
{
    TvqBusyCursor cursor;
    FEvents.clear();
    FLoading = true;
    // The destructor runs on every way out, including the return without a connection and an
    // exception from a row. FLoading therefore never stays set, and the views and EventsLoaded
    // listeners always learn that the list has changed.
    struct TEnd
    {
        TvqScheduler *S;
        ~TEnd()
        {
            S->FLoading = false;
            S->ViewsChanged();
            emit S->EventsLoaded();
        }
    } end{this};
    if (!DBObject() || !DBObject()->Connected())
        return;
    // One day wider on each side than the visible range: for 10 to 12 March the values are 9 March
    // 00:00 and 13 March 00:00. The second is the midnight that ends the last visible day.
    const QVariantList period = {DiaryDateTimeText(QDateTime(aStart.addDays(-1), QTime(0, 0))),
                                 DiaryDateTimeText(QDateTime(aFinish.addDays(1), QTime(0, 0)))};
    for (int i = 0; i < SourceCount(); ++i) {
        if (!SourceTicked(i))
            continue;
        const QString caption = SourceCaption(i);
        try {
            // Also clears what an earlier source left open when it was given up before its own
            // closing call.
            LocalQ->CloseUnprepare();
            LocalQ->SetSQL(FormatSQL(FSourceSQL.value(i), period));
            LocalQ->Open();
        } catch (const EAbort &) {
            // An abort is a silent stop, so it is caught ahead of the general handler and the
            // source is skipped without a message.
            continue;
        } catch (const std::exception &e) {
            ShowDiaryMessage(
                Format(
                    QStringLiteral("Unable to open \"%s\" BusinessObject DiaryScript or Resource SQLStr, it "
                                   "may contain an error. "),
                    {caption}) +
                QStringLiteral("\r\r") + ExceptionMessage(e));
            LocalQ->CloseUnprepare();
            continue;
        }
        // A source without a column the diary needs is named, and the others still load.
        QStringList missing;
        // These four are read below without a null test, so this check is what makes that
        // possible. The other columns are optional and are tested row by row.
        for (const char *name : {"ID", "Title", "DateStart", "ReadOnly"})
            if (!LocalQ->FindField(QString::fromLatin1(name)))
                missing << QString::fromLatin1(name);
        if (!missing.isEmpty()) {
            ShowDiaryMessage(Format(
                QStringLiteral("The diary source \"%s\" does not return the column(s) %s, so its events "
                               "are not shown."),
                {caption, QStringLiteral("\"") + missing.join(QStringLiteral("\", \"")) + u'"'}));
            LocalQ->CloseUnprepare();
            continue;
        }
        const int count = LocalQ->RecordCount();
        if (count > 500)
            ShowTimedMessage(Format(
                QStringLiteral("There are %d messages to display ... adding them all may take some time!"),
                {count}));
        // Looked up once per source; the same field objects then give the values of whichever row
        // is current.
        TField *fID = LocalQ->FindField(QStringLiteral("ID"));
        TField *fTitle = LocalQ->FindField(QStringLiteral("Title"));
        TField *fReadOnly = LocalQ->FindField(QStringLiteral("ReadOnly"));
        TField *fStart = LocalQ->FindField(QStringLiteral("DateStart"));
        TField *fEnd = LocalQ->FindField(QStringLiteral("DateEnd"));
        TField *fTable = FirstField(*LocalQ, {"TableName", "LinkTable"});
        TField *fColour = FirstField(*LocalQ, {"StateID", "ColorID", "Color"});
        TField *fHint = FirstField(*LocalQ, {"Hint", "Memo"});
        TField *fResource = LocalQ->FindField(QStringLiteral("ResourceName"));
        TField *fMemo = LocalQ->FindField(QStringLiteral("Memo"));
        // Each row becomes its event as it is read, into the list kept from the last load.
        TvqDiaryRowLayout layout(fEnd != nullptr);
        // Marks where this source's events begin. If reading a row throws, the guard cuts the list
        // back to this length, so events of earlier sources remain; the exception itself goes on
        // to the caller.
        const qsizetype before = FEvents.size();
        FEvents.reserve(before + count);
        // A row that fails to read leaves none of its source's events.
        auto undo = qScopeGuard([this, before] { FEvents.resize(before); });
        for (LocalQ->First(); !LocalQ->Eof(); LocalQ->Next()) {
            TvqDiaryRow r;
            r.ID = fID->AsInteger();
            r.Title = fTitle->AsString();
            r.ReadOnly = fReadOnly->AsBoolean();
            r.DateStart = fStart->AsDateTime();
            // NULL reads as no date, which the layout takes as no end.
            if (fEnd)
                if (QDateTime end = fEnd->AsDateTime(); end.isValid())
                    r.DateEnd = std::move(end);
            if (fTable)
                r.TableName = fTable->AsString();
            // A NULL colour leaves ColorNumber at its initial value instead of being read as a
            // number.
            if (fColour && !fColour->IsNull())
                r.ColorNumber = fColour->AsInteger();
            if (fHint)
                r.Hint = fHint->AsString();
            if (fResource)
                r.ResourceName = fResource->AsString();
            if (fMemo)
                r.Memo = fMemo->AsString();
            // A row without a start has no place in the diary and is left out. The test comes
            // before the move, after which r must not be read.
            if (r.DateStart.isValid()) {
                FEvents << layout.Event(std::move(r));
                FEvents.last().Source = caption;
            }
        }
        // All rows were read, so the events stay; without this the guard would remove them at the
        // end of the pass.
        undo.dismiss();
        LocalQ->CloseUnprepare();
    }
}

// Shows the new times at once, then has them saved. Read-only events and indexes outside the list
// are ignored.
void TvqScheduler::EventModified(int aIndex, const QDateTime &aStart, const QDateTime &aFinish)
{
    if (aIndex < 0 || aIndex >= FEvents.size() || FEvents[aIndex].ReadOnly)
        return;
    FEvents[aIndex].Start = aStart;
    FEvents[aIndex].Finish = aFinish;
    // A copy, not a reference: AlterTiming may reload the events, which clears FEvents while the
    // table name passed to it is still needed for messages.
    const TvqDiaryEvent e = FEvents[aIndex];
    ViewsChanged();
    AlterTiming(e.TableName, e.ID, aStart, aFinish);
}

// The base diary stores nothing, so a moved event keeps its new time only until the next load.
void TvqScheduler::AlterTiming(const QString &, int, const QDateTime &, const QDateTime &) {}

void TvqScheduler::OpenEventRecord(int aIndex)
{
    if (aIndex < 0 || aIndex >= FEvents.size())
        return;
    // Copied because opening a resource or record runs other code that could reload the list. A
    // resource name takes precedence over the record; without one, an ID above 0 and a known
    // business object are needed.
    const TvqDiaryEvent e = FEvents[aIndex];
    if (!e.ResourceName.isEmpty()) {
        RunResource(ResourceByName(e.ResourceName));
        return;
    }
    if (e.ID <= 0)
        return;
    if (TvqBusinessObject *bo = BusinessObjectByName(e.TableName)) {
        bo->SetParent(nullptr);
        bo->SetID(e.ID);
    }
}

void TvqScheduler::RunResource(TvqResource *aResource)
{
    if (!aResource || aResource->ResName.isEmpty())
        return;
    const QString sql = aResource->SQLStr;
    const QString dateForm = QStringLiteral("yyyy-MM-dd");
    // The quoted placeholder in the SQL decides which dates are passed. A plain '%s' gets the
    // navigator's first day only; '%0:s' and '%1:s' get the first and last visible day, and a
    // limit whose placeholder is absent is emptied, so no value from an earlier run remains.
    if (sql.contains(QLatin1String("'%s'"))) {
        aResource->MinDate = FNavigator->First().toString(dateForm);
        aResource->MaxDate.clear();
    } else {
        aResource->MinDate =
            sql.contains(QLatin1String("'%0:s'")) ? FirstVisibleDate().toString(dateForm) : QString();
        aResource->MaxDate =
            sql.contains(QLatin1String("'%1:s'")) ? LastVisibleDate().toString(dateForm) : QString();
    }
    aResource->Execute();
}

// ---- printing and the colour chart

void TvqScheduler::PaintCurrentView(QPainter &aPainter, const QRect &aTarget)
{
    TvqSchedulerView *view = CurrentView();
    const QSize natural = view == FDayView ? FDayView->size() : view->size();
    aPainter.save();
    // The smaller ratio keeps the proportions and fits both sides: a view of 800 x 600 on a target
    // of 1600 x 900 gives min(2, 1.5) = 1.5, so it is drawn 1200 x 900. The lower bound of 1
    // avoids dividing by zero for an empty view.
    const double scale = std::min(aTarget.width() / double(std::max(1, natural.width())),
                                  aTarget.height() / double(std::max(1, natural.height())));
    // Moving before scaling keeps the target's offset in device units; the other way round it
    // would be scaled too.
    aPainter.translate(aTarget.topLeft());
    aPainter.scale(scale, scale);
    view->PaintView(aPainter, QRectF(QPointF(0, 0), natural));
    aPainter.restore();
}

void TvqScheduler::PrintCurrentView()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintPreviewDialog preview(&printer, this);
    preview.setWindowTitle(QStringLiteral("Print current view"));
    // Called each time the preview needs the page drawn, so it paints from the view's current
    // state.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter *aPrinter) {
        QPainter p(aPrinter);
        // The printable rectangle is shifted to start at 0,0 because a painter on a printer that
        // is not in full page mode already has its origin at the corner of the printable area, and
        // the margins would otherwise count twice.
        PaintCurrentView(
            p, aPrinter->pageLayout()
                   .paintRectPixels(aPrinter->resolution())
                   .translated(-aPrinter->pageLayout().paintRectPixels(aPrinter->resolution()).topLeft()));
    });
    preview.exec();
}

void TvqScheduler::ShowColors()
{
    QDialog dialog(nullptr);
    dialog.setWindowTitle(QStringLiteral("Colors used by the Diary set \"StateID\" in DiaryScript to number "
                                         "shown and item will use that color"));
    auto *grid = new QGridLayout(&dialog);
    grid->setSpacing(2);
    grid->setContentsMargins(4, 4, 4, 4);
    // Numbers 0 to 30 in rows of eight, so 30 stands in row 3, column 6. Each number is written in
    // white on dark colours (lightness below 110) and in black on the rest.
    for (int i = 0; i <= 30; ++i) {
        auto *panel = new QLabel(QString::number(i), &dialog);
        panel->setFixedSize(50, 50);
        panel->setAlignment(Qt::AlignCenter);
        const QColor c = TvqFrameworkFunctions::FrameworkColor(i);
        panel->setStyleSheet(
            QStringLiteral("background-color: %1; color: %2; border: 1px solid #808080;")
                .arg(c.name(), c.lightness() < 110 ? QStringLiteral("white") : QStringLiteral("black")));
        grid->addWidget(panel, i / 8, i % 8);
    }
    dialog.resize(425, 211);
    dialog.setObjectName(QStringLiteral("SchedulerColorChart"));
    // A modal runner, when one is set, shows the dialog in place of exec. The dialog lives on the
    // stack, so the runner must be finished with it on return.
    if (const TvqModalRunner &run = InputFormModalRunner())
        run(dialog);
    else
        dialog.exec();
}

// ---- the business objects' diary

TvqBOScheduler::TvqBOScheduler(QWidget *aOwner) : TvqScheduler(aOwner, TDeferBuild{})
{
    // Called here and not in the base constructor, so that this class's CreateWhatToShow is the
    // one that runs.
    Build();
    DebugLog(QStringLiteral("Into BusinessObject Scheduler Create"));
    if (TvqSchedulerView *day = findChild<TvqSchedulerView *>(QStringLiteral("DayView")))
        day->ShowEventTimes = false;
    // Before SelectDays, so the first load already skips the sources the user has unticked.
    LoadSettings();
    try {
        const QDate today = QDate::currentDate();
        // Selects 19 days, from two days ago to 16 days ahead, and loads them. An exception is
        // only logged, so the scheduler still comes up when the first load fails.
        SelectDays(today.addDays(-2), today.addDays(16));
    } catch (const std::exception &e) {
        DebugLog(QStringLiteral(
                     "Error thrown in \"Select Days\" of BusObject Scheduler. uSchedulers ERR:2222 \r") +
                 ExceptionMessage(e));
    }
}

void TvqBOScheduler::CreateWhatToShow()
{
    // Creates the list itself and adds the custom resources, so it must come first. It ends by
    // lowering the flag, which is why the flag is raised again below.
    TvqScheduler::CreateWhatToShow();
    SettingWhatToShow = true;
    TvqBusinessObjectList *list = BusinessObjectList();
    for (TvqBusinessObject *bo : list ? list->Objects() : QList<TvqBusinessObject *>()) {
        const QString script = bo->DiaryScript();
        // An object without a SELECT in its diary script gets neither a source nor an "Add" menu
        // entry.
        if (!(QStringLiteral(" ") + script.toUpper()).contains(QLatin1String("SELECT")))
            continue;
        const QString table = bo->TableName();
        // The menu entry needs a "new" action on the entity or on the record; the source below is
        // added either way.
        if (bo->ActionsPresent(atEntity, atNew) || bo->ActionsPresent(atRecord, atNew))
            FPopup->AddItem(
                QStringLiteral("Add ") + table, [this, table](QObject *) { AddRecordClick(table); },
                QString(), 32);
        AddSource(table, script);
    }
    SettingWhatToShow = false;
}

void TvqBOScheduler::AlterTiming(const QString &aTableName, int aID, const QDateTime &aStart,
                                 const QDateTime &aFinish)
{
    // The table comes from a source's rows: only a business object's own table is written.
    if (!BusinessObjectByName(aTableName)) {
        ShowDiaryMessage(
            Format(QStringLiteral("\"%s\" is not a business object of this database, the new timing of "
                                  "record %d was not saved."),
                   {aTableName, aID}));
        ReloadEvents();
        return;
    }
    // Builds the SET list from the columns the table has. With DateStart and DateEnd it becomes
    // "DateStart = :dtStart, DateEnd = :dtEnd"; a table with only DateDone gets "DateDone =
    // :dtStart", and the finish is not stored.
    QStringList assignments;
    for (const QString &column : TimingColumns)
        if (DBObject()->FieldExists(aTableName, column))
            assignments << column + (column == QLatin1String("DateEnd") ? QStringLiteral(" = :dtEnd")
                                                                        : QStringLiteral(" = :dtStart"));
    if (assignments.isEmpty()) {
        ShowDiaryMessage(QStringLiteral(
            "Table does not include a standard \"Date\" field such as \"DateDone\" or "
            "\"DateStarte. The system cannot re-calculate its timing, please do so manually."));
        ReloadEvents();
        return;
    }
    // Column names come from the fixed list and the table name is quoted as an identifier, while
    // the two times are bound as parameters and so need no date formatting.
    const QString sql =
        Format(QStringLiteral(" UPDATE %s SET %s WHERE ID = %d "),
               {TEngineConnection::QuoteIdentifier(aTableName), assignments.join(QStringLiteral(", ")), aID});
    try {
        TEngineConnection *c = DBObject()->Connection();
        if (!c)
            throw Exception(QStringLiteral("Not connected to database, unable to run query"));
        c->Exec(sql, {{QStringLiteral("dtStart"), aStart}, {QStringLiteral("dtEnd"), aFinish}});
    } catch (const std::exception &e) {
        // What the screen shows must be what the record holds.
        ShowDiaryMessage(
            Format(QStringLiteral("The new timing of \"%s\" record %d was not saved:"), {aTableName, aID}) +
            QStringLiteral("\r\r") + ExceptionMessage(e));
        ReloadEvents();
    }
}

// Posts a new record with the selected period as its times and shows it without a reload. When no
// period is picked on the grid, the times are those of the navigator's days, ending at the
// midnight after the last.
void TvqBOScheduler::AddRecordClick(const QString &aTableName)
{
    TvqBusinessObject *bo = BusinessObjectByName(aTableName);
    if (!bo)
        return;
    // The period the user picked, as the record's timing.
    const QDateTime start = SelectionStart(), finish = SelectionFinish();
    try {
        bo->Insert();
        // Every start column the table has gets the same start, matching what AlterTiming writes
        // when the event is moved later.
        for (const char *name : {"DateDone", "DateStart", "DatePlanned", "DateWanted"})
            if (TField *f = bo->FindField(QString::fromLatin1(name)))
                f->SetAsDateTime(start);
        if (TField *f = bo->FindField(QStringLiteral("DateEnd")))
            f->SetAsDateTime(finish);
        bo->Post();
    } catch (const std::exception &) {
        DebugLog(QStringLiteral("Unable to auto-add event, as attempt to post the record created an error."));
        return;
    }
    // Reached only after a successful Post, so the diary shows no event for a record that was not
    // stored. The "New: " caption lasts until the next load, which rebuilds the list from the
    // sources.
    AddEvent(bo->ID(), QStringLiteral("New: ") + aTableName, QString(), aTableName, start, finish, false,
             ColorFromTColor(bo->Color), QString(), QString());
}
