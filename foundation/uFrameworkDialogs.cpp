/*
 * Puts questions and messages to the user through dialogs, timed messages, splash and progress
 * windows, and adds helpers for text files, downloads, timing and search conditions. A request is
 * normally offered first to Ask, which passes it to an installed responder; without one, a real
 * window answers. Most windows are built on first use without a parent, kept for later calls and
 * listed in m_owned, so that they are deleted while the application object still exists. Because
 * these windows are shared, callers set or restore titles, filters, limits and flags around each
 * showing. Timed messages and splashes run pending events first and then may block the thread in
 * Wait, so painting has to come before waiting.
 */
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkDialogs_p.h"

#include "foundation/uFrameworkFunctions.h"
#include "foundation/uFrameworkHooks.h"
#include "platform/engine/Engine.h"
#include "platform/rtl/Csv.h"
#include "platform/rtl/DateFormats.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StringList.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QColorDialog>
#include <QDateEdit>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSaveFile>
#include <QScreen>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QSysInfo>
#include <QTableWidget>
#include <QTextDocument>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// One static object writes both lines, during static initialisation and static destruction. The
// first comes before main starts, when there is no application object, so this uses plain stdio.
struct UnitTrace
{
    UnitTrace() { std::fputs("uFrameworkDialogs Initialization\n", stderr); }
    ~UnitTrace() { std::fputs("uFrameworkDialogs Finalization\n", stderr); }
} unitTrace;

// The pointer is built on the first call, so it does not depend on the order of static
// initialisation. It turns null by itself when the dialogs object is deleted along with its
// parent, the application.
QPointer<TvqGlobalDialogs> &GlobalDialogsInstance()
{
    static QPointer<TvqGlobalDialogs> instance;
    return instance;
}

// Null until ShowTimedMessage builds the window, and null again once the window is deleted, so
// users of it test it first.
QPointer<TvqTimedMessage> &TimedMessageInstance()
{
    static QPointer<TvqTimedMessage> instance;
    return instance;
}

// A window "owned by the application object": deleted when the program quits; after the
// application object has gone it is left to the process end (a widget must not outlive it).
void ReleaseAtQuit(QWidget *window)
{
    // The window is also the connection's context, so deleting it earlier drops the handler.
    // Deleting a null guard would do nothing in any case.
    QPointer<QWidget> guard(window);
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, window, [guard] { delete guard.data(); });
}

void DeleteWindows(QList<QPointer<QWidget>> &aWindows)
{
    // A window deleted elsewhere has already turned its entry to null, and deleting null does
    // nothing. Clearing the list afterwards makes a second call harmless, which matters because
    // quitting, the post routine and the destructor can each come here.
    for (const QPointer<QWidget> &w : std::as_const(aWindows))
        delete w.data();
    aWindows.clear();
}

// Lets pending messages run; a window just shown is given the moment it needs to appear.
void LetMessagesRun(QWidget *window, bool quick)
{
    // This first pass runs even with a null window or in quick mode; the wait and the repaint
    // below are only for a window that is visible.
    QCoreApplication::processEvents();
    if (!window || quick || !window->isVisible())
        return;
    // A shown window is not on screen until the window system exposes it. The loop gives it up to
    // 250 ms in slices of at most 20 ms, leaving clicks and keys queued so that they do not act in
    // the middle of the caller's work.
    QElapsedTimer timer;
    timer.start();
    while (window->windowHandle() && !window->windowHandle()->isExposed() && timer.elapsed() < 250)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    // Paints at once instead of queuing a paint event, because the caller may put the thread to
    // sleep next and a queued paint would not run until afterwards.
    window->repaint();
}

// "Text files|*.txt|All files (*.*)|*.*" -> "Text files (*.txt);;All files (*.*) (*.*)".
QString QtFilter(const QString &filter)
{
    // A filter without a bar is taken to be in Qt's form already, or empty, and goes through
    // unchanged.
    if (!filter.contains(u'|'))
        return filter;
    const QStringList parts = filter.split(u'|');
    QStringList out;
    // The parts go in pairs of label and patterns, and a last label without patterns is dropped.
    // Qt separates patterns by spaces, so "Pictures|*.png;*.jpg" gives "Pictures (*.png *.jpg)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        const QString patterns = parts[i + 1].trimmed().replace(u';', u' ');
        out << QStringLiteral("%1 (%2)").arg(parts[i].trimmed(), patterns);
    }
    return out.join(QStringLiteral(";;"));
}

// The extension of a filter's first pattern: "CSV files|*.csv|..." -> "csv".
QString FirstExtension(const QString &filter)
{
    // Looks for the first "*." followed by a letter, digit or underscore, so "*.*" is passed over:
    // "All files|*.*|CSV|*.csv" gives "csv", and "All files|*.*" alone gives an empty string.
    static const QRegularExpression pattern(QStringLiteral("\\*\\.([A-Za-z0-9_]+)"));
    const auto m = pattern.match(filter);
    return m.hasMatch() ? m.captured(1) : QString();
}

} // namespace

namespace FrameworkDialogsDetail {

// Takes the first visible QMainWindow in Qt's list of top-level widgets, or null when none is
// shown. ActiveWindowWidget falls back on it.
QWidget *MainWindowWidget()
{
    if (!qApp)
        return nullptr;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow *>(w) && w->isVisible())
            return w;
    return nullptr;
}

// The windows the focus was last in, the latest first: a box that has gone leaves the one before.
QList<QPointer<QWidget>> &WorkWindows()
{
    static QList<QPointer<QWidget>> windows;
    return windows;
}

// Runs on each focus change of the application. Losing the focus altogether (null) leaves the list
// as it is, so the last window worked in is still known; popups and tool tips are passed over
// because they vanish too soon to own a box.
void FollowWorkWindow(QWidget *aFocused)
{
    QWidget *w = aFocused ? aFocused->window() : nullptr;
    if (!w || w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip)
        return;
    QList<QPointer<QWidget>> &windows = WorkWindows();
    // Removing the window's old entry before putting it in front keeps each window in the list
    // once, and entries of deleted windows go in the same pass.
    windows.removeIf([w](const QPointer<QWidget> &p) { return !p || p == w; });
    windows.prepend(w);
    // The oldest entries fall off the end, so the list stays at eight windows at most.
    if (windows.size() > 8)
        windows.resize(8);
}

// Chooses the window a box should belong to: the modal one, then the active one, then the latest
// one worked in, then the main window. Null is possible, and the box then has no owner. aExcept
// lets a window keep itself out of the first three choices.
QWidget *ActiveWindowWidget(const QWidget *aExcept)
{
    if (!qApp)
        return nullptr;
    const auto usable = [aExcept](QWidget *w) {
        return w && w != aExcept && w->isVisible() && w->windowType() != Qt::Popup;
    };
    // An open modal window blocks the others, so a further box has to belong to it to be
    // reachable.
    QWidget *w = QApplication::activeModalWidget();
    if (!usable(w))
        w = QApplication::activeWindow();
    // A popup menu goes as the box opens: the box belongs to the window the menu was opened from.
    while (w && w->windowType() == Qt::Popup && w->parentWidget())
        w = w->parentWidget()->window();
    // Between a menu's close and its command no window may be active: the one last worked in.
    if (!usable(w))
        for (const QPointer<QWidget> &recent : std::as_const(WorkWindows()))
            if (usable(recent)) {
                // The list has the latest window first, so the first usable entry is the one
                // wanted.
                w = recent;
                break;
            }
    return usable(w) ? w : MainWindowWidget();
}

