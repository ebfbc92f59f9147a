/*
 * Turns a set of choices about a new table into a SQL script and offers a window for making those
 * choices. The script creates the table with its keys, triggers and indexes, then inserts the rows
 * that describe it in BusinessObjects, Searches, Types and Status. The window gathers its controls
 * into one options record, adds what a query and a question to the user supply, and passes it to a
 * builder that touches neither controls nor database. Names are checked twice, by validators while
 * typing and again over the whole record before any text is built, since both paths share one rule
 * for a usable name. The edited script in the memo takes precedence over a fresh one unless the
 * user agrees to overwrite it.
 */
#include "tools/uCreateBusinessObjectForm.h"

#include "controls/uSynAutoComplete.h"
#include "controls/uSyntaxEdit.h"
#include "data/uDB.h"
#include "foundation/uFrameworkDialogs.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/MemDataSet.h"
#include "platform/engine/Engine.h"
#include "platform/rtl/DateFormats.h"
#include "platform/rtl/StringList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Every line of the script ends in a bare carriage return. The loop that trims the end of the
// select list looks for this same character, so the two must change together.
const QString CR = QStringLiteral("\r");

// Q is for names used as identifiers and L for names or scripts used as values. The table name
// goes through both: Q in CREATE TABLE, L in the rows inserted into BusinessObjects and Searches.
QString Q(const QString &aName)
{
    return TEngineConnection::QuoteIdentifier(aName);
}

QString L(const QString &aText)
{
    return TEngineConnection::QuoteString(aText);
}

// The entry less its first "ID": the caption of a look-up column.
QString LessID(QString aEntry)
{
    // The search is case-sensitive and takes the first match, not the last: "ContractTypeID" gives
    // "ContractType", while "IDTypeID" gives "TypeID". An entry without "ID", such as a linked
    // table "Contracts", comes back unchanged.
    const int at = int(aEntry.indexOf(QLatin1String("ID")));
    if (at >= 0)
        aEntry.remove(at, 2);
    return aEntry;
}

// Aliases of the view script, handed out once each, so no two joins share one.
class TAliases
{
  public:
    QString Take(const QString &aBase)
    {
        // The bare base is tried first, then the base with 1, 2 and so on. For a table "Tasks"
        // with two type fields the calls give T, T1 and T2. Case is ignored in the comparison, so
        // "t" counts as taken once "T" is.
        QString alias = aBase;
        for (int n = 1; FUsed.contains(alias, Qt::CaseInsensitive); ++n)
            alias = aBase + QString::number(n);
        // The alias is recorded before it is returned; callers quote it afterwards, so the list
        // holds the unquoted form that later calls compare against.
        FUsed << alias;
        return alias;
    }

  private:
    QStringList FUsed;
};

QString First(const QString &aName)
{
    return aName.left(1).toUpper();
}

// A foreign key as the schema keeps it: a supporting index named like the column (its comment the
// description) and the constraint named after table and column.
QString ForeignKey(const QString &aTable, const QString &aColumn, const QString &aTarget,
                   const QString &aDescription = QString())
{
    // The result has no comma at its end, because the caller joins several of these with commas.
    // For table Contracts, column StaffID and target Staff it gives a key StaffID over StaffID,
    // then a constraint FK_Contracts_StaffID that references the ID of Staff. Both values are
    // passed in one arg call, so a "%1" inside a name is not itself replaced.
    return QStringLiteral("  KEY %1 (%1)%2,")
               .arg(Q(aColumn),
                    aDescription.isEmpty() ? QString() : QStringLiteral(" COMMENT ") + L(aDescription)) +
           CR +
           QStringLiteral("  CONSTRAINT %1 FOREIGN KEY (%2) ")
               .arg(Q(QStringLiteral("FK_") + aTable + u'_' + aColumn), Q(aColumn)) +
           CR + QStringLiteral("    REFERENCES %1 (\"ID\")").arg(Q(aTarget));
}

QString Trigger(const QString &aTable, const QString &aSuffix, const QString &aColumn, const QString &aValue)
{
    // The value is filled in only when the insert leaves the column null or 0, so a number given
    // explicitly is kept. The body needs ";" inside it, which is why this statement, like the
    // others in the script, ends in "!" instead.
    return QStringLiteral("CREATE TRIGGER %1 BEFORE INSERT ON %2 FOR EACH ROW ")
               .arg(Q(aTable + u'_' + aSuffix), Q(aTable)) +
           CR +
           QStringLiteral("  BEGIN IF NEW.%1 IS NULL OR NEW.%1 = 0 THEN SET NEW.%1 = %2; END IF; END!")
               .arg(Q(aColumn), aValue) +
           CR;
}

QString StaffDescription(bool aCurrentUser)
{
    // Both forms end the column definition, comma included, so the caller must add nothing after
    // them.
    return aCurrentUser ? QStringLiteral(" COMMENT 'CurrentUser', ") : QStringLiteral(", ");
}

} // namespace

