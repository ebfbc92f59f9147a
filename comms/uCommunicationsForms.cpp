/*
 * Builds the send menu of the e-mail form and the tree that lists a user's messages. Menu commands
 * go to the dataset behind the form, which is looked up when an item is clicked, and the items are
 * set from the current record just before the menu shows. The tree gets its nodes from one SQL
 * text, rebuilt for the current user at every refresh, and that text's state numbers decide what
 * the popup menu allows. Delete and mark as read change the table directly by bound statements and
 * then drop the nodes, while reply and open go through the shared Communications business object.
 */
#include "comms/uCommunicationsForms.h"

#include "comms/uCommunicationsDatasetBase.h"
#include "comms/uEmailFunctions.h"
#include "controls/uFileList.h"
#include "controls/uLayoutControllers.h"
#include "data/uActivityLog.h"
#include "data/uDB.h"
#include "data/uEntities.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uGUISubClasses.h"
#include "foundation/uToolbars.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/MemDataSet.h"

#include <QAction>
#include <QApplication>
#include <QItemSelectionModel>
#include <QLayout>

namespace {

// A null dataset and a missing field both read as an empty string, so the menu code can ask about
// a record that is not there.
QString TextOf(const TDataSet *aDataSet, const QString &aName)
{
    const TField *f = aDataSet ? aDataSet->FindField(aName) : nullptr;
    return f ? f->AsString() : QString();
}

// A null value counts as false, like a missing field or dataset.
bool FlagOf(const TDataSet *aDataSet, const QString &aName)
{
    const TField *f = aDataSet ? aDataSet->FindField(aName) : nullptr;
    return f && !f->IsNull() && f->AsBoolean();
}

// Missing and null both give 0, which fails the "> 1" test made on the organisation.
int NumberOf(const TDataSet *aDataSet, const QString &aName)
{
    const TField *f = aDataSet ? aDataSet->FindField(aName) : nullptr;
    return f && !f->IsNull() ? f->AsInteger() : 0;
}

} // namespace

TBaseCommunicationsFF::TBaseCommunicationsFF(TvqBusinessObject *aBusinessObject)
    : TvqFrameworkForm(aBusinessObject)
{
    resize(600, height());
}

// Asks for the dataset without having it created. The cast gives null for a dataset of another
// class, so callers must test the result.
TBaseCommunicationsQ *TBaseCommunicationsFF::Mail() const
{
    return BusinessObject ? qobject_cast<TBaseCommunicationsQ *>(BusinessObject->DatasetIfCreated())
                          : nullptr;
}

void TBaseCommunicationsFF::LoadSettings()
{
    TvqFrameworkForm::LoadSettings();
    // The width is fixed at 600; the height is the remembered one when it is above zero, otherwise
    // the height the form has now.
    DefaultFloatingSize(600, UnparentedHeight > 0 ? UnparentedHeight : height());
}

