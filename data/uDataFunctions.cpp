/*
 * Checks dates and mail fields for data entry and gathers the mail addresses of an organisation,
 * through one shared object. The date checks only warn: they leave the field as it is and return
 * nothing to the caller. Address lookups run on the object's single query, which is closed before
 * each new use, so a lookup must finish before the next begins. Staff addresses are read from a
 * resource once, kept, and added to each list of addresses found. The shared object is made at
 * first use and belongs to the application object.
 */
#include "data/uDataFunctions.h"

#include "data/uDB.h"
#include "data/uEntities.h"
#include "data/uResources.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "platform/dataset/DataSet.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StringList.h"

#include <QCoreApplication>
#include <QPointer>

namespace {

// Without a dialogs object the message is dropped silently, so no check may rely on the user
// having seen it.
void Tell(const QString &aMessage)
{
    if (TvqGlobalDialogs *dialogs = GlobalDialogs())
        dialogs->ShowMessage(aMessage);
}

bool Blank(const TField &aField)
{
    return aField.IsNull() || aField.AsString().trimmed().isEmpty();
}

QDateTime StartOfToday()
{
    return QDateTime(QDate::currentDate(), QTime(0, 0));
}

// Each address as the mail header wants it: a "<" form as it stands (commas would split the list),
// else a name of at most 40 characters with the address in angle brackets.
const QString EmailsSQL = QStringLiteral(
    " SELECT CASE WHEN LOCATE('<', E.Email) > 0 THEN REPLACE(E.Email, ',', ' ') "
    " WHEN NOT E.Memo IS NULL THEN CONCAT(LEFT(E.Memo, 40), ' <', REPLACE(E.Email, ',', ' '), '>') "
    " ELSE CONCAT(LEFT(O.Name, 40), ' <', E.Email, '>') END AS Email "
    " FROM EmailAddresses E JOIN Organisations O ON O.ID = E.LinkID "
    " WHERE E.LinkTable = 'Organisations' AND E.LinkID = :ID1 AND LOCATE('@', E.Email) > 0 AND E.\"Current\" "
    "= true "
    " UNION "
    " SELECT CASE WHEN LOCATE('<', E.Email) > 0 THEN REPLACE(E.Email, ',', ' ') "
    " WHEN NOT E.Memo IS NULL THEN CONCAT(LEFT(E.Memo, 40), ' <', REPLACE(E.Email, ',', ' '), '>') "
    " ELSE CONCAT(LEFT(P.FullName, 40), ' <', E.Email, '>') END AS Email "
    " FROM EmailAddresses E JOIN People P ON P.ID = E.LinkID "
    " WHERE E.LinkTable = 'People' AND P.OrganisationsID = :ID2 AND LOCATE('@', E.Email) > 0 "
    " AND P.\"Current\" = true AND E.\"Current\" = true ");

// A QPointer turns null by itself when its object is destroyed, so DataFunctions can tell a
// deleted object from a living one.
QPointer<TvqDataFunctions> &Instance()
{
    static QPointer<TvqDataFunctions> instance;
    return instance;
}

} // namespace

TvqDataFunctions::TvqDataFunctions(QObject *aOwner) : QObject(aOwner), Q(new TvqQuery(this)) {}

TvqDataFunctions::~TvqDataFunctions() = default;

// The limits are counted from today's midnight and belong to the range: a date exactly 365 days
// ahead at 00:00 passes, one 366 days ahead is told.
void TvqDataFunctions::DateInSensibleRange(TField &aField)
{
    if (Blank(aField))
        return;
    const QDateTime value = aField.AsDateTime();
    const QDateTime today = StartOfToday();
    if (value < today.addDays(-365) || value > today.addDays(365))
        Tell(
            QStringLiteral("Date is more than 1 year in the future or past ... are you sure this is right?"));
}

void TvqDataFunctions::DateInRangeAndWorkingDay(TField &aField)
{
    if (Blank(aField))
        return;
    DateInSensibleRange(aField);
    // Qt numbers the days from Monday as 1 to Sunday as 7, so 6 and above is the weekend. A Sunday
    // two years ahead brings both messages, one after the other.
    if (aField.AsDateTime().date().dayOfWeek() >= Qt::Saturday)
        Tell(QStringLiteral("NOTE: You have requested a date which is Saturday or Sunday"));
}

void TvqDataFunctions::DateNotInFuture(TField &aField)
{
    if (!Blank(aField) && aField.AsDateTime() > StartOfToday())
        Tell(QStringLiteral("This date should not be in the future, please change."));
}