QStringList CommaEntries(const QString &aText)
{
    // Commas alone separate entries: "Due Date" is one column.
    TStringList list;
    // The delimiter, quote character and strict mode have to be set before the text is handed
    // over, because the text is split according to them. Without strict mode a blank would
    // separate entries too.
    list.SetDelimiter(u',');
    list.SetQuoteChar(u'"');
    list.SetStrictDelimiter(true);
    list.SetDelimitedText(aText);
    QStringList out;
    for (int i = 0; i < list.Count(); ++i) {
        QString entry = list[i].trimmed();
        // A quoted entry after a blank: strict reading keeps its quotes.
        if (entry.size() >= 2 && entry.startsWith(u'"') && entry.endsWith(u'"'))
            entry = entry.mid(1, entry.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
        // Empty entries are dropped, so "A,,B" and "A, B," both give A and B. Callers can loop
        // over the result without testing for an empty name.
        if (!entry.isEmpty())
            out << entry;
    }
    return out;
}

// Returns the end of a sentence that begins with the name, or an empty string when the name is
// usable. An empty name counts as usable here; callers that need one test for that themselves.
QString NameFault(const QString &aName)
{
    for (const QChar c : aName) {
        if (c.category() == QChar::Other_Control)
            return QStringLiteral("holds a control character");
        // The server keeps names in the basic plane only.
        if (c.isSurrogate())
            return QStringLiteral("holds a character the database cannot keep in a name");
    }
    // The size counts UTF-16 units. It equals the number of characters only because the loop above
    // has already refused surrogates, so the order of these tests matters.
    if (aName.size() > 64)
        return QStringLiteral("is longer than the 64 characters of a name");
    if (aName.endsWith(u' '))
        return QStringLiteral("ends with a blank");
    return QString();
}

// Gathers the names that the chosen options bring into the script and reports the first one at
// fault, or an empty string. Names behind an unticked option are left out, so leftover text in a
// disabled field cannot block the script.
QString ScriptNameFault(const TBusinessObjectScriptOptions &o)
{
    QStringList names{o.Name.trimmed()};
    if (o.Child)
        names << o.ParentTable << o.ParentField;
    if (o.Extension)
        names << o.MasterTable;
    if (o.Types)
        names << CommaEntries(o.TypeIDs);
    // A linked table yields two names, the table and its column. A table name of 63 characters
    // passes by itself, but its column would have 65 and is refused.
    for (const QString &t : CommaEntries(o.OtherLinkedTables))
        names << t << t + QStringLiteral("ID");
    for (const QString *list : {&o.Dates, &o.IDList, &o.Distinct, &o.Float, &o.Decimal, &o.TickBoxes})
        names << CommaEntries(*list);
    for (const QString &name : std::as_const(names)) {
        const QString fault = NameFault(name);
        if (!fault.isEmpty())
            return QStringLiteral("The name \"%1\" %2").arg(name, fault);
    }
    return QString();
}

TNameValidator::TNameValidator(bool aList, QObject *aParent) : QValidator(aParent), FList(aList) {}

// Runs on each edit of the field. Invalid makes Qt refuse the keystroke, whereas Intermediate lets
// it stand as unfinished input, so the choice between them decides what can be typed at all.
QValidator::State TNameValidator::validate(QString &aInput, int &) const
{
    // The list is split at every comma, without regard to quotes, so each piece is judged by
    // itself. An empty piece has no fault, which lets the user type a comma before the next name.
    const QStringList names = FList ? aInput.split(u',') : QStringList{aInput};
    State state = Acceptable;
    for (const QString &name : names) {
        // Blanks around a list entry are ignored, as CommaEntries drops them too. A single name
        // keeps its blanks, so only there can the blank at the end be seen below.
        const QString typed = FList ? name.trimmed() : name;
        const QString fault = NameFault(typed);
        if (fault.isEmpty())
            continue;
        // A blank at the end may be followed by more of the name.
        if (typed.endsWith(u' ') && NameFault(typed.trimmed()).isEmpty())
            state = Intermediate;
        else
            return Invalid;
    }
    return state;
}

// Builds the whole script from the options alone: the date comes in as text and the type of the
// master table as a value, so equal options give equal text. An empty result means that the name
// is blank or some name was refused; the reason is not reported, which is why GeneratedScript runs
// the same checks first and shows a message.
QString BusinessObjectScript(const TBusinessObjectScriptOptions &o)
{
    const QString N = o.Name;
    // A name goes into comments and statements: a line break in one would end the comment.
    if (N.trimmed().isEmpty() || !ScriptNameFault(o).isEmpty())
        return QString();
    // The text of the type field is read only when Types is ticked, because the form keeps the
    // default "TypeID" in it even when no type column is wanted.
    const QStringList typeIDs = o.Types ? CommaEntries(o.TypeIDs) : QStringList();
    const QStringList linked = CommaEntries(o.OtherLinkedTables);
    const QStringList dates = CommaEntries(o.Dates), idLists = CommaEntries(o.IDList),
                      distinct = CommaEntries(o.Distinct), floats = CommaEntries(o.Float),
                      decimals = CommaEntries(o.Decimal), ticks = CommaEntries(o.TickBoxes);
    // Extension is tested first, so a table that is both an extension and a child is stored as
    // "E". The letter becomes the BusObjType of the new row.
    const QString letter = o.Extension ? QStringLiteral("E")
                           : o.Child   ? QStringLiteral("C")
                                       : QStringLiteral("N");

    QString s = QStringLiteral("--  Brevan Create Business Object Auto-generated SQL script ") + CR;
    s += QStringLiteral("--  Generated: ") + o.Date + QString(29, u' ') + CR;
    for (const char *line :
         {"-- NOTE: This script is not complete, some manual editing is required to replace",
          "--       auto-added elements with your own code.",
          "--       These auto-added elements may be surrounded by angle-brackets to indicate ",
          "--       that the developer needs to update them.",
          "--       Also the developer may need to extend the \"ListScript\" and \"DisplayScript\"",
          "--       of the BusinessObject, as these cannot easily be automatically created."})
        s += QString::fromUtf8(line) + CR;
    s += CR;

    // The master's row is changed to type "M" only when its present type is known and differs.
    // MasterType is empty when no master row was found, and then no UPDATE is written.
    if (o.Extension && !o.MasterTable.isEmpty() && !o.MasterType.isEmpty() &&
        o.MasterType != QLatin1String("M"))
        s += QStringLiteral(" UPDATE BusinessObjects ") + CR + QStringLiteral(" SET BusObjType = 'M' ") + CR +
             QStringLiteral(" WHERE UPPER(Name) = UPPER(%1)! ").arg(L(o.MasterTable)) + CR + CR + CR;

    // The table.
    QStringList cols;
    // The default of 0 works with the UID trigger further down, which replaces null or 0 before
    // the row is stored. An extension gets a plain ID without default or trigger, as its value has
    // to be that of an existing master row.
    if (o.UID)
        cols << QStringLiteral("  \"ID\" INTEGER DEFAULT 0 NOT NULL, ");
    else if (o.Extension)
        cols << QStringLiteral("  \"ID\" INTEGER, ");
    if (o.OID)
        cols << QStringLiteral("  \"OID\" INTEGER DEFAULT 0 NOT NULL, ");
    if (o.Child)
        cols << QStringLiteral("  %1 INTEGER, ").arg(Q(o.ParentField));
    if (o.DateDone)
        cols << QStringLiteral("  \"DateDone\" DATE DEFAULT CURRENT_DATE NOT NULL, ");
    if (o.DateStart)
        cols << QStringLiteral("  \"DateStart\" DATETIME, ");
    if (o.DateEnd)
        cols << QStringLiteral("  \"DateEnd\" DATETIME, ");
    // The column is the table name plus "ID", so "Contracts" gives ContractsID. The foreign keys
    // and the view's joins below build the same name again and must stay in step with it.
    for (const QString &t : linked)
        cols << QStringLiteral("  %1 INTEGER, ").arg(Q(t + QStringLiteral("ID")));
    for (const QString &d : dates)
        cols << QStringLiteral("  %1 DATE, ").arg(Q(d));
    if (o.FieldName)
        cols << QStringLiteral("  \"Name\" VARCHAR(100), ");
    if (o.Status)
        cols << QStringLiteral("  \"StatusID\" INTEGER, ");
    for (const QString &t : typeIDs)
        cols << QStringLiteral("  %1 INTEGER, ").arg(Q(t));
    // The text in angle brackets is meant to stay in the output; the heading of the script tells
    // the developer to replace such parts.
    for (const QString &f : idLists)
        cols << QStringLiteral("  %1 VARCHAR(500) COMMENT 'IDList, <tablename>', ").arg(Q(f));
    for (const QString &f : distinct)
        cols << QStringLiteral("  %1 VARCHAR(100) COMMENT 'Distinct', ").arg(Q(f));
    for (const QString &f : floats)
        cols << QStringLiteral("  %1 DOUBLE DEFAULT 0 NOT NULL, ").arg(Q(f));
    for (const QString &f : decimals)
        cols << QStringLiteral("  %1 DECIMAL(19,4) DEFAULT 0 NOT NULL, ").arg(Q(f));
    for (const QString &f : ticks)
        cols << QStringLiteral("  %1 BOOLEAN DEFAULT FALSE NOT NULL, ").arg(Q(f));
    if (o.Value)
        cols << QStringLiteral("  \"Value\" DECIMAL(19,4) DEFAULT 0 NOT NULL, ");
    if (o.Quantity)
        cols << QStringLiteral("  \"Quantity\" DOUBLE DEFAULT 0 NOT NULL, ");
    if (o.Description)
        cols << QStringLiteral("  \"Description\" LONGTEXT, ");
    if (o.Memo)
        cols << QStringLiteral("  \"Memo\" LONGTEXT, ");
    if (o.Comment)
        cols << QStringLiteral("  \"Comment\" LONGTEXT, ");
    if (o.LinkID)
        cols << QStringLiteral("  \"LinkTable\" VARCHAR(60) NOT NULL, ")
             << QStringLiteral("  \"LinkID\" INTEGER NOT NULL, ");
    if (o.AuthorID)
        cols << QStringLiteral("  \"AuthorID\" INTEGER, ");
    // StaffDescription supplies the rest of the line. The CurrentUser choice matters only in here,
    // so a tick left in a disabled box has no effect while the field itself is off.
    if (o.StaffID)
        cols << QStringLiteral("  \"StaffID\" INTEGER") + StaffDescription(o.StaffIDCurrentUser);
    if (o.StaffNotifyingID)
        cols << QStringLiteral("  \"StaffNotifyingID\" INTEGER") +
                    StaffDescription(o.StaffNotifyingIDCurrentUser);
    if (o.StaffResponsibleID)
        cols << QStringLiteral("  \"StaffResponsibleID\" INTEGER") +
                    StaffDescription(o.StaffResponsibleIDCurrentUser);
    if (o.DateCreated)
        cols << QStringLiteral("  \"DateCreated\" DATETIME DEFAULT CURRENT_TIMESTAMP, ");
    if (o.Current)
        cols << QStringLiteral("  \"Current\" BOOLEAN DEFAULT TRUE NOT NULL, ");
    if (o.Complete)
        cols << QStringLiteral("  \"Complete\" BOOLEAN DEFAULT FALSE NOT NULL, ");

    // Constraints are collected apart from the columns because they follow the primary key and,
    // unlike the columns, must not end in a comma.
    QStringList keys;
    // This is decided by the master name alone, not by Extension. The form therefore has to empty
    // the master field when Extension is turned off, which ExtensionRule does. No separate KEY is
    // written, since ID is already indexed as the primary key.
    if (!o.MasterTable.isEmpty())
        keys << QStringLiteral("  CONSTRAINT %1 FOREIGN KEY (\"ID\") REFERENCES %2 (\"ID\")")
                    .arg(Q(QStringLiteral("FK_") + N + QStringLiteral("_ID")), Q(o.MasterTable));
    if (o.Child)
        keys << ForeignKey(N, o.ParentField, o.ParentTable, QStringLiteral("Parent"));
    if (o.StaffID)
        keys << ForeignKey(N, QStringLiteral("StaffID"), QStringLiteral("Staff"));
    if (o.StaffNotifyingID)
        keys << ForeignKey(N, QStringLiteral("StaffNotifyingID"), QStringLiteral("Staff"));
    if (o.StaffResponsibleID)
        keys << ForeignKey(N, QStringLiteral("StaffResponsibleID"), QStringLiteral("Staff"));
    for (const QString &t : typeIDs)
        keys << ForeignKey(N, t, QStringLiteral("Types"));
    if (o.Status)
        keys << ForeignKey(N, QStringLiteral("StatusID"), QStringLiteral("Status"));
    for (const QString &t : linked)
        keys << ForeignKey(N, t + QStringLiteral("ID"), t);
    // The comma that ends the primary key line belongs to this string. With no keys the string is
    // empty and the primary key closes the list; with two keys it is a comma, the first, a comma
    // and the second.
    const QString constraints = keys.isEmpty() ? QString() : u',' + CR + keys.join(u',' + CR);

    s += QStringLiteral("CREATE TABLE %1 ").arg(Q(N)) + CR + QStringLiteral("(") + CR;
    for (const QString &c : std::as_const(cols))
        s += c + CR;
    // The primary key names the column ID, so the options have to include UID or Extension for
    // that column to exist. The form keeps exactly one of the two ticked.
    s += QStringLiteral("  CONSTRAINT %1 PRIMARY KEY (\"ID\")").arg(Q(QStringLiteral("PK_") + N)) +
         constraints + CR;
    s += QStringLiteral(")!") + CR;
    // A table Contracts gets a trigger Contracts_UID that sets ID. The OID trigger differs in
    // passing the table name, as a quoted string, to the function it calls.
    if (o.UID)
        s += Trigger(N, QStringLiteral("UID"), QStringLiteral("ID"), QStringLiteral("UID()"));
    if (o.OID)
        s += Trigger(N, QStringLiteral("OID"), QStringLiteral("OID"), QStringLiteral("OID(%1)").arg(L(N)));
    // The statement is written as an SQL comment and does nothing until the developer removes the
    // dashes. It is the only place where the database name is used.
    s += QStringLiteral("--  OPTIONAL \"Publish\" call. REMOVE \"--\" IF YOUR DATABASE IS MULTI-SITE / "
                        "REPLICATION-BASED. ") +
         CR;
    s += QStringLiteral("--PUBLISH DATABASE %1 TABLES %2! ").arg(Q(o.DatabaseName), Q(N)) + CR + CR;

    // Indexes.
    auto index = [&](const QString &aColumn) {
        s += QStringLiteral(" CREATE INDEX %1 ON %2 (%3)! ")
                 .arg(Q(QStringLiteral("si") + aColumn), Q(N), Q(aColumn)) +
             CR;
    };
    if (o.DateCreated)
        index(QStringLiteral("DateCreated"));
    if (o.FieldName)
        index(QStringLiteral("Name"));
    if (o.DateDone)
        index(QStringLiteral("DateDone"));
    s += CR;

    // The scripts of the business-object row.
    TAliases aliases;
    const QString A = Q(aliases.Take(First(N)));
    const QString from = QStringLiteral(" FROM %1 ").arg(Q(N));
    // The "%d" is part of the stored script and stays in the text for the ID to be put in later;
    // it is not a marker for arg here.
    const QString display = QStringLiteral(" SELECT ") + CR + QStringLiteral("    \"Name\", \"ID\" ") + CR +
                            from + CR + QStringLiteral(" WHERE \"ID\" = %d ");
    const QString list = QStringLiteral(" SELECT ") + CR +
                         QStringLiteral("   \"Name\" as \"FullName\", \"ID\" ") + CR + from + CR +
                         QStringLiteral(" ORDER BY \"FullName\" ");

    // One pass fills both lists, as a look-up needs a selected caption and a join under the same
    // alias. The view is put together only after both are complete.
    QStringList select, joins;
    // Selects a column of the new table itself. The comma after each entry is harmless until the
    // last one, which is trimmed below.
    auto own = [&](const QString &aColumn) { select << QStringLiteral("  %1.%2, ").arg(A, Q(aColumn)); };
    own(QStringLiteral("ID"));
    if (o.OID)
        own(QStringLiteral("OID"));
    if (o.Child)
        own(o.ParentField);
    if (o.DateDone)
        own(QStringLiteral("DateDone"));
    if (o.DateStart)
        own(QStringLiteral("DateStart"));
    if (o.DateEnd)
        own(QStringLiteral("DateEnd"));
    for (const QString &d : dates)
        own(d);
    if (o.FieldName)
        own(QStringLiteral("Name"));
    // The view shows the text of the status in place of its number. The outer join keeps rows
    // whose StatusID is null; an inner join would drop them from the view.
    if (o.Status) {
        const QString S = Q(aliases.Take(QStringLiteral("S")));
        select << QStringLiteral("  %1.\"FullName\" as \"Status\", ").arg(S);
        joins << QStringLiteral("  LEFT JOIN \"Status\" %1 ON %1.\"ID\" = %2.\"StatusID\" ").arg(S, A);
    }
    // Each type field joins the same table Types, so each join needs an alias of its own. The
    // caption is the field without "ID": ContractTypeID appears as ContractType.
    for (const QString &t : typeIDs) {
        const QString T = Q(aliases.Take(QStringLiteral("T")));
        select << QStringLiteral("  %1.\"Name\" as %2, ").arg(T, Q(LessID(t)));
        joins << QStringLiteral("  LEFT JOIN \"Types\" %1 ON %1.\"ID\" = %2.%3 ").arg(T, A, Q(t));
    }
    for (const QString &f : distinct)
        own(f);
    // Nothing is selected from the parent here; its linking field was already added near the top.
    // The join only makes the parent's columns reachable through the alias.
    if (o.Child) {
        const QString P = Q(aliases.Take(First(o.ParentTable)));
        joins << QStringLiteral("  LEFT JOIN %1 %2 ON %2.\"ID\" = %3.%4 ")
                     .arg(Q(o.ParentTable), P, A, Q(o.ParentField));
    }
    // The linked tables are kept in lists of their own because their captions and their joins go
    // in at different points: the captions directly below, the joins after those of the people.
    QStringList linkedSelect, linkedJoins;
    for (const QString &t : linked) {
        const QString T = Q(aliases.Take(First(t)));
        linkedSelect << QStringLiteral("  %1.\"Name\" as %2, ").arg(T, Q(LessID(t)));
        linkedJoins << QStringLiteral("  LEFT JOIN %1 %2 ON %2.\"ID\" = %3.%4 ")
                           .arg(Q(t), T, A, Q(t + QStringLiteral("ID")));
    }
    select << linkedSelect;
    for (const QString &f : floats + decimals + ticks)
        own(f);
    if (o.Value)
        own(QStringLiteral("Value"));
    if (o.Quantity)
        own(QStringLiteral("Quantity"));
    if (o.Description)
        own(QStringLiteral("Description"));
    if (o.Memo)
        own(QStringLiteral("Memo"));
    if (o.Comment)
        own(QStringLiteral("Comment"));
    // One row for each people field, giving its option, its column and the caption shown in its
    // place. A further field of this kind also needs its column, and its key if it has one, in the
    // table part above.
    const struct
    {
        bool On;
        const char *Field, *Caption;
    } people[] = {{o.AuthorID, "AuthorID", "Author"},
                  {o.StaffID, "StaffID", "Staff"},
                  {o.StaffNotifyingID, "StaffNotifyingID", "StaffNotifying"},
                  {o.StaffResponsibleID, "StaffResponsibleID", "StaffResponsible"}};
    for (const auto &p : people) {
        if (!p.On)
            continue;
        // Several people fields join the same table: with AuthorID and StaffID ticked, the author
        // is read through Pe and the staff member through Pe1.
        const QString Pe = Q(aliases.Take(QStringLiteral("Pe")));
        select << QStringLiteral("  %1.\"FullName\" as %2, ").arg(Pe, Q(QString::fromUtf8(p.Caption)));
        joins << QStringLiteral("  LEFT JOIN \"People\" %1 ON %1.\"ID\" = %2.%3 ")
                     .arg(Pe, A, Q(QString::fromUtf8(p.Field)));
    }
    joins << linkedJoins;
    if (o.DateCreated)
        own(QStringLiteral("DateCreated"));
    if (o.Current)
        own(QStringLiteral("Current"));
    if (o.Complete)
        own(QStringLiteral("Complete"));
    // The last entry ends in a comma and a blank, and a comma before FROM would be a syntax error.
    // Characters are cut until something else is met, so a list ending in "Memo", a comma and a
    // blank stops at the closing quote. ID is always selected, so the list never becomes empty.
    QString selectList = select.join(CR);
    while (!selectList.isEmpty() &&
           (selectList.endsWith(u',') || selectList.endsWith(u' ') || selectList.endsWith(u'\r')))
        selectList.chop(1);
    QString view =
        QStringLiteral("SELECT ") + CR + selectList + CR + QStringLiteral("FROM %1 %2 ").arg(Q(N), A);
    for (const QString &j : std::as_const(joins))
        view += CR + j;
    // The "%s" is kept literally in the stored view. It stands after the last join, where a WHERE
    // clause can follow.
    view += CR + QStringLiteral(" %s ");

    // Stays empty unless both DateStart and DateEnd exist and the user asked for a diary. The
    // insert below writes a value for it in either case, so its values keep matching its column
    // list.
    QString diary;
    if (o.DateStart && o.DateEnd && o.DiaryScript) {
        // The two date conditions use replace on "%1." with its dot, because arg would also
        // consume the "%1:s" that has to remain in the stored script beside "%0:s". With alias C,
        // only the column prefix becomes C and both range markers survive.
        diary = QStringLiteral("SELECT ") + CR + QStringLiteral("  %1.\"ID\", ").arg(A) + CR +
                QStringLiteral("  CAST(%1 AS CHAR(40)) as \"Tablename\", ").arg(L(N)) + CR +
                QStringLiteral("  CAST(%1.\"DateStart\" as CHAR(10)) as \"ControlDate\", ").arg(A) + CR +
                QStringLiteral("  CAST(%1.\"Name\"  AS CHAR(60))  as \"Title\", ").arg(A) + CR +
                QStringLiteral("  '<add fields to appear in Memo of scheduler>' as \"Memo\", ") + CR +
                QStringLiteral("  CAST(%1.\"DateStart\" as DATETIME) as \"DateStart\", ").arg(A) + CR +
                QStringLiteral("  CAST(%1.\"DateEnd\" as DATETIME) as \"DateEnd\", ").arg(A) + CR +
                QStringLiteral("  true as \"ExecData\", ") + CR + QStringLiteral("  1 as \"StateID\", ") +
                CR +
                (o.Complete ? QStringLiteral("   %1.\"Complete\" as \"ReadOnly\" ").arg(A)
                            : QStringLiteral("   false as \"ReadOnly\" ")) +
                CR + u' ' + CR + QStringLiteral("FROM %1 %2 ").arg(Q(N), A) + CR +
                QStringLiteral("WHERE (%1.\"DateStart\" BETWEEN CAST('%0:s' AS DATETIME) AND CAST('%1:s' AS "
                               "DATETIME) ")
                    .replace(QLatin1String("%1."), A + u'.') +
                CR +
                QStringLiteral(
                    "OR %1.\"DateEnd\" BETWEEN CAST('%0:s' AS DATETIME) AND CAST('%1:s' AS DATETIME)) ")
                    .replace(QLatin1String("%1."), A + u'.');
    }

    // Twelve columns are named and twelve values follow by position: five in the first line, two
    // link flags, four scripts and an empty summary. A column added to one part needs its value at
    // the same place in the other.
    s += QStringLiteral("INSERT INTO BusinessObjects ") + CR +
         QStringLiteral(" (Name, BusObjType, AddNewButton, Color, Icon,") + CR +
         QStringLiteral("  LinkToImages, LinkToComments, ") + CR +
         QStringLiteral("  DisplayScript, ListScript, ") + CR + QStringLiteral("  ViewScript, DiaryScript,") +
         CR + QStringLiteral("  SummaryScript)") + CR + QStringLiteral("VALUES ") + CR +
         QStringLiteral(" (%1, %2, true, 16777215, 1, ").arg(L(N), L(letter)) + CR +
         QStringLiteral("   false, false, ") + CR;
    // The order has to be that of DisplayScript, ListScript, ViewScript and DiaryScript above.
    // Each script goes through L whole, as the diary holds single quotes of its own that would
    // otherwise end the value early.
    for (const QString &script : {display, list, view, diary})
        s += QStringLiteral("   %1, ").arg(L(script)) + CR;
    s += QStringLiteral("   '' ") + CR + QStringLiteral(" )! ") + CR;

    // Searches.
    s += QStringLiteral("INSERT INTO Searches ") + CR + QStringLiteral(" (LinkTable, Name) ") + CR +
         QStringLiteral("VALUES ") + CR + QStringLiteral(" (%1, 'All Records')! ").arg(L(N)) + CR;
    // This search and the next are written only if the column they filter on exists. The doubled
    // quotes are SQL's way of putting one quote inside a string, so the stored condition reads
    // INTERVAL '1' MONTH.
    if (o.DateCreated)
        s += QStringLiteral("INSERT INTO Searches ") + CR + QStringLiteral(" (LinkTable, Name, SQLStr) ") +
             CR + QStringLiteral("VALUES ") + CR + QStringLiteral(" (%1, 'Recently Added', ").arg(L(N)) + CR +
             QStringLiteral(" ' WHERE DateCreated > Current_Timestamp - INTERVAL ''1'' MONTH ')! ") + CR;
    if (o.FieldName)
        s += QStringLiteral("INSERT INTO Searches ") + CR + QStringLiteral(" (LinkTable, Name, SQLStr) ") +
             CR + QStringLiteral("VALUES ") + CR + QStringLiteral(" (") + L(N) +
             QStringLiteral(", 'Search \"Name\"', ") + CR +
             QStringLiteral("  ' WHERE UPPER(Name) LIKE UPPER(''%[STR Name]%'') ' )!") + CR;

    // Holder rows.
    for (const QString &t : typeIDs)
        s += QStringLiteral("-- SINGLE HOLDER RECORD ADDED TO \"Types\" table") + CR +
             QStringLiteral("-- Developer may want to extend this adding additional rows.") + CR +
             QStringLiteral("INSERT INTO Types ") + CR + QStringLiteral(" (LinkTable, LinkField, Name) ") +
             CR + QStringLiteral("VALUES ") + CR +
             QStringLiteral(" (%1, %2, '<TypeName>' )!").arg(L(N), L(t)) + CR;
    // A table has at most one status field, so the row is tied to the table alone and needs no
    // LinkField.
    if (o.Status)
        s += QStringLiteral("-- SINGLE HOLDER RECORD ADDED TO \"Status\" table") + CR +
             QStringLiteral("-- Developer may want to extend this adding additional rows.") + CR +
             QStringLiteral("INSERT INTO Status ") + CR +
             QStringLiteral(" (LinkTable, LogicalOrder, Name) ") + CR + QStringLiteral("VALUES ") + CR +
             QStringLiteral(" (%1, 1, '<StatusName>' )!").arg(L(N)) + CR;
    return s;
}

// ---------------------------------------------------------------------------------------------
// The window

TCreateBusinessObjectForm::TCreateBusinessObjectForm(QWidget *aOwner) : TvqBaseInputForm(aOwner)
{
    setObjectName(QStringLiteral("CreateBusinessObjectForm"));
    setWindowTitle(QStringLiteral("New Table Object"));
    auto *root = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("New Object / Table Name:"), this));
    edtName = new QLineEdit(this);
    edtName->setToolTip(QStringLiteral(
        "Enter the name of the new data-table here. Try to use simple comprehensible names and use plurals "
        "where sensible i.e. \"Organisations\", \"Contracts\""));
    top->addWidget(edtName, 1);
    btnCreateObject = new QPushButton(QStringLiteral("Return to App"), this);
    btnShowScript = new QPushButton(QStringLiteral("Generate Script"), this);
    top->addWidget(btnCreateObject);
    top->addWidget(btnShowScript);
    root->addLayout(top);
    Pages = new QTabWidget(this);
    root->addWidget(Pages, 1);

    auto *fields = new QWidget(Pages);
    auto *grid = new QGridLayout(fields);
    Pages->addTab(fields, QStringLiteral("Field Creation"));
    // The form filters the events of each group box so that eventFilter can answer a click on one
    // that is still disabled. The grid layout set here is what the casts in the helpers below rely
    // on.
    auto box = [&](const QString &aCaption, int aRow, int aColumn) {
        auto *b = new QGroupBox(aCaption, fields);
        b->setLayout(new QGridLayout);
        grid->addWidget(b, aRow, aColumn);
        b->installEventFilter(this);
        return b;
    };
    auto check = [](QGroupBox *aBox, const QString &aCaption, int aRow, int aColumn) {
        auto *c = new QCheckBox(aCaption, aBox);
        static_cast<QGridLayout *>(aBox->layout())->addWidget(c, aRow, aColumn);
        return c;
    };
    auto label = [](QGroupBox *aBox, const QString &aCaption, int aRow, int aColumn, int aSpan = 1) {
        auto *l = new QLabel(aCaption, aBox);
        static_cast<QGridLayout *>(aBox->layout())->addWidget(l, aRow, aColumn, 1, aSpan);
        return l;
    };
    auto edit = [](QGroupBox *aBox, int aRow, int aColumn, int aSpan = 1) {
        auto *e = new QLineEdit(aBox);
        static_cast<QGridLayout *>(aBox->layout())->addWidget(e, aRow, aColumn, 1, aSpan);
        return e;
    };
    auto combo = [](QGroupBox *aBox, int aRow, int aColumn) {
        auto *c = new QComboBox(aBox);
        c->setEditable(true);
        static_cast<QGridLayout *>(aBox->layout())->addWidget(c, aRow, aColumn);
        return c;
    };

    gbParenting = box(QStringLiteral("Parenting"), 0, 0);
    cbUID = check(gbParenting, QStringLiteral("Standard UID - ID"), 0, 0);
    cbExtension = check(gbParenting, QStringLiteral("Is Extension"), 1, 0);
    lblMaster = label(gbParenting, QStringLiteral("Master table:"), 1, 1);
    cmMasterTable = combo(gbParenting, 1, 2);
    cbChild = check(gbParenting, QStringLiteral("Is Child"), 2, 0);
    lblParent = label(gbParenting, QStringLiteral("Parent table:"), 2, 1);
    cmParentTable = combo(gbParenting, 2, 2);
    lblParentField = label(gbParenting, QStringLiteral("Linking field name"), 3, 1);
    edtParentField = edit(gbParenting, 3, 2);

    gbLinksToPeople = box(QStringLiteral("Links To People / Staff"), 0, 1);
    label(gbLinksToPeople, QStringLiteral("Commonly used:"), 0, 0);
    label(gbLinksToPeople, QStringLiteral("Automatically set as \"CurrentUser\""), 0, 1);
    cbAuthorID = check(gbLinksToPeople, QStringLiteral("AuthorID"), 1, 0);
    cbStaffID = check(gbLinksToPeople, QStringLiteral("StaffID"), 2, 0);
    cbStaffIDCurrentUser = check(gbLinksToPeople, QString(), 2, 1);
    cbStaffNotifyingID = check(gbLinksToPeople, QStringLiteral("StaffNotifyingID"), 3, 0);
    cbStaffNotifyingIDCurrentUser = check(gbLinksToPeople, QString(), 3, 1);
    cbStaffResponsibleID = check(gbLinksToPeople, QStringLiteral("StaffResponsibleID"), 4, 0);
    cbStaffResponsibleIDCurrentUser = check(gbLinksToPeople, QString(), 4, 1);

    gbTickBox = box(QStringLiteral("Tickbox fields"), 1, 0);
    cbCurrent = check(gbTickBox, QStringLiteral("Current"), 0, 0);
    cbComplete = check(gbTickBox, QStringLiteral("Complete"), 0, 1);
    label(gbTickBox, QStringLiteral("TickBox fields (separate with comma)"), 1, 0, 2);
    edtTickBoxes = edit(gbTickBox, 2, 0, 2);

    cxGroupBox1 = box(QStringLiteral("Date and Time fields"), 1, 1);
    cbDateCreated = check(cxGroupBox1, QStringLiteral("DateCreated"), 0, 0);
    cbDateDone = check(cxGroupBox1, QStringLiteral("DateDone"), 0, 1);
    cbDateStart = check(cxGroupBox1, QStringLiteral("DateStart"), 1, 0);
    cbDateEnd = check(cxGroupBox1, QStringLiteral("DateEnd"), 1, 1);
    label(cxGroupBox1, QStringLiteral("Date fields (separate with comma)"), 2, 0, 2);
    edtDates = edit(cxGroupBox1, 3, 0, 2);

    gbOther = box(QStringLiteral("Other common fields"), 2, 0);
    cbName = check(gbOther, QStringLiteral("Name"), 0, 0);
    cbDescription = check(gbOther, QStringLiteral("Description"), 0, 1);
    cbStatus = check(gbOther, QStringLiteral("StatusID"), 0, 2);
    cbTypes = check(gbOther, QStringLiteral("TypeID"), 0, 3);
    cbOID = check(gbOther, QStringLiteral("OID"), 1, 0);
    cbMemo = check(gbOther, QStringLiteral("Memo"), 1, 1);
    cbLinkID = check(gbOther, QStringLiteral("LinkTable/ID"), 1, 2);
    cbComment = check(gbOther, QStringLiteral("Comment"), 1, 3);
    lblTypeID = label(gbOther, QStringLiteral("Linking field name(s) (separate with comma)"), 2, 0, 2);
    edtTypeID = edit(gbOther, 2, 2, 2);
    label(gbOther, QStringLiteral("Look-up List fields"), 3, 0, 4);
    label(gbOther, QStringLiteral("\"ID List\" field(s) (separate with comma)"), 4, 0, 2);
    edtIDList = edit(gbOther, 4, 2, 2);
    label(gbOther, QStringLiteral("\"Distinct\" field(s) (separate with comma)"), 5, 0, 2);
    edtDistinct = edit(gbOther, 5, 2, 2);
    label(gbOther, QStringLiteral("Tables to link to via \"ID\" Field (use comma)"), 6, 0, 2);
    edtOtherLinkedTables = edit(gbOther, 6, 2, 2);

    cxGroupBox2 = box(QStringLiteral("Number and Currency fields"), 2, 1);
    cbValue = check(cxGroupBox2, QStringLiteral("Value"), 0, 0);
    cbQuantity = check(cxGroupBox2, QStringLiteral("Quantity"), 0, 1);
    label(cxGroupBox2, QStringLiteral("Money \"Decimal\" fields (separate with comma)"), 1, 0, 2);
    edtDecimal = edit(cxGroupBox2, 2, 0, 2);
    label(cxGroupBox2, QStringLiteral("Number \"Float\" fields (separate with comma)"), 3, 0, 2);
    edtFloat = edit(cxGroupBox2, 4, 0, 2);

    SyntaxMemo = new TvqSyntaxEdit(Pages, stSQL);
    SyntaxMemo->installEventFilter(this);
    Pages->addTab(SyntaxMemo, QStringLiteral("Script"));

    // Initial state.
    cbUID->setChecked(true);
    // These match the unticked Extension and Child boxes. Later they follow ExtensionRule and
    // ChildClick.
    for (QWidget *w : {static_cast<QWidget *>(cmMasterTable), static_cast<QWidget *>(cmParentTable),
                       static_cast<QWidget *>(edtParentField), static_cast<QWidget *>(lblMaster),
                       static_cast<QWidget *>(lblParent), static_cast<QWidget *>(lblParentField)})
        w->setEnabled(false);
    for (QCheckBox *c :
         {cbStaffIDCurrentUser, cbStaffNotifyingIDCurrentUser, cbStaffResponsibleIDCurrentUser})
        c->setEnabled(false);
    cbDateCreated->setChecked(true);
    // This exact text also serves as the mark of an untouched field: TypesClick replaces it only
    // while it still reads "TypeID".
    edtTypeID->setText(QStringLiteral("TypeID"));
    edtTypeID->setEnabled(false);
    lblTypeID->setEnabled(false);
    for (QGroupBox *b : {gbParenting, gbLinksToPeople, gbTickBox, cxGroupBox1, gbOther})
        b->setEnabled(false);

    std::unique_ptr<TMemDataSet> rows =
        ExecQRows(QStringLiteral("SELECT Name FROM BusinessObjects ORDER BY Name"));
    // When the query gives no active result the lists stay empty, but the combo boxes are
    // editable, so table names can still be typed.
    if (rows->Active())
        for (rows->First(); !rows->Eof(); rows->Next()) {
            cmMasterTable->addItem(rows->Fields()[0]->AsString());
            cmParentTable->addItem(rows->Fields()[0]->AsString());
        }
    // Qt selects the first item added to an empty combo box. Without this reset the first table
    // would appear as chosen master and parent.
    cmMasterTable->setCurrentIndex(-1);
    cmParentTable->setCurrentIndex(-1);
    edtParentField->clear();

    // The list is tested for null before use. RefreshMenu is called once, after the last entry has
    // been added.
    if (SyntaxMemo->TemplatesList) {
        SyntaxMemo->TemplatesList->Clear();
        for (const QString &t :
             {QStringLiteral(" ? VARCHAR(100), "), QStringLiteral("COMMENT 'Reuselast'? "),
              QStringLiteral("COMMENT 'ReadOny, 50'? "),
              QStringLiteral("COMMENT 'Custom, ?<table>, <resource>' "),
              QStringLiteral("AS (?<function>()) PERSISTENT"), QStringLiteral("AS (?<fields>) PERSISTENT"),
              QStringLiteral("CONSTRAINT \"?\" FOREIGN KEY (\"\") REFERENCES \"\" (\"ID\"), \r\n")})
            SyntaxMemo->TemplatesList->Add(t);
        SyntaxMemo->TemplatesList->RefreshMenu();
    }
    SyntaxMemo->AddExecuteAndSave();

    // Names are refused where they are typed: no control character, nothing the server cannot hold.
    edtName->setValidator(new TNameValidator(false, edtName));
    edtParentField->setValidator(new TNameValidator(false, edtParentField));
    cmMasterTable->setValidator(new TNameValidator(false, cmMasterTable));
    cmParentTable->setValidator(new TNameValidator(false, cmParentTable));
    for (QLineEdit *e : {edtTickBoxes, edtDates, edtTypeID, edtIDList, edtDistinct, edtOtherLinkedTables,
                         edtDecimal, edtFloat})
        e->setValidator(new TNameValidator(true, e));
    connect(edtName, &QLineEdit::textChanged, this, [this] { NameChanged(); });
    // The handlers use clicked, which Qt emits for the user's clicks but not for setChecked. UID
    // and Extension can therefore set each other without calling their handlers in a circle.
    connect(cbUID, &QCheckBox::clicked, this, [this] { ExtensionRule(); });
    connect(cbExtension, &QCheckBox::clicked, this, [this] {
        // ExtensionRule derives Extension from UID, so UID has to be switched first. Without this
        // line the rule would undo the user's click.
        cbUID->setChecked(!cbExtension->isChecked());
        ExtensionRule();
    });
    connect(cbChild, &QCheckBox::clicked, this, [this] { ChildClick(); });
    connect(cmParentTable, &QComboBox::currentTextChanged, this, [this] { ParentExit(); });
    connect(cbTypes, &QCheckBox::clicked, this, [this] { TypesClick(); });
    // Here toggled is used, so the second box follows its field however the tick changes.
    // Disabling does not remove the second tick, which returns to use when the field is ticked
    // again.
    connect(cbStaffID, &QCheckBox::toggled, cbStaffIDCurrentUser, &QWidget::setEnabled);
    connect(cbStaffNotifyingID, &QCheckBox::toggled, cbStaffNotifyingIDCurrentUser, &QWidget::setEnabled);
    connect(cbStaffResponsibleID, &QCheckBox::toggled, cbStaffResponsibleIDCurrentUser, &QWidget::setEnabled);
    connect(btnCreateObject, &QPushButton::clicked, this, [this] { close(); });
    connect(btnShowScript, &QPushButton::clicked, this, [this] { ShowScriptClick(); });
    resize(900, 640);
}