void TBaseCommunicationsFF::CreateGUI()
{
    TvqFrameworkForm::CreateGUI();
    pmSendMail = new TvqPopupMenu(this);
    pmSendMail->setObjectName(QStringLiteral("pmSendMail"));
    // The dataset's own command, when the record's dataset is the communications class.
    const auto run = [this](void (TBaseCommunicationsQ::*aCommand)(QObject *)) {
        // The dataset is looked up at the click and not when the menu is built, so one that is
        // created or replaced later is still found. Without one the click does nothing.
        return [this, aCommand](QObject *aSender) {
            if (TBaseCommunicationsQ *mail = Mail())
                (mail->*aCommand)(aSender);
        };
    };
    pmSendMail->AddItem(
        QStringLiteral("&Send All Waiting Emails Now"), run(&TBaseCommunicationsQ::SendAllEmailsNow),
        QStringLiteral(
            "Send messages immediately, details of messages sent will appear in the Model diagram."),
        123);
    miSendLater =
        pmSendMail->AddItem(QStringLiteral("Set Ready to &Send"), run(&TBaseCommunicationsQ::SendEmailLater),
                            QStringLiteral("Send this message the next time the server runs ... "), 123);
    miForward = pmSendMail->AddItem(QStringLiteral("&Forward"), run(&TBaseCommunicationsQ::ForwardEmail),
                                    QStringLiteral("Forward this email to another recipient"));
    pmSendMail->addSeparator();
    miAddEmails = pmSendMail->AddItem(
        QStringLiteral("&Add Email Addresses from whole database"),
        run(&TBaseCommunicationsQ::AddEmailAddresses),
        QStringLiteral(
            "Add email addresses to the CC List of this message, from the whole email address database"));
    miAddFavEmails = pmSendMail->AddItem(
        QStringLiteral("Add Linked Email Addresses"), run(&TBaseCommunicationsQ::AddLinkedEmailAddresses),
        QStringLiteral("Add other email addresses to the CC List of this message, using email addresses for "
                       "people who have been included in emails to this person"));
    miSaveEmailAddresses = pmSendMail->AddItem(
        QStringLiteral("&Save email addresses used in this communication to a group for this organisation "),
        run(&TBaseCommunicationsQ::SaveEmailAddresses),
        QStringLiteral("Save the email addresses from this communication to the in the database as a single "
                       "address or group"),
        60);
    pmSendMail->addSeparator();
    // Handled by the form and not passed to the dataset, because the files are added through the
    // file list control in the layout.
    miAddAttachment = pmSendMail->AddItem(
        QStringLiteral("Add Attatchement to email ..."), [this](QObject *s) { miAddAttachmentClick(s); },
        QString(), 269);
    miAddCalendarInvitation = pmSendMail->AddItem(
        QStringLiteral("Insert the attached Event Invitation into your diary"),
        run(&TBaseCommunicationsQ::AddAttachedEventInvitationToDiary),
        QStringLiteral("Package up an \"Outlook\" event invitation and put in into the database."), 270);
    connect(pmSendMail, &QMenu::aboutToShow, this, [this] { pmSendMailPopup(); });
    tbSendMail = MainToolbar->AddDropButton(QStringLiteral("&Send"), 123, pmSendMail,
                                            QStringLiteral("click here to see options for sending message"));
}

void TBaseCommunicationsFF::pmSendMailPopup()
{
    // CreateGUI makes the items before it connects this handler, so one null item means the menu
    // has not been built yet.
    if (!miSendLater)
        return;
    TBaseCommunicationsQ *mail = Mail();
    // A closed dataset is treated like none: the helpers then return false, 0 and empty text,
    // which disables the items that depend on the record. The later use of mail is guarded by ds,
    // which is set only when mail is.
    const TDataSet *ds = mail && mail->Active() ? mail : nullptr;
    const bool outgoing = FlagOf(ds, QStringLiteral("Outgoing"));
    miSendLater->setEnabled(outgoing);
    // The order of the tests matters, as a sent mail is offered for re-sending whatever its
    // status. An outgoing unsent mail with another status than new and an empty MessageID reaches
    // the last branch, where the caption only reports that it is queued. In the first two branches
    // the item stays enabled for outgoing mail only.
    if (FlagOf(ds, QStringLiteral("Sent")))
        miSendLater->setText(QStringLiteral("Re-Send"));
    // A queued mail holding the mark of a send that may have gone waits for the user's word.
    else if (ds && (NumberOf(ds, QStringLiteral("StatusID")) == mail->NewCommunication() ||
                    (outgoing && !TextOf(ds, QStringLiteral("MessageID")).isEmpty())))
        miSendLater->setText(QStringLiteral("Set ready to send"));
    else {
        miSendLater->setText(QStringLiteral(" - Ready to send - "));
        miSendLater->setEnabled(false);
    }
    miAddEmails->setEnabled(outgoing);
    miAddFavEmails->setEnabled(outgoing);
    const QString whoTo = TextOf(ds, QStringLiteral("WhoToList"));
    // The CC list is looked at only when there are no main recipients.
    const QString addresses = whoTo.isEmpty() ? TextOf(ds, QStringLiteral("EmailCCList")) : whoTo;
    // Organisation ID 1 disables saving just as 0, the result for a missing value, does.
    miSaveEmailAddresses->setEnabled(NumberOf(ds, QStringLiteral("OrganisationsID")) > 1 &&
                                     !addresses.isEmpty());
    // The names are put in upper case first, so "invite.ics" matches as well as "INVITE.ICS".
    miAddCalendarInvitation->setEnabled(
        TextOf(ds, QStringLiteral("FileAttachments")).toUpper().contains(QLatin1String(".ICS")));
}

