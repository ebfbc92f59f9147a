// The e-mail engine: the user's mail settings, the send run of the queued Communications rows over
// one SMTP connection, and the listing, download and filing of the user's POP3 mail.
#pragma once

#include "forms/uGrids.h"
#include "foundation/uToolbars.h"
#include "platform/mail/MailTransport.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <memory>

class QToolButton;
class TMemDataSet;
class TvqDownLoadGrid;
class TvqEmailSettingsForm;
class TvqUserEmailDetailsForm;
class TvqIDMessage;

class TvqEmailFunction : public QObject
{
    Q_OBJECT
  public:
    // The process-wide engine, made on first call with the main form as owner.
    static TvqEmailFunction *Global();

    explicit TvqEmailFunction(QObject *aOwner);
    ~TvqEmailFunction() override;

    Q_INVOKABLE void SendSystemEmails(QObject *Sender = nullptr);
    enum class TSendOutcome { Sent, NotSent, MaybeSent };
    TSendOutcome SendSingleMessage(const QString &aTo, const QString &aFrom, const QString &aSubject,
                                   const QString &aBody, const QString &aCCList, const QString &aBCCList,
                                   const QString &aAttachmentList, const QString &aMessageId = QString());
    Q_INVOKABLE void ConnectDisconnectEmail(QObject *Sender = nullptr);
    Q_INVOKABLE void ResetEmailSettings(QObject *Sender = nullptr);
    // Lists the waiting POP3 messages in the "Download Emails" tab.
    Q_INVOKABLE void ConnectRetrieveMessagesAndShowDownloadGrid(QObject *Sender = nullptr);
    // Files the ticked messages and deletes those ticked for deletion that were filed whole.
    Q_INVOKABLE void DownloadEmail(QObject *Sender = nullptr);
    Q_INVOKABLE bool TestEmailGood(const QString &aAddress);

    int EmailSentStatusID();
    int EmailReadyToSendStatusID();
    int NewEmailMessageStatusID();

    bool ConnectPOP();
    bool ConnectSMTP();
    // Asks for the user's address and password; false when the user cancelled.
    bool GetUserEmailDetails();
    QString SendEmailsSQL();
    void LoadEmailSettings();
    void CreateMailClients();

    // The communications tree to refresh after runs; may be none.
    void SetCommsTree(QObject *aTree) { FCommsTree = aTree; }
    bool Sending() const { return FSending; }

    bool Downloading = false;
    TMemDataSet *EmailHeaderDataset() const { return FEmailHeaderDataset; }
    TvqDownLoadGrid *DownloadManager() const { return FDownloadManager; }
    // The sender and user for whom the known-sender test answers false (settings).
    QString ExemptSenderAddress, ExemptUserName;

  private:
    void RefreshCommsTree();
    // The status of the queued row after the attempt, its history and its log line.
    void RecordAttempt(int aID, bool aSent);
    // Writes the Message-ID on the queued row before its send; false when the row was not marked.
    bool MarkBeingSent(int aID, const QString &aMessageId);
    int LookUpStatus(int &aCache, const QString &aName);
    TMailServer SmtpServer() const;
    TMailServer Pop3Server() const;
    void KeepAlive();
    void CreateEmailHeaderDataset();
    void PrepareDownloadFolders();
    void RetrieveMessageHeaders();
    // The message at aNumber is still the one listed at that row.
    bool StillListed(int aNumber, const QString &aSubject);
    // What a filed message is remembered by: the account and the server's UIDL, else its
    // Message-ID; empty when it has neither.
    QString FilingKey(const QString &aUid, const QString &aMessageId) const;

    QString FPOPPassword;
    QString FPopUserID;
    QString FPopHost;
    int FPopPort = 110;
    QString FSMTPHost;
    int FSMTPPort = 587;
    int FSmtpAuthType = 1; // 0 none, 1 simple log-in, 2 SASL
    bool FMakeEmergencyBackups = false;
    QString FCABundle;
    QPointer<TvqEmailSettingsForm> FEmailSettingsForm;
    QPointer<TvqUserEmailDetailsForm> FUserDetailsForm;
    int FMessageCount = 0;
    QPointer<QObject> FCommsTree;
    std::unique_ptr<TMemDataSet> FSendEmailQ;
    int FEmailSentStatusID = 0;
    int FEmailReadyToSendStatusID = 0;
    int FNewEmailMessageStatusID = 0;
    std::unique_ptr<TSmtpClient> IdSMTP;
    std::unique_ptr<TPop3Client> IdPOP;
    QPointer<TvqDownLoadGrid> FDownloadManager;
    TMemDataSet *FEmailHeaderDataset = nullptr; // child of the engine
    // The UIDL of each listed message, by row: a message is filed or deleted only while it still
    // stands at its number.
    QStringList FListedUids;
    bool FSending = false;
};