bool TCreateBusinessObjectForm::eventFilter(QObject *aWatched, QEvent *aEvent)
{
    // Any key pressed in the memo counts as an edit, even an arrow key, since the text is not
    // compared. The event is not consumed and goes on to the memo. GeneratedScript reads the flag
    // to decide whether to ask before overwriting.
    if (aWatched == SyntaxMemo && aEvent->type() == QEvent::KeyPress)
        SyntaxMemoModified = true;
    if (aEvent->type() == QEvent::MouseButtonPress) {
        auto *b = qobject_cast<QGroupBox *>(aWatched);
        // An event filter sees the press before the widget does, which is why a disabled box can
        // still be answered here. Returning true ends the handling of the event.
        if (b && !b->isEnabled() && b != cxGroupBox2) {
            GlobalDialogs()->ShowMessage(
                QStringLiteral("Please enter a \"Name\" for the object before continuing"));
            return true;
        }
    }
    return TvqBaseInputForm::eventFilter(aWatched, aEvent);
}

void TCreateBusinessObjectForm::NameChanged()
{
    // The text is not trimmed, so a single blank already enables the boxes; GeneratedScript is
    // where a blank name is refused. Controls that were disabled one by one stay so when their box
    // is enabled again, as Qt keeps that state for each widget.
    const bool on = !edtName->text().isEmpty();
    for (QGroupBox *b : {gbParenting, gbLinksToPeople, gbTickBox, cxGroupBox1, gbOther, cxGroupBox2})
        b->setEnabled(on);
}

