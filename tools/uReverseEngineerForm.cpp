/*
 * Shows a dialog of tick boxes and turns the ticked ones into one SQL script that rebuilds those
 * parts of the connected database. The choices live in the check boxes themselves, which the
 * Include getters and setters read and write. CreationScript checks the number fields, opens the
 * database and appends the sections in a fixed order: PartText copies CREATE statements from the
 * server's catalogue, MinimalTablesText supplies a fixed text, and the database object writes the
 * data rows. Statements end in "!" or, for now, in "$$", which the last step turns into "!".
 */
#include "tools/uReverseEngineerForm.h"

#include "data/uDB.h"
#include "data/uDBLogOn.h"
#include "data/uPasswordHash.h"
#include "data/uQuery.h"
#include "data/uSystemDB.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "platform/engine/Engine.h"
#include "platform/rtl/DateFormats.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"

#include <QCheckBox>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Script lines end in a bare carriage return, which also ends the "--" comment lines.
const QChar CR = u'\r';

// This list splits the tables into two parts: those named here form the framework section, and the
// rest fall under "All Other Tables". Adding a name moves that table from one section to the
// other. Organisations and People aren't in it, so they come with the other tables as well as with
// the minimal ones.
const QStringList &FrameworkTables()
{
    static const QStringList names{
        QStringLiteral("Addresses"), QStringLiteral("BusinessObjects"), QStringLiteral("Comments"),
        QStringLiteral("Countries"), QStringLiteral("EditHistory"),     QStringLiteral("EmailAddresses"),
        QStringLiteral("FileNotes"), QStringLiteral("HelpItems"),       QStringLiteral("Images"),
        QStringLiteral("Links"),     QStringLiteral("Phones"),          QStringLiteral("Regions"),
        QStringLiteral("Resources"), QStringLiteral("Searches"),        QStringLiteral("Status"),
        QStringLiteral("Types")};
    return names;
}

// " WHERE Type IN ('Table') AND [NOT ]DropSQL IN ('DROP TABLE "Addresses"', ...)".
QString FrameworkTablesCondition(bool aNot)
{
    // Tables are recognised by the text of their DROP statement, which must equal the catalogue's
    // DropSQL exactly. "Types" becomes the literal 'DROP TABLE "Types"'. If the quoting differed,
    // nothing would match: the framework section would be empty and the other section would hold
    // every table.
    QStringList drops;
    for (const QString &name : FrameworkTables())
        drops << TEngineConnection::QuoteString(QStringLiteral("DROP TABLE ") +
                                                TEngineConnection::QuoteIdentifier(name));
    // NOT binds more tightly than AND, so it turns round only the IN list, and both forms still
    // select tables alone. A row whose DropSQL is NULL satisfies neither form.
    return QStringLiteral(" WHERE Type IN ('Table') AND ") + (aNot ? QStringLiteral("NOT ") : QString()) +
           QStringLiteral("DropSQL IN (") + drops.join(QStringLiteral(", ")) + u')';
}

QString Banner()
{
    return QStringLiteral("-- FRAMEWORK CREATE SCRIPT                 --") + CR;
}

// Sections that create objects begin with this line, because an earlier section may have left the
// session running the script in another database. For a database named Sales it gives USE "Sales"!
// and a blank line.
QString UseLine(const QString &aDatabase)
{
    return Format(QStringLiteral("USE \"%s\"!"), {aDatabase}) + CR + CR;
}

// The session is in aDatabase while the guard lives, and back in its own database afterwards.
class TDatabaseSwitch
{
  public:
    // Notes the current database before any switch. If SetDatabase throws here, the object was
    // never completed, so its destructor doesn't run.
    TDatabaseSwitch(TEngineConnection &aConnection, const QString &aDatabase)
        : FConnection(aConnection), FBefore(aConnection.Database())
    {
        // A switch to the database the session is already in is skipped.
        if (aDatabase != FBefore)
            FConnection.SetDatabase(aDatabase);
    }
    ~TDatabaseSwitch()
    {
        // Runs also while an exception from a query is passing through. A destructor that lets a
        // second exception out ends the program, so everything is caught here.
        try {
            if (FConnection.Database() != FBefore)
                FConnection.SetDatabase(FBefore);
        } catch (...) {
            // A lost session is reported by the next statement.
        }
    }
    // A copy would switch the session back a second time, at the end of its own life, so copying
    // is ruled out.
    TDatabaseSwitch(const TDatabaseSwitch &) = delete;
    TDatabaseSwitch &operator=(const TDatabaseSwitch &) = delete;

  private:
    // Held by reference: the connection must outlive the guard.
    TEngineConnection &FConnection;
    QString FBefore;
};

// The texts of a one-column query joined in code: the server's own joining cuts long texts.
QString JoinedTexts(TEngineConnection &aConnection, const QString &aSQL, const QString &aSeparator)
{
    // NULL texts are left out, so they don't produce empty statements between separators. The
    // separator stands only between texts, so the caller has to end the last one itself.
    QStringList texts;
    for (const auto &row : aConnection.Query(aSQL).Rows)
        if (!row.value(0).isNull())
            texts << row.value(0).toString();
    return texts.join(aSeparator);
}

} // namespace