// Callers keep the owner in a QPointer while their box runs, so a window deleted in the meantime
// arrives here as null and is skipped, as is one that was hidden.
void ReturnTo(QWidget *aWindow)
{
    if (aWindow && aWindow->isVisible())
        aWindow->activateWindow();
}

void SetApplicationHint(const QString &hint)
{
    if (FoundationSeam().ApplicationHint)
        FoundationSeam().ApplicationHint(hint);
}

} // namespace FrameworkDialogsDetail

using namespace FrameworkDialogsDetail;

// ---------------------------------------------------------------------------------------------
// Seams

TvqInterfaceSettings InterfaceSettings()
{
    // Until a later layer installs a source, callers get default-constructed settings.
    const TvqInterfaceSettingsSource &source = FoundationSeam().InterfaceSettings;
    return source ? source() : TvqInterfaceSettings();
}

// Column 0 of each row is the text and column 1 the ID: ("Smith", 12) gives Smith with 12, and a
// row of one column gets -1. The result is never empty, as it starts with a blank row.
QList<TvqPickRow> PickRowsFromSQL(const QString &aSQLStr)
{
    QList<TvqPickRow> rows;
    // The blank row has ID -1, the same value GetIDFromList returns when nothing was picked, so
    // choosing it means choosing nothing.
    rows.append({QStringLiteral("     "), -1});
    const TvqRowSource &source = FoundationSeam().RowSource;
    if (!source || aSQLStr.trimmed().isEmpty())
        return rows;
    try {
        for (const QVariantList &row : source(aSQLStr)) {
            if (row.isEmpty())
                continue;
            rows.append({row[0].toString(), row.size() > 1 ? row[1].toInt() : -1});
        }
    } catch (const Exception &e) {
        // A failing query is reported, and the caller still gets a usable list that holds at least
        // the blank row.
        if (GlobalDialogs())
            GlobalDialogs()->ShowMessage(e.Message());
    }
    return rows;
}

// ---------------------------------------------------------------------------------------------
// Responder

TvqScopedResponder::TvqScopedResponder(TvqDialogResponder &responder, bool zeroWait)
    : m_previous(GlobalDialogs()->Responder()), m_previousZeroWait(GlobalDialogs()->ZeroWait())
{
    // The previous responder and zero-wait flag were saved by the initialisers, so scopes can nest
    // as long as they end in reverse order. The responder is kept by address and must outlive this
    // object, and GlobalDialogs() must be non-null when the scope begins.
    GlobalDialogs()->SetResponder(&responder);
    GlobalDialogs()->SetZeroWait(zeroWait);
}

TvqScopedResponder::~TvqScopedResponder()
{
    // The dialogs object may have gone with the application by now, and then there is nothing to
    // put back.
    if (TvqGlobalDialogs *dialogs = GlobalDialogs()) {
        dialogs->SetResponder(m_previous);
        dialogs->SetZeroWait(m_previousZeroWait);
    }
}

// ---------------------------------------------------------------------------------------------
// Timed messages

TvqTimedMessageLayout TimedMessageLayout(const QString &aMessage, int aDuration)
{
    // Estimates one line for each 30 characters. A message of 95 characters gives 95 / 30 = 3
    // lines, a height of 11 * 3 + 90 = 123 and a time of 500 * 3 + 800 = 2300 ms. The limit of
    // 4000 ms also cuts a duration the caller gives: 6000 becomes 4000.
    TvqTimedMessageLayout layout;
    layout.Lines = std::max(1, int(aMessage.size()) / 30);
    layout.Height = 11 * layout.Lines + 90;
    layout.DurationMs = std::min(aDuration != 0 ? aDuration : 500 * layout.Lines + 800, 4000);
    return layout;
}

namespace {

// Shows the message at least aMinHeight high, and higher where its lines need it (up to most of
// the screen), so a message of a few lines needs no scroll bar.
void ShowTimedMessageText(TvqTimedMessage &aWindow, const QString &aMessage, int aMinHeight)
{
    // The window gets its least height and is shown before anything is measured, because the width
    // of the memo's viewport, which decides how the text wraps, is settled only by the layout.
    aWindow.resize(aWindow.width(), aMinHeight);
    aWindow.show();
    aWindow.MessageMemo->setPlainText(QStringLiteral("\n") + aMessage);
    aWindow.SetSemiTransparent(aWindow.SemiTransparent());
    // The text's own height at the memo's width, plus what is around it.
    QTextDocument *doc = aWindow.MessageMemo->document();
    doc->setTextWidth(aWindow.MessageMemo->viewport()->width());
    // Whatever height the window has beyond the viewport (margins, frame, other controls) is added
    // to the text's height.
    const int around = aWindow.height() - aWindow.MessageMemo->viewport()->height();
    const int needed = int(std::ceil(doc->size().height())) + around + 2;
    int most = 600;
    if (const QScreen *screen = aWindow.screen())
        most = screen->availableGeometry().height() * 2 / 3;
    // With 1050 pixels of available screen height the limit is 700, so a text needing 160 over a
    // least height of 123 gives 160, and one needing 900 gives 700. The limit itself does not go
    // below 120.
    aWindow.resize(aWindow.width(), std::min(std::max(needed, aMinHeight), std::max(most, 120)));
}

} // namespace

// Only looks the window up and does not create it, so the result is null before the first message
// shown without a responder.
TvqTimedMessage *TimedMessageWindow()
{
    return TimedMessageInstance().data();
}

