/*
 * Keeps settings as INI text in memory and moves them between that text and the settings store, a
 * table column or a file. Loaders record the target in FrameworkSaveType and its ID, names or
 * path, fetch the text, pass it to SetAsString and set Saved; Save and Load later choose the
 * target from those recorded fields. The write methods clear Saved, which the savers set again
 * once AsString has been stored. Table access shares one query, Q, handed out by TableQuery, so a
 * load or save must finish with its result before the next begins.
 */
#include "data/uMemIni.h"

#include "data/uDB.h"
#include "data/uSystemDB.h"
#include "foundation/uFrameworkFunctions.h"
#include "platform/dataset/EngineQuery.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"

#include <QBuffer>
#include <QFile>
#include <QSaveFile>

namespace {

// Marks a value written in the escaped one-line form.
const QString MultiLineMark = QStringLiteral("{ML}");

// DBConnected is tested first, so DBObject() is dereferenced only when that flag is set.
bool Connected()
{
    return DBConnected && DBObject()->Connected();
}

// "Table" or "Database"."Table" for a name that may carry its database.
QString QuotedTableName(const QString &aTableName)
{
    // Each part is quoted by itself so that the dot stays a separator: Main.Resources becomes
    // "Main"."Resources", whereas quoting the whole would name one table with a dot in it.
    QStringList parts = aTableName.split(u'.');
    for (QString &part : parts)
        part = TEngineConnection::QuoteIdentifier(part.trimmed());
    return parts.join(u'.');
}

} // namespace

// Q is created only when the database is connected at construction. TableQuery depends on this and
// raises for an object built offline, while the settings store and file targets work without Q.
TvqMemIni::TvqMemIni()
{
    if (Connected()) {
        Q = std::make_unique<TEngineQuery>();
        Q->SetConnection(DBObject()->Connection());
        Q->SetLockRows(false);
    }
}

// Unsaved changes are only logged, not stored: an owner that wants to keep them must call Save
// first. Saved starts true, so an untouched object logs nothing.
TvqMemIni::~TvqMemIni()
{
    if (!Saved)
        DebugLog(Format(QStringLiteral(" *** MemIni Destructor. Data for \"%s\" NOT SAVED."), {SectionName}));
}

QString TvqMemIni::EncodeValue(const QString &value)
{
    // An INI value ends with its line, so a raw line break would split it when the text is read
    // back. A plain value that happens to start with the mark is escaped too, or DecodeValue would
    // strip its first characters: {ML}x is kept as {ML}{ML}x.
    if (!value.contains(u'\r') && !value.contains(u'\n') && !value.startsWith(MultiLineMark))
        return value;
    QString out = MultiLineMark;
    out.reserve(value.size() + 16);
    for (const QChar c : value) {
        // Backslashes are doubled only in the escaped form, so that a real backslash followed by n
        // stays distinct from an escaped line feed. An unmarked path such as C:\new is stored as
        // it is.
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (c == u'\r')
            out += QStringLiteral("\\r");
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else
            out += c;
    }
    return out;
}

