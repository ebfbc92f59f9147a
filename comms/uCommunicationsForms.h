// The edit form of a communication: the send menu of a message (send, queue, forward, addresses,
// attachments and the attached invitation), the recipients picked for its organisation and its
// attachments as a file list. The application's communications form derives from it.
#pragma once

#include "forms/uFrameworkForms.h"
#include "forms/uTrees.h"

#include <QList>

class QAction;
class TBaseCommunicationsQ;
class TvqPopupMenu;
class TvqToolButton;

class TBaseCommunicationsFF : public TvqFrameworkForm
{
    Q_OBJECT
  public:
    explicit TBaseCommunicationsFF(TvqBusinessObject *aBusinessObject);

    void LoadSettings() override;
    void LoadCustomControlsAndRTTIMethods() override;
    // The recipients box commits its text before the record posts.
    void tbPostClick(QObject *Sender) override;

    virtual void miAddAttachmentClick(QObject *Sender);
    // The items follow the record each time the menu opens.
    virtual void pmSendMailPopup();

    QAction *miAddAttachment = nullptr, *miAddCalendarInvitation = nullptr, *miAddEmails = nullptr,
            *miAddFavEmails = nullptr, *miForward = nullptr, *miSaveEmailAddresses = nullptr,
            *miSendLater = nullptr;
    TvqPopupMenu *pmSendMail = nullptr;
    TvqToolButton *tbSendMail = nullptr;

  protected:
    void CreateGUI() override;

  private:
    TBaseCommunicationsQ *Mail() const;
};

// The current user's mail in and out, under the two directions and their states; a message
// opens beside the tree.
class TvqCommunicationsTree : public TvqFrameworkTreeview
{
    Q_OBJECT
  public:
    explicit TvqCommunicationsTree(QWidget *aOwner);

    static const QString StoredTextName;
    // The stored text with the user's ID bound.
    static QString TreeSQL(int aUserID);

    // The e-mail engine refreshes it by name after sending.
    Q_INVOKABLE void Refresh() override;
    void ExecuteNode(QObject *Sender) override;
    // The tree on its holder panel for a page of aParent, made the e-mail engine's tree and filled.
    static QWidget *MakePage(QWidget *aParent);

    void DeleteClick();
    void MarkAsReadClick();
    void ReplyClick();
    void SendNowClick();
    // Delete and mark as read follow the focused node.
    void PopupMenuPopup();

    QAction *miDelete = nullptr, *miMarkAsRead = nullptr;

  private:
    QList<int> SelectedIDs() const;
    void RemoveSelectedNodes();
};