void ShowTimedMessage(const QString &aMessage, int aDuration)
{
    if (aMessage.isEmpty())
        return;
    // No widget may be built without an application object or while the program is ending, so the
    // message goes to stderr instead of being lost.
    if (AppExiting || !qApp) {
        const QString line =
            QStringLiteral("*** \"%1\" ShowTimedMessage called after AppExiting\n").arg(aMessage);
        std::fputs(line.toLocal8Bit().constData(), stderr);
        return;
    }
    TvqGlobalDialogs *dialogs = GlobalDialogs();
    const TvqTimedMessageLayout layout = TimedMessageLayout(aMessage, aDuration);
    QPointer<TvqTimedMessage> &window = TimedMessageInstance();
    // With a responder installed no window is made at all, so a run answered by a responder needs
    // no widget here.
    if (!window && !(dialogs && dialogs->Responder())) {
        window = new TvqTimedMessage(nullptr);
        ReleaseAtQuit(window);
    }
    DebugLog(aMessage);
    if (dialogs && dialogs->Responder()) {
        // The responder gets the computed duration, not the one asked for. The return leaves the
        // history, the application hint and any window already open untouched.
        dialogs->Responder()->Respond(
            {TvqDialogKind::TimedMessage, QString(), aMessage, {}, layout.DurationMs});
        return;
    }
    window->HistoryList->AddToHistory(aMessage);
    SetApplicationHint(aMessage);
    window->CloseAfterInterval = true;
    const bool quick = dialogs && dialogs->ZeroWait();
    // False only when a dialogs object exists with its waits not held and zero wait off; the
    // message then stays open on a timer while the program goes on. Otherwise this call keeps
    // control until the message is done.
    const bool holds = !(dialogs && !dialogs->HoldWaits() && !quick);
    // A click made while the program is held was aimed at what the message covers.
    window->PassClicksOn = holds;
    ShowTimedMessageText(*window, aMessage, layout.Height);
    // Wait may put the thread to sleep a few lines below, so the message has to be painted by now.
    LetMessagesRun(window, quick);
    if (!holds) {
        // A later message keeps the window for its own time.
        static int shown = 0;
        // If message 1 is followed by message 2 before its timer ends, that timer finds mine == 1
        // but shown == 2 and leaves the window open; the timer of message 2 closes it.
        const int mine = ++shown;
        QTimer::singleShot(layout.DurationMs, window, [window, mine] {
            if (mine == shown && window->CloseAfterInterval && window->isVisible())
                window->close();
        });
        return;
    }
    // Returns at once under zero wait, so the message is then closed straight after being shown.
    if (dialogs)
        dialogs->Wait(layout.DurationMs);
    // Events that queued up during the sleep run here. They may hide or delete the window or clear
    // CloseAfterInterval, so all three are tested again before closing.
    QCoreApplication::processEvents();
    if (window && window->CloseAfterInterval && window->isVisible())
        window->close();
    if (window)
        window->PassClicksOn = false;
}

void ShowTimedMessageFmt(const QString &aFormat, const QVariantList &Args)
{
    ShowTimedMessage(Format(aFormat, Args));
}

// ---------------------------------------------------------------------------------------------
// TvqGlobalDialogs

TvqGlobalDialogs *GlobalDialogs()
{
    // Created on first use as a child of the application. Once AppExiting is set no new object is
    // made, though one that still exists is returned; callers that may run early or late must be
    // ready for null.
    QPointer<TvqGlobalDialogs> &instance = GlobalDialogsInstance();
    if (!instance && !AppExiting && qApp) {
        instance = new TvqGlobalDialogs(qApp);
    }
    return instance.data();
}

// For code that may run before the application object exists or after it has gone: the text then
// goes to the error log.
void ShowMessageOrTrace(const QString &aMessage)
{
    if (TvqGlobalDialogs *dialogs = GlobalDialogs())
        dialogs->ShowMessage(aMessage);
    else
        ErrorLog(aMessage);
}

TvqGlobalDialogs::TvqGlobalDialogs(QObject *aOwner) : QObject(aOwner)
{
    DebugLog(QStringLiteral("TvqGlobalDialogs constructor"));
    if (!qApp)
        return;
    // At this point widgets can still be deleted properly; by the time this object itself goes as
    // the application's child it is too late for them.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { DeleteWindows(m_owned); });
    if (auto *app = qobject_cast<QApplication *>(qApp))
        connect(app, &QApplication::focusChanged, this,
                [](QWidget *, QWidget *aNow) { FollowWorkWindow(aNow); });
    // A program that ends without quitting (a test program, a failed start) never sees
    // aboutToQuit, and this object goes only after the application object has stopped being one,
    // too late for widgets; the application object's post routines still may delete them.
    qAddPostRoutine([] {
        // A post routine is a plain function and cannot capture anything, so it finds the objects
        // through the instance functions. It uses GlobalDialogsInstance() and not GlobalDialogs(),
        // which might create a new object during shutdown.
        delete TimedMessageInstance().data();
        if (TvqGlobalDialogs *dialogs = GlobalDialogsInstance())
            DeleteWindows(dialogs->m_owned);
    });
}

TvqGlobalDialogs::~TvqGlobalDialogs()
{
    DebugLog(QStringLiteral("Into TvqGlobalDialogs Destroy"));
    // Widgets may only go while the application object is still there.
    if (qApp)
        DeleteWindows(m_owned);
    m_owned.clear();
    DebugLog(QStringLiteral("Through TvqGlobalDialogs Destroy"));
}

// Windows handed over here have no parent that would delete them, so this list is what ends their
// life.
void TvqGlobalDialogs::Own(QWidget *window)
{
    m_owned.append(window);
}

// True means a responder has dealt with the request and no window may be shown, even if the answer
// is invalid. Callers that need a result take an invalid answer as a cancel.
bool TvqGlobalDialogs::Ask(const TvqDialogRequest &request, QVariant &answer)
{
    if (!m_responder)
        return false;
    answer = m_responder->Respond(request);
    return true;
}

// Blocks the whole thread and runs no events, so windows neither paint nor react meanwhile;
// callers let messages run first. With zero wait on or waits not held it returns at once.
void TvqGlobalDialogs::Wait(int milliseconds)
{
    if (m_zeroWait || !m_holdWaits || milliseconds <= 0)
        return;
    QThread::msleep(static_cast<unsigned long>(milliseconds));
}

// aNoFirst makes No the default button, so that Enter does not confirm by accident; a responder
// gets the same flag as the request's value. An invalid answer counts as No.
bool TvqGlobalDialogs::SimpleCheck(const QString &aCheckMessage, bool aNoFirst)
{
    QVariant answer;
    if (Ask({TvqDialogKind::Check, QStringLiteral("Confirm"), aCheckMessage, {}, aNoFirst}, answer))
        return answer.isValid() && answer.toBool();
    // Kept in a QPointer because events run while the box is open, and the owner may be deleted
    // before ReturnTo uses it.
    const QPointer<QWidget> owner = ActiveWindowWidget();
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), aCheckMessage,
                    QMessageBox::Yes | QMessageBox::No, owner);
    box.setDefaultButton(aNoFirst ? QMessageBox::No : QMessageBox::Yes);
    // Any result other than Yes, such as closing the box, counts as No.
    const bool yes = box.exec() == QMessageBox::Yes;
    ReturnTo(owner);
    return yes;
}

bool TvqGlobalDialogs::SimpleCheck(const QString &aCheckMessage, const QVariantList &Args, bool aNoFirst)
{
    return SimpleCheck(Format(aCheckMessage, Args), aNoFirst);
}

void TvqGlobalDialogs::ShowMessage(const QString &aMessage)
{
    QVariant answer;
    if (Ask({TvqDialogKind::Message, QGuiApplication::applicationDisplayName(), aMessage, {}, {}}, answer))
        return;
    const QPointer<QWidget> owner = ActiveWindowWidget();
    QMessageBox box(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(), aMessage, QMessageBox::Ok,
                    owner);
    box.exec();
    ReturnTo(owner);
}

void TvqGlobalDialogs::Beep()
{
    QVariant answer;
    if (Ask({TvqDialogKind::Beep, {}, {}, {}, {}}, answer))
        return;
    QApplication::beep();
}

