/*
 * Keeps one HTML log text for the whole process and shows it in a viewer docked on the main window
 * or moved into a window of its own. LogMessage is the way in: it turns a message into a
 * paragraph, puts it in front of the shared text or replaces that text, then has the viewer redraw
 * and appear. The other logging functions end in it. The viewer loads the stored text when it is
 * made and SaveMessageLog writes a shortened copy back, both only while the database is connected.
 * A single timer, started or stopped by the latest message, closes the docked panel.
 */
#include "views/uMessageLog.h"

#include "data/uDB.h"
#include "data/uQuery.h"
#include "data/uSystemDB.h"
#include "forms/uForms.h"
#include "forms/uHolderForms.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "platform/rtl/DateFormats.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Html.h"

#include <QDockWidget>
#include <QGuiApplication>
#include <QMainWindow>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QPointer<TvqMessageLogViewer> &ViewerRef()
{
    // A QPointer becomes null when the viewer is destroyed with its parent, so MessageLogViewer
    // makes a new one instead of handing out a dead pointer.
    static QPointer<TvqMessageLogViewer> viewer;
    return viewer;
}

const QString StoredSection = QStringLiteral("General Options");
const QString StoredKey = QStringLiteral("MessageLogViewerText");

bool Connected()
{
    // The flag alone is not enough: the database object may be null or have dropped its
    // connection, and the callers go on to read or write settings through it.
    TvqDBObject *db = DBObject();
    return DBConnected && db && db->Connected();
}

// Where the log may be cut: before a top-level paragraph or separator, never inside a tag, an
// entity or a hidden part.
QList<qsizetype> ParagraphStarts(const QString &aText)
{
    QList<qsizetype> starts;
    // Counts the open div elements. A paragraph inside one belongs to the message before it, so a
    // cut there would leave half of a hidden part.
    int divDepth = 0;
    for (qsizetype i = 0; i < aText.size(); ++i) {
        if (aText[i] != u'<')
            continue;
        const qsizetype close = aText.indexOf(u'>', i);
        // A tag without its end stops the search; the starts found so far still count.
        if (close < 0)
            break;
        const QStringView tag = QStringView(aText).mid(i + 1, close - i - 1);
        // A closing div without an opening one leaves the depth at 0, so later paragraphs still
        // count. The tests for "p" and "p " keep other tags that begin with p, such as pre, from
        // being taken for paragraphs.
        if (tag.startsWith(u"div", Qt::CaseInsensitive))
            ++divDepth;
        else if (tag.startsWith(u"/div", Qt::CaseInsensitive))
            divDepth = qMax(0, divDepth - 1);
        else if (divDepth == 0 &&
                 (tag.compare(u"p", Qt::CaseInsensitive) == 0 || tag.startsWith(u"p ", Qt::CaseInsensitive) ||
                  tag.startsWith(u"hr", Qt::CaseInsensitive)))
            starts << i;
        i = close;
    }
    return starts;
}

} // namespace

QString &MessageLogText()
{
    // Held apart from the viewer, so the text outlives it. Callers change it through the reference
    // and must call ShowLogText for the change to be seen.
    static QString text;
    return text;
}

QString MessageLogParagraph(const QString &aClass, const QString &aText, const QString &aLink,
                            const QString &aHidden)
{
    // A blank class becomes "Standard". The class and the link target are escaped, but the text
    // and the hidden part go in as they are, so callers with plain text escape it first, as
    // LogSQLError does.
    const QString cls = aClass.trimmed();
    const QString link = QStringLiteral("<a href=\"%1\">%2</a>").arg(HtmlEscape(aLink), aText);
    QString paragraph;
    // The comparison is case-sensitive, and a "FileName" paragraph is built as a link whether or
    // not a target was given; other classes become links only with a target.
    if (cls == QLatin1String("FileName"))
        paragraph = QStringLiteral("<p class=\"FileName\">") + link;
    else
        paragraph = QStringLiteral("<p class=\"%1\">")
                        .arg(cls.isEmpty() ? QStringLiteral("Standard") : HtmlEscape(cls)) +
                    (aLink.isEmpty() ? aText : link);
    paragraph += QStringLiteral("</p>\r");
    if (!aHidden.isEmpty())
        paragraph += QStringLiteral("<div class=\"Hidden\">") + aHidden + QStringLiteral("</div>\r");
    return paragraph;
}

