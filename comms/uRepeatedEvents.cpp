/*
 * Adds a series of dated records to a table from one dialog. Choosing a frequency opens the
 * inputs; Insert then turns the calendar, count and time into start times through
 * RepeatedEventDates and hands them to InsertRepeatedEvents, which stores them together or not at
 * all. Afterwards the dialog returns to its unchosen state but keeps the new IDs, which the View
 * Inserted menu opens one by one. ShowRepeatedEventsForm keeps a single window and sets its table,
 * staff, type, text and start before showing it.
 */
#include "comms/uRepeatedEvents.h"

#include "data/uActivityLog.h"
#include "data/uDB.h"
#include "data/uEntities.h"
#include "forms/uApplicationForm.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uImageResources.h"
#include "foundation/uToolbars.h"
#include "platform/engine/Engine.h"
#include "platform/rtl/DateFormats.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCursor>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextCharFormat>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <algorithm>

// For specific dates the picked days are used in the order given, and aFirst and aCount are
// ignored. Otherwise aFirst is itself the first occurrence: weekly from 1 March with a count of 3
// gives 1, 8 and 15 March. A count of zero or less gives an empty list.
QList<QDateTime> RepeatedEventDates(TRepeatFrequency aFrequency, const QDate &aFirst,
                                    const QList<QDate> &aPicked, int aCount, const QTime &aTime)
{
    QList<QDateTime> out;
    if (aFrequency == rfSpecificDates) {
        for (const QDate &d : aPicked)
            out << QDateTime(d, aTime);
        return out;
    }
    for (int i = 0; i < aCount; ++i) {
        switch (aFrequency) {
        case rfDaily:
            out << QDateTime(aFirst.addDays(i), aTime);
            break;
        case rfWeekly:
            // Widened before the multiplication, so a large index cannot overflow int.
            out << QDateTime(aFirst.addDays(7 * qint64(i)), aTime);
            break;
        case rfMonthly:
            // From the first date each time, so 31 January gives 28 February and then 31 March.
            out << QDateTime(aFirst.addMonths(i), aTime);
            break;
        default:
            break;
        }
    }
    return out;
}

// Raises when there is no connection, and passes on whatever a failing insert throws. The result
// holds each start with the ID of its row, in the order of aStarts.
QList<TInsertedEvent> InsertRepeatedEvents(const QString &aTableName, int aStaffID, int aTypeID,
                                           const QString &aMemo, const QList<QDateTime> &aStarts,
                                           double aHours)
{
    TEngineConnection *c = DBObject()->Connected() ? DBObject()->Connection() : nullptr;
    if (!c)
        throw Exception(QStringLiteral("Not connected to database, unable to run query"));
    // Table and column names cannot be bound as parameters, so they are quoted into the statement.
    // The type column is named after the table: Events gives EventsTypeID.
    const QString table = TEngineConnection::QuoteIdentifier(aTableName);
    const QString typeColumn = TEngineConnection::QuoteIdentifier(aTableName + QStringLiteral("TypeID"));
    // Without a staff member the StaffID column is left out altogether, so the parameters below
    // must leave it out too. RETURNING hands back the ID the stored row has.
    const QString sql =
        aStaffID > 0
            ? Format(QStringLiteral(
                         " INSERT INTO %s (\"ID\", \"DateStart\", \"DateEnd\", \"Memo\", \"StaffID\", %s)  "
                         "VALUES (0, :DateStart, :DateEnd, :Memo, :StaffID, :TypeID) RETURNING \"ID\" "),
                     {table, typeColumn})
            : Format(QStringLiteral(" INSERT INTO %s (\"ID\", \"DateStart\", \"DateEnd\", \"Memo\", %s)  "
                                    "VALUES (0, :DateStart, :DateEnd, :Memo, :TypeID) RETURNING \"ID\" "),
                     {table, typeColumn});
    // Inside a caller's transaction the rows join it, and committing or rolling back stays with
    // the caller; Begin is called here only when none is open.
    const bool ownTransaction = !c->InTransaction();
    if (ownTransaction)
        c->Begin();
    QList<TInsertedEvent> inserted;
    try {
        for (const QDateTime &start : aStarts) {
            // Hours become milliseconds: 1.5 gives 5400000, so a 09:00 start ends at 10:30. A type
            // of zero or less is stored as null.
            TEngineParams params{{QStringLiteral("DateStart"), start},
                                 {QStringLiteral("DateEnd"), start.addMSecs(qint64(aHours * 3600000.0))},
                                 {QStringLiteral("Memo"), aMemo},
                                 {QStringLiteral("TypeID"), aTypeID > 0 ? QVariant(aTypeID) : QVariant()}};
            if (aStaffID > 0)
                params.insert(QStringLiteral("StaffID"), aStaffID);
            const TEngineResult r = c->Query(sql, params);
            inserted << TInsertedEvent{start, r.Rows.value(0).value(0).toInt()};
        }
        if (ownTransaction)
            c->Commit();
    } catch (...) {
        // The failure may already have ended the transaction, so it is rolled back only if still
        // open. The rethrow lets the caller see the original exception.
        if (ownTransaction && c->InTransaction())
            c->Rollback();
        throw;
    }
    // Logged after the loop and the commit, so a batch that fails leaves no history entries for
    // rows that were undone.
    for (const TInsertedEvent &e : inserted)
        TvqDBLog::LogEditHistory(QStringLiteral("Events"), QStringLiteral("Ins"), -1, e.ID);
    return inserted;
}