void TBaseCommunicationsFF::miAddAttachmentClick(QObject *Sender)
{
    if (!DataLayout || !BusinessObject)
        return;
    // The control is a file list only after LoadCustomControlsAndRTTIMethods has substituted it.
    // With another control the cast fails and just the reload below takes place.
    if (auto *list = qobject_cast<TvqDBFileList *>(
            DataLayout->FindControlByFieldName(QStringLiteral("FileAttachments"))))
        list->AddFilesClick(Sender);
    // Setting the ID again reloads the record with its new attachments.
    BusinessObject->SetID(BusinessObject->ID());
}

void TBaseCommunicationsFF::LoadCustomControlsAndRTTIMethods()
{
    // Read before the base call, which may set FLUsLoaded. The substitutions below then run only
    // on the call that turns it from false to true, so controls are not replaced a second time.
    const bool first = !FLUsLoaded;
    TvqFrameworkForm::LoadCustomControlsAndRTTIMethods();
    if (!first || !FLUsLoaded || !DataLayout)
        return;
    DataLayout->SubstituteDependentTextCombo(QStringLiteral("WhoToList"), QStringLiteral("WhoToSQLStr"),
                                             QStringLiteral("OrganisationsID"), false);
    // One combo takes over both halves of the link, the table and the ID, so the two raw fields
    // are hidden once it is in place.
    if (DataLayout->FindItemByFieldName(QStringLiteral("LinkTable"))) {
        DataLayout->AddLinkTableCombo(true, QStringLiteral("LinkTable"), QStringLiteral("LinkID"));
        DataLayout->HideItemByFieldName(QStringLiteral("LinkTable"));
        DataLayout->HideItemByFieldName(QStringLiteral("LinkID"));
    }
    if (DataLayout->FindItemByFieldName(QStringLiteral("FileAttachments")))
        DataLayout->SubstituteFileList(QStringLiteral("FileAttachments"));
}

void TBaseCommunicationsFF::tbPostClick(QObject *Sender)
{
    if (DataLayout) {
        const QWidget *whoTo = DataLayout->FindControlByFieldName(QStringLiteral("WhoToList"));
        const QWidget *focused = QApplication::focusWidget();
        // An editable box may hold the focus in an inner child widget, so its descendants are
        // tested as well. Moving the focus away makes the box commit what was typed before the
        // base handler posts.
        if (whoTo && focused && (focused == whoTo || whoTo->isAncestorOf(focused)))
            DataLayout->FocusFirstControl();
    }
    TvqFrameworkForm::tbPostClick(Sender);
}

// ---------------------------------------------------------------------------------------------

const QString TvqCommunicationsTree::StoredTextName = QStringLiteral("My Comms In/Out");

TvqCommunicationsTree::TvqCommunicationsTree(QWidget *aOwner)
    : TvqFrameworkTreeview(aOwner, QStringLiteral("CommunicationsTreeview"))
{
    MinimumFilterNodeLevel = 1;
    PopupMenu = new TvqPopupMenu(this);
    PopupMenu->AddItem(
        QStringLiteral("Refresh"), [this](QObject *) { RefreshClick(); }, QString(), 48);
    PopupMenu->addSeparator();
    miDelete = PopupMenu->AddItem(
        QStringLiteral("Delete selected node(s)"), [this](QObject *) { DeleteClick(); }, QString(), 177);
    miMarkAsRead = PopupMenu->AddItem(
        QStringLiteral("Mark selected node(s) as \"Read\""), [this](QObject *) { MarkAsReadClick(); },
        QString(), 151);
    PopupMenu->addSeparator();
    PopupMenu->AddItem(
        QStringLiteral("Reply to Selected"), [this](QObject *) { ReplyClick(); }, QString(), 95);
    PopupMenu->AddItem(
        QStringLiteral("Send Emails Now"), [this](QObject *) { SendNowClick(); }, QString(), 30);
    PopupMenu->addSeparator();
    connect(PopupMenu, &QMenu::aboutToShow, this, [this] { PopupMenuPopup(); });
    // Registered here under its name with user 0; Refresh writes the current user's text over the
    // same key before it loads.
    AddSQLStr(StoredTextName, TreeSQL(0));
    TargetTableName = QStringLiteral("Communications");
    AddRecentList();
}

