// The message log: the program's running report to the user, an HTML panel docked on the right of
// the main window that any part of the program adds paragraphs to (newest first), styled by
// class, with links that open records, files or resources. It hides itself a minute after a
// message that asks for it, pops out into its own window, and its newest text is kept per user
// from one run to the next.
#pragma once

#include "views/uDataviewers.h"

#include <QPointer>
#include <QString>
#include <QVariantList>

class QDockWidget;
class QTimer;
class TvqHolderForm;

// The log text's paragraph for a message (the hidden part, when given, follows it). aText and
// aHidden are HTML; the link is a link target and is escaped here.
QString MessageLogParagraph(const QString &aClass, const QString &aText, const QString &aLink,
                            const QString &aHidden);
// The newest part of a log text that fits aMaxLength, cut at a paragraph boundary, with the
// deletion note when anything was cut.
QString TruncateMessageLog(const QString &aLogText, int aMaxLength);
// The style sheet of the message log.
QString MessageLogStyleSheet();
// The process-wide log text, newest paragraph first.
QString &MessageLogText();

class TvqMessageLogViewer : public TvqDataviewer
{
    Q_OBJECT
  public:
    // Made on the main form by MessageLogViewer().
    explicit TvqMessageLogViewer(QWidget *aMainForm);
    ~TvqMessageLogViewer() override;

    void Show(QObject *Sender = nullptr);
    void Close(QObject *Sender = nullptr);
    void SaveMessageLog(int aMaxLength);
    void URLClick(const QString &aTarget) override;
    void PopOut();
    void ListConnectedUsers();
    void ClearMessages();
    // Shows the log text (after a message or a clear).
    void ShowLogText();
    // Whether the viewer is shown (docked or popped out).
    bool Showing() const;

    QPointer<TvqHolderForm> MessageLogPopOutForm;
    // The dock on the main window's right edge; its separator is the viewer's splitter.
    QDockWidget *Splitter = nullptr;
    bool AutoClose = true;
    QTimer *AutoCloseMessLogTimer = nullptr;

  protected:
    void mouseMoveEvent(QMouseEvent *event) override;

  private:
    void RestartCountdown();
    QWidget *FHolder = nullptr; // the dock's content, which the viewer returns to
};

// The process-wide viewer, made on the main form on first use; raises before the main form exists.
TvqMessageLogViewer *MessageLogViewer();
// The viewer when it exists, without making it.
TvqMessageLogViewer *MessageLogViewerIfCreated();

void LogMessage(const QString &aClass, const QString &aText, const QString &aLink = QString(),
                const QString &aHidden = QString(), bool aAppend = true, bool aAutoClose = true);
void LogMessageText(const QString &aText, bool aAppend = true, bool aAutoClose = true);
void LogMessageFmt(const QString &aFormat, const QVariantList &aArgs, bool aAppend = true,
                   bool aAutoClose = true);
// The error and the SQL as text (escaped here), under "SQL Script Error" when there was an error.
void LogSQLError(const QString &aSQL, const QString &aError, bool aAppend = true, bool aAutoClose = true);