QString TvqMemIni::DecodeValue(const QString &value)
{
    if (!value.startsWith(MultiLineMark))
        return value;
    QString out;
    out.reserve(value.size());
    for (qsizetype i = MultiLineMark.size(); i < value.size(); ++i) {
        const QChar c = value[i];
        // A lone backslash at the very end has nothing to escape and is kept as text.
        if (c != u'\\' || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar next = value[++i];
        // Any character other than r or n stands for itself, which turns a doubled backslash back
        // into one. After the mark, a\nb\\c gives a, a line feed, then b\c.
        out += next == u'r' ? QChar(u'\r') : next == u'n' ? QChar(u'\n') : next;
    }
    return out;
}

// Section A holding x=1 gives the lines [A], x=1 and an empty one.
QString TvqMemIni::AsString() const
{
    if (DataStorageType != dstIni)
        return NonIniString;
    QString text;
    for (const QString &section : ReadSections()) {
        text += u'[' + section + QStringLiteral("]\r\n");
        for (const QString &line : ReadSectionValues(section))
            text += line + QStringLiteral("\r\n");
        text += QStringLiteral("\r\n");
    }
    return text;
}

void TvqMemIni::SetAsString(const QString &text)
{
    if (DataStorageType == dstIni)
        SetText(text);
    else
        NonIniString = text;
}

std::unique_ptr<QBuffer> TvqMemIni::AsStream() const
{
    auto stream = std::make_unique<QBuffer>();
    stream->setData(AsString().toUtf8());
    // Opened only after setData, which QBuffer ignores on an open buffer. The stream holds its own
    // UTF-8 copy of the text, so writing to it does not change the settings.
    stream->open(QIODevice::ReadWrite);
    return stream;
}

// The list is rebuilt on each call and the reference points to that one member, so a later call
// replaces what an earlier caller still holds.
const QStringList &TvqMemIni::Sections()
{
    if (!FSections)
        FSections = std::make_unique<QStringList>();
    *FSections = ReadSections();
    return *FSections;
}

void TvqMemIni::WriteString(const QString &section, const QString &ident, const QString &value)
{
    Saved = false;
    TMemIniFile::WriteString(section, ident, EncodeValue(value));
}

void TvqMemIni::WriteInteger(const QString &section, const QString &ident, int value)
{
    Saved = false;
    TMemIniFile::WriteInteger(section, ident, value);
}

void TvqMemIni::WriteBool(const QString &section, const QString &ident, bool value)
{
    Saved = false;
    TMemIniFile::WriteBool(section, ident, value);
}

void TvqMemIni::WriteDate(const QString &section, const QString &ident, const QDate &value)
{
    Saved = false;
    // Stored as ISO text, for example 2024-03-05; an invalid date is stored as an empty value.
    TMemIniFile::WriteString(section, ident, value.isValid() ? value.toString(Qt::ISODate) : QString());
}

void TvqMemIni::WriteFloat(const QString &section, const QString &ident, double value)
{
    Saved = false;
    TMemIniFile::WriteFloat(section, ident, value);
}

void TvqMemIni::WriteDateTime(const QString &section, const QString &ident, const QDateTime &value)
{
    Saved = false;
    TMemIniFile::WriteDateTime(section, ident, value);
}

QString TvqMemIni::ReadString(const QString &section, const QString &ident, const QString &defaultValue) const
{
    // A missing value returns the caller's default untouched. Passing it through DecodeValue would
    // alter a default that starts with the mark.
    if (!ValueExists(section, ident))
        return defaultValue;
    return DecodeValue(TMemIniFile::ReadString(section, ident, defaultValue));
}

QDate TvqMemIni::ReadDate(const QString &section, const QString &ident, const QDate &defaultValue) const
{
    // The invalid QDateTime given as inner default signals that no usable value was found, so the
    // caller's own default is returned instead.
    const QDateTime value = ReadDateTime(section, ident, QDateTime());
    return value.isValid() ? value.date() : defaultValue;
}

// ---------------------------------------------------------------------------------------------
// Targets

void TvqMemIni::LoadFromConfigSettings(const QString &aSectionName, const QString &aElementName,
                                       bool aForSpecificUser)
{
    // The target is recorded even when offline, so a later Save or Load knows where to go.
    FrameworkSaveType = fstConfigurationSettings;
    SectionName = aSectionName;
    ElementName = aElementName;
    SaveForSpecificUser = aForSpecificUser;
    if (Connected()) {
        const QString current = AsString();
        // The current text serves as the default, so a missing entry returns it unchanged and the
        // comparison below skips parsing it again.
        const QString stored = SysIni()->ReadString(aSectionName, aElementName, current, aForSpecificUser);
        if (stored != current)
            SetAsString(stored);
    }
    Saved = true;
}

void TvqMemIni::SaveToConfigSettings(const QString &aSectionName, const QString &aElementName,
                                     bool aForSpecificUser)
{
    // Offline nothing is stored, so the text stays unsaved.
    if (!Connected())
        return;
    SysIni()->WriteString(aSectionName, aElementName, AsString(), aForSpecificUser);
    Saved = true;
}

// Closes whatever the previous use left open, so each caller can set new SQL on the shared query.
TEngineQuery &TvqMemIni::TableQuery(const char *notConnectedMessage)
{
    if (!Q)
        throw Exception(QString::fromLatin1(notConnectedMessage));
    Q->Close();
    return *Q;
}

void TvqMemIni::LoadFromTable(int aID, const QString &aColumnName, const QString &aTableName)
{
    TEngineQuery &q = TableQuery("Cannot Load From Table, database is not connected");
    // Set whatever table is named, so a caller loading from another table must set
    // FrameworkSaveType afterwards, as Load does.
    FrameworkSaveType = fstResources;
    ID = aID;
    q.SetSQL(QStringLiteral("SELECT %1 FROM %2 WHERE ID = %3")
                 .arg(TEngineConnection::QuoteIdentifier(aColumnName), QuotedTableName(aTableName))
                 .arg(aID));
    q.Open();
    // The text is copied out before Close, which gives up the row it comes from.
    const QString text = q.IsEmpty() ? QString() : q.Fields().Fields(0)->AsString();
    q.Close();
    SetAsString(text);
    Saved = true;
}

void TvqMemIni::SaveToTable(int aID, const QString &aColumnName, const QString &aTableName)
{
    TEngineQuery &q = TableQuery("Cannot Save To Resource, database is not connected");
    // Table and column names cannot be bound as parameters, so they are quoted into the SQL, while
    // the text and the ID are bound. This is an UPDATE only: it never creates the row.
    q.SetSQL(QStringLiteral("UPDATE %1 SET %2 = :MemoParam WHERE ID = :ID ")
                 .arg(QuotedTableName(aTableName), TEngineConnection::QuoteIdentifier(aColumnName)));
    q.ParamByName(QStringLiteral("MemoParam"))->SetAsMemo(AsString());
    q.ParamByName(QStringLiteral("ID"))->SetAsInteger(aID);
    q.ExecSQL();
    Saved = true;
}

void TvqMemIni::LoadFromBusinessObjects(const QString &aBusinessObjectName)
{
    TEngineQuery &q = TableQuery("Cannot Load From Business Objects, database is not connected");
    FrameworkSaveType = fstBusinessObjects;
    SectionName = aBusinessObjectName;
    q.SetSQL(QStringLiteral(" SELECT \"ID\", \"Settings\" FROM \"BusinessObjects\" WHERE Name = :Name "));
    q.ParamByName(QStringLiteral("Name"))->SetAsString(aBusinessObjectName);
    q.Open();
    if (!q.IsEmpty()) {
        // The row's ID as well, so that Save finds the row again.
        ID = q.FieldByName(QStringLiteral("ID"))->AsInteger();
        SetAsString(q.FieldByName(QStringLiteral("Settings"))->AsString());
    }
    q.Close();
    Saved = true;
}

void TvqMemIni::SaveToBusinessObjects(const QString &aBusinessObjectName)
{
    TEngineQuery &q = TableQuery("Cannot Save To Business Objects, database is not connected");
    q.SetSQL(
        QStringLiteral(" UPDATE \"BusinessObjects\"  SET \"Settings\" = :Settings  WHERE Name = :Name "));
    q.ParamByName(QStringLiteral("Settings"))->SetAsMemo(AsString());
    q.ParamByName(QStringLiteral("Name"))->SetAsString(aBusinessObjectName);
    q.ExecSQL();
    Saved = true;
}

void TvqMemIni::LoadFromFile(const QString &aFileName)
{
    FrameworkSaveType = fstFileSystem;
    // Recorded before the file is opened, so after a failed open the object already points at this
    // file while its text is unchanged.
    FileName = aFileName;
    QFile file(aFileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(
            Format(QStringLiteral("Cannot open file \"%s\": %s"), {aFileName, file.errorString()}));
    SetAsString(QString::fromUtf8(file.readAll()));
    Saved = true;
}

void TvqMemIni::SaveToFile(const QString &aFileName)
{
    FileName = aFileName;
    if (DataStorageType == dstIni) {
        // QSaveFile writes to a temporary file and replaces the target only in commit, so a
        // failure at any of the three steps leaves the existing file intact.
        QSaveFile file(aFileName);
        const QByteArray bytes = AsString().toUtf8();
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            throw Exception(
                Format(QStringLiteral("Unable to save file \"%s\": %s"), {aFileName, file.errorString()}));
    } else {
        TvqFrameworkFunctions::SaveTextFile(NonIniString, QStringLiteral("ini"), aFileName, true);
    }
    Saved = true;
}

// An incomplete target, such as an ID of 0, is skipped silently and Saved keeps its value.
// Business objects are saved by the ID that LoadFromBusinessObjects took from the row, not by
// name.
void TvqMemIni::Save()
{
    switch (FrameworkSaveType) {
    case fstResources:
        if (ID > 0)
            SaveToTable(ID, QStringLiteral("ObjectProperties"), QStringLiteral("Resources"));
        break;
    case fstConfigurationSettings:
        if (!SectionName.isEmpty() && !ElementName.isEmpty())
            SaveToConfigSettings(SectionName, ElementName, SaveForSpecificUser);
        break;
    case fstBusinessObjects:
        if (ID > 0)
            SaveToTable(ID, QStringLiteral("Settings"), QStringLiteral("BusinessObjects"));
        break;
    case fstFileSystem:
        if (!FileName.isEmpty())
            SaveToFile(FileName);
        break;
    }
}

void TvqMemIni::Load()
{
    // Remembered because LoadFromTable sets fstResources. Without restoring it at the end,
    // reloading business object 7 would make the next Save write its settings to Resources row 7.
    const TvqFrameworkSaveType kind = FrameworkSaveType;
    switch (kind) {
    case fstResources:
        if (ID > 0)
            LoadFromTable(ID, QStringLiteral("ObjectProperties"), QStringLiteral("Resources"));
        break;
    case fstConfigurationSettings:
        if (!SectionName.isEmpty() && !ElementName.isEmpty())
            LoadFromConfigSettings(SectionName, ElementName, SaveForSpecificUser);
        break;
    case fstBusinessObjects:
        if (ID > 0)
            LoadFromTable(ID, QStringLiteral("Settings"), QStringLiteral("BusinessObjects"));
        break;
    case fstFileSystem:
        if (!FileName.isEmpty())
            LoadFromFile(FileName);
        break;
    }
    FrameworkSaveType = kind;
}