// ParentID and PositionID form the tree. The directions '1-' and '2-' hang under '0', and each
// status appears under both, so status 37 has the positions '1-37' and '2-37'. An outgoing mail
// with StatusID 37 gets the parent '1-37' and lands there. Headings carry ID -1 and states 25 to
// 27, messages their own ID and state 3. Titles begin with the date, so sorting by title puts
// messages in date order. Mail older than three months is listed only in statuses 37, 38 and
// 10040.
QString TvqCommunicationsTree::TreeSQL(int aUserID)
{
    const QString user = QString::number(aUserID);
    return QStringLiteral(
               " SELECT '0' AS ParentID, '1-' AS PositionID, 'OutGoing' AS Title, 1 AS ReadOnly, -1 AS ID, "
               " '' AS LinkTable, 26 AS StateID FROM Staff WHERE ID = %1 "
               " UNION ALL "
               " SELECT '0', '2-', 'Incoming', 1, -1, '', 25 FROM Staff WHERE ID = %1 "
               " UNION ALL "
               " SELECT d.Direction, CONCAT(d.Direction, s.ID), s.FullName, 1, -1, '', 27 "
               " FROM Status s CROSS JOIN (SELECT '1-' AS Direction UNION ALL SELECT '2-') d "
               " WHERE s.LinkTable = 'Communications' "
               " UNION ALL "
               " SELECT CONCAT(CASE WHEN Outgoing THEN '1-' ELSE '2-' END, StatusID), CAST(ID AS CHAR), "
               " CONCAT(LEFT(DateCreated, 10), ': ', LEFT(COALESCE(Title, ''), 90), ' ', "
               " CASE WHEN Outgoing THEN LEFT(COALESCE(WhoToList, ''), 80) ELSE COALESCE(WhoFrom, '') END), "
               " 0, ID, 'Communications', 3 "
               " FROM Communications "
               " WHERE StaffID = %1 "
               " AND (DateCreated >= CURRENT_DATE - INTERVAL 3 MONTH OR StatusID IN (37, 38, 10040)) "
               " ORDER BY 1, 3 ")
        .arg(user);
}

QWidget *TvqCommunicationsTree::MakePage(QWidget *aParent)
{
    auto *tree = new TvqCommunicationsTree(aParent);
    // The engine may be absent; the page is still made and filled.
    if (TvqEmailFunction *engine = TvqEmailFunction::Global())
        engine->SetCommsTree(tree);
    tree->Refresh();
    return tree->HolderPanel();
}

// Rebuilding the text each time makes the tree follow the current user, even if that changed after
// the tree was made.
void TvqCommunicationsTree::Refresh()
{
    // The user is a whole number the program holds, never typed text.
    SQLStrs[StoredTextName] = TreeSQL(CurrentAuthorID());
    TvqFrameworkTreeview::Refresh();
}

void TvqCommunicationsTree::PopupMenuPopup()
{
    // State 3 marks a message in TreeSQL, so the headings, with states 25 to 27, can be neither
    // deleted nor marked as read.
    const int state = NodeStateID();
    miDelete->setEnabled(state == 3 || state == 4);
    miMarkAsRead->setEnabled(state == 3);
}