TfrmReverseEngineer::TfrmReverseEngineer(QWidget *aOwner) : TvqForm(aOwner, QStringLiteral("ReverseEngineer"))
{
    setWindowTitle(QStringLiteral("Reverse Engineer Database"));
    // The form's own layout holds its toolbar; the dialog's controls go below it.
    auto *body = new QWidget(this);
    // Falls back to a new layout when the form has none, so the body always has a place.
    if (QLayout *own = TvqForm::layout())
        own->addWidget(body);
    else
        (new QVBoxLayout(this))->addWidget(body);
    auto *layout = new QVBoxLayout(body);
    auto *heading = new QLabel(QStringLiteral("Include"), this);
    // Works on a copy of the label's own font, so that only the weight changes and family and size
    // stay as they were.
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
    auto *note =
        new QLabel(QStringLiteral("Tick the boxes to select which parts of the App database you want to "
                                  "use in the resulting reverse-engineered script."),
                   this);
    note->setWordWrap(true);
    layout->addWidget(note);
    auto *grid = new QGridLayout;
    layout->addLayout(grid);
    // The lambda below captures this counter by reference and raises it once per box, so the order
    // of the calls is the order on screen: the system database box is row 0, the UID box row 1.
    int row = 0;
    const auto box = [&](const QString &aCaption, bool aTicked, QLineEdit **aEdit = nullptr,
                         const QString &aEditText = QString(), const QString &aEditHint = QString()) {
        auto *check = new QCheckBox(aCaption, this);
        check->setChecked(aTicked);
        grid->addWidget(check, row, 0);
        // Boxes that need a number pass the address of the member that is to hold the edit field.
        // The field then sits in column 1 beside its box; other boxes leave that column empty.
        if (aEdit) {
            *aEdit = new QLineEdit(aEditText, this);
            (*aEdit)->setToolTip(aEditHint);
            (*aEdit)->setMaximumWidth(120);
            grid->addWidget(*aEdit, row, 1);
        }
        ++row;
        return check;
    };
    // The second argument is the starting tick. A dialog left as it opens asks for the UID value,
    // functions, framework tables, minimal tables and data rows, and for none of the rest.
    cbSystemDBCreate = box(QStringLiteral("SystemDB  Create Script"), false);
    cbUID = box(QStringLiteral("Set a Starting Value for UID Function"), true, &edtUIDValue,
                QStringLiteral("10000"),
                QStringLiteral("Enter a starting value for the first UID to be used on this computer"));
    // Qt takes a single "&" in a caption as a shortcut mark, so it is doubled to show one.
    cbIF = box(QStringLiteral("Functions && Procedures"), true);
    cbIFT = box(QStringLiteral("Framework Tables"), true);
    // This box and cbBOT start as opposites, which the two click handlers below then keep up.
    cbMBO = box(QStringLiteral("Minimal \"Other Tables\""), true);
    cbMBO->setToolTip(QStringLiteral("Create scripts for all \"minimal\" tables to run an App. Select this "
                                     "OR \"All other Tables ...\" not both"));
    cbBOT = box(QStringLiteral("All Other Tables"), false);
    cbBOT->setToolTip(QStringLiteral("Create scripts for all \"non framework\" tables. Select this OR "
                                     "\"Minimal Business Objects\" not both"));
    cbV = box(QStringLiteral("Views"), false);
    cbSJ = box(QStringLiteral("Stores && Jobs"), false);
    chSRS = box(QStringLiteral("Create Server Replication Stores"), false, &edtReplicationStores,
                QStringLiteral("1"), QStringLiteral("Enter the number of user-download-stores to create"));
    cbFTR = box(QStringLiteral("Add Data Rows"), true);
    // Exactly one of the two table choices: a click on either sets the other to its opposite.
    connect(cbMBO, &QCheckBox::clicked, this, [this] { cbBOT->setChecked(!cbMBO->isChecked()); });
    // The clicked signal comes from the user and not from setChecked, so the two handlers don't
    // set each other off. For the same reason the pair isn't kept in step when code calls
    // SetIncludeMinimalTables or SetIncludeAllOtherTables: such a caller must set both.
    connect(cbBOT, &QCheckBox::clicked, this, [this] { cbMBO->setChecked(!cbBOT->isChecked()); });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnExecute = new QPushButton(QStringLiteral("Execute"), this);
    // As the default button it also answers the Enter key.
    btnExecute->setDefault(true);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnExecute);
    layout->addLayout(buttons);
    // The flag is set before accept() ends the dialog, so code that was waiting for the dialog
    // finds it already correct. The Cancel handler keeps the same order.
    connect(btnExecute, &QPushButton::clicked, this, [this] {
        ExecuteClicked = true;
        accept();
    });
    connect(btnCancel, &QPushButton::clicked, this, [this] {
        ExecuteClicked = false;
        reject();
    });
}