// ---- the calendar of picked days

TvqMultiDateCalendar::TvqMultiDateCalendar(QWidget *aParent) : QCalendarWidget(aParent)
{
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    setGridVisible(true);
    connect(this, &QCalendarWidget::clicked, this, &TvqMultiDateCalendar::DayClicked);
}

QList<QDate> TvqMultiDateCalendar::SelectedDays() const
{
    // Sorted so that the days, and the records made from them, run in date order and not in the
    // order of clicking.
    QList<QDate> out(FSelected.begin(), FSelected.end());
    std::sort(out.begin(), out.end());
    return out;
}

void TvqMultiDateCalendar::SetDaySelected(const QDate &aDate, bool aSelected)
{
    // An invalid date must stop here, because setDateTextFormat with a null date clears the format
    // of all days. An unchanged day returns as well, so the signal is sent only for a real change.
    if (!aDate.isValid() || FSelected.contains(aDate) == aSelected)
        return;
    if (aSelected) {
        FSelected.insert(aDate);
        QTextCharFormat picked;
        picked.setBackground(palette().highlight());
        picked.setForeground(palette().highlightedText());
        picked.setFontWeight(QFont::Bold);
        setDateTextFormat(aDate, picked);
    } else {
        FSelected.remove(aDate);
        setDateTextFormat(aDate, QTextCharFormat());
    }
    emit SelectedDaysChanged();
}

void TvqMultiDateCalendar::ClearSelectedDays()
{
    FSelected.clear();
    // A null date removes the formats of all days at once, in step with the emptied selection.
    setDateTextFormat(QDate(), QTextCharFormat());
    emit SelectedDaysChanged();
}

void TvqMultiDateCalendar::DayClicked(const QDate &aDate)
{
    // With PicksDays off a click only moves the calendar's own selected date, which OccurrenceDate
    // takes as the first occurrence. Code can still mark days through SetDaySelected.
    if (PicksDays)
        SetDaySelected(aDate, !FSelected.contains(aDate));
}

// ---- the dialog

