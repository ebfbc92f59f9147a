// The dialog service: every question, message and input of the program goes through
// GlobalDialogs(), together with the small modal windows it opens. A test installs a responder
// in place of the windows, so nothing ever waits on a person.
#pragma once

#include "foundation/uFrameworkHooks.h"

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QDialog>
#include <QElapsedTimer>
#include <QFont>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

class QCalendarWidget;
class QDateEdit;
class QFileDialog;
class QFileSystemModel;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QButtonGroup;
class QSpinBox;
class QTableWidget;
class QTextEdit;
class QTimer;
class QTreeView;
class QFrame;
class TStringList;
class TvqHistoryList;
class TvqExplainOnce;

// ---------------------------------------------------------------------------------------------
// What the service reads through the foundation's seam

// The seam's interface settings, else the defaults.
TvqInterfaceSettings InterfaceSettings();

// A (text, ID) row of a pick list; the first row is the "no choice" entry of five blanks, ID -1.
struct TvqPickRow
{
    QString Text;
    int ID = -1;
};
// Reads the two-column rows of an SQL text through the seam's row source; empty without a database.
QList<TvqPickRow> PickRowsFromSQL(const QString &aSQLStr);

// ---------------------------------------------------------------------------------------------
// Responder: answers the dialogs in place of a person

enum class TvqDialogKind {
    TimedMessage,
    Message, // plain message box
    Beep,
    Check, // yes/no
    StringInput,
    StringsInput,
    Integer,
    Date,
    Colour,
    Font,
    OpenFile,
    PictureFile,
    SaveFile,
    Directory,
    PickOne,   // radio group
    PickItems, // check list over a comma text
    PickID,    // list over SQL rows
    Splash,
    Warning,
    Progress
};

struct TvqDialogRequest
{
    TvqDialogKind Kind = TvqDialogKind::Message;
    QString Caption;
    QString Text;
    QStringList Items; // what a picker offers
    QVariant Value;    // the start value (number, date, colour, level, ...)
};

class TvqDialogResponder
{
  public:
    virtual ~TvqDialogResponder() = default;
    // The answer to one prompt; an invalid QVariant means the window was cancelled or closed.
    // Messages, beeps, splashes and progress are told to it as well; their answer is ignored
    // (progress reads a true answer as its cancel button).
    virtual QVariant Respond(const TvqDialogRequest &request) = 0;
};

// Installs a responder (and zero-wait) for its lifetime.
class TvqScopedResponder
{
  public:
    explicit TvqScopedResponder(TvqDialogResponder &responder, bool zeroWait = true);
    ~TvqScopedResponder();
    TvqScopedResponder(const TvqScopedResponder &) = delete;
    TvqScopedResponder &operator=(const TvqScopedResponder &) = delete;

  private:
    TvqDialogResponder *m_previous;
    bool m_previousZeroWait;
};

// ---------------------------------------------------------------------------------------------
// Dialog forms

// Children that keep their distance to chosen edges of their window when it is resized.
class TvqAnchors
{
  public:
    // Takes the child's present distances to the window's right and bottom edges; anchoring a
    // child again replaces its earlier edges.
    void Add(const QWidget *window, QWidget *child, Qt::Edges edges);
    void Apply(const QWidget *window) const;

  private:
    struct TAnchor
    {
        QPointer<QWidget> Child;
        Qt::Edges Edges;
        int Right = 0;
        int Bottom = 0;
    };
    QList<TAnchor> m_anchors;
};

// Base of the framework's small modal windows.
class TvqDialogForm : public QDialog
{
    Q_OBJECT
  public:
    explicit TvqDialogForm(QWidget *aOwner = nullptr);
    ~TvqDialogForm() override;

    static QColor BaseColour() { return QColor(211, 224, 231); }
    int BorderWidth() const { return m_borderWidth; }
    void SetBorderWidth(int width) { m_borderWidth = width; }
    // Client-area size and child placement, in the pixels of the design (inside the border).
    void SetClientSize(int width, int height);
    void SetClientWidth(int width);
    void SetClientHeight(int height);
    int ClientWidth() const;
    int ClientHeight() const;
    void Place(QWidget *child, int left, int top, int width, int height);
    // Keeps the child's distance to the named edges when the window is resized.
    void Anchor(QWidget *child, Qt::Edges edges);

  protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // The button look of the framework: 30 high, the GUI font in bold, hand cursor.
    QPushButton *MakeButton(const QString &caption, QWidget *parent = nullptr);
    // Each member names itself for the construction and destruction trace.
    void Traced(const char *className);
    bool m_centreOnMainWindow = true;

  private:
    TvqAnchors m_anchors;
    QString m_className = QStringLiteral("TvqDialogForm");
    int m_borderWidth = 4;
    bool m_positioned = false;
};

class TvqStringInputForm : public TvqDialogForm
{
    Q_OBJECT
  public:
    explicit TvqStringInputForm(QWidget *aOwner = nullptr);
    // Shows modally; the text, or nothing when the window was cancelled (Esc).
    std::optional<QString> Execute(const QString &aCaption, const QString &aSuggestion);
    QString EnteredText() const;
    void SetEnteredText(const QString &text);
    bool Multiline() const { return FMultiline; }
    void SetMultiline(bool on);

    QPlainTextEdit *memEnteredText = nullptr;
    QPushButton *sbGo = nullptr;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    bool FMultiline = false;
};

class TvqSpinEditForm : public TvqDialogForm
{
    Q_OBJECT
  public:
    explicit TvqSpinEditForm(QWidget *aOwner = nullptr);
    int IntegerValue() const;
    void SetIntegerValue(int value);
    int MaxValue() const { return FMaxValue; }
    void SetMaxValue(int value);
    int MinValue() const { return FMinValue; }
    void SetMinValue(int value);
    // The value within the bounds; an out-of-range value is told in a timed message.
    int CheckRange(int value) const;
    void accept() override;

    QSpinBox *SpinEdit = nullptr;
    QPushButton *btnGo = nullptr;
    QPushButton *btnCancel = nullptr;
    // What the number is for, under the editor (the caption of the question).
    QLabel *lblCaption = nullptr;

  private:
    int FMaxValue = 0;
    int FMinValue = 0;
    int m_checked = 0;
};

class TvqDatePickerForm : public TvqDialogForm
{
    Q_OBJECT
  public:
    explicit TvqDatePickerForm(QWidget *aOwner = nullptr);
    QDateTime Date() const;
    void SetDate(const QDateTime &value);

    QDateEdit *DateEdit = nullptr;
    QCalendarWidget *Calendar = nullptr;
    QPushButton *sbGo = nullptr;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

class TvqDirectorySelector : public TvqDialogForm
{
    Q_OBJECT
  public:
    explicit TvqDirectorySelector(QWidget *aOwner = nullptr);
    QString SelectedPath() const;
    void SetSelectedPath(const QString &path);

    QTreeView *ShellTree = nullptr;
    QFileSystemModel *ShellModel = nullptr;
    QPlainTextEdit *fMemo = nullptr;
    QFrame *fPanel = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnGo = nullptr;
    bool OKClicked = false;
};

class TvqTimedMessage : public TvqDialogForm
{
    Q_OBJECT
  public:
    explicit TvqTimedMessage(QWidget *aOwner = nullptr);
    ~TvqTimedMessage() override;
    bool SemiTransparent() const { return FSemiTransparent; }
    void SetSemiTransparent(bool on);
    // A click on the window: keeps a timed message open (modally) or closes a kept one.
    void Clicked();

    bool CloseAfterInterval = false;
    // The message holds the program while it shows: a click made where it stands was meant for
    // the window beneath, which gets it, and the message makes way.
    bool PassClicksOn = false;
    QLabel *BottomPanel = nullptr;
    QTextEdit *MessageMemo = nullptr;
    std::unique_ptr<TvqHistoryList> HistoryList;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void done(int result) override;