// Like the other getters, this reads the box at the moment of the call. CreationScript asks them
// again for each section, so the boxes must not change while it runs.
bool TfrmReverseEngineer::IncludeSystemDBCreate() const
{
    return cbSystemDBCreate->isChecked();
}
// Like the other setters, this changes one box only and runs no click handler.
void TfrmReverseEngineer::SetIncludeSystemDBCreate(bool aValue)
{
    cbSystemDBCreate->setChecked(aValue);
}
// While this is ticked, CreationScript needs an integer in edtUIDValue and otherwise returns an
// empty script.
bool TfrmReverseEngineer::IncludeUIDStartValue() const
{
    return cbUID->isChecked();
}
void TfrmReverseEngineer::SetIncludeUIDStartValue(bool aValue)
{
    cbUID->setChecked(aValue);
}
bool TfrmReverseEngineer::IncludeFuncProcs() const
{
    return cbIF->isChecked();
}
void TfrmReverseEngineer::SetIncludeFuncProcs(bool aValue)
{
    cbIF->setChecked(aValue);
}
bool TfrmReverseEngineer::IncludeFrameworkTables() const
{
    return cbIFT->isChecked();
}
void TfrmReverseEngineer::SetIncludeFrameworkTables(bool aValue)
{
    cbIFT->setChecked(aValue);
}
// Besides adding the Organisations and People section, this choice makes CreationScript append
// DELETE statements after the data rows, for rows that refer to tables the new database lacks.
bool TfrmReverseEngineer::IncludeMinimalTables() const
{
    return cbMBO->isChecked();
}
void TfrmReverseEngineer::SetIncludeMinimalTables(bool aValue)
{
    cbMBO->setChecked(aValue);
}
bool TfrmReverseEngineer::IncludeAllOtherTables() const
{
    return cbBOT->isChecked();
}
void TfrmReverseEngineer::SetIncludeAllOtherTables(bool aValue)
{
    cbBOT->setChecked(aValue);
}
bool TfrmReverseEngineer::IncludeViews() const
{
    return cbV->isChecked();
}
void TfrmReverseEngineer::SetIncludeViews(bool aValue)
{
    cbV->setChecked(aValue);
}
bool TfrmReverseEngineer::IncludeStoresJobs() const
{
    return cbSJ->isChecked();
}
void TfrmReverseEngineer::SetIncludeStoresJobs(bool aValue)
{
    cbSJ->setChecked(aValue);
}
// Needs an integer in edtReplicationStores, which sets how many numbered download stores are
// written.
bool TfrmReverseEngineer::IncludeServerReplicationStores() const
{
    return chSRS->isChecked();
}
void TfrmReverseEngineer::SetIncludeServerReplicationStores(bool aValue)
{
    chSRS->setChecked(aValue);
}
// The rows go into framework tables, so the database that runs the script must have these tables,
// either already or from the framework section.
bool TfrmReverseEngineer::IncludeFTRows() const
{
    return cbFTR->isChecked();
}
void TfrmReverseEngineer::SetIncludeFTRows(bool aValue)
{
    cbFTR->setChecked(aValue);
}

// Returns the CREATE statements of the catalogue rows that aCondition selects in aDatabase; an
// empty condition takes every object there. On an error it logs the statement and returns just two
// line ends, so the rest of the script is still made, without this part.
QString TfrmReverseEngineer::PartText(TEngineConnection &aConnection, const QString &aDatabase,
                                      const QString &aCondition)
{
    // Sorting by name gives a steady order but takes no account of which table refers to which.
    // That is why the foreign keys are gathered separately below.
    const QString sql =
        QStringLiteral(
            " SELECT \"Type\", \"Name\", \"CreateSQL\", \"PostCreateSQL\" FROM Information.SchemaObjects ") +
        aCondition + QStringLiteral(" ORDER BY \"Type\", \"Name\"");
    try {
        // Declared inside the try block, so on an exception the session is back in its own
        // database before the handler logs the error.
        TDatabaseSwitch inDatabase(aConnection, aDatabase);
        const TEngineResult objects = aConnection.Query(sql);
        // A table's triggers follow it: without them a new row gets no ID.
        QHash<QString, QStringList> triggers;
        // Triggers are fetched only if the part holds a table; for views or functions the second
        // query is saved.
        bool tables = false;
        for (const auto &row : objects.Rows)
            tables = tables || row.value(0).toString() == QLatin1String("Table");
        // One query reads the triggers of all tables in the database and files them by table name.
        // Within a table they keep the query's order: time, then action, then name.
        if (tables)
            for (const auto &row : aConnection
                                       .Query(QStringLiteral(" SELECT \"TableName\", \"CreateSQL\" FROM "
                                                             "Information.Triggers ORDER BY \"TableName\", "
                                                             "\"ActionTime\", \"ActionType\", \"Name\""))
                                       .Rows)
                triggers[row.value(0).toString()] << row.value(1).toString();
        QStringList creates, postCreates;
        // An object without CREATE text is passed over whole, along with its triggers and its
        // later statements.
        for (const auto &row : objects.Rows) {
            if (row.value(2).isNull())
                continue;
            // "$$" marks the end of a statement until CreationScript replaces it with "!".
            QString create = row.value(2).toString() + QStringLiteral("$$");
            // Each trigger is a statement of its own, placed right after its table. A table
            // without triggers gets an empty list from value(), and nothing is added.
            if (row.value(0).toString() == QLatin1String("Table"))
                for (const QString &trigger : triggers.value(row.value(1).toString()))
                    create += QString(CR) + CR + trigger + QStringLiteral("$$");
            creates << create;
            // Foreign keys once every table of the part exists.
            if (!row.value(3).isNull())
                postCreates << QStringLiteral("----------") + CR + row.value(3).toString() +
                                   QStringLiteral("$$");
        }
        // With tables A and B, where B has a foreign key, the text runs: A's CREATE, B's CREATE, a
        // line of dashes, then the statement adding B's key. By then A and B both exist, whichever
        // name sorts first.
        QString text = creates.join(QString(CR) + CR);
        if (!postCreates.isEmpty())
            text += QString(CR) + CR + postCreates.join(QString(CR) + CR);
        return text + CR + CR;
    } catch (const std::exception &e) {
        MessageLogSQLError(sql, ExceptionMessage(e));
        return QString(CR) + CR;
    }
}