TRepeatedEventsForm::TRepeatedEventsForm(QWidget *aParent) : QWidget(aParent, Qt::Window)
{
    setObjectName(QStringLiteral("RepeatedEventsForm"));
    setWindowTitle(QStringLiteral("Adding Repeated Events"));
    setFont(QFont(QStringLiteral("Tahoma"), font().pointSize()));
    resize(839, 463);

    ContentMemo = new QPlainTextEdit(QStringLiteral("Auto-inserted event"), this);
    auto *frequency = new QGroupBox(QStringLiteral("Frequency"), this);
    auto *frequencyLayout = new QVBoxLayout(frequency);
    rgFrequency = new QButtonGroup(this);
    // A button's position here is its ID, and Frequency() casts that ID to TRepeatFrequency, so
    // the order must match the enum.
    const QStringList items = {QStringLiteral("Specific Future Date (s)"), QStringLiteral("Daily"),
                               QStringLiteral("Weekly"), QStringLiteral("Monthly")};
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QRadioButton(items[i], frequency);
        rgFrequency->addButton(b, i);
        frequencyLayout->addWidget(b);
    }
    frequencyLayout->addStretch();
    rgFrequency->setExclusive(true);
    // idClicked comes from user clicks and not from setChecked, which is why SetFrequency calls
    // FrequencyClick itself.
    connect(rgFrequency, &QButtonGroup::idClicked, this, &TRepeatedEventsForm::FrequencyClick);

    DateSelector = new TvqMultiDateCalendar(this);
    // While days are being picked the count box follows the calendar; under the other frequencies
    // the signal is ignored, so marking a day leaves the count alone.
    connect(DateSelector, &TvqMultiDateCalendar::SelectedDaysChanged, this, [this] {
        if (Frequency() == rfSpecificDates)
            SetCountFutureDates(int(DateSelector->SelectedDays().size()));
    });

    seCount = new QSpinBox(this);
    seCount->setRange(0, 1000);
    seCount->setValue(1);
    teStartTime = new QTimeEdit(this);
    teStartTime->setDisplayFormat(QStringLiteral("HH:mm"));
    seDuration = new QDoubleSpinBox(this);
    seDuration->setRange(0, 24 * 31);
    seDuration->setDecimals(2);
    seDuration->setSingleStep(0.5);
    seDuration->setValue(1);
    // Labels are collected in the order they are made. FrequencyClick takes FLabels[0] for the
    // count's label, so that one must be created first.
    auto label = [this](const QString &aCaption, QWidget *aBuddy) {
        auto *l = new QLabel(aCaption, this);
        l->setBuddy(aBuddy);
        FLabels << l;
        return l;
    };
    btnInsert = new QPushButton(QStringLiteral("&Insert"), this);
    btnViewInserted = new QPushButton(QStringLiteral("&View Inserted"), this);
    connect(btnInsert, &QPushButton::clicked, this, &TRepeatedEventsForm::InsertClick);
    connect(btnViewInserted, &QPushButton::clicked, this, &TRepeatedEventsForm::ViewInsertedClick);

    auto *inputs = new QGridLayout;
    inputs->addWidget(label(QStringLiteral("Number of Future Events"), seCount), 0, 0);
    inputs->addWidget(seCount, 0, 1);
    inputs->addWidget(label(QStringLiteral("Start Time"), teStartTime), 1, 0);
    inputs->addWidget(teStartTime, 1, 1);
    inputs->addWidget(label(QStringLiteral("Duration (hours)"), seDuration), 2, 0);
    inputs->addWidget(seDuration, 2, 1);
    inputs->setRowStretch(3, 1);
    inputs->addWidget(btnInsert, 4, 0);
    inputs->addWidget(btnViewInserted, 4, 1);

    auto *grid = new QGridLayout(this);
    grid->addWidget(ContentMemo, 0, 0, 1, 3);
    grid->addWidget(frequency, 1, 0);
    grid->addWidget(DateSelector, 1, 1);
    grid->addLayout(inputs, 1, 2);
    grid->setRowStretch(0, 1);
    grid->setRowStretch(1, 2);
    grid->setColumnStretch(1, 1);

    // Nothing can be entered or inserted until a frequency is chosen; FrequencyClick opens the
    // inputs and the Insert button.
    btnInsert->setEnabled(false);
    btnViewInserted->setEnabled(false);
    EnableInputs(false);
}

QString TRepeatedEventsForm::Content() const
{
    return ContentMemo->toPlainText();
}

void TRepeatedEventsForm::SetContent(const QString &aContent)
{
    ContentMemo->setPlainText(aContent);
}

void TRepeatedEventsForm::SetStartDate(const QDateTime &aStart)
{
    FStartDate = aStart;
    DateSelector->setSelectedDate(aStart.date());
    // Seconds are dropped, so a start of 14:37:25 gives records at 14:37:00.
    teStartTime->setTime(QTime(aStart.time().hour(), aStart.time().minute()));
}

TRepeatFrequency TRepeatedEventsForm::Frequency() const
{
    // checkedId() is -1 when no button is checked, so rfNone has to have that value.
    return static_cast<TRepeatFrequency>(rgFrequency->checkedId());
}