QString TruncateMessageLog(const QString &aLogText, int aMaxLength)
{
    if (aLogText.size() <= aMaxLength)
        return aLogText;
    // The limit applies to the log text that is kept; the deletion note is added after it. With
    // paragraph starts at 0, 40 and 90 in a text of 120 characters and a limit of 80, the room is
    // 79 and the cut falls at 40, so the first 40 characters stay.
    const qsizetype room = qMax(0, aMaxLength - 1);
    qsizetype cut = 0;
    for (const qsizetype start : ParagraphStarts(aLogText))
        if (start <= room)
            cut = start;
    // Still 0 when the first paragraph is the only one that starts within the room. Cutting there
    // would keep nothing.
    if (cut == 0) {
        // One paragraph longer than the room: cut before any tag or entity it would split.
        cut = room;
        // Steps back to the start of a tag whose end lies at or beyond the cut. A tag that is
        // never closed gives -1 here and leaves the cut alone.
        const qsizetype lt = aLogText.lastIndexOf(u'<', cut - 1);
        if (lt >= 0 && aLogText.indexOf(u'>', lt) >= cut)
            cut = lt;
        // The same for an entity: with the cut at 50 and "&amp;" starting at 48, its semicolon is
        // at 52, so the cut moves to 48. The limit of 12 characters keeps a lone ampersand far
        // back from moving the cut.
        const qsizetype amp = aLogText.lastIndexOf(u'&', cut - 1);
        if (amp >= 0 && aLogText.indexOf(u';', amp) >= cut && cut - amp < 12)
            cut = amp;
    }
    return aLogText.left(cut) + QStringLiteral("\r\n<i>*** Earlier Messages Deleted ....</i>");
}

QString MessageLogStyleSheet()
{
    // Qt's rich text draws neither rounded corners nor side bars: the boxes are square and the
    // "Major" classes carry their colour in a wider left margin.
    return QStringLiteral(
        "<!-- MESSAGE LOG STYLE SHEET --><style type=\"text/css\">"
        "body { font-family: Calibri, Carlito, sans-serif; background-color: #CCCCCC; line-height: 110%; }"
        "p { font-size: 12pt; margin-left: 16px; margin-top: 3px; margin-bottom: 3px; }"
        "a:hover { font-weight: bold; }"
        ".Standard { font-size: 12pt; color: black; }"
        ".SQL { font-family: 'Courier New', monospace; font-size: 11pt; background-color: #B1D1F1; }"
        ".SectionStart { font-size: 16pt; font-weight: bold; color: #00008B; background-color: #DDDDDD; "
        "margin-bottom: 10px; }"
        ".SectionHeading { font-size: 16pt; font-weight: bold; color: #00008B; }"
        ".SectionEnd { font-size: 16pt; font-weight: bold; color: #00008B; background-color: #DDDDDD; }"
        ".EndSection { font-size: 16pt; font-weight: bold; color: #00008B; background-color: #DDDDDD; }"
        ".Note { font-weight: bold; color: white; background-color: #333333; margin-right: 25%; }"
        ".Success { font-weight: bold; color: #006400; }"
        ".MajorSuccess { font-size: 14pt; font-weight: bold; color: #006400; background-color: #D8EBD8; "
        "margin-left: 8px; }"
        ".Error { font-weight: bold; color: #8B0000; background-color: #BEBFCE; }"
        ".MajorError { font-size: 16pt; font-weight: bold; color: #8B0000; background-color: #BEBFCE; "
        "margin-left: 8px; }"
        ".Trying { font-weight: bold; color: #00008B; }"
        ".Hidden { font-weight: bold; color: white; background-color: #333333; }"
        ".FileName { font-size: 12pt; color: #006400; }"
        "</style>");
}