  private:
    bool HandleKey(QKeyEvent *event);
    // Clicked, or on a message that passes clicks on, the click given to the window beneath.
    void MousePressed(const QMouseEvent &event);
    void FitHint();
    bool FSemiTransparent = false;
};

class TvqWarningForm : public TvqDialogForm
{
    Q_OBJECT
  public:
    explicit TvqWarningForm(QWidget *aOwner = nullptr);
    // Shows the warning modally; true unless Cancel was pressed before the time ran out.
    bool OK(const QString &aWarning, int aDuration);

    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
    QProgressBar *ProgressBar = nullptr;
    QTimer *MainTimer = nullptr;
    QTimer *ProgressTimer = nullptr;
    QLabel *lbCaption = nullptr;
    bool OKClicked = false;

  protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

  private:
    void Answer(bool value);
};

class TvqProgressForm : public TvqDialogForm
{
    Q_OBJECT
  public:
    explicit TvqProgressForm(QWidget *aOwner = nullptr);
    // Shows the window when hidden (a new showing clears the cancel flag) and moves the bar;
    // 100 or more completes: beep, "process complete", close.
    void Progress(int aProgressPercent);
    bool Cancelled() const { return FFCancel; }
    void ClearCancel() { FFCancel = false; }

    QPushButton *btnCancel = nullptr;
    QProgressBar *ProgressBar = nullptr;

  protected:
    void mousePressEvent(QMouseEvent *event) override;

  private:
    bool FFCancel = false;
};

class TvqSplashForm : public TvqDialogForm
{
    Q_OBJECT
  public:
    TvqSplashForm(QWidget *aOwner, const QString &aSplashImageFileName);
    QString Information() const { return FInformation; }
    void SetInformation(const QString &text);
    // One step of the pulse; the timer calls it every 150 ms.
    void TimerTick();
    int Alpha() const { return m_alpha; }
    bool GoingUp = true;
    QString ImageFileName() const { return m_imageFileName; }
    bool ImageLoaded() const { return m_imageLoaded; }

    QFrame *ImagePanel = nullptr;
    QLabel *SplashImage = nullptr;
    QLabel *TextPanel = nullptr;
    QTimer *Timer = nullptr;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void ApplyAlpha();
    QString FInformation;
    QString m_imageFileName;
    int m_alpha = 185;
    bool m_imageLoaded = false;
};

class TvqRadioGroupForm : public TvqDialogForm
{
    Q_OBJECT
  public:
    TvqRadioGroupForm(QWidget *aOwner, const QStringList &aRadioList); // the wide form
    TvqRadioGroupForm(QWidget *aOwner, const TStringList &aList);      // the narrow form
    int SelectedItem() const;
    void SetSelectedItem(int index);
    QString SelectedString() const;

    QPushButton *btnOK = nullptr;
    QGroupBox *RadioGroup = nullptr;

  private:
    void Build(const QStringList &items, int windowWidth, int groupWidth, int buttonLeft);
    QList<QRadioButton *> m_buttons;
    QButtonGroup *m_group = nullptr;
};

class TvqHeightWidthForm : public TvqDialogForm
{
    Q_OBJECT
  public:
    explicit TvqHeightWidthForm(QWidget *aOwner = nullptr);
    int SelectedHeight() const;
    void SetSelectedHeight(int value);
    int SelectedWidth() const;
    void SetSelectedWidth(int value);

    QPushButton *btnCancel = nullptr;
    QPushButton *btnOK = nullptr;
    bool HeightWidthRatioLocked = true;
    QLineEdit *leHeight = nullptr;
    QLineEdit *leWidth = nullptr;
    int RefHeight = 0;
    int RefWidth = 0;

  private:
    void HeightEdited();
    void WidthEdited();
};

class TvqFlowPanelForm : public TvqDialogForm
{
    Q_OBJECT
  public:
    explicit TvqFlowPanelForm(QWidget *aOwner = nullptr);
    virtual QFrame *AddPanel(const QString &aCaption, const QColor &aColor, int aHeight, int aWidth);