// The list is kept once it has text, so a later change to the resource is not seen by this object.
// While it is blank, each call made with a connection looks it up again.
QString TvqDataFunctions::StaffEmails()
{
    if (FStaffEmails.trimmed().isEmpty() && DBConnected) {
        // An empty list is the firm's choice (no staff copied in); only a missing row is told.
        if (TvqResource *res = ResourceByName(QStringLiteral("StaffEmails")); res && !res->ResName.isEmpty())
            FStaffEmails = res->SQLStr;
        else
            Tell(QStringLiteral(
                "No \"System Resource\" record has been added for \"StaffEmails\".\rPlease add this "
                "resource so the system has a list of staff email addresses to add to system emails."));
    }
    return FStaffEmails;
}

// An id of zero or less makes the user pick an organisation, and the picked id is written back to
// the caller's variable. The result has no value when no address was found or the query failed, so
// callers must test it before use.
std::optional<QStringList> TvqDataFunctions::EmailsForOrganisation(int &aOrganisationsID)
{
    if (aOrganisationsID <= 0)
        if (TvqBusinessObject *bo = BusinessObjectByName(QStringLiteral("Organisations")))
            aOrganisationsID = bo->PickID();
    std::optional<QStringList> result;
    try {
        Q->CloseUnprepare();
        Q->SetSQL(EmailsSQL);
        Q->ParamByName(QStringLiteral("ID1"))->SetAsInteger(aOrganisationsID);
        Q->ParamByName(QStringLiteral("ID2"))->SetAsInteger(aOrganisationsID);
        Q->Open();
        if (!Q->IsEmpty()) {
            TStringList list;
            for (Q->First(); !Q->Eof(); Q->Next())
                list.Add(Q->FieldByName(QStringLiteral("Email"))->AsString());
            // Staff are added only to a list that already has an address of the organisation; they
            // never make up a result alone.
            if (const QString staffList = StaffEmails(); !staffList.trimmed().isEmpty()) {
                TStringList staff;
                staff.SetCommaText(staffList);
                // Joining both lists as comma text and parsing the whole again makes every staff
                // address an item of its own, after the organisation's.
                list.SetCommaText(list.CommaText() + QStringLiteral(", ") + staff.CommaText());
            }
            result = list.ToStringList();
        } else {
            // The query is used again to find out why there was no address: either the
            // organisation does not exist, or it has none entered.
            Q->CloseUnprepare();
            Q->SetSQL(QStringLiteral("SELECT FullName FROM Organisations WHERE ID = :ID "));
            Q->ParamByName(QStringLiteral("ID"))->SetAsInteger(aOrganisationsID);
            Q->Open();
            if (Q->IsEmpty())
                Tell(Format(
                    QStringLiteral(
                        "Organisation passed in does not seem to exist, ID %d.\r\nUnable to send email."),
                    {aOrganisationsID}));
            else
                Tell(Format(QStringLiteral(
                                "No email address has been entered on the system for %s. \r\nPlease add one "
                                "and try again."),
                            {Q->FieldByName(QStringLiteral("FullName"))->AsString()}));
        }
    } catch (const std::exception &e) {
        MessageLogSQLError(Q->SQL(), ExceptionMessage(e), true, true);
    }
    Q->CloseUnprepare();
    return result;
}

void TvqDataFunctions::RemoveProblematicCommaAtStopChars(TDataSet &aDataset, const QString &aFieldName)
{
    TField *f = aDataset.FieldByName(aFieldName);
    QString value = f->AsString();
    // Leaves before writing when there is nothing to remove, so a good value is not set again and
    // no message appears. Otherwise "A. Smith, Ltd" becomes "A Smith Ltd".
    if (!value.contains(u',') && !value.contains(u'.') && !value.contains(u'@'))
        return;
    value.remove(u',').remove(u'.').remove(u'@');
    f->SetAsString(value);
    ShowTimedMessage(
        Format(QStringLiteral("Problematic comma, full-stop and \"@\" characters removed from %s field, "
                              "as it would have caused problems sending emails."),
               {aFieldName}));
}

// Returns null once the application is exiting and no object exists, so callers must check the
// pointer.
TvqDataFunctions *DataFunctions()
{
    QPointer<TvqDataFunctions> &instance = Instance();
    if (!instance && !AppExiting) {
        instance = new TvqDataFunctions(QCoreApplication::instance());
        // The release looks the object up again when it runs instead of keeping the pointer. If
        // the application object has deleted it by then, this deletes null, which does nothing.
        RegisterSharedObjectRelease(QStringLiteral("DataFunctions"), [] { delete Instance().data(); });
    }
    return instance;
}