// ---------------------------------------------------------------------------------------------

TvqMessageLogViewer::TvqMessageLogViewer(QWidget *aMainForm)
    : TvqDataviewer(nullptr, QStringLiteral("MessageLogViewer"), Qt::AlignRight, ditIcon)
{
    setObjectName(QStringLiteral("MessageLogViewer"));
    // The viewer sits in a holder, so that the dock keeps its content widget while the viewer
    // moves to the pop-out window.
    FHolder = new QWidget;
    auto *column = new QVBoxLayout(FHolder);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(this);
    // Without a QMainWindow there is no dock: Splitter stays null and the holder itself is shown
    // and hidden, which is why Show, Close and Showing test Splitter.
    if (auto *main = qobject_cast<QMainWindow *>(aMainForm)) {
        Splitter = new QDockWidget(QStringLiteral("Message Log"), main);
        Splitter->setObjectName(QStringLiteral("MessageLogDock"));
        Splitter->setFeatures(QDockWidget::DockWidgetClosable);
        Splitter->setWidget(FHolder);
        main->addDockWidget(Qt::RightDockWidgetArea, Splitter);
        main->resizeDocks({Splitter}, {400}, Qt::Horizontal);
        Splitter->hide();
    } else {
        FHolder->setParent(aMainForm);
        // 400 wide with 10 left at the right edge: a form 1000 wide puts it at 590. A form
        // narrower than 410 puts it at 0.
        FHolder->setGeometry(qMax(0, aMainForm->width() - 410), 0, 400, aMainForm->height());
        FHolder->hide();
    }
    // Appended, since the newest text comes first: messages logged before the viewer existed stay
    // above those of the earlier run.
    if (Connected())
        MessageLogText() += SysIni()->ReadString(StoredSection, StoredKey, QString(), true);
    AutoCloseMessLogTimer = new QTimer(this);
    AutoCloseMessLogTimer->setInterval(60000);
    // The timer hands itself over as the sender, which is how Close tells the countdown from a
    // user's request.
    connect(AutoCloseMessLogTimer, &QTimer::timeout, this, [this] { Close(AutoCloseMessLogTimer); });
    SetStyleSheet(MessageLogStyleSheet());
    PopupMenu->AddItem(
        QStringLiteral("List users connected to the DB now ... "),
        [this](QObject *) { ListConnectedUsers(); }, QString(), 1);
    PopupMenu->AddItem(
        QStringLiteral("Pop Out"), [this](QObject *) { PopOut(); }, QString(), 128);
    PopupMenu->AddItem(
        QStringLiteral("Clear messages"), [this](QObject *) { ClearMessages(); }, QString(), 32);
    PopupMenu->AddItem(
        QStringLiteral("Close message log"), [this](QObject *Sender) { Close(Sender); }, QString(), 148);
}

TvqMessageLogViewer::~TvqMessageLogViewer() = default;

bool TvqMessageLogViewer::Showing() const
{
    // Popped out only while the form holds this viewer; the form may exist after the viewer has
    // gone back to its dock.
    if (MessageLogPopOutForm && MessageLogPopOutForm->Control() == this)
        return MessageLogPopOutForm->isVisible();
    return Splitter ? Splitter->isVisible() : FHolder->isVisible();
}

void TvqMessageLogViewer::ShowLogText()
{
    SetContent(QStringLiteral("<html><body>") + MessageLogText() + QStringLiteral("</body></html>"));
}

void TvqMessageLogViewer::Show(QObject *)
{
    show();
    if (MessageLogPopOutForm && MessageLogPopOutForm->Control() == this)
        MessageLogPopOutForm->show();
    else if (Splitter)
        Splitter->show();
    else
        FHolder->show();
}