// Choosing a frequency goes through FrequencyClick just as a user's click does. Clearing it with
// rfNone only unchecks the button: the inputs keep their state, and callers disable them
// themselves.
void TRepeatedEventsForm::SetFrequency(TRepeatFrequency aFrequency)
{
    if (aFrequency == rfNone) {
        if (QAbstractButton *b = rgFrequency->checkedButton()) {
            // An exclusive group does not let its checked button be unchecked, so exclusivity is
            // lifted for that moment.
            rgFrequency->setExclusive(false);
            b->setChecked(false);
            rgFrequency->setExclusive(true);
        }
        return;
    }
    rgFrequency->button(aFrequency)->setChecked(true);
    FrequencyClick(aFrequency);
}

int TRepeatedEventsForm::CountFutureDates() const
{
    switch (Frequency()) {
    case rfNone:
        return 0;
    case rfSpecificDates:
        // Counted from the calendar and not from the box, whose range stops at 1000.
        return int(DateSelector->SelectedDays().size());
    default:
        return seCount->value();
    }
}

void TRepeatedEventsForm::SetCountFutureDates(int aCount)
{
    if (Frequency() == rfSpecificDates)
        seCount->setValue(aCount);
}

// Builds the series up to aIndex and takes that entry, so index 2 of a daily series from the 5th
// is the 7th. An index beyond the picked days gives an invalid time; with no frequency chosen the
// result is the current time.
QDateTime TRepeatedEventsForm::OccurrenceDate(int aIndex) const
{
    const TRepeatFrequency f = Frequency();
    if (f == rfNone)
        return QDateTime::currentDateTime();
    const QList<QDateTime> dates = RepeatedEventDates(
        f, DateSelector->selectedDate(), DateSelector->SelectedDays(), aIndex + 1, teStartTime->time());
    return dates.value(aIndex);
}

// Each showing starts a new round: the choice, the picked days and the list of inserted records
// are cleared. Text, start date, time and duration are left alone, so values set before show()
// survive.
void TRepeatedEventsForm::showEvent(QShowEvent *aEvent)
{
    QWidget::showEvent(aEvent);
    InsertedRecords.clear();
    SetFrequency(rfNone);
    EnableInputs(false);
    DateSelector->ClearSelectedDays();
    seCount->setValue(1);
    btnViewInserted->setEnabled(false);
    btnInsert->setEnabled(false);
}

void TRepeatedEventsForm::EnableInputs(bool aEnabled)
{
    for (QLabel *l : std::as_const(FLabels))
        l->setEnabled(aEnabled);
    seCount->setEnabled(aEnabled);
    teStartTime->setEnabled(aEnabled);
    seDuration->setEnabled(aEnabled);
    DateSelector->setEnabled(aEnabled);
}

void TRepeatedEventsForm::FrequencyClick(int aIndex)
{
    // Marks left from the previous frequency go first, since they would otherwise count as picked
    // days under specific dates.
    DateSelector->ClearSelectedDays();
    EnableInputs(true);
    const QDate start = FStartDate.isValid() ? FStartDate.date() : QDate::currentDate();
    const QDate today = QDate::currentDate();
    DateSelector->PicksDays = aIndex == rfSpecificDates;
    switch (aIndex) {
    case rfSpecificDates:
        FLabels[0]->setEnabled(false);
        // The number comes from the calendar in this mode, so the box only displays it and is
        // closed to typing.
        seCount->setEnabled(false);
        seCount->setValue(1);
        break;
    case rfDaily:
        DateSelector->SetDaySelected(start.addDays(1), true);
        DateSelector->setSelectedDate(today.addDays(1));
        break;
    case rfWeekly:
        DateSelector->SetDaySelected(start.addDays(7), true);
        DateSelector->setSelectedDate(today.addDays(7));
        break;
    case rfMonthly:
        DateSelector->SetDaySelected(start.addDays(28), true);
        DateSelector->setSelectedDate(today.addDays(28));
        break;
    default:
        break;
    }
    btnInsert->setEnabled(true);
}

// InsertedRecords is kept, so the new records can still be viewed. SetFrequency(rfNone) does not
// run FrequencyClick, so the inputs stay disabled until a new choice.
void TRepeatedEventsForm::ResetAfterInsert()
{
    btnViewInserted->setEnabled(true);
    EnableInputs(false);
    DateSelector->ClearSelectedDays();
    SetFrequency(rfNone);
    btnInsert->setEnabled(false);
}