// Single-line and multi-line input share this one form, so its mode has to be set before each use.
TvqStringInputForm *TvqGlobalDialogs::EnsureStringInput()
{
    if (!FStringInputForm) {
        FStringInputForm = new TvqStringInputForm(nullptr);
        Own(FStringInputForm);
    }
    return FStringInputForm;
}

// Keeps a cancel apart from an empty text: nullopt for the first, an empty string for the second.
// The other string inputs are built on it.
std::optional<QString> TvqGlobalDialogs::GetStringInputOrCancel(const QString &aInputString,
                                                                const QString &aCaption, bool aMultiLine)
{
    const QString caption =
        aCaption.trimmed().isEmpty() ? QStringLiteral("Please type in a value") : aCaption;
    std::optional<QString> result;
    QVariant answer;
    if (Ask({aMultiLine ? TvqDialogKind::StringsInput : TvqDialogKind::StringInput,
             caption,
             aInputString,
             {},
             {}},
            answer)) {
        if (answer.isValid())
            result = answer.toString();
    } else {
        TvqStringInputForm *form = EnsureStringInput();
        form->SetMultiline(aMultiLine);
        result = form->Execute(caption, aInputString);
    }
    // Set on both paths, so a caller of GetStringInput, which gets an empty string either way, can
    // still learn whether the user cancelled.
    m_lastInputCancelled = !result.has_value();
    return result;
}

QString TvqGlobalDialogs::GetStringInput(const QString &aInputString, const QString &aCaption,
                                         bool aMultiLine)
{
    return GetStringInputOrCancel(aInputString, aCaption, aMultiLine).value_or(QString());
}

QString TvqGlobalDialogs::GetStringsInput(TStringList &InputStrings, const QString &aCaption)
{
    // The current lines are offered for editing as one text. A cancel returns before SetText, so
    // the caller's list stays as it was, whereas an emptied text that was accepted replaces it.
    const std::optional<QString> text = GetStringInputOrCancel(InputStrings.Text(), aCaption, true);
    if (!text)
        return QString();
    InputStrings.SetText(*text);
    return *text;
}

TvqSpinEditForm *TvqGlobalDialogs::EnsureSpinEdit()
{
    if (!FSE) {
        FSE = new TvqSpinEditForm(nullptr);
        Own(FSE);
        // Clearing the field when the form is deleted makes the next call build a new one.
        connect(FSE, &QObject::destroyed, this, [this] { FSE = nullptr; });
    }
    return FSE;
}

int TvqGlobalDialogs::GetIntegerFromUser(const QString &aCaption, int aInt, int aMaxValue, int aMinValue)
{
    // The form is prepared even when a responder will answer, because CheckRange applies the
    // form's limits to that answer.
    TvqSpinEditForm *form = EnsureSpinEdit();
    form->setMinimumSize(30, 30);
    form->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // Wide enough for the caption plus 50 pixels and not below 280: a caption 300 pixels wide
    // gives 350, one of 100 gives 280.
    form->resize(std::max(280, QFontMetrics(form->font()).horizontalAdvance(aCaption) + 50), 110);
    form->setWindowTitle(aCaption);
    form->lblCaption->setText(aCaption);
    // The form is shared, so the limits of the last call are replaced before the new value goes
    // in.
    form->SetMinValue(aMinValue);
    form->SetMaxValue(aMaxValue);
    form->SetIntegerValue(aInt);
    QVariant answer;
    if (Ask({TvqDialogKind::Integer, aCaption, QString(), {}, aInt}, answer)) {
        m_lastInputCancelled = !answer.isValid();
        return answer.isValid() ? form->CheckRange(answer.toInt()) : aInt;
    }
    // A cancel returns aInt exactly as it was passed, without a check against the limits;
    // m_lastInputCancelled tells it from an accepted equal value.
    m_lastInputCancelled = form->exec() != QDialog::Accepted;
    return m_lastInputCancelled ? aInt : form->IntegerValue();
}

QDateTime TvqGlobalDialogs::GetDate(const QDateTime &aDateTime, const QString &aCaption)
{
    QVariant answer;
    if (Ask({TvqDialogKind::Date, aCaption, QString(), {}, aDateTime}, answer)) {
        if (!answer.isValid())
            return aDateTime;
        // A responder may answer with a bare date, which becomes midnight at the start of that
        // day. A cancel, here or in the form, returns the caller's own value.
        if (answer.typeId() == QMetaType::QDate)
            return QDateTime(answer.toDate(), QTime(0, 0));
        return answer.toDateTime();
    }
    if (!FDatePicker) {
        FDatePicker = new TvqDatePickerForm(nullptr);
        Own(FDatePicker);
    }
    FDatePicker->setWindowTitle(aCaption);
    FDatePicker->SetDate(aDateTime);
    if (FDatePicker->exec() != QDialog::Accepted)
        return aDateTime;
    return FDatePicker->Date();
}

QColor TvqGlobalDialogs::GetColour(const QColor &AColour)
{
    QVariant answer;
    if (Ask({TvqDialogKind::Colour, QString(), QString(), {}, AColour}, answer)) {
        const QColor c = answer.value<QColor>();
        return answer.isValid() && c.isValid() ? c : AColour;
    }
    // Qt's colour dialog returns an invalid colour on cancel, and the caller then gets back the
    // colour it passed.
    const QColor c = QColorDialog::getColor(AColour, ActiveWindowWidget());
    return c.isValid() ? c : AColour;
}

QFont TvqGlobalDialogs::GetFont(const QFont &AFont)
{
    QVariant answer;
    if (Ask({TvqDialogKind::Font, QString(), QString(), {}, AFont}, answer))
        return answer.isValid() ? answer.value<QFont>() : AFont;
    // Unlike a colour, a font has no invalid value to stand for a cancel, so Qt reports it through
    // this flag.
    bool ok = false;
    const QFont f = QFontDialog::getFont(&ok, AFont, ActiveWindowWidget());
    return ok ? f : AFont;
}

// GetFileName and GetFileNames share this dialog, so each has to undo the filter and file mode it
// sets.
QFileDialog *TvqGlobalDialogs::EnsureOpenDialog()
{
    if (!OpenDialog) {
        OpenDialog = new QFileDialog(nullptr);
        OpenDialog->setAcceptMode(QFileDialog::AcceptOpen);
        OpenDialog->setFileMode(QFileDialog::ExistingFile);
        Own(OpenDialog);
    }
    return OpenDialog;
}

QFileDialog *TvqGlobalDialogs::EnsureSaveDialog()
{
    if (!SaveDialog) {
        SaveDialog = new QFileDialog(nullptr);
        SaveDialog->setAcceptMode(QFileDialog::AcceptSave);
        SaveDialog->setFileMode(QFileDialog::AnyFile);
        SaveDialog->setOption(QFileDialog::DontConfirmOverwrite, false);
        // A user saves among their own documents, not in the program's folder; later saves start
        // where the last one ended.
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // If the documents folder does not exist, the user's home folder is the starting point.
        SaveDialog->setDirectory(QDir(documents).exists() ? documents : QDir::homePath());
        Own(SaveDialog);
    }
    return SaveDialog;
}