    QFrame *FlowPanel = nullptr;
};

// ---------------------------------------------------------------------------------------------
// The service

// What a timed message of a given text and duration comes to.
struct TvqTimedMessageLayout
{
    int Lines = 1;
    int Height = 101;
    int DurationMs = 1300;
};
TvqTimedMessageLayout TimedMessageLayout(const QString &aMessage, int aDuration);

void ShowTimedMessage(const QString &aMessage, int aDuration = 0);
void ShowTimedMessageFmt(const QString &aFormat, const QVariantList &Args);
// The unit's timed-message window, or none before the first message.
TvqTimedMessage *TimedMessageWindow();

class TvqGlobalDialogs : public QObject
{
    Q_OBJECT
  public:
    explicit TvqGlobalDialogs(QObject *aOwner = nullptr);
    ~TvqGlobalDialogs() override;

    // Tests: a responder answers in place of the windows; zero-wait drops every wait of the
    // timed message, splash, warning countdown and beeps.
    void SetResponder(TvqDialogResponder *responder) { m_responder = responder; }
    TvqDialogResponder *Responder() const { return m_responder; }
    void SetZeroWait(bool on) { m_zeroWait = on; }
    bool ZeroWait() const { return m_zeroWait; }
    // While off (the program's start), a timed message stays up for its time but does not hold
    // the caller, and waits return at once: the start's work goes on behind the message.
    void SetHoldWaits(bool on) { m_holdWaits = on; }
    bool HoldWaits() const { return m_holdWaits; }

    bool SimpleCheck(const QString &aCheckMessage, bool aNoFirst = false);
    bool SimpleCheck(const QString &aCheckMessage, const QVariantList &Args, bool aNoFirst = false);
    void ShowMessage(const QString &aMessage);
    void Beep();

    // '' when cancelled; the overload below tells a cancel apart from an empty answer.
    QString GetStringInput(const QString &aInputString, const QString &aCaption = QString(),
                           bool aMultiLine = false);
    std::optional<QString> GetStringInputOrCancel(const QString &aInputString,
                                                  const QString &aCaption = QString(),
                                                  bool aMultiLine = false);
    // The last string or whole-number input was cancelled.
    bool LastInputCancelled() const { return m_lastInputCancelled; }
    QString GetStringsInput(TStringList &InputStrings, const QString &aCaption = QString());
    // aInt when cancelled (LastInputCancelled tells).
    int GetIntegerFromUser(const QString &aCaption, int aInt, int aMaxValue, int aMinValue);
    QDateTime GetDate(const QDateTime &aDateTime, const QString &aCaption = QString());
    QColor GetColour(const QColor &AColour);
    QFont GetFont(const QFont &AFont);
    QString GetFileName(const QString &aFileType = QString());
    // Several files at once; none when cancelled. A responder answers with the list (its request's
    // value is true).
    QStringList GetFileNames(const QString &aFileType = QString());
    QString GetPictureFileName();
    QString GetSaveFileName(const QString &aFileType, const QString &aFileName, const QString &aFileFilter);
    QString GetDirectory(const QString &aCaption, const QString &aPath);

    QString SelectStringFromList(const QStringList &aRadioList, int &aSelectedIndex, const QString &aCaption);
    int SelectItemFromList(const QStringList &aRadioList, int aDefaultItem, const QString &aCaption);
    QString SelectStringFromList(const QString &aCommaList, const QString &aCaption);
    QString GetIDFromList(const QString &aResourceName);
    int GetIDFromList(const QString &aCaption, const QString &aSQLStr);

    void ShowSplash(const QString &aCaption, const QString &aSplashFileName, int aDuration);
    void ShowSplash(const QStringList &aCaptionList, const QString &aSplashFileName, int aDuration);
    void ShowSplashNoClose(const QString &aCaption, const QString &aSplashFileName);
    void CloseSplash();
    bool GiveUserWarningThenContinue(const QString &aWarning, int aDuration);
    void ShowProgress(int aProgressLevel, bool &aCancel, const QString &aCaption);
    void ExplainOnce(const QString &aSavedReference, const QString &aCheckMessage);

    void StartTiming();
    void PauseTiming();
    void StopTiming();
    double ElapsedTime() const;

