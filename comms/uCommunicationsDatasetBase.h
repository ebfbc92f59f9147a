// The dataset of the Communications table: what a user does with one e-mail record. New mail from
// the firm's template, address lists cleaned before a post, the sender's organisation found,
// queueing or sending at once, replies and forwards that quote the original, marking read, the
// HTML body in a browser, the letter, saved and picked addresses, and an attached invitation put
// into the diary. CreateEmail queues automated mail for the rest of the program.
#pragma once

#include "data/uLiveQuery.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class TvqEmailAddressesListForm;

// The ID of the state of that name, read once into aCache; a state the table lacks is made, with
// aLogicalOrder (none when 0) and aLinkTable (none when blank).
int StatusOnDemand(int &aCache, const QString &aName, int aLogicalOrder, const QString &aLinkTable);

class TBaseCommunicationsQ : public TvqLiveQuery
{
    Q_OBJECT
  public:
    TBaseCommunicationsQ(QObject *aOwner, const QString &aTableName);
    ~TBaseCommunicationsQ() override;

    void SetID(int aValue) override;
    void AfterCreate() override;
    void OnAfterInsert() override;
    void OnAfterOpen() override;
    void OnBeforePost() override;

    // Record actions (their names hold "_").
    Q_INVOKABLE virtual void Add_Sender_Email_Address_to_this_Organisation();
    Q_INVOKABLE virtual void View_Web_Version_Of_This_Email();

    // The menu handlers of the e-mail form and the communications tree.
    Q_INVOKABLE void ForwardEmail(QObject *Sender = nullptr);
    Q_INVOKABLE void PrintLetter(QObject *Sender = nullptr);
    Q_INVOKABLE void SaveEmailAddresses(QObject *Sender = nullptr);
    Q_INVOKABLE void AddLinkedEmailAddresses(QObject *Sender = nullptr);
    Q_INVOKABLE void AddEmailAddresses(QObject *Sender = nullptr);
    Q_INVOKABLE void MarkAsRead(QObject *Sender = nullptr);
    Q_INVOKABLE void OpenInBrowser(QObject *Sender = nullptr);
    Q_INVOKABLE void SendEmailLater(QObject *Sender = nullptr);
    Q_INVOKABLE void SendAllEmailsNow(QObject *Sender = nullptr);
    Q_INVOKABLE void SendReply(QObject *Sender = nullptr);
    Q_INVOKABLE void AddAttachedEventInvitationToDiary(QObject *Sender = nullptr);

    // Queues one automated e-mail ("AUTO-EMAIL " + title, state 'Email Ready To Send'); the new
    // row's ID, or -1 when the database has no such state (the user is told).
    static int CreateEmail(const QString &aTitle, const QString &aEmailContent, int aLinkID,
                           int aOrganisationsID, const QString &aLinkTable, const QString &aToList,
                           const QString &aFromEmail, const QString &aFileNames);

    // The address picker, made on first use, 650 pixels wide.
    TvqEmailAddressesListForm *EmailPickerForm();

    // State IDs, looked up once; the first five make their row when it is missing.
    int NewCommunication();
    int ReadyToSendStatus();
    int EmailViewedStatus();
    int LetterPrintedStatus();
    int EmailSentStatus();
    int NewEmailStatus();
    // The 'Email Sent' row of the Communications states; 0 when missing (never made).
    int EmailSentStatusID();
    static constexpr int ReplyMadeStatusID = 37;
    static constexpr int OpenedInBrowserStatusID = 40;

    // The webmail domains whose senders belong to no one organisation: the setting
    // "PublicWebmailDomains" of the "Communications" section, comma-separated.
    static QStringList PublicWebmailFragments();

    // The list without the user's own address when the user wrote or is on the mail; warns about
    // unbalanced "<" ">" and, for mail ready to send, a list without "@". Never stops a post.
    QString CleanAddressList(const QString &aList);
    // The body to quote: at most 4999 characters, with a note when cut.
    QString QuotedContent();
    // The organisation whose stored addresses match the domain text; the lowest organisation
    // when none does.
    int FindOrganisationIDFromEmail(const QString &aText);
    void PickAddressesIntoLists();
    void AddSenderAddress(bool aAsk);
    void StatusIDChange(TField &aField);
    void OrganisationsIDChange(TField &aField);

    QString OfficialContentTemplate;
    QString PersonalContentTemplate;
    QString ReplyHeadingTemplate;
    QString ForwardTemplate;

  private:
    void SetStatus(int aStatusID);
    QString Text(const QString &aFieldName) const;
    TvqQuery *Local();
    void ReleaseLocal();

    std::unique_ptr<TvqEmailAddressesListForm> FEmailPickerForm;
    int FNewCommunication = 0;
    int FReadyToSend = 0;
    int FEmailViewed = 0;
    int FLetterPrinted = 0;
    int FEmailSent = 0;
    int FEmailNew = 0;
    int FEmailSentStatusID = 0;
    bool FEmailSentStatusRead = false;
    std::unique_ptr<TvqQuery> LocalQ;
};