// One retrieved message (its header alone while listing) and its filing as a Communications row.
class TvqIDMessage : public QObject
{
    Q_OBJECT
  public:
    explicit TvqIDMessage(QObject *aOwner = nullptr);

    // The message's text as the server sent it (or its header block).
    void LoadFromText(const QByteArray &aRaw);
    const TReceivedMail &Mail() const { return FMail; }

    QString SimpleFromAddress() const;
    void SetSimpleFromAddress(const QString &aAddress) { FFrom = aAddress; }
    QString SimpleToAddress() const { return FTo; }
    void SetSimpleToAddress(const QString &aList) { FTo = aList; }
    QString AttachPath();
    int Size() const;
    QString FirstPartOfEmail() const;
    QString AttachmentsText() const { return AttachmentList.join(QStringLiteral(", ")); }

    // Files the message; false when it was saved as an .eml file instead.
    bool SaveMessage();
    // The .eml file a failed filing wrote, empty when none.
    QString SavedAsFile() const { return FSavedAs; }
    // Whether every attachment meant to be kept was saved.
    bool AttachmentsSaved() const { return FAttachmentsSaved; }
    int CommunicationsID() const { return FCommunicationsID; }
    // The key the filed row keeps (TvqEmailFunction::FilingKey); empty files without one.
    QString MailboxKey;
    // Whether the database keeps the keys of filed messages.
    static bool RemembersFiling();
    // The row a message of that key was filed as, 0 when none.
    static int FiledAs(const QString &aKey);
    // For a message filed before as row aID: stores the attachments that are not stored yet and
    // answers whether every one is now.
    bool CompleteFiling(int aID);

    // The name part of an attachment's name, made safe for the folder: no folders, no "..", no
    // control characters, blanks as "_".
    static QString CleanFileName(const QString &aName);
    // The path a new file of that name takes in aFolder: the name itself, else its base with
    // "001", "002", ... before its whole extension, never an existing file.
    static QString FreeAttachmentPath(const QString &aFolder, const QString &aName);
    // "001" for 0, "100" for 99.
    static QString AttachmentSuffix(int aCounter);
    // The name cut to at most aMaxBytes of UTF-8, its extension kept.
    static QString ShortenedName(const QString &aName, int aMaxBytes);
    // The name an attachment is stored under: its own name made safe, else "attachment-<n>" with
    // the extension of its type; never empty, never longer than a file name may be.
    static QString AttachmentName(const TMailPart &aPart, int aNumber);

    QStringList AttachmentList;
    QString CalendarEvent;
    QString MessageBody, NonHTMLBody, HTMLBody;
    bool MakeEmergencyBackUps = false;
    int NewStatusID = 0;
    QString SQLFindOrganisationsID, SQLInsertCommunications;

  private:
    void ReadMessageParts();
    void InsertIntoCommunications();
    bool SaveAttachment(const TMailPart &aPart, const QString &aCleanName);
    // The path the part's bytes are stored at under aName (a numbered name when taken by other
    // bytes); empty when they could not be written.
    QString StoreAttachment(const TMailPart &aPart, const QString &aName);
    void ImportCalendarText(const QString &aText);
    // Writes the whole message to a new file; the path, empty when it could not be written.
    QString WriteWhole(const QString &aPath) const;

    QByteArray FRaw;
    TReceivedMail FMail;
    QString FFrom, FTo, FAttachPath, FSavedAs;
    bool FAttachmentsSaved = true;
    int FCommunicationsID = 0;
};

// The "Download Emails" tab: the listed messages with their Delete and Download ticks.
class TvqDownLoadGrid : public TvqDataGrid
{
    Q_OBJECT
  public:
    TvqDownLoadGrid(QWidget *aParent, const QString &aCaption);
    ~TvqDownLoadGrid() override;

    void CreateColumns() override;
    void SetOnRefreshClick(const TvqNotifyEvent &aClick);
    TvqNotifyEvent OnDownloadClick, OnCancelClick;
    TvqNotifyEvent OnRefreshClick() const { return FOnRefreshClick; }

    void ToggleDeleteClick();
    void ToggleDownloadClick();
    void DownloadClick();

    QToolButton *btnCancel = nullptr;

  private:
    // The toolbar: the data grid's own controls hidden, the download buttons instead.
    void SetUpDownloadToolbar();
    void Toggle(const QString &aField, bool &aValue);
    void CellClicked(const QModelIndex &aIndex);
    TvqNotifyEvent FOnRefreshClick;
    bool FToggleDelete = false, FToggleDownload = false;
};