// Keeps whole numbers above 1, which drops the -1 of headings: "-1,512,640" gives 512 and 640.
QList<int> TvqCommunicationsTree::SelectedIDs() const
{
    QList<int> ids;
    for (const QString &part : IDs().split(u',', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int id = part.trimmed().toInt(&ok);
        if (ok && id > 1)
            ids << id;
    }
    return ids;
}

// Removing a row shifts the ones after it, so plain indexes would point at the wrong nodes.
// Persistent indexes follow the model's changes, and one whose node has already gone with its
// parent turns invalid and is skipped.
void TvqCommunicationsTree::RemoveSelectedNodes()
{
    QList<QPersistentModelIndex> nodes;
    for (const QModelIndex &i : selectionModel()->selectedRows())
        nodes << QPersistentModelIndex(SourceIndex(i));
    for (const QPersistentModelIndex &i : nodes)
        if (i.isValid())
            Model()->RemoveNode(i);
}

namespace {

// ":I0, :I1, ..." for the IDs, bound into aParams.
QString BoundIDs(const QList<int> &aIDs, TEngineParams &aParams)
{
    // IDs 512 and 640 give the text ":I0, :I1" with I0 = 512 and I1 = 640. Entries already in
    // aParams under other names stay. An empty list would give an empty "IN ()", so callers return
    // before that.
    QStringList marks;
    for (int i = 0; i < aIDs.size(); ++i) {
        const QString name = QStringLiteral("I%1").arg(i);
        marks << u':' + name;
        aParams.insert(name, aIDs[i]);
    }
    return marks.join(QStringLiteral(", "));
}

} // namespace

void TvqCommunicationsTree::DeleteClick()
{
    const QList<int> ids = SelectedIDs();
    if (ids.isEmpty() || !GlobalDialogs()->SimpleCheck(QStringLiteral("Delete Selected?")))
        return;
    // An open dataset standing on a record about to go is closed first, so the form does not keep
    // editing a row that no longer exists.
    if (TvqBusinessObject *bo = BusinessObjectByName(QStringLiteral("Communications")))
        if (TvqLiveQuery *ds = bo->DatasetIfCreated(); ds && ds->Active() && ids.contains(bo->ID()))
            ds->Close();
    TEngineParams params;
    const QString list = BoundIDs(ids, params);
    // The nodes go only after the statement succeeded, so a failed delete leaves the tree as it
    // was.
    if (ExecQStatement(QStringLiteral("DELETE FROM Communications WHERE ID IN (%1)").arg(list), params))
        RemoveSelectedNodes();
}

void TvqCommunicationsTree::MarkAsReadClick()
{
    const QList<int> ids = SelectedIDs();
    if (ids.isEmpty())
        return;
    // Without the state every row would lose its status.
    const std::unique_ptr<TMemDataSet> state = ExecQRows(QStringLiteral("SELECT StatusID('Email Viewed')"));
    if (!state || !state->Active() || state->IsEmpty() || state->Fields()[0]->IsNull()) {
        GlobalDialogs()->ShowMessage(QStringLiteral(
            "The status \"Email Viewed\" is not in the database, no message was marked as read"));
        return;
    }
    TEngineParams params;
    params.insert(QStringLiteral("StatusID"), state->Fields()[0]->AsInteger());
    const QString list = BoundIDs(ids, params);
    // On success the nodes leave the tree although the rows stay in the table; a later Refresh can
    // list them under their new status.
    if (ExecQStatement(
            QStringLiteral("UPDATE Communications SET StatusID = :StatusID, Complete = 1 WHERE ID IN (%1)")
                .arg(list),
            params))
        RemoveSelectedNodes();
}

void TvqCommunicationsTree::ReplyClick()
{
    TvqBusinessObject *bo = BusinessObjectByName(QStringLiteral("Communications"));
    auto *mail = bo ? qobject_cast<TBaseCommunicationsQ *>(bo->Dataset()) : nullptr;
    if (!mail)
        return;
    // Pending changes are posted before the dataset may move to another message.
    if (mail->Active() && (mail->State() == dsEdit || mail->State() == dsInsert))
        mail->Post();
    // A heading has ID -1, so with one focused the reply goes to the record already loaded. The
    // record is not loaded again when it is already the right one.
    if (NodeBOID() > 1 && bo->ID() != NodeBOID())
        bo->SetID(NodeBOID());
    mail->SendReply();
}

void TvqCommunicationsTree::SendNowClick()
{
    TvqBusinessObject *bo = BusinessObjectByName(QStringLiteral("Communications"));
    if (auto *mail = bo ? qobject_cast<TBaseCommunicationsQ *>(bo->Dataset()) : nullptr)
        mail->SendAllEmailsNow();
}

void TvqCommunicationsTree::ExecuteNode(QObject *Sender)
{
    Q_UNUSED(Sender);
    // Headings carry ID -1 and stop here.
    const int id = NodeBOID();
    TvqBusinessObject *bo = id >= 2 ? BusinessObjectByName(QStringLiteral("Communications")) : nullptr;
    if (!bo || !ResourcePanel)
        return;
    bo->SetID(id);
    QWidget *form = bo->HolderForm();
    auto *editForm = dynamic_cast<IvqBusObjEditForm *>(form);
    if (!form || !editForm)
        return;
    // The form is docked on the first opening; later messages reuse it where it is.
    if (form->parentWidget() != ResourcePanel) {
        editForm->Dock(ResourcePanel);
        if (QLayout *box = ResourcePanel->layout())
            box->addWidget(form);
    }
    if (Splitter) {
        const QList<int> sizes = Splitter->sizes();
        if (sizes.size() == 2) {
            // The left pane ends 10 pixels before the resource panel and the total width is kept.
            // With sizes 300 and 700 and the panel at x = 410 they become 400 and 600.
            const int left = qMax(0, ResourcePanel->x() - 10);
            Splitter->setSizes({left, sizes[0] + sizes[1] - left});
        }
    }
}