void TRepeatedEventsForm::InsertClick()
{
    const int count = CountFutureDates();
    TvqGlobalDialogs *dialogs = GlobalDialogs();
    if (count <= 0) {
        if (dialogs)
            dialogs->ShowMessage(QStringLiteral("Please increase then \"Number of Future Events\""));
        return;
    }
    // Without the dialogs there is no way to confirm, so nothing is inserted. A refusal returns
    // before the reset below and keeps the user's choices.
    if (!dialogs ||
        !dialogs->SimpleCheck(QStringLiteral("You have selected to add %d %s records are you sure "
                                             "you want to continue?"),
                              {count, InsertTableName}))
        return;
    // The times are collected before inserting, because the reset clears the picked days and the
    // frequency they are worked out from.
    QList<QDateTime> starts;
    for (int i = 0; i < count; ++i)
        starts << OccurrenceDate(i);
    // The destructor runs on every way out from here, so the dialog is reset even when the insert
    // raises.
    struct TReset
    {
        TRepeatedEventsForm *Form;
        ~TReset() { Form->ResetAfterInsert(); }
    } reset{this};
    const QList<TInsertedEvent> rows =
        InsertRepeatedEvents(InsertTableName, StaffID, TypeID, Content(), starts, seDuration->value());
    // Appended and not replaced, so several batches made while the window stays open are all
    // listed.
    for (const TInsertedEvent &e : rows)
        InsertedRecords.append(
            {DateToStr(e.Start.date()) + QStringLiteral(" record ID:") + QString::number(e.ID), e.ID});
    ShowTimedMessageFmt(QStringLiteral("Done %d records inserted"), {count});
}

void TRepeatedEventsForm::ViewInsertedClick()
{
    if (InsertedRecords.isEmpty()) {
        if (TvqGlobalDialogs *dialogs = GlobalDialogs())
            dialogs->ShowMessage(QStringLiteral("No records present to view"));
        return;
    }
    // Created once and then refilled. popup() returns while the menu is still open, so the menu
    // has to outlive this call and belongs to the form.
    if (!pmInserted) {
        pmInserted = new TvqPopupMenu(this);
        if (ImageResources())
            pmInserted->SetImages(ImageResources()->FrameworkImageList);
    }
    pmInserted->clear();
    int image = -1;
    if (BusinessObjectSeam().ImageIndex)
        BusinessObjectSeam().ImageIndex(QStringLiteral("Events"), image);
    for (const auto &[text, id] : std::as_const(InsertedRecords)) {
        // Copied because the action runs later, when the entry is chosen: it then opens this
        // record in this table, even if InsertTableName has changed meanwhile.
        const int recordID = id;
        const QString table = InsertTableName;
        QAction *a = pmInserted->AddItem(
            InsertTableName + u' ' + text,
            [table, recordID](QObject *) {
                if (TvqBusinessObject *bo = BusinessObjectByName(table))
                    bo->SetID(recordID);
            },
            QString(), image);
        a->setData(recordID);
    }
    pmInserted->popup(QCursor::pos());
}

TRepeatedEventsForm *ShowRepeatedEventsForm(const QString &aContent, const QString &aTableName, int aStaffID,
                                            int aTypeID, const QDateTime &aStart)
{
    // The pointer turns null when the window is destroyed, for instance along with its parent, and
    // the next call then makes a new one.
    static QPointer<TRepeatedEventsForm> form;
    if (!form) {
        form = new TRepeatedEventsForm(MainApplicationForm);
        // Without a main form there is no parent to delete the window, so its deletion is tied to
        // the application quitting.
        if (!MainApplicationForm)
            QObject::connect(qApp, &QCoreApplication::aboutToQuit, form, &QObject::deleteLater);
    }
    form->SetContent(aContent);
    form->InsertTableName = aTableName;
    form->StaffID = aStaffID;
    form->TypeID = aTypeID;
    form->SetStartDate(aStart);
    // For a window already visible this sends no showEvent, so the chosen frequency and the
    // inserted list stay while the values above are replaced.
    form->show();
    form->raise();
    return form;
}