    QString ApplicationVersion() const;
    QString GetNicelyFormattedDateTime() const;
    QString ShortFileName(const QString &aFileNameWithPath, bool aRemoveAfterFinalDot) const;
    QString LoadTextFile(const QString &aFileName);
    QString LoadTextFileWithCarrReturns(const QString &aFileName);
    bool SaveStringGridToCSVFile(const QList<QStringList> &aRows, const QString &aFileName);
    bool SaveStringGridToCSVFile(const QTableWidget *aStringGrid, const QString &aFileName);
    QStringList ParseSearchString(const QString &aSearchString, const QString &aSearchField) const;
    void CloseAnywhere(QObject *Sender);
    void SetWindowSizeWithTaskBar(QWidget *aForm);
    void RhythmicBeeps(int aRepeats, int aFirstBeat, int aSecondBeat);
    // The body, or nothing when the address cannot be reached or answers an HTTP error.
    std::optional<QByteArray> DownloadFileFromURL(const QString &aURL);
    bool DownloadFileFromURLAndSave(const QString &aURL, const QString &aSaveFileName);

    // Waits, unless zero-wait is on.
    void Wait(int milliseconds);
    // The save dialog of the common routines: the default extension comes from the filter.
    QString SaveFileNameFor(const QString &title, const QString &filter, const QString &defaultName);

    bool FileNameChosen = false;
    TvqSplashForm *SplashForm() const { return FSplashForm; }
    TvqProgressForm *ProgressWindow() const { return ProgressForm; }
    TvqStringInputForm *StringInputForm() const { return FStringInputForm; }
    TvqSpinEditForm *SpinEditForm() const { return FSE; }

  private:
    // True when a responder took the prompt; answer then holds its reply.
    bool Ask(const TvqDialogRequest &request, QVariant &answer);
    TvqSpinEditForm *EnsureSpinEdit();
    TvqStringInputForm *EnsureStringInput();
    TvqSplashForm *EnsureSplash(const QString &aSplashFileName);
    QFileDialog *EnsureOpenDialog();
    QFileDialog *EnsureSaveDialog();
    TvqListPickResult Pick(const TvqListPickRequest &request, TvqDialogKind kind, const QStringList &items);
    QString ReadText(const QString &aFileName, bool filtered);
    void Own(QWidget *window);

    struct StopWatch
    {
        QElapsedTimer Running;
        qint64 Accumulated = 0;
        bool Active = false;
    } FStopWatch;
    TvqSpinEditForm *FSE = nullptr;
    QPointer<TvqDatePickerForm> FDatePicker;
    QPointer<TvqStringInputForm> FStringInputForm;
    QPointer<TvqDirectorySelector> FDirectorySelector;
    QPointer<TvqWarningForm> FWarningForm;
    TvqSplashForm *FSplashForm = nullptr;
    QPointer<TvqProgressForm> ProgressForm;
    QPointer<QFileDialog> OpenDialog;
    QPointer<QFileDialog> SaveDialog;
    QPointer<QFileDialog> FOpenPictureDialog;
    QColor m_lastColour;
    std::unique_ptr<TvqExplainOnce> FExplainOnce;
    QList<QPointer<QWidget>> m_owned;
    TvqDialogResponder *m_responder = nullptr;
    bool m_zeroWait = false;
    bool m_holdWaits = true;
    bool m_lastInputCancelled = false;
};

// The process-wide service, created on first use; none once the program is exiting and it has
// gone.
TvqGlobalDialogs *GlobalDialogs();
// A message for the user through the service; with no service (shut-down, a console run) the
// trace keeps it.
void ShowMessageOrTrace(const QString &aMessage);

// ---------------------------------------------------------------------------------------------
// Find and replace dialogs: the editors that use them write the options, show them, read the
// options back after OK and search themselves.

class QCheckBox;
class QComboBox;

class TvqTextFindDialog : public TvqDialogForm
{
    Q_OBJECT
  public:
    explicit TvqTextFindDialog(QWidget *aOwner = nullptr);

    virtual bool GetCaseSensitive() const { return false; }
    virtual QString GetReplaceText() const { return QString(); }
    virtual bool GetSearchBackwards() const { return false; }
    virtual QString GetSearchText() const { return QString(); }
    virtual void SetCaseSensitive(bool) {}
    virtual void SetReplaceText(const QString &) {}
    virtual void SetSearchBackwards(bool) {}
    virtual void SetSearchText(const QString &) {}
    bool CaseSensitive() const { return GetCaseSensitive(); }
    QString ReplaceText() const { return GetReplaceText(); }
    bool SearchBackwards() const { return GetSearchBackwards(); }
    QString SearchText() const { return GetSearchText(); }

