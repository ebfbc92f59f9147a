// The common routines every part of the program calls (names, dates, files, colours, the text
// scrambler), the trace, the application-exiting flag, and the small shared stores: (text, ID)
// lists filled from SQL, keyed text stores, the message history, explain-once keys, the hint
// router and the dropped-files wrapper.
#pragma once

#include "platform/rtl/StringList.h"

#include <QColor>
#include <QDateTime>
#include <QFont>
#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <exception>
#include <memory>

class QDropEvent;

// Set once the program has begun to end; never reset. Lazily created singletons and work that
// must not start during shut-down test it.
extern bool AppExiting;

// One trace line to standard error: application title, message, date and time.
void DebugLog(const QString &message);
// A line on the terminal that is always written: an error nobody else is shown.
void ErrorLog(const QString &message);
void DebugLogFmt(const QString &format, const QVariantList &args);

// The text of a caught failure: an Exception's own message, otherwise what() read as UTF-8.
QString ExceptionMessage(const std::exception &error);

// The hourglass for the life of the object (or from Show() on); the cursor comes back on every
// way out. Without a GUI application (a console run) nothing is shown.
class TvqBusyCursor
{
  public:
    explicit TvqBusyCursor(bool show = true);
    ~TvqBusyCursor();
    TvqBusyCursor(const TvqBusyCursor &) = delete;
    TvqBusyCursor &operator=(const TvqBusyCursor &) = delete;

    void Show();

  private:
    bool fShown = false;
};

enum TvqPartDateFormat { dowShort, dowLong };

class TvqFrameworkFunctions : public QObject
{
    Q_OBJECT

  public:
    explicit TvqFrameworkFunctions(QObject *owner = nullptr);

    // Strings and names
    static QString AddSpacesToMultiCapWords(const QString &text);
    static QString ClassNameToTitle(const QString &className);
    static QString CommaTextWithSpaces(const TStringList &list);
    static QString CommaTextWithSpaces(const QStringList &list);
    static int CountOccurrencesOfChar(const QString &text, QChar c);
    static QString FirstLetter(const QString &text);
    static QString StringDelete(const QString &text, int startPos, int count);
    static int LastPosEx(const QString &subText, const QString &text);
    static QString GetUniqueName();
    static QString GetSafeName(const QString &text);
    static QString RemoveSpacesCommasStops(const QString &text);
    static QString RemoveSpacesCommasStopsLeaveHyphens(const QString &text);
    static QString CharReturnsToSpaces(const QString &text);
    static QString ReplaceSpaceChars(const QString &text, QChar replacement);
    static QString RemoveFinalSpaceComma(const QString &text);
    static QString RemoveInitialSpaceComma(const QString &text);
    static QString StripAngledTags(const QString &text);
    static bool IsInteger(const QString &text);
    static QString NiceClassName(const QString &className);
    static QString StringListToSimpleHTML(const QString &title, const QStringList &strings);
    // Splits multi-part SQL on the separator; a separator inside '...', "...", -- or /* */
    // belongs to its statement. With ',' the comma-text rules apply.
    static TStringList StringToStringList(const QString &text, QChar separator);
    static int GetTextWidth(const QString &text, const QFont &font);

    // Dates and durations
    static int CountDaysOfWeekBetween(const QDate &startDate, const QDate &endDate);
    static QString DayOfWeekAlphabetic(int dayNumber, TvqPartDateFormat format);
    static QString MonthAphabetic(int monthNumber, TvqPartDateFormat format);
    static QString MonthDay();
    static QString YearMonth();
    static QString YearMonthDay();
    // The UTC time, seconds always "00".
    static QString DateToICSFormat(const QDateTime &value);
    static QString DurationIntervalMessage(const QDateTime &startTime, const QDateTime &endTime);
    static QString SQLDurationIntervalMessage(const QDateTime &startTime, const QDateTime &endTime,
                                              bool withHTML);

    // Files, folders and the system
    static QString ApplicationPath();
    static QString GetTempDir();
    static QString GetFileNamePath(const QString &fileName);
    static QString GetFileNameWithoutPath(const QString &fileName);
    static QDateTime FileCreationDate(const QString &fileName);
    static bool CreateDir(const QString &folder);
    static void OpenFile(const QString &fileName);
    static void OpenFolder(const QString &folder);
    // Silently: raises Exception when the file cannot be written. Through the save dialog: a
    // cancel or a failed write is told to the user and '' is returned.
    static QString SaveTextFile(const QString &text, const QString &fileExt, const QString &fileName,
                                bool saveSilently);
    static QString EnsureFileNameUnique(const QString &fileName, const QString &extension);
    static bool ProcessExists(const QString &exeFileName);
    // A 32-bit build running on a 64-bit system.
    static bool IsWindows64bit();
    // Per-user autostart entry (XDG): $XDG_CONFIG_HOME/autostart/<exe>.desktop.
    static bool RunAtStartUp(const QString &folder, const QString &exeName);