void TvqMessageLogViewer::Close(QObject *Sender)
{
    // Stopped before the early return below, as the timer repeats and would otherwise fire again
    // each minute.
    AutoCloseMessLogTimer->stop();
    const bool popped = MessageLogPopOutForm && MessageLogPopOutForm->Control() == this;
    if (Sender == AutoCloseMessLogTimer && (!AutoClose || popped))
        return; // a window of its own stays until the user closes it
    if (popped)
        MessageLogPopOutForm->hide();
    else if (Splitter)
        Splitter->hide();
    else
        FHolder->hide();
}

void TvqMessageLogViewer::RestartCountdown()
{
    // Starting an active timer begins its minute again. An inactive one is left alone, so moving
    // the mouse does not make a message that is meant to stay close.
    if (AutoCloseMessLogTimer->isActive())
        AutoCloseMessLogTimer->start();
}

void TvqMessageLogViewer::mouseMoveEvent(QMouseEvent *event)
{
    RestartCountdown();
    TvqDataviewer::mouseMoveEvent(event);
}

void TvqMessageLogViewer::URLClick(const QString &aTarget)
{
    RestartCountdown();
    TvqDataviewer::URLClick(aTarget);
}

void TvqMessageLogViewer::ClearMessages()
{
    MessageLogText().clear();
    Show();
    SetContent(QString());
    viewport()->update();
}