void TCreateBusinessObjectForm::ExtensionRule()
{
    // Makes Extension the opposite of UID, so one of them always supplies the ID column that the
    // primary key needs.
    cbExtension->setChecked(!cbUID->isChecked());
    cmMasterTable->setEnabled(cbExtension->isChecked());
    lblMaster->setEnabled(cbExtension->isChecked());
    if (!cbExtension->isChecked()) {
        cmMasterTable->setCurrentIndex(-1);
        // Resetting the index does not remove text typed by hand, because the index is then
        // already -1. The text must go, since a master name that stays behind would still add a
        // foreign key to the script.
        cmMasterTable->setEditText(QString());
    }
}

void TCreateBusinessObjectForm::ChildClick()
{
    // Unticking leaves the parent table and field name in place but disabled. That is harmless, as
    // the script reads them only when Child is set, and ticking again brings them back.
    const bool on = cbChild->isChecked();
    for (QWidget *w : {static_cast<QWidget *>(cmParentTable), static_cast<QWidget *>(lblParentField),
                       static_cast<QWidget *>(edtParentField), static_cast<QWidget *>(lblParent)})
        w->setEnabled(on);
    if (on)
        ParentExit();
}

void TCreateBusinessObjectForm::ParentExit()
{
    // Proposes a name only while the field is empty, so one the user entered is kept. Choosing
    // "Contracts" gives "ContractsID".
    if (edtParentField->text().isEmpty() && !cmParentTable->currentText().isEmpty())
        edtParentField->setText(cmParentTable->currentText() + QStringLiteral("ID"));
}