QString TvqGlobalDialogs::GetFileName(const QString &aFileType)
{
    QString name;
    QVariant answer;
    if (Ask({TvqDialogKind::OpenFile, QString(), aFileType, {}, {}}, answer)) {
        name = answer.toString();
    } else {
        QFileDialog *dialog = EnsureOpenDialog();
        if (!aFileType.trimmed().isEmpty())
            dialog->setNameFilter(QtFilter(aFileType));
        if (dialog->exec() == QDialog::Accepted)
            name = dialog->selectedFiles().value(0);
        // Without this the next call that gives no file type would still show this call's filter.
        dialog->setNameFilters({});
    }
    // Set on both paths and on a cancel too, so it describes the latest choice and not an earlier
    // one.
    FileNameChosen = !name.isEmpty();
    return name;
}

QStringList TvqGlobalDialogs::GetFileNames(const QString &aFileType)
{
    QStringList names;
    QVariant answer;
    // The value true marks a request for several files; GetFileName sends the same kind without a
    // value.
    if (Ask({TvqDialogKind::OpenFile, QString(), aFileType, {}, true}, answer)) {
        names = answer.toStringList();
    } else {
        QFileDialog *dialog = EnsureOpenDialog();
        // Remembered and put back after the choice, or the next GetFileName would let the user
        // mark several files.
        const QFileDialog::FileMode mode = dialog->fileMode();
        dialog->setFileMode(QFileDialog::ExistingFiles);
        if (!aFileType.trimmed().isEmpty())
            dialog->setNameFilter(QtFilter(aFileType));
        if (dialog->exec() == QDialog::Accepted)
            names = dialog->selectedFiles();
        dialog->setNameFilters({});
        dialog->setFileMode(mode);
    }
    // An answer holding only an empty name would otherwise count as a chosen file.
    names.removeAll(QString());
    FileNameChosen = !names.isEmpty();
    return names;
}

QString TvqGlobalDialogs::GetPictureFileName()
{
    QVariant answer;
    if (Ask({TvqDialogKind::PictureFile, QString(), QString(), {}, {}}, answer))
        return answer.toString();
    if (!FOpenPictureDialog) {
        FOpenPictureDialog = new QFileDialog(nullptr);
        FOpenPictureDialog->setAcceptMode(QFileDialog::AcceptOpen);
        FOpenPictureDialog->setFileMode(QFileDialog::ExistingFile);
        // The patterns come from the formats this installation can read, image plugins included,
        // so the list can differ between machines.
        QStringList patterns;
        for (const QByteArray &format : QImageReader::supportedImageFormats())
            patterns << QStringLiteral("*.") + QString::fromLatin1(format);
        FOpenPictureDialog->setNameFilters(
            {QStringLiteral("Pictures (%1)").arg(patterns.join(u' ')), QStringLiteral("All files (*)")});
        Own(FOpenPictureDialog);
    }
    return FOpenPictureDialog->exec() == QDialog::Accepted ? FOpenPictureDialog->selectedFiles().value(0)
                                                           : QString();
}

QString TvqGlobalDialogs::GetSaveFileName(const QString &aFileType, const QString &aFileName,
                                          const QString &aFileFilter)
{
    QVariant answer;
    if (Ask({TvqDialogKind::SaveFile, QString(), aFileName, {aFileType, aFileFilter}, {}}, answer))
        return answer.toString();
    QFileDialog *dialog = EnsureSaveDialog();
    // Both ".csv" and "csv" are accepted; the dialog appends the suffix when the user types a name
    // without one.
    QString suffix = aFileType;
    if (suffix.startsWith(u'.'))
        suffix.remove(0, 1);
    dialog->setDefaultSuffix(suffix);
    dialog->setNameFilter(QtFilter(aFileFilter));
    // The dialog is shared and keeps the name the last save typed (a report's PDF, say): a caller
    // that offers no name gets an empty box, never another file's name.
    if (aFileName.isEmpty()) {
        // Found by the object name used inside Qt's own file dialog. If there is no such child the
        // result is null and the step is skipped.
        if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            name->clear();
    } else {
        dialog->selectFile(aFileName);
    }
    // A caller's own title stays; otherwise the window says what it is for.
    const bool titled = !dialog->windowTitle().isEmpty();
    if (!titled)
        dialog->setWindowTitle(QStringLiteral("Save As"));
    QString chosen = dialog->exec() == QDialog::Accepted ? dialog->selectedFiles().value(0) : QString();
    // The temporary title is taken away again; left in place, it would pass for a caller's own
    // title next time.
    if (!titled)
        dialog->setWindowTitle(QString());
    return chosen;
}

QString TvqGlobalDialogs::SaveFileNameFor(const QString &title, const QString &filter,
                                          const QString &defaultName)
{
    // With a responder installed no dialog is built, as there is no title to show.
    QFileDialog *dialog = m_responder ? nullptr : EnsureSaveDialog();
    if (dialog)
        dialog->setWindowTitle(title);
    // The suffix comes from the filter itself: "CSV files|*.csv" gives "csv". GetSaveFileName sees
    // the title set above and keeps it, so it has to be cleared here afterwards.
    QString name = GetSaveFileName(FirstExtension(filter), defaultName, filter);
    if (dialog)
        dialog->setWindowTitle(QString());
    return name;
}

QString TvqGlobalDialogs::GetDirectory(const QString &aCaption, const QString &aPath)
{
    // An empty path starts in the process's current directory; a responder is given the same
    // starting folder.
    const QString start = aPath.isEmpty() ? QDir::currentPath() : aPath;
    QVariant answer;
    if (Ask({TvqDialogKind::Directory, aCaption, start, {}, {}}, answer))
        return answer.toString();
    if (!FDirectorySelector) {
        FDirectorySelector = new TvqDirectorySelector(nullptr);
        Own(FDirectorySelector);
    }
    if (!aCaption.isEmpty())
        FDirectorySelector->setWindowTitle(aCaption);
    FDirectorySelector->SetSelectedPath(start);
    // The form is reused, so an OK from an earlier showing would otherwise make a cancel look like
    // a choice.
    FDirectorySelector->OKClicked = false;
    FDirectorySelector->exec();
    return FDirectorySelector->OKClicked ? FDirectorySelector->SelectedPath() : QString();
}

namespace {
// A radio-group answer: an index, or the text of an item.
int PickedIndex(const QVariant &answer, const QStringList &items)
{
    // For the items "Low" and "High", the text "High" and the number 1 both give 1. An unknown
    // text, a number outside the list and an invalid answer give -1.
    if (!answer.isValid())
        return -1;
    if (answer.typeId() == QMetaType::QString)
        return int(items.indexOf(answer.toString()));
    const int index = answer.toInt();
    return index >= 0 && index < items.size() ? index : -1;
}
} // namespace

QString TvqGlobalDialogs::SelectStringFromList(const QStringList &aRadioList, int &aSelectedIndex,
                                               const QString &aCaption)
{
    // aSelectedIndex goes in as the item marked at first and comes back as the choice, or -1 with
    // an empty string when the user cancels.
    aSelectedIndex = SelectItemFromList(aRadioList, aSelectedIndex, aCaption);
    return aSelectedIndex >= 0 ? aRadioList[aSelectedIndex] : QString();
}