void TvqMessageLogViewer::PopOut()
{
    // Made once and used again at later calls, so its size and place are set only here.
    if (!MessageLogPopOutForm) {
        // Owned by the main form: the viewer itself moves into it.
        MessageLogPopOutForm =
            new TvqHolderForm(ApplicationMainForm(), QStringLiteral("MessageLogPopOutForm"));
        MessageLogPopOutForm->setWindowTitle(QStringLiteral("Message Log Viewer"));
        MessageLogPopOutForm->setWindowFlags(Qt::Window | Qt::WindowSystemMenuHint |
                                             Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
        const QList<QScreen *> screens = QGuiApplication::screens();
        if (!screens.isEmpty()) {
            const QRect area = screens.first()->availableGeometry();
            // On an area of 1920 by 1040 this gives 1280 by 693; with a second screen it becomes
            // 960 by 1040.
            QSize size(area.width() * 2 / 3, area.height() * 2 / 3);
            if (screens.size() > 1) // never taller than the monitor it opens on
                size = QSize(area.width() / 2, qMin(area.height(), area.height() * 3 / 2));
            MessageLogPopOutForm->resize(size);
            MessageLogPopOutForm->move(area.center() - QPoint(size.width() / 2, size.height() / 2));
        }
    }
    if (Splitter)
        Splitter->hide();
    MessageLogPopOutForm->PopOut(this);
}

void TvqMessageLogViewer::ListConnectedUsers()
{
    // Without a connection q stays null and the user gets the same message as when the view cannot
    // be read.
    TvqQuery *q = Connected() ? ExecQ() : nullptr;
    if (q)
        q->RefreshData(
            QStringLiteral(" SELECT *  FROM SystemDB.Statistics_UserSummary  ORDER BY MemoryUse DESC "));
    if (!q || !q->Active()) {
        GlobalDialogs()->ShowMessage(
            QStringLiteral("Unable to locate the SystemDB database-view \"Statistics_UserSummary\", please "
                           "ask your administrator to add "
                           "this to your framework."));
        return;
    }
    QString html = QStringLiteral("<hr><table><tr>");
    for (int i = 0; i < q->FieldCount(); ++i)
        html +=
            QStringLiteral("<td><b>") + HtmlEscape(q->Fields()[i]->FieldName()) + QStringLiteral("</b></td>");
    html += QStringLiteral("</tr>");
    for (q->First(); !q->Eof(); q->Next()) {
        html += QStringLiteral("<tr>");
        for (int i = 0; i < q->FieldCount(); ++i)
            html += QStringLiteral("<td>") + HtmlEscape(q->Fields()[i]->AsString()) + QStringLiteral("</td>");
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("</table><hr>");
    // Closed before the result is logged; the table is complete in html by then. It goes to
    // LogMessageText as HTML, its names and values escaped above.
    q->CloseUnprepare();
    LogMessageText(html, true, true);
}

void TvqMessageLogViewer::SaveMessageLog(int aMaxLength)
{
    const QString &log = MessageLogText();
    // An empty log writes nothing, so the copy stored earlier stays as it is.
    if (log.isEmpty())
        return;
    // The heading goes in front of the saved text, so in the next run it parts the new messages
    // above from the old ones below. Its length comes on top of aMaxLength.
    const QString text = Format(QStringLiteral("<hr><h4><i>... older, messages saved \"%s\"...</i></h4><br>"),
                                {DateToStr(QDate::currentDate())}) +
                         TruncateMessageLog(log, aMaxLength);
    if (Connected())
        SysIni()->WriteString(StoredSection, StoredKey, text, true);
    DebugLog(QStringLiteral("Message Log Saved"));
}

// ---------------------------------------------------------------------------------------------

TvqMessageLogViewer *MessageLogViewerIfCreated()
{
    return ViewerRef();
}

TvqMessageLogViewer *MessageLogViewer()
{
    // Taken by reference, so that the assignment below reaches the shared pointer.
    QPointer<TvqMessageLogViewer> &viewer = ViewerRef();
    if (!viewer) {
        QWidget *main = ApplicationMainForm();
        if (!main)
            throw Exception(QStringLiteral("Attempt to create MessageLogViewer before \"Main Application "
                                           "Window\" created, error [ERR: 831]"));
        viewer = new TvqMessageLogViewer(main);
    }
    return viewer;
}

void LogMessage(const QString &aClass, const QString &aText, const QString &aLink, const QString &aHidden,
                bool aAppend, bool aAutoClose)
{
    // Messages are dropped before the main form exists and while the session ends. This also keeps
    // MessageLogViewer below from raising.
    if (!ApplicationMainForm() || WindowsSessionEnding())
        return;
    // Fetched before the text is changed, because making the viewer adds the stored text. A
    // message that is to replace the log would otherwise be followed by the old one.
    TvqMessageLogViewer *viewer = MessageLogViewer();
    const QString paragraph = MessageLogParagraph(aClass, aText, aLink, aHidden);
    if (aAppend)
        MessageLogText().prepend(paragraph);
    else
        MessageLogText() = paragraph;
    // The whole document is set again from the shared text, then shown.
    viewer->ShowLogText();
    viewer->Show();
    // Starting gives the full minute again after each such message; stopping keeps an earlier
    // message's countdown from closing one that should stay.
    if (aAutoClose && viewer->AutoClose)
        viewer->AutoCloseMessLogTimer->start();
    else
        viewer->AutoCloseMessLogTimer->stop();
}

void LogMessageText(const QString &aText, bool aAppend, bool aAutoClose)
{
    LogMessage(QString(), aText, QString(), QString(), aAppend, aAutoClose);
}

void LogMessageFmt(const QString &aFormat, const QVariantList &aArgs, bool aAppend, bool aAutoClose)
{
    LogMessageText(Format(aFormat, aArgs), aAppend, aAutoClose);
}

void LogSQLError(const QString &aSQL, const QString &aError, bool aAppend, bool aAutoClose)
{
    // Each call puts its paragraph in front, so these are logged in reverse: the panel reads "SQL
    // Script Error", then the SQL, then the error's text.
    if (!aError.isEmpty())
        LogMessage(QStringLiteral("Error"), HtmlEscapeLines(aError), QString(), QString(), aAppend,
                   aAutoClose);
    // Without append only the first paragraph starts the log afresh; the others join it.
    LogMessage(QStringLiteral("SQL"), HtmlEscapeLines(aSQL), QString(), QString(),
               aAppend || !aError.isEmpty(), aAutoClose);
    if (!aError.isEmpty())
        LogMessage(QStringLiteral("Error"), QStringLiteral("SQL Script Error"), QString(), QString(), true,
                   true);
}