    // Shows the dialog modally (a responder answers in its place: a text is the search text, a
    // map names the options); true when closed with OK and a search text.
    bool Execute();

    QRadioButton *rbForward = nullptr;
    QRadioButton *rbBackward = nullptr;
    QGroupBox *rgSearchDirection = nullptr;
    QCheckBox *CaseSensitiveCheckBox = nullptr;
    QPushButton *OkButton = nullptr;
    QPushButton *CancelButton = nullptr;
    QGroupBox *AboutBox = nullptr;
    QLabel *InformationLabel = nullptr;

    static constexpr int kHistoryLength = 20;

  protected:
    void done(int result) override;
    void showEvent(QShowEvent *event) override;
    // The combo boxes whose texts enter their histories on OK; the first is the search box.
    virtual QList<QComboBox *> HistoryBoxes() const = 0;
    virtual void ApplyAnswer(const QVariantMap &answer);
    void BuildDirection(int left, int top, int width, int height);
    QComboBox *MakeHistoryBox();
    void UpdateOk();
};

class TvqFindDialog : public TvqTextFindDialog
{
    Q_OBJECT
  public:
    explicit TvqFindDialog(QWidget *aOwner = nullptr);

    bool GetCaseSensitive() const override;
    bool GetSearchBackwards() const override;
    QString GetSearchText() const override;
    void SetCaseSensitive(bool aValue) override;
    void SetSearchBackwards(bool aValue) override;
    void SetSearchText(const QString &aValue) override;

    QLabel *FindImage = nullptr;
    QLabel *TextToFindLabel = nullptr;
    QCheckBox *RegularExpressionCheckBox = nullptr;
    QComboBox *TextComboBox = nullptr;

  protected:
    QList<QComboBox *> HistoryBoxes() const override;
    void ApplyAnswer(const QVariantMap &answer) override;
};

class TvqReplaceDialog : public TvqTextFindDialog
{
    Q_OBJECT
  public:
    explicit TvqReplaceDialog(QWidget *aOwner = nullptr);

    bool GetCaseSensitive() const override;
    QString GetReplaceText() const override;
    bool GetSearchBackwards() const override;
    QString GetSearchText() const override;
    void SetCaseSensitive(bool aValue) override;
    void SetReplaceText(const QString &aValue) override;
    void SetSearchBackwards(bool aValue) override;
    void SetSearchText(const QString &aValue) override;

    QLabel *ReplaceImage = nullptr;
    QLabel *TextToFind = nullptr;
    QLabel *ReplaceLabel = nullptr;
    QCheckBox *ReplaceAllCheckBox = nullptr;
    QCheckBox *PromptOnReplaceCheckBox = nullptr;
    QComboBox *SearchComboBox = nullptr;
    QComboBox *ReplaceComboBox = nullptr;

  protected:
    QList<QComboBox *> HistoryBoxes() const override;
    void ApplyAnswer(const QVariantMap &answer) override;
};

enum class TvqConfirmReplace {
    Yes,     // replace this one
    No,      // skip it
    Cancel,  // stop
    YesToAll // replace this and every further one without asking
};

class TvqConfirmReplaceDialog : public TvqDialogForm
{
    Q_OBJECT
  public:
    explicit TvqConfirmReplaceDialog(QWidget *aOwner = nullptr);
    // Sets the question and places the dialog beside the match (screen positions: X of the
    // match, Y1 and Y2 the top and bottom of its line).
    void PrepareShow(const QRect &aEditorRect, int X, int Y1, int Y2, const QString &aReplaceText);
    // Shows modally; a responder answers with the index of the button (Yes, No, Cancel, Yes to all).
    TvqConfirmReplace Execute();

    QLabel *lblConfirmation = nullptr;
    QLabel *Image1 = nullptr;
    QPushButton *btnReplace = nullptr;
    QPushButton *btnSkip = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnReplaceAll = nullptr;
};