int TvqGlobalDialogs::SelectItemFromList(const QStringList &aRadioList, int aDefaultItem,
                                         const QString &aCaption)
{
    QVariant answer;
    if (Ask({TvqDialogKind::PickOne, aCaption, QString(), aRadioList, aDefaultItem}, answer))
        return PickedIndex(answer, aRadioList);
    // Built anew for each call, since the form takes its items in the constructor; being a local
    // object, it does not go through Own.
    TvqRadioGroupForm form(nullptr, aRadioList);
    form.setWindowTitle(aCaption);
    form.SetSelectedItem(aDefaultItem);
    if (form.exec() != QDialog::Accepted)
        return -1;
    return form.SelectedItem();
}

TvqListPickResult TvqGlobalDialogs::Pick(const TvqListPickRequest &request, TvqDialogKind kind,
                                         const QStringList &items)
{
    QVariant answer;
    // Without a responder the picker installed by a later layer takes the request if there is one,
    // otherwise the built-in one does.
    if (!Ask(
            {kind, request.Caption, request.SQLStr.isEmpty() ? request.CommaText : request.SQLStr, items, {}},
            answer))
        return FoundationSeam().ListPicker ? FoundationSeam().ListPicker(request) : BuiltInPicker(request);
    TvqListPickResult result;
    if (!answer.isValid())
        return result;
    result.Picked = true;
    // Several chosen items come back as one text, so the answers "A" and "B" give "A, B"; a plain
    // string is taken as that text already.
    if (kind == TvqDialogKind::PickItems) {
        result.SelectedItems = answer.typeId() == QMetaType::QStringList
                                   ? answer.toStringList().join(QStringLiteral(", "))
                                   : answer.toString();
        return result;
    }
    // A text answer is turned into an ID by running the query again, and the first row with
    // exactly that text wins. If no row matches, Picked stays true and the ID keeps its default.
    if (answer.typeId() == QMetaType::QString) {
        for (const TvqPickRow &row : PickRowsFromSQL(request.SQLStr))
            if (row.Text == answer.toString()) {
                result.ID = row.ID;
                break;
            }
    } else {
        // A number is taken as the ID itself, not as a position in the list.
        result.ID = answer.toInt();
    }
    return result;
}

QString TvqGlobalDialogs::SelectStringFromList(const QString &aCommaList, const QString &aCaption)
{
    TvqListPickRequest request;
    request.SettingsName = QStringLiteral("SearchableCheckListForm");
    request.Caption = aCaption.isEmpty() ? QStringLiteral("Please pick from the list below ... ") : aCaption;
    request.CommaText = aCommaList;
    request.MultiSelect = true;
    // The list is split here for the responder only; a picker gets the unsplit CommaText in the
    // request.
    TStringList items;
    items.SetCommaText(aCommaList);
    return Pick(request, TvqDialogKind::PickItems, items.ToStringList()).SelectedItems;
}

// Looks the query up by its resource name, shows the ID picker on it and returns the ID as decimal
// text, "-1" when nothing was picked. Without a ResourceSQL source the query is empty.
QString TvqGlobalDialogs::GetIDFromList(const QString &aResourceName)
{
    const TvqResourceSQLSource &source = FoundationSeam().ResourceSQL;
    const QString sql = source ? source(aResourceName) : QString();
    const int id = GetIDFromList(QString(), sql);
    const QString text = QString::number(id);
    return text.trimmed().isEmpty() ? QStringLiteral("-1") : text;
}

int TvqGlobalDialogs::GetIDFromList(const QString &aCaption, const QString &aSQLStr)
{
    Q_UNUSED(aCaption);
    TvqListPickRequest request;
    request.SettingsName = QStringLiteral("LUIDList");
    request.Caption = QStringLiteral("Type to select ... ");
    request.SQLStr = aSQLStr;
    request.MultiSelect = false;
    request.FontSize = 10;
    request.Width = 350;
    request.Height = 600;
    QStringList items;
    // The query is run here only to give a responder the texts; a picker gets the SQL in the
    // request. The blank row comes first in the list.
    if (m_responder)
        for (const TvqPickRow &row : PickRowsFromSQL(aSQLStr))
            items << row.Text;
    const TvqListPickResult result = Pick(request, TvqDialogKind::PickID, items);
    // A cancel gives -1, as does picking the blank row.
    return result.Picked ? result.ID : -1;
}

TvqSplashForm *TvqGlobalDialogs::EnsureSplash(const QString &aSplashFileName)
{
    if (!FSplashForm) {
        FSplashForm = new TvqSplashForm(nullptr, aSplashFileName);
        Own(FSplashForm);
        // Clearing the field when the form is deleted lets the next splash be built anew with its
        // own picture file; while the form lives, later calls reuse it and their file name is not
        // looked at.
        connect(FSplashForm, &QObject::destroyed, this, [this] { FSplashForm = nullptr; });
    }
    return FSplashForm;
}

void TvqGlobalDialogs::ShowSplash(const QString &aCaption, const QString &aSplashFileName, int aDuration)
{
    QVariant answer;
    if (Ask({TvqDialogKind::Splash, QString(), aCaption, {}, aDuration}, answer))
        return;
    TvqSplashForm *splash = EnsureSplash(aSplashFileName);
    splash->SetInformation(aCaption);
    splash->show();
    LetMessagesRun(splash, m_zeroWait);
    // aDuration is in seconds, so 3 waits 3000 ms. The thread is blocked for that time, which is
    // why LetMessagesRun comes first.
    Wait(aDuration * 1000);
    // Tested again because the events run above may have deleted the form, which clears the field.
    if (FSplashForm)
        FSplashForm->close();
}

void TvqGlobalDialogs::ShowSplash(const QStringList &aCaptionList, const QString &aSplashFileName,
                                  int aDuration)
{
    // The captions take turns, each for the full duration: three captions at 2 seconds hold the
    // program for about 6 seconds.
    for (const QString &caption : aCaptionList)
        ShowSplash(caption, aSplashFileName, aDuration);
}

// Returns as soon as the text is on screen and leaves the splash open until CloseSplash, so
// repeated calls can report the stages of a long start.
void TvqGlobalDialogs::ShowSplashNoClose(const QString &aCaption, const QString &aSplashFileName)
{
    QVariant answer;
    if (Ask({TvqDialogKind::Splash, QString(), aCaption, {}, {}}, answer))
        return;
    TvqSplashForm *splash = EnsureSplash(aSplashFileName);
    splash->SetInformation(aCaption);
    if (!splash->isVisible())
        splash->show();
    LetMessagesRun(splash, m_zeroWait);
}

void TvqGlobalDialogs::CloseSplash()
{
    if (FSplashForm && FSplashForm->isVisible())
        FSplashForm->close();
}