void TCreateBusinessObjectForm::TypesClick()
{
    edtTypeID->setEnabled(cbTypes->isChecked());
    lblTypeID->setEnabled(cbTypes->isChecked());
    // With "Contracts" as the object name the field becomes "ContractsTypeID", so later changes of
    // the name no longer reach it. The result can pass the limit the validator sets for typing: 60
    // characters and "TypeID" make 66, which is caught when the script is generated.
    if (edtTypeID->text() == QLatin1String("TypeID"))
        edtTypeID->setText(edtName->text() + QStringLiteral("TypeID"));
}

QString TCreateBusinessObjectForm::ObjectName() const
{
    return edtName->text();
}

// Copies the state of the controls without asking or checking anything. MasterType and DiaryScript
// are not set here, because the first needs a query and the second a question; GeneratedScript
// adds them.
TBusinessObjectScriptOptions TCreateBusinessObjectForm::Options() const
{
    TBusinessObjectScriptOptions o;
    o.Name = edtName->text();
    o.DatabaseName = DBObject()->DatabaseName();
    o.Date = DateToStr(QDate::currentDate());
    o.UID = cbUID->isChecked();
    o.Extension = cbExtension->isChecked();
    o.Child = cbChild->isChecked();
    o.MasterTable = cmMasterTable->currentText();
    o.ParentTable = cmParentTable->currentText();
    o.ParentField = edtParentField->text();
    o.AuthorID = cbAuthorID->isChecked();
    o.StaffID = cbStaffID->isChecked();
    o.StaffNotifyingID = cbStaffNotifyingID->isChecked();
    o.StaffResponsibleID = cbStaffResponsibleID->isChecked();
    o.StaffIDCurrentUser = cbStaffIDCurrentUser->isChecked();
    o.StaffNotifyingIDCurrentUser = cbStaffNotifyingIDCurrentUser->isChecked();
    o.StaffResponsibleIDCurrentUser = cbStaffResponsibleIDCurrentUser->isChecked();
    o.Current = cbCurrent->isChecked();
    o.Complete = cbComplete->isChecked();
    o.TickBoxes = edtTickBoxes->text();
    o.DateCreated = cbDateCreated->isChecked();
    o.DateDone = cbDateDone->isChecked();
    o.DateStart = cbDateStart->isChecked();
    o.DateEnd = cbDateEnd->isChecked();
    o.Dates = edtDates->text();
    o.FieldName = cbName->isChecked();
    o.Description = cbDescription->isChecked();
    o.Status = cbStatus->isChecked();
    o.Types = cbTypes->isChecked();
    o.TypeIDs = edtTypeID->text();
    o.OID = cbOID->isChecked();
    o.Memo = cbMemo->isChecked();
    o.LinkID = cbLinkID->isChecked();
    o.Comment = cbComment->isChecked();
    o.IDList = edtIDList->text();
    o.Distinct = edtDistinct->text();
    o.OtherLinkedTables = edtOtherLinkedTables->text();
    o.Value = cbValue->isChecked();
    o.Quantity = cbQuantity->isChecked();
    o.Decimal = edtDecimal->text();
    o.Float = edtFloat->text();
    return o;
}