// Writes the comment block at the top of the script, with one entry per ticked box it knows.
// aUIDStart is used only when the UID box is ticked.
QString TfrmReverseEngineer::HeaderBlock(int aUIDStart) const
{
    // Every line begins with "--", and an added line must do the same, or the database would read
    // it as SQL. Longer sentences are therefore split over several commented lines.
    QStringList lines{QStringLiteral(
        "-- THIS SCRIPT INCLUDES STATEMENTS TO ADD THE FOLLOWING ELEMENTS TO AN BREVAN DATABASE: --")};
    if (IncludeUIDStartValue())
        lines << QStringLiteral("--  * UID Start Value  --")
              << QStringLiteral(
                     "--    The \"UIDGenerator\" system table sets the unique ID values for every row in "
                     "every data-table.")
              << Format(QStringLiteral("--  For this system these values will start from: %d. "), {aUIDStart})
              << QStringLiteral(
                     "--    NOTE: IF THIS IS A MULTI-SITE SYSTEM, EVERY SERVER INSTANCE MUST HAVE A "
                     "UNIQUE UID-RANGE.");
    if (IncludeFuncProcs())
        lines << QStringLiteral("--  * Database Functions and Procedures  --")
              << QStringLiteral(
                     "--    These are used in all computation and generation of values in the system, "
                     "as well as providing ")
              << QStringLiteral("--    many basic features of the system.");
    if (IncludeFrameworkTables())
        lines << QStringLiteral("--  * Framework Data-tables --")
              << QStringLiteral("--    These are the data-tables that hold details of the BusinessObjects "
                                "structural aspects of the ")
              << QStringLiteral("--    system. ");
    if (IncludeAllOtherTables())
        lines << QStringLiteral("--  * Data-tables  --")
              << QStringLiteral("--    These hold the actual business-data of your system.");
    if (IncludeViews())
        lines << QStringLiteral("--  * Views  --")
              << QStringLiteral("--    These are SQL statements that return useful data from the database");
    if (IncludeStoresJobs())
        lines << QStringLiteral("--  * Stores and Jobs  --")
              << QStringLiteral(
                     "--    Stores are folders where the system can store files such as back-up files "
                     "or update-files. ")
              << QStringLiteral(
                     "--    Jobs are SQL code that run automatically allowing the system to undertake "
                     "actions such as ")
              << QStringLiteral("--    backups, updates etc.");
    if (IncludeFTRows())
        lines << QStringLiteral("--  * Framework table data  --")
              << QStringLiteral("--    This is the actual data to define your system. ")
              << QStringLiteral("--    Note that data for Addresses, Comments, EditHistory, EmailAddresses, "
                                "FilesNotes, HelpItems, ")
              << QStringLiteral("--    Images, Links, Phones and Regions are not added.");
    // Joins the lines and leaves two blank lines before the first section.
    return lines.join(CR) + CR + CR + CR;
}