bool TvqGlobalDialogs::GiveUserWarningThenContinue(const QString &aWarning, int aDuration)
{
    QVariant answer;
    // The program goes on only after a clear yes; an invalid answer stops it.
    if (Ask({TvqDialogKind::Warning, QString(), aWarning, {}, aDuration}, answer))
        return answer.isValid() && answer.toBool();
    if (!FWarningForm) {
        FWarningForm = new TvqWarningForm(nullptr);
        Own(FWarningForm);
    }
    return FWarningForm->OK(aWarning, m_zeroWait ? 0 : aDuration);
}

void TvqGlobalDialogs::ShowProgress(int aProgressLevel, bool &aCancel, const QString &aCaption)
{
    QVariant answer;
    if (Ask({TvqDialogKind::Progress, aCaption, QString(), {}, aProgressLevel}, answer)) {
        // Set in both directions, so a true left over from an earlier call does not stop the
        // caller's loop.
        aCancel = answer.isValid() && answer.toBool();
        return;
    }
    if (!ProgressForm) {
        ProgressForm = new TvqProgressForm(nullptr);
        Own(ProgressForm);
    }
    // A cancel is reported once, to the next call; the showing after it starts afresh.
    if (ProgressForm->Cancelled() && !ProgressForm->isVisible()) {
        // The user cancelled between two calls and the window has closed. This call reports that
        // without opening the window again.
        ProgressForm->ClearCancel();
        aCancel = true;
        return;
    }
    ProgressForm->setWindowTitle(aCaption);
    ProgressForm->Progress(aProgressLevel);
    // The caller is usually busy in a loop, so a click on cancel can only arrive here, just before
    // the state is read.
    QCoreApplication::processEvents();
    aCancel = ProgressForm->Cancelled();
    if (aCancel)
        ProgressForm->ClearCancel();
}

void TvqGlobalDialogs::ExplainOnce(const QString &aSavedReference, const QString &aCheckMessage)
{
    if (!FExplainOnce)
        FExplainOnce = std::make_unique<TvqExplainOnce>();
    if (!m_zeroWait) {
        FExplainOnce->Check(aSavedReference, aCheckMessage);
        return;
    }
    // The same without the pause that follows the explanation.
    if (FExplainOnce->IndexOf(aSavedReference) >= 0)
        return;
    // Listed before the message is shown, because showing it runs events, and a nested call with
    // the same reference must already find it.
    FExplainOnce->Add(aSavedReference);
    ShowTimedMessage(aCheckMessage);
}

// Starting a running watch does nothing, so the time already counted is not lost. Start, 2 s,
// pause, 1 s, start, 3 s makes ElapsedTime give 5 seconds, as the pause is left out.
void TvqGlobalDialogs::StartTiming()
{
    if (!FStopWatch.Active) {
        FStopWatch.Running.start();
        FStopWatch.Active = true;
    }
}

void TvqGlobalDialogs::PauseTiming()
{
    if (FStopWatch.Active) {
        // The finished stretch moves into the sum, because the next StartTiming restarts the
        // running timer from zero.
        FStopWatch.Accumulated += FStopWatch.Running.elapsed();
        FStopWatch.Active = false;
    }
}

// Also throws away the time gathered, so ElapsedTime has to be read before this call; afterwards
// it gives 0.
void TvqGlobalDialogs::StopTiming()
{
    FStopWatch.Active = false;
    FStopWatch.Accumulated = 0;
}

double TvqGlobalDialogs::ElapsedTime() const
{
    // The stretch still running is added to the sum without being stored, so reading the time does
    // not disturb the watch.
    const qint64 ms = FStopWatch.Accumulated + (FStopWatch.Active ? FStopWatch.Running.elapsed() : 0);
    return double(ms) / 1000.0;
}

QString TvqGlobalDialogs::ApplicationVersion() const
{
    const QStringList parts = QCoreApplication::applicationVersion().split(u'.');
    const int major = parts.value(0).toInt();
    const int minor = parts.value(1).toInt();
    const int build = parts.size() > 3 ? parts.value(3).toInt() : parts.value(2).toInt();
    const QString title = QGuiApplication::applicationDisplayName();
    const TvqDatabaseFactsSource &facts = FoundationSeam().DatabaseFacts;
    const TvqDatabaseFacts db = facts ? facts() : TvqDatabaseFacts();
    // This is the word size the program was built for, so a 32-bit build on a 64-bit system shows
    // 32bit.
    const QString bits = QStringLiteral("%1bit").arg(QSysInfo::WordSize);
    // A major number of 0 also results when no version was set, and then only the title and the
    // engine's version are given.
    if (major == 0)
        return QStringLiteral("Application: \"%1\" DB version: %2").arg(title, db.EngineVersion);
    if (db.Connected)
        return QStringLiteral("App: \"%1\" version: %2.%3. build: %4. (engine: %5 %6) DB: \"%7\"")
            .arg(title)
            .arg(major)
            .arg(minor)
            .arg(build)
            .arg(db.EngineVersion, bits, db.DatabaseName);
    return QStringLiteral("App: \"%1\" version: %2.%3. build: %4 %5.")
        .arg(title)
        .arg(major)
        .arg(minor)
        .arg(build)
        .arg(bits);
}

QString TvqGlobalDialogs::GetNicelyFormattedDateTime() const
{
    // The format is fixed to British English, so the text does not change with the machine's
    // regional settings.
    const TFormatSettings uk = FormatSettingsEnGB();
    return FormatDateTime(uk.LongDateFormat + u' ' + uk.LongTimeFormat, QDateTime::currentDateTime(), uk);
}

QString TvqGlobalDialogs::ShortFileName(const QString &aFileNameWithPath, bool aRemoveAfterFinalDot) const
{
    // Either kind of slash ends the path, whichever comes last. With none the result is -1 and the
    // whole name is kept. "C:\data\report.v2.csv" gives "report.v2.csv", or "report.v2" when the
    // part after the final dot is to go.
    const qsizetype slash =
        std::max(aFileNameWithPath.lastIndexOf(u'\\'), aFileNameWithPath.lastIndexOf(u'/'));
    QString name = aFileNameWithPath.mid(slash + 1);
    if (aRemoveAfterFinalDot) {
        const qsizetype dot = name.lastIndexOf(u'.');
        if (dot >= 0)
            name.remove(dot, 20);
    }
    return name;
}

QString TvqGlobalDialogs::ReadText(const QString &aFileName, bool filtered)
{
    QString name = aFileName;
    // A blank name asks the user for a file. A cancel, a missing file and one that cannot be
    // opened all give an empty string, the same as an empty file.
    if (name.trimmed().isEmpty())
        name = GetFileName();
    if (name.trimmed().isEmpty() || !QFileInfo::exists(name))
        return QString();
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // The decoder drops a leading byte order mark and puts the replacement character where bytes
    // are not valid UTF-8, so decoding does not fail.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(file.readAll());
    if (filtered)
        text.remove(QChar(u'\0'));
    return text;
}

QString TvqGlobalDialogs::LoadTextFile(const QString &aFileName)
{
    return ReadText(aFileName, true);
}

// Differs from LoadTextFile only in keeping null characters; the file is read as binary, so both
// keep the line ends as they are.
QString TvqGlobalDialogs::LoadTextFileWithCarrReturns(const QString &aFileName)
{
    return ReadText(aFileName, false);
}