    // Colours and scrambling
    static QColor FrameworkColor(int stateID);
    static QColor NextColor(const QColor &colour, bool pastel);
    static QString EncryptStr(const QString &text, quint16 key);
    static QString DecryptStr(const QString &text, quint16 key);
};

// The process-wide instance, owned by the application object; none once AppExiting is set
// and the instance is gone (or was never made).
TvqFrameworkFunctions *FrameworkFunctions();

// ---------------------------------------------------------------------------------------------
// Stores

struct TvqStringObject
{
    qint32 ID = 0;
    QString Content;
    QString ObjectProperties;
    bool Modified = false;
};

struct TIntObject
{
    qint32 ID = 0;
};

using TvqStringObjectPtr = std::shared_ptr<TvqStringObject>;
using TIntObjectPtr = std::shared_ptr<TIntObject>;

// (text, ID) pairs filled from a one- or two-column SELECT; the first entry is five blanks,
// the "no choice" entry (ID -1 for two columns).
class TvqIDStore : public TStringList
{
  public:
    explicit TvqIDStore(const QString &sqlStr = QString());
    TvqIDStore(const TvqIDStore &) = delete;
    TvqIDStore &operator=(const TvqIDStore &) = delete;

    void AddPair(const QString &text, qint32 id);
    // -1 for an entry without an ID (one-column stores).
    qint32 GetID(int index) const;
    QString NameByID(qint32 id) const;
    qint32 ReturnID(const QString &text) const;
    void RefreshList();
    TvqStringObject *StringObject(int index) const;

    QString FSQLStr;
    bool Stale = false;
};

// The ID stores shared per SQL text (compared ignoring case); it owns them.
class TvqListStore : public TStringList
{
  public:
    TvqListStore() = default;
    TvqListStore(const TvqListStore &) = delete;
    TvqListStore &operator=(const TvqListStore &) = delete;

    TvqIDStore *ReturnStore(const QString &sqlStr, bool newData);
    // Every store is read again at its next use: what it holds came from another log-on's session,
    // perhaps another database's.
    void MarkStale();
};

TvqListStore *ListStore();

class TvqHistoryList : public TStringList
{
  public:
    explicit TvqHistoryList(int maxCount);

    void AddToHistory(const QString &text);
    bool BackEnabled() const { return HistoryIndex > 1; }
    bool ForwardEnabled() const { return IndexPosition < 0; }
    QString BackStr();
    QString ForwardStr();
    QString AsHTMLString() const;

    int MaxListCount;
    QString MostRecent;
    int HistoryIndex = 0;
    int IndexPosition = 0;

  private:
    void AppendBounded(const QString &text);
};

// Keyed texts; a key already present keeps its first text.
class TvqStringStore : public TStringList
{
  public:
    TvqStringStore() = default;
    TvqStringStore(const TvqStringStore &) = delete;
    TvqStringStore &operator=(const TvqStringStore &) = delete;

    void AddStringPair(const QString &key, const QString &text);
    QString ReturnContent(const QString &key) const;
    QString GetContent(int index) const;
    QString AllResources() const;
    TvqStringObject *StringObject(int index) const;
};

class TvqIDTableNameResStrStore : public TStringList
{
  public:
    TvqIDTableNameResStrStore() = default;
    TvqIDTableNameResStrStore(const TvqIDTableNameResStrStore &) = delete;
    TvqIDTableNameResStrStore &operator=(const TvqIDTableNameResStrStore &) = delete;

    void AddIDTableNameContent(qint32 id, const QString &tableName, const QString &text);
    void AddPair(const QString &tableName, qint32 id);
    qint32 GetID(int index) const;
    QString GetTableName(int index) const;
    QString GetContent(int index) const;
    TvqStringObject *StringObject(int index) const;
};

// Explanations already shown in this run, by reference.
class TvqExplainOnce : public TStringList
{
  public:
    void Check(const QString &reference, const QString &message);
};

// Routes the hint of the control under the mouse into a target control (a label, usually).
// Only the most recently activated router acts; deactivating one puts back the one it replaced.
class TvqHintManager : public QObject
{
    Q_OBJECT

  public:
    TvqHintManager(QObject *owner, QWidget *hintTargetControl, const QString &generalHint);
    ~TvqHintManager() override;

    bool Active() const { return FActive; }
    void SetActive(bool on);
    QWidget *HintTargetControl() const { return FHintTargetControl; }
    void SetHintTargetControl(QWidget *control);

    void AddHintLink(QWidget *control, const QString &hint);
    void AddHintLink(const QList<QWidget *> &controls, const QString &hint);

    QString GeneralHint;
    QPointer<TvqHintManager> DummyShowHint;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void ShowHint(QWidget *control);

    bool FActive = false;
    QPointer<QWidget> FHintTargetControl;
};

// The files of one drop, read from the drop event so the names stay valid after it.
class TvqFileCatcher
{
  public:
    explicit TvqFileCatcher(const QDropEvent *dropHandle);

    int FileCount() const { return int(fFiles.size()); }
    QString GetFile(int index) const;
    QPoint DropPoint() const { return fDropPoint; }

  private:
    QStringList fFiles;
    QPoint fDropPoint;
};