// Returns the text to use and leaves storing it to the caller. The questions come in a fixed
// order: overwriting first, then the checks that may end the work, and the diary last, so the user
// is not asked about a script that will not be made.
QString TCreateBusinessObjectForm::GeneratedScript()
{
    // The question appears only for a memo that has text and has seen a key press. Declining
    // returns the present text, so a caller that puts the result back into the memo changes
    // nothing.
    if (!SyntaxMemo->text().isEmpty() && SyntaxMemoModified &&
        !GlobalDialogs()->SimpleCheck(QStringLiteral(
            "A \"Generated SQL\" script has already been created and edited, overwrite this?")))
        return SyntaxMemo->text();
    TBusinessObjectScriptOptions o = Options();
    if (o.Name.trimmed().isEmpty()) {
        GlobalDialogs()->ShowMessage(QStringLiteral("User has not added anything ... no script created"));
        return QString();
    }
    if (const QString fault = ScriptNameFault(o); !fault.isEmpty()) {
        GlobalDialogs()->ShowMessage(fault + QStringLiteral(": no script created"));
        return QString();
    }
    if (o.Extension && !o.MasterTable.isEmpty()) {
        // The name is passed as a parameter and compared without regard to case, just as in the
        // UPDATE the script may contain. If no row matches, MasterType stays empty and that UPDATE
        // is left out.
        std::unique_ptr<TMemDataSet> rows = ExecQRows(
            QStringLiteral(" SELECT BusObjType FROM BusinessObjects WHERE UPPER(Name) = UPPER(:Name) "),
            {{QStringLiteral("Name"), o.MasterTable}});
        if (rows->Active() && !rows->Eof())
            o.MasterType = rows->Fields()[0]->AsString();
    }
    // A diary script needs both a start and an end, so the user is asked only when both columns
    // are chosen.
    if (o.DateStart && o.DateEnd)
        o.DiaryScript = GlobalDialogs()->SimpleCheck(QStringLiteral("Add default diary script?"));
    return BusinessObjectScript(o);
}

// The memo's text, edited or not, wins over the current controls. A script made here is returned
// without being shown, and it can be empty if the name is missing or refused.
QString TCreateBusinessObjectForm::ResultScript()
{
    return SyntaxMemo->text().isEmpty() ? GeneratedScript() : SyntaxMemo->text();
}

void TCreateBusinessObjectForm::ShowScriptClick()
{
    // Setting the text is not a key press, so it does not mark the script as edited. Index 1 is
    // the Script page, the second one added in the constructor.
    SyntaxMemo->setText(GeneratedScript());
    Pages->setCurrentIndex(1);
}