bool TvqGlobalDialogs::SaveStringGridToCSVFile(const QList<QStringList> &aRows, const QString &aFileName)
{
    if (!SimpleCheck(QStringLiteral("Save CSV File?")))
        return false;
    QStringList lines;
    for (const QStringList &row : aRows) {
        // A row counts as blank when its cells hold nothing but line breaks, and is left out. The
        // rows ("a","b"), ("","") and ("c","") give two lines, while a cell with a single space
        // keeps its row.
        bool blank = true;
        for (const QString &cell : row)
            for (QChar c : cell)
                if (c != u'\r' && c != u'\n')
                    blank = false;
        if (!blank)
            lines << CsvLine(row, u',', TCsvFor::Spreadsheet);
    }
    const QString saved =
        TvqFrameworkFunctions::SaveTextFile(lines.join(u'\n'), QStringLiteral("csv"), aFileName, false);
    // SaveTextFile answers with the name it saved under, and an empty one means nothing was saved,
    // so no success message follows.
    if (saved.isEmpty())
        return false;
    ShowTimedMessage(QStringLiteral("File Saved: \"%1\"").arg(saved));
    return true;
}

bool TvqGlobalDialogs::SaveStringGridToCSVFile(const QTableWidget *aStringGrid, const QString &aFileName)
{
    QList<QStringList> rows;
    if (aStringGrid)
        for (int r = 0; r < aStringGrid->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < aStringGrid->columnCount(); ++c) {
                const QTableWidgetItem *item = aStringGrid->item(r, c);
                // A cell that was never filled has no item; an empty text in its place keeps the
                // later columns in position. The header row is not part of the result.
                cells << (item ? item->text() : QString());
            }
            rows << cells;
        }
    return SaveStringGridToCSVFile(rows, aFileName);
}

QStringList TvqGlobalDialogs::ParseSearchString(const QString &aSearchString,
                                                const QString &aSearchField) const
{
    // Each term becomes one condition and all must hold. For the field NAME, "smith,jones" gives a
    // WHERE fragment for smith and an AND fragment for jones, both ignoring case. An empty search
    // gives no fragments, so the query stays unrestricted.
    TStringList terms;
    terms.SetCommaText(aSearchString);
    QStringList fragments;
    for (int i = 0; i < terms.Count(); ++i) {
        // The term's own "%", "_" and "\" are matched as they are.
        QString term = terms[i];
        // The backslash has to be doubled first; done later, it would also double the ones put
        // before "%" and "_". The term 5% becomes 5\%, which matches a real percent sign.
        term.replace(u'\\', QLatin1String("\\\\"))
            .replace(u'%', QLatin1String("\\%"))
            .replace(u'_', QLatin1String("\\_"));
        // The three values go in with one call to arg, so a "%1" inside a search term is not taken
        // for a place to fill. aSearchField is inserted as written and must be a valid SQL column
        // or expression.
        fragments << QStringLiteral(" %1 UPPER(%2) LIKE UPPER(%3) ESCAPE '\\'")
                         .arg(i == 0 ? QStringLiteral("WHERE") : QStringLiteral("AND"), aSearchField,
                              TEngineConnection::QuoteString(u'%' + term + u'%'));
    }
    return fragments;
}

void TvqGlobalDialogs::CloseAnywhere(QObject *Sender)
{
    QWidget *w = qobject_cast<QWidget *>(Sender);
    // Climbs from the control that sent the event to the window it sits in. A null sender, or one
    // that is not a widget, ends with null and nothing is closed.
    while (w && !w->isWindow())
        w = w->parentWidget();
    if (w)
        w->close();
}

void TvqGlobalDialogs::SetWindowSizeWithTaskBar(QWidget *aForm)
{
    if (!aForm)
        return;
    const QScreen *screen = aForm->screen() ? aForm->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // This is the full screen area, task bar included, so 26 pixels are left free at the bottom:
    // on a 1920 by 1080 screen the form becomes 1920 by 1054. Moving to the area's corner keeps
    // the form on its own screen when there are several.
    const QRect desktop = screen->geometry();
    aForm->move(desktop.topLeft());
    aForm->resize(desktop.width(), desktop.height() - 26);
}

void TvqGlobalDialogs::RhythmicBeeps(int aRepeats, int aFirstBeat, int aSecondBeat)
{
    // Each round is three beeps with two short gaps and a longer pause. aRepeats counts the rounds
    // after the first, so 0 plays one round and 2 plays three. The thread is blocked throughout
    // unless waits are off.
    for (int i = 0; i <= aRepeats; ++i) {
        Beep();
        Wait(aFirstBeat);
        Beep();
        Wait(aFirstBeat);
        Beep();
        Wait(aSecondBeat);
    }
}

std::optional<QByteArray> TvqGlobalDialogs::DownloadFileFromURL(const QString &aURL)
{
    // Strict parsing refuses a malformed address instead of repairing it, and one without a
    // scheme, such as "example.com/a.txt", is refused as well.
    const QUrl url(aURL.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty()) {
        DebugLog(QStringLiteral("Download failed, not an address: ") + aURL);
        return std::nullopt;
    }
    // A static initialiser runs once per process, on the first download. The proxy setting it
    // makes applies to the whole application, not just to this request.
    static const bool systemProxy = [] {
        QNetworkProxyFactory::setUseSystemConfiguration(true);
        return true;
    }();
    Q_UNUSED(systemProxy);
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Data-system file-request"));
    // A transfer that stalls for 60 seconds is aborted, which also ends in finished, so the loop
    // below cannot wait for ever on a silent server.
    request.setTransferTimeout(60000);
    QNetworkReply *reply = manager.get(request);
    QByteArray body;
    // The local loop makes the call look synchronous while events go on running, so the user can
    // still act and the caller may be entered again before this returns.
    QEventLoop loop;
    connect(reply, &QNetworkReply::readyRead, &loop, [&] { body += reply->readAll(); });
    connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // If the reply has already finished, its signal will not come again and the loop would not be
    // left.
    if (!reply->isFinished())
        loop.exec();
    // Takes whatever arrived after the last readyRead.
    body += reply->readAll();
    // The status exists only for HTTP; other schemes such as file: leave it invalid and are judged
    // by the network error alone.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const bool failed =
        reply->error() != QNetworkReply::NoError || (status.isValid() && status.toInt() >= 400);
    if (failed)
        DebugLog(QStringLiteral("Download failed: %1 (%2)").arg(aURL, reply->errorString()));
    reply->deleteLater();
    if (failed)
        return std::nullopt;
    return body;
}

bool TvqGlobalDialogs::DownloadFileFromURLAndSave(const QString &aURL, const QString &aSaveFileName)
{
    const std::optional<QByteArray> body = DownloadFileFromURL(aURL);
    // A failed download returns before the target is touched, so an existing file stays. An empty
    // body is not a failure and saves an empty file.
    if (!body)
        return false;
    // QSaveFile writes to a temporary file and replaces the target only in commit, so a failed or
    // partial write leaves the old file whole.
    QSaveFile file(aSaveFileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(*body) != body->size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