// Returns the finished script, or an empty string after telling the user why there is none. Both
// number fields are checked before the database is opened, so a typing mistake costs no
// connection.
QString TfrmReverseEngineer::CreationScript()
{
    TvqDBObject *db = DBObject();
    if (IncludeUIDStartValue() && !TvqFrameworkFunctions::IsInteger(edtUIDValue->text())) {
        ShowMessageOrTrace(
            QStringLiteral("You have asked to \"Set Starting value for UID function\", but there is "
                           "no number in the UID-Value edit-field.") +
            CR + QStringLiteral("Please amend this and try again"));
        return QString();
    }
    if (IncludeServerReplicationStores() && !TvqFrameworkFunctions::IsInteger(edtReplicationStores->text())) {
        ShowMessageOrTrace(
            QStringLiteral("You have asked to \"Create Server Replication Stores\", but there is "
                           "no number in the replication-stores edit-field.") +
            CR + QStringLiteral("Please amend this and try again"));
        return QString();
    }
    // AutoOpen may leave the database closed, so the connection is taken only after Connected()
    // confirms it.
    db->AutoOpen();
    TEngineConnection *c = db->Connected() ? db->Connection() : nullptr;
    if (!c) {
        ShowMessageOrTrace(QStringLiteral("Not connected to the database, cannot create the script."));
        return QString();
    }
    // Surrounding blanks and quotes are removed first, so '10000' in quotes gives 10000. toInt
    // gives 0 for a number too large for an int.
    const int uidStart =
        IncludeUIDStartValue() ? edtUIDValue->text().trimmed().remove(u'\'').remove(u'"').toInt() : 0;
    // Read once, before PartText moves the session about, so that all later sections name the same
    // database.
    const QString D = c->Database();
    db->ExecQ()->CloseUnprepare();

    // The header is built from the same boxes as the sections below, so a new section needs its
    // entry in HeaderBlock too.
    QString script = QStringLiteral("-- MULTI PART DATABASE CREATION SQL SCRIPT --") + CR +
                     Format(QStringLiteral("-- GENERATED: \"%s\"                           --"),
                            {DateToStr(QDate::currentDate())}) +
                     CR + CR + HeaderBlock(uidStart);
    ShowTimedMessage(QStringLiteral("Generating CREATE SQL statements ... may take some time"));

    // The empty condition takes every kind of object in the system database, not only its tables.
    if (IncludeSystemDBCreate())
        script += QStringLiteral("-- !!! NOTE YOU WILL NEED TO SWITCH TO THE \"SystemDB\" DATABASE !!! --") +
                  CR + QStringLiteral("USE SystemDB!") + CR + CR + PartText(*c, SystemDBName, QString());
    if (IncludeUIDStartValue()) {
        // The generator is a table of the system database, whichever database the script is in.
        const qint64 next = (qint64(uidStart) + 1000000) / 1000000 * 1000000;
        // The second value is the next multiple of 1000000 strictly above the start: 10000 gives
        // 1000000, and 1000000 itself gives 2000000. The sum is made in 64 bits because a start
        // close to the largest int would overflow when a million is added.
        script += QStringLiteral("--  DEFAULT UID VALUES ADDED --") + CR +
                  Format(QStringLiteral(" INSERT INTO %s.\"UIDGenerator\" (UID, NextMaxUID) "),
                         {TEngineConnection::QuoteIdentifier(SystemDBName)}) +
                  CR + Format(QStringLiteral(" VALUES(%d, %d)! "), {uidStart, next}) + CR + CR;
    }
    // Functions come before the tables because later parts call them: the INSERT in the minimal
    // tables section runs UID(), both directly and in no other way than by that name. If this box
    // is unticked, the target database must already have that function.
    if (IncludeFuncProcs())
        script += Banner() + Format(QStringLiteral("-- \"%s\" FUNCTIONS AND PROCEDURES    --"), {D}) + CR +
                  CR + UseLine(D) +
                  PartText(*c, D, QStringLiteral(" WHERE Type IN ('Function', 'Procedure') "));
    // Comes before the minimal tables, whose foreign keys refer to Types, Regions, Status and
    // Countries. Those tables must exist when the keys are added.
    if (IncludeFrameworkTables())
        script += Banner() + CR + Format(QStringLiteral("-- \"%s\" FRAMEWORK TABLES            --"), {D}) +
                  CR + CR + UseLine(D) + PartText(*c, D, FrameworkTablesCondition(false));
    if (IncludeMinimalTables()) {
        // The script receives the hash and not the password. With no default password the hash
        // stays empty, and MinimalTablesText then writes NULL.
        const QString password = DefaultLogOnPassword();
        script += Banner() + CR + QStringLiteral("-- MINIMAL TABLES: Organisations and People --") + CR + CR +
                  UseLine(D) + MinimalTablesText(password.isEmpty() ? QString() : HashPassword(password));
    }
    // Takes every table the framework section leaves out, through the same condition with NOT.
    if (IncludeAllOtherTables())
        script += Banner() + CR + Format(QStringLiteral("-- \"%s\" ALL OTHER TABLES            --"), {D}) +
                  CR + CR + UseLine(D) + PartText(*c, D, FrameworkTablesCondition(true));
    // Views select from tables, so they follow the table sections.
    if (IncludeViews())
        script += Banner() + CR + Format(QStringLiteral("-- \"%s\" DATABASE VIEWS           --"), {D}) + CR +
                  CR + UseLine(D) + PartText(*c, D, QStringLiteral(" WHERE Type IN ('View') "));
    if (IncludeStoresJobs()) {
        try {
            // Ends one statement and starts the next. Two stores A and B give A, "! ", a blank
            // line and B; the "!" of the last one is added where the section is put together.
            const QString separator = QStringLiteral("! ") + CR + CR;
            const QString stores = JoinedTexts(
                *c, QStringLiteral(" SELECT CreateSQL FROM Configuration.Stores ORDER BY Name"), separator);
            // Added before the jobs are read, so if the jobs query fails the script still holds
            // the stores.
            script += Banner() + CR +
                      Format(QStringLiteral("-- \"%s\" DATABASE STORES                  --"), {D}) + CR + CR +
                      stores + u'!' + CR + CR;
            const QString jobs = JoinedTexts(
                *c, QStringLiteral(" SELECT CreateSQL FROM Configuration.Jobs ORDER BY Name"), separator);
            script += Banner() + CR +
                      Format(QStringLiteral("-- \"%s\" DATABASE JOBS                    --"), {D}) + CR + CR +
                      jobs + u'!' + CR + CR;
        } catch (const std::exception &e) {
            // A failed query is logged, and the script goes on with the next section.
            MessageLogSQLError(QStringLiteral("Configuration.Stores, Configuration.Jobs"),
                               ExceptionMessage(e));
        }
    }
    // These stores are written from fixed text and not read from the server, so they are the same
    // for every database.
    if (IncludeServerReplicationStores()) {
        script +=
            QStringLiteral(" CREATE STORE \"ExeFiles\" AS LOCAL PATH 'Stores\\ExeFiles'! ") + CR +
            QStringLiteral(" CREATE STORE \"Uploads\" AS ") + CR +
            QStringLiteral(" LOCAL PATH 'Stores\\Uploads'! ") + CR + QStringLiteral("  ") + CR +
            QStringLiteral(" CREATE STORE \"Downloads\" AS ") + CR +
            QStringLiteral(" LOCAL PATH 'Stores\\Downloads'! ") + CR + QStringLiteral("  ") + CR +
            QStringLiteral(" --Individual DL Stores. These need to be amended as the system is extended. ") +
            CR + QStringLiteral("  ") + CR;
        // An entry of 3 writes Downloads-1 to Downloads-3, each with a folder of the same name.
        // Zero or a negative number writes no numbered store, but the three general ones above
        // remain.
        const int stores = edtReplicationStores->text().trimmed().remove(u'\'').remove(u'"').toInt();
        for (int i = 1; i <= stores; ++i)
            script += Format(QStringLiteral(" CREATE STORE \"Downloads-%d\" AS "), {i}) + CR +
                      Format(QStringLiteral(" LOCAL PATH 'Stores\\Downloads-%d'! "), {i}) + CR +
                      QStringLiteral("  ") + CR;
        script += QString(CR) + CR;
    }
    // The INSERT statements follow all sections that create tables, since the rows need their
    // tables first.
    if (IncludeFTRows()) {
        script += db->GenerateInsertRowSQLFromTableName(QStringLiteral("BusinessObjects"), QString(), true);
        script += db->GenerateInsertRowSQLFromTableName(QStringLiteral("Types"), QString(), false);
        script += db->GenerateInsertRowSQLFromTableName(QStringLiteral("Status"), QString(), false);
        script += db->GenerateInsertRowSQLFromTableName(QStringLiteral("Searches"), QString(), true);
        script += db->GenerateInsertRowSQLFromTableName(QStringLiteral("Resources"), QString(), true);
        // Of the tables whose rows are copied, this is the only one whose presence is checked
        // first; a database without it simply adds no rows.
        if (db->TableExists(QStringLiteral("Countries"), true))
            script += db->GenerateInsertRowSQLFromTableName(QStringLiteral("Countries"), QString(), false);
        // The rows come from the full source database, but the new one has few of its tables.
        // These statements delete rows whose table isn't there. They look in Information.Tables
        // when the script runs, so they must follow the INSERTs and judge by the new database.
        // Resources is cleared twice, by LinkTable and by TargetTable. A NULL table name makes the
        // condition NULL, so such a row stays. The settings table of the system database isn't in
        // that list under its qualified name, so Searches and BusinessObjects exempt it.
        if (IncludeMinimalTables()) {
            const auto line = [](const QString &aText) { return aText + CR; };
            script +=
                line(QStringLiteral(" DELETE FROM Searches ")) +
                line(QStringLiteral(" WHERE NOT (LinkTable IN (SELECT Name FROM Information.Tables) OR "
                                    "LinkTable = 'SystemDB.ConfigurationSettings') ! ")) +
                line(QStringLiteral("  ")) + line(QStringLiteral(" DELETE FROM Resources ")) +
                line(QStringLiteral(" WHERE NOT LinkTable IN (SELECT Name FROM Information.Tables)! ")) +
                line(QStringLiteral("  ")) + line(QStringLiteral(" DELETE FROM Resources ")) +
                line(QStringLiteral(" WHERE NOT TargetTable IN (SELECT Name FROM Information.Tables)! ")) +
                line(QStringLiteral("  ")) + line(QStringLiteral(" DELETE FROM Types ")) +
                line(QStringLiteral(" WHERE NOT LinkTable IN (SELECT Name FROM Information.Tables)! ")) +
                line(QStringLiteral("  ")) + line(QStringLiteral(" DELETE FROM Status ")) +
                line(QStringLiteral(" WHERE NOT LinkTable IN (SELECT Name FROM Information.Tables)! ")) +
                line(QStringLiteral("  ")) + line(QStringLiteral(" DELETE FROM BusinessObjects ")) +
                line(QStringLiteral(" WHERE NOT (\"Name\" IN (SELECT \"Name\" FROM Information.Tables) OR "
                                    "\"Name\" = 'SystemDB.ConfigurationSettings') ! ")) +
                CR;
        }
    }
    // Covers the whole script, so a section may end its statements with either mark. It has to
    // come after the last section is added and before the trailing blanks are cut, which relies on
    // the final "!".
    script.replace(QLatin1String("$$"), QLatin1String("!"));
    // Blanks after the last "!" would be a statement of their own, which the runner reports as empty.
    while (!script.isEmpty() && script.back().isSpace())
        script.chop(1);
    db->ExecQ()->CloseUnprepare();
    return script;
}

// Returns fixed SQL for Organisations and People plus one first person; only the password hash
// varies. The two tables refer to each other, so the order matters: Organisations without foreign
// keys, then People with its keys, then the person, and last an ALTER TABLE that adds the keys of
// Organisations.
QString TfrmReverseEngineer::MinimalTablesText(const QString &aPasswordHash)
{
    // Lines end with a blank and CR; the tables as a new database gets them, their keys and triggers
    // included, so rows inserted later get their IDs.
    const QString crlf = QStringLiteral("\r\n");
    // Statements inside a trigger end in ";" and only its END has "!", so the whole trigger
    // reaches the server as one statement. The insert triggers draw a UID when ID is NULL or 0 and
    // keep any other value. The delete triggers clear rows tied by an ID and a table name, a link
    // that no foreign key covers. FullName is computed: name Acme with code AC1 gives "Acme
    // (AC1)", and without a code just "Acme". For a person without a first name, COALESCE drops
    // the blank as well.
    const QStringList lines{
        QStringLiteral("-- BREVAN AUTOMATED SQL FOR MINIMAL BUSINESS OBJECTS -- "),
        QStringLiteral(" "),
        QStringLiteral("-- \"Organisations\" -- "),
        QStringLiteral("-- MAIN CREATE SCRIPT FOR Organisations -- "),
        QStringLiteral("CREATE TABLE \"Organisations\" ( "),
        QStringLiteral("  \"ID\" INT NOT NULL DEFAULT 0, "),
        QStringLiteral("  \"Name\" VARCHAR(40) NOT NULL, "),
        QStringLiteral("  \"OrgCode\" VARCHAR(12) NULL, "),
        QStringLiteral("  \"OrganisationsTypeID\" INT NULL, "),
        QStringLiteral("  \"MainContactID\" INT NULL, "),
        QStringLiteral("  \"RegionsID\" INT NULL, "),
        QStringLiteral("  \"WebsiteAddress\" VARCHAR(200) NULL COMMENT '[Properties]") + crlf +
            QStringLiteral("URL=1', "),
        QStringLiteral("  \"Memo\" LONGTEXT NULL, "),
        QStringLiteral("  \"StatusID\" INT NULL, "),
        QStringLiteral("  \"CountriesID\" INT NULL, "),
        QStringLiteral("  \"DateCreated\" DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP, "),
        QStringLiteral("  \"Current\" TINYINT(1) NOT NULL DEFAULT 1, "),
        QStringLiteral(
            "  \"FullName\" VARCHAR(80) AS (CONCAT(\"Name\", IF(\"OrgCode\" IS NULL, '', CONCAT(' (', "
            "\"OrgCode\", ')')))) PERSISTENT, "),
        QStringLiteral("  CONSTRAINT \"PK_Organisations\" PRIMARY KEY (\"ID\"), "),
        QStringLiteral("  KEY \"Name\" (\"Name\"), "),
        QStringLiteral("  KEY \"OrganisationsTypeID\" (\"OrganisationsTypeID\"), "),
        QStringLiteral("  KEY \"MainContactID\" (\"MainContactID\"), "),
        QStringLiteral("  KEY \"RegionsID\" (\"RegionsID\"), "),
        QStringLiteral("  KEY \"StatusID\" (\"StatusID\"), "),
        QStringLiteral("  KEY \"CountriesID\" (\"CountriesID\") "),
        QStringLiteral("--OTHER CONSTRAINTS CREATED LATER ONCE CONSTRAINING TABLES EXIST  "),
        QStringLiteral(") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci! "),
        QStringLiteral(" "),
        QStringLiteral(
            "CREATE TRIGGER \"Organisations_UID\" BEFORE INSERT ON \"Organisations\" FOR EACH ROW "),
        QStringLiteral("BEGIN "),
        QStringLiteral("  IF NEW.\"ID\" IS NULL OR NEW.\"ID\" = 0 THEN "),
        QStringLiteral("    SET NEW.\"ID\" = \"UID\"(); "),
        QStringLiteral("  END IF; "),
        QStringLiteral("END! "),
        QStringLiteral(" "),
        QStringLiteral(
            "CREATE TRIGGER \"Organisations_CascadeLinkTableDeletes\" BEFORE DELETE ON \"Organisations\" "
            "FOR EACH ROW "),
        QStringLiteral("BEGIN "),
        QStringLiteral(
            "  DELETE FROM \"Images\" WHERE \"LinkID\" = OLD.\"ID\" AND \"LinkTable\" = 'Organisations'; "),
        QStringLiteral(
            "  DELETE FROM \"Comments\" WHERE \"LinkID\" = OLD.\"ID\" AND \"LinkTable\" = 'Organisations'; "),
        QStringLiteral("  DELETE FROM \"FileNotes\" WHERE \"LinkID\" = OLD.\"ID\" AND \"LinkTable\" = "
                       "'Organisations'; "),
        QStringLiteral("  DELETE FROM \"Addresses\" WHERE \"LinkID\" = OLD.\"ID\" AND \"LinkTable\" = "
                       "'Organisations'; "),
        QStringLiteral("  DELETE FROM \"EmailAddresses\" WHERE \"LinkID\" = OLD.\"ID\" AND \"LinkTable\" = "
                       "'Organisations'; "),
        QStringLiteral(
            "  DELETE FROM \"Phones\" WHERE \"LinkID\" = OLD.\"ID\" AND \"LinkTable\" = 'Organisations'; "),
        QStringLiteral(
            "  DELETE FROM \"Links\" WHERE \"EndID\" = OLD.\"ID\" AND \"EndTable\" = 'Organisations'; "),
        QStringLiteral(
            "  DELETE FROM \"Links\" WHERE \"StartID\" = OLD.\"ID\" AND \"StartTable\" = 'Organisations'; "),
        QStringLiteral("END! "),
        QStringLiteral(" "),
        QStringLiteral("-- \"People\" -- "),
        QStringLiteral("-- MAIN CREATE SCRIPT FOR People -- "),
        QStringLiteral("CREATE TABLE \"People\" ( "),
        QStringLiteral("  \"ID\" INT NOT NULL DEFAULT 0, "),
        QStringLiteral("  \"FirstName\" VARCHAR(40) NULL, "),
        QStringLiteral("  \"LastName\" VARCHAR(40) NULL, "),
        QStringLiteral("  \"JobDescription\" VARCHAR(120) NULL, "),
        QStringLiteral("  \"OrganisationsID\" INT NULL, "),
        QStringLiteral("  \"PersonTypeID\" INT NULL, "),
        QStringLiteral("  \"GenderID\" INT NULL, "),
        QStringLiteral("  \"Password\" VARCHAR(255) NULL COMMENT '[Properties]") + crlf +
            QStringLiteral("SecurityLevelVisible=100") + crlf + QStringLiteral("SecurityLevelEdit=200', "),
        QStringLiteral("  \"SecurityLevelID\" INT NULL COMMENT '[Properties]") + crlf +
            QStringLiteral("SecurityLevelVisible=50") + crlf + QStringLiteral("SecurityLevelEdit=100', "),
        QStringLiteral("  \"DateCreated\" DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP, "),
        QStringLiteral("  \"Current\" TINYINT(1) NOT NULL DEFAULT 1, "),
        QStringLiteral("  \"FullName\" VARCHAR(100) AS (CONCAT(COALESCE(CONCAT(\"FirstName\", ' '), ''), "
                       "COALESCE(\"LastName\", ''))) PERSISTENT, "),
        QStringLiteral("  CONSTRAINT \"PK_People\" PRIMARY KEY (\"ID\"), "),
        QStringLiteral("  KEY \"OrganisationsID\" (\"OrganisationsID\") COMMENT 'Default', "),
        QStringLiteral("  KEY \"PersonTypeID\" (\"PersonTypeID\"), "),
        QStringLiteral("  KEY \"GenderID\" (\"GenderID\"), "),
        QStringLiteral("  KEY \"FullName\" (\"FullName\"), "),
        QStringLiteral(
            "  CONSTRAINT \"FK_People_OrganisationsID\" FOREIGN KEY (\"OrganisationsID\") REFERENCES "
            "\"Organisations\" (\"ID\") ON UPDATE NO ACTION ON DELETE NO ACTION, "),
        QStringLiteral(
            "  CONSTRAINT \"FK_People_PersonTypeID\" FOREIGN KEY (\"PersonTypeID\") REFERENCES \"Types\" "
            "(\"ID\") ON UPDATE NO ACTION ON DELETE NO ACTION, "),
        QStringLiteral(
            "  CONSTRAINT \"FK_People_GenderID\" FOREIGN KEY (\"GenderID\") REFERENCES \"Types\" (\"ID\") "
            "ON UPDATE NO ACTION ON DELETE NO ACTION "),
        QStringLiteral(") ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci! "),
        QStringLiteral(" "),
        QStringLiteral("CREATE TRIGGER \"People_UID\" BEFORE INSERT ON \"People\" FOR EACH ROW "),
        QStringLiteral("BEGIN "),
        QStringLiteral("  IF NEW.\"ID\" IS NULL OR NEW.\"ID\" = 0 THEN "),
        QStringLiteral("    SET NEW.\"ID\" = \"UID\"(); "),
        QStringLiteral("  END IF; "),
        QStringLiteral("END! "),
        QStringLiteral(" "),
        QStringLiteral(
            "CREATE TRIGGER \"People_CascadeLinkTableDeletes\" BEFORE DELETE ON \"People\" FOR EACH ROW "),
        QStringLiteral("BEGIN "),
        QStringLiteral(
            "  DELETE FROM \"Images\" WHERE \"LinkID\" = OLD.\"ID\" AND \"LinkTable\" = 'People'; "),
        QStringLiteral(
            "  DELETE FROM \"Comments\" WHERE \"LinkID\" = OLD.\"ID\" AND \"LinkTable\" = 'People'; "),
        QStringLiteral(
            "  DELETE FROM \"FileNotes\" WHERE \"LinkID\" = OLD.\"ID\" AND \"LinkTable\" = 'People'; "),
        QStringLiteral(
            "  DELETE FROM \"Addresses\" WHERE \"LinkID\" = OLD.\"ID\" AND \"LinkTable\" = 'People'; "),
        QStringLiteral(
            "  DELETE FROM \"EmailAddresses\" WHERE \"LinkID\" = OLD.\"ID\" AND \"LinkTable\" = 'People'; "),
        QStringLiteral(
            "  DELETE FROM \"Phones\" WHERE \"LinkID\" = OLD.\"ID\" AND \"LinkTable\" = 'People'; "),
        QStringLiteral("END! "),
        QStringLiteral(" "),
        QStringLiteral(" --INSERT SINGLE PERSON AS \"DEVELOPER -- "),
        QStringLiteral(
            "INSERT INTO \"People\" (\"ID\", \"FirstName\", \"LastName\", \"JobDescription\", "
            "\"OrganisationsID\", \"PersonTypeID\", \"GenderID\", \"Password\", \"SecurityLevelID\", "
            "\"DateCreated\", \"Current\") "),
        QStringLiteral("VALUES (UID(), 'Default', 'Developer', 'System Developer', NULL, NULL, NULL, ") +
            (aPasswordHash.isEmpty() ? QStringLiteral("NULL")
                                     : TEngineConnection::QuoteString(aPasswordHash)) +
            QStringLiteral(", 100, Current_Timestamp, TRUE)! "),
        QStringLiteral(" "),
        QStringLiteral("--CONSTRAINTS FOR \"Organisations\" -- "),
        QStringLiteral("-- Added after PEOPLE CREATE DUE TO CIRCULAR REFERENCE "),
        QStringLiteral("ALTER TABLE \"Organisations\" "),
        QStringLiteral(
            "  ADD CONSTRAINT \"FK_Organisations_RegionsID\" FOREIGN KEY (\"RegionsID\") REFERENCES "
            "\"Regions\" (\"ID\") ON UPDATE NO ACTION ON DELETE NO ACTION, "),
        QStringLiteral("  ADD CONSTRAINT \"FK_Organisations_StatusID\" FOREIGN KEY (\"StatusID\") REFERENCES "
                       "\"Status\" (\"ID\") ON UPDATE NO ACTION ON DELETE NO ACTION, "),
        QStringLiteral(
            "  ADD CONSTRAINT \"FK_Organisations_OrganisationsTypeID\" FOREIGN KEY "
            "(\"OrganisationsTypeID\") REFERENCES \"Types\" (\"ID\") ON UPDATE NO ACTION ON DELETE NO "
            "ACTION, "),
        QStringLiteral("  ADD CONSTRAINT \"FK_Organisations_MainContactID\" FOREIGN KEY (\"MainContactID\") "
                       "REFERENCES \"People\" (\"ID\") ON UPDATE NO ACTION ON DELETE NO ACTION, "),
        QStringLiteral(
            "  ADD CONSTRAINT \"FK_Organisations_CountriesID\" FOREIGN KEY (\"CountriesID\") REFERENCES "
            "\"Countries\" (\"ID\") ON UPDATE NO ACTION ON DELETE NO ACTION! "),
    };
    // The list is joined with a bare CR, while the CRLF pairs inside some column comments belong
    // to the comment's value and must stay as they are. The two at the end leave a blank line
    // before the next section.
    return lines.join(u'\r') + u'\r' + u'\r';
}
