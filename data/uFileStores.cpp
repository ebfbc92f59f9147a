/*
 * Keeps named files in the tables Stores, StoreFiles and StoreFileParts, all reached through one
 * connection. Put writes a file as an unlisted row with numbered pieces, then swaps it for the
 * older copy in one transaction; Files, File and Pieces ask for Complete = 1 and so pass over
 * half-written content. PutData and PutFile wrap their input in a device for Put, while GetData
 * and GetFile go through Get and Read, which fetch one piece at a time. The current stores are
 * variables of the server session, not fields of the object. The two parsers only take statement
 * text apart and touch no database.
 */
#include "data/uFileStores.h"

#include "platform/engine/Engine.h"
#include "platform/rtl/Exception.h"

#include <QBuffer>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUuid>

namespace {

// User variables of the server session: two TvqFileStores objects on the same connection share
// them, and a new session starts with neither set.
const QString FilesStoreVariable = QStringLiteral("@halden_files_store");
const QString UpdatesStoreVariable = QStringLiteral("@halden_updates_store");

// Rolls back unless committed.
class TTransaction
{
  public:
    // When Begin throws, the object was never constructed, so its destructor does not run and no
    // rollback is sent for a transaction that did not start.
    explicit TTransaction(TEngineConnection &aConnection) : FConnection(aConnection) { FConnection.Begin(); }
    ~TTransaction()
    {
        if (!FDone) {
            // The destructor also runs while another exception unwinds the stack; letting a failed
            // rollback escape here would end the program and lose the first error.
            try {
                FConnection.Rollback();
            } catch (...) {
            }
        }
    }
    void Commit()
    {
        FConnection.Commit();
        // Set only after Commit has returned, so a commit that throws still leads to a rollback.
        FDone = true;
    }

  private:
    TEngineConnection &FConnection;
    bool FDone = false;
};

} // namespace

TvqFileStores::TvqFileStores(TEngineConnection &aConnection, const QString &aSystemDB)
    : FConnection(aConnection), FSystemDB(aSystemDB)
{
}

QString TvqFileStores::Table(const char *aName) const
{
    // Table names cannot be bound as parameters, so they go into the statement text. Database and
    // table are quoted separately; quoting the joined text would make one identifier with a dot in
    // it.
    return TEngineConnection::QuoteIdentifier(FSystemDB) + u'.' +
           TEngineConnection::QuoteIdentifier(QString::fromLatin1(aName));
}

QStringList TvqFileStores::StoreNames()
{
    QStringList names;
    for (const auto &row :
         FConnection.Query(QStringLiteral("SELECT \"Name\" FROM %1 ORDER BY \"Name\"").arg(Table("Stores")))
             .Rows)
        names << row.value(0).toString();
    return names;
}

bool TvqFileStores::StoreExists(const QString &aStore)
{
    return !FConnection
                .Query(QStringLiteral("SELECT 1 FROM %1 WHERE \"Name\" = :Name").arg(Table("Stores")),
                       {{QStringLiteral("Name"), aStore}})
                .Rows.isEmpty();
}

void TvqFileStores::CheckStore(const QString &aStore)
{
    if (!StoreExists(aStore))
        throw Exception(QStringLiteral("The store \"%1\" does not exist").arg(aStore));
}

void TvqFileStores::CreateStore(const QString &aStore, const QString &aLocalPath)
{
    // A name of blanks only is refused, but blanks around other text are kept: the name is stored
    // as given, not trimmed.
    if (aStore.trimmed().isEmpty())
        throw Exception(QStringLiteral("A store needs a name"));
    // The creation statement is built to be stored as text in CreateSQL; it is not run here.
    // Without a path it has no PATH clause, and LocalPath is stored as NULL instead of an empty
    // string.
    QString create =
        QStringLiteral("CREATE STORE %1 AS LOCAL").arg(TEngineConnection::QuoteIdentifier(aStore));
    if (!aLocalPath.isEmpty())
        create += QStringLiteral(" PATH ") + TEngineConnection::QuoteString(aLocalPath);
    FConnection.Exec(QStringLiteral("INSERT IGNORE INTO %1 (\"Name\", \"LocalPath\", \"CreateSQL\") VALUES "
                                    "(:Name, :LocalPath, :CreateSQL)")
                         .arg(Table("Stores")),
                     {{QStringLiteral("Name"), aStore},
                      {QStringLiteral("LocalPath"), aLocalPath.isEmpty() ? QVariant() : QVariant(aLocalPath)},
                      {QStringLiteral("CreateSQL"), create}});
}

void TvqFileStores::DropStore(const QString &aStore)
{
    FConnection.Exec(QStringLiteral("DELETE FROM %1 WHERE \"Name\" = :Name").arg(Table("Stores")),
                     {{QStringLiteral("Name"), aStore}});
}

QList<TvqStoreFile> TvqFileStores::Files(const QString &aStore)
{
    // Without this check an unknown store would look the same as an empty one.
    CheckStore(aStore);
    QList<TvqStoreFile> files;
    const TEngineResult r = FConnection.Query(
        QStringLiteral("SELECT \"Name\", \"Size\", \"CreatedOn\", \"ModifiedOn\" FROM %1 "
                       "WHERE \"StoreName\" = :Store AND \"Complete\" = 1 ORDER BY \"Name\"")
            .arg(Table("StoreFiles")),
        {{QStringLiteral("Store"), aStore}});
    // The columns are read by position, so the SELECT list and the members of TvqStoreFile must
    // keep the same order: name, size, created, modified.
    for (const auto &row : r.Rows)
        files.append({row.value(0).toString(), row.value(1).toLongLong(), row.value(2).toDateTime(),
                      row.value(3).toDateTime()});
    return files;
}

std::optional<TvqStoreFile> TvqFileStores::File(const QString &aStore, const QString &aName)
{
    const TEngineResult r = FConnection.Query(
        QStringLiteral("SELECT \"Name\", \"Size\", \"CreatedOn\", \"ModifiedOn\" FROM %1 "
                       "WHERE \"StoreName\" = :Store AND \"Name\" = :Name AND \"Complete\" = 1")
            .arg(Table("StoreFiles")),
        {{QStringLiteral("Store"), aStore}, {QStringLiteral("Name"), aName}});
    // No store check is made here: an unknown store and an unknown file both give nullopt.
    if (r.Rows.isEmpty())
        return std::nullopt;
    const auto &row = r.Rows.first();
    return TvqStoreFile{row.value(0).toString(), row.value(1).toLongLong(), row.value(2).toDateTime(),
                        row.value(3).toDateTime()};
}

void TvqFileStores::Put(const QString &aStore, const QString &aName, QIODevice &aSource)
{
    if (aName.trimmed().isEmpty())
        throw Exception(QStringLiteral("A store file needs a name"));
    CheckStore(aStore);
    // The pieces go in under a row that is not listed, each in a short statement of its own.
    FConnection.Exec(
        QStringLiteral("INSERT INTO %1 (\"StoreName\", \"Name\", \"Complete\") VALUES (:Store, :Name, 0)")
            .arg(Table("StoreFiles")),
        {{QStringLiteral("Store"), aStore}, {QStringLiteral("Name"), aName}});
    // Must be read before the pieces are inserted, while the row of StoreFiles is still the
    // connection's last insert. From here on the write is known by this ID, not by its name, which
    // an older copy may share.
    const qint64 id = FConnection.LastInsertID();
    // Errors are swallowed so that the caller gets the exception that stopped the write. If the
    // delete fails, the row stays behind with Complete = 0 and is not listed.
    const auto discard = [&] {
        try {
            FConnection.Exec(QStringLiteral("DELETE FROM %1 WHERE \"ID\" = :ID").arg(Table("StoreFiles")),
                             {{QStringLiteral("ID"), id}});
        } catch (...) {
        }
    };
    qint64 size = 0;
    try {
        const QString insertPart =
            QStringLiteral("INSERT INTO %1 (\"FileID\", \"Part\", \"Content\") VALUES (:ID, :Part, :Content)")
                .arg(Table("StoreFileParts"));
        // Parts are numbered from 0 without gaps, which Read relies on. A stream of 2.5 MiB gives
        // parts 0 and 1 of 1048576 bytes and part 2 of 524288; the fourth read is empty at the end
        // of the stream and leaves the loop with size 2621440. An empty stream stores no parts and
        // size 0.
        for (int part = 0;; ++part) {
            const QByteArray piece = aSource.read(PieceSize);
            if (piece.isEmpty()) {
                // An empty read means either the end or a failure, and atEnd tells them apart. A
                // first read that is empty leaves the loop in both cases and is judged by the
                // check after it.
                if (aSource.atEnd() || part == 0)
                    break;
                throw Exception(
                    QStringLiteral("Reading \"%1\" failed: %2").arg(aName, aSource.errorString()));
            }
            FConnection.Exec(insertPart, {{QStringLiteral("ID"), id},
                                          {QStringLiteral("Part"), part},
                                          {QStringLiteral("Content"), piece}});
            size += piece.size();
        }
        if (!aSource.atEnd())
            throw Exception(QStringLiteral("Reading \"%1\" failed: %2").arg(aName, aSource.errorString()));
        // Begun only once the content is stored, so the lock taken next is held for a few short
        // statements and not for the whole upload. The lock lasts until commit or rollback, which
        // is why it needs the transaction.
        TTransaction transaction(FConnection);
        // The store's row serialises writers of the same store.
        FConnection.Query(
            QStringLiteral("SELECT 1 FROM %1 WHERE \"Name\" = :Store FOR UPDATE").arg(Table("Stores")),
            {{QStringLiteral("Store"), aStore}});
        // Read before the older copy is deleted, so that a replaced file keeps its first creation
        // time. MIN over no rows yields NULL, and COALESCE below then leaves the new row its own
        // CreatedOn.
        const TEngineResult older = FConnection.Query(
            QStringLiteral(
                "SELECT MIN(\"CreatedOn\") FROM %1 WHERE \"StoreName\" = :Store AND \"Name\" = :Name "
                "AND \"Complete\" = 1")
                .arg(Table("StoreFiles")),
            {{QStringLiteral("Store"), aStore}, {QStringLiteral("Name"), aName}});
        const QVariant created = older.Rows.value(0).value(0);
        // Only complete copies give way: another writer's file still being written is its own, and
        // of two writers the last to finish wins.
        FConnection.Exec(
            QStringLiteral("DELETE FROM %1 WHERE \"StoreName\" = :Store AND \"Name\" = :Name AND "
                           "\"ID\" <> :ID AND \"Complete\" = 1")
                .arg(Table("StoreFiles")),
            {{QStringLiteral("Store"), aStore}, {QStringLiteral("Name"), aName}, {QStringLiteral("ID"), id}});
        const qint64 marked = FConnection.Exec(
            QStringLiteral("UPDATE %1 SET \"Size\" = :Size, \"Complete\" = 1, \"ModifiedOn\" = "
                           "CURRENT_TIMESTAMP(3), \"CreatedOn\" = COALESCE(:Created, \"CreatedOn\") "
                           "WHERE \"ID\" = :ID")
                .arg(Table("StoreFiles")),
            {{QStringLiteral("Size"), size},
             {QStringLiteral("Created"), created},
             {QStringLiteral("ID"), id}});
        // Delete does not look at Complete, so it can remove this row during the upload. The
        // update then matches nothing, and throwing rolls back the removal of the older copy as
        // well.
        if (marked != 1)
            throw Exception(
                QStringLiteral("The store file \"%1\" was removed while it was being written").arg(aName));
        transaction.Commit();
    } catch (...) {
        // The transaction belongs to the try block, so it has already been rolled back here and
        // the cleanup delete runs outside it.
        discard();
        throw;
    }
}

void TvqFileStores::PutData(const QString &aStore, const QString &aName, const QByteArray &aData)
{
    // QBuffer takes a pointer to a non-const array, hence the local copy; it shares its bytes with
    // aData, as the buffer only reads.
    QByteArray data = aData;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    Put(aStore, aName, buffer);
}

void TvqFileStores::PutFile(const QString &aStore, const QString &aName, const QString &aLocalFileName)
{
    QFile file(aLocalFileName);
    // Opened before Put is called, so an unreadable local file leaves the store untouched.
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot read \"%1\": %2").arg(aLocalFileName, file.errorString()));
    Put(aStore, aName, file);
}

TvqFileStores::TPieces TvqFileStores::Pieces(const QString &aStore, const QString &aName)
{
    const TEngineResult r = FConnection.Query(
        QStringLiteral(
            "SELECT \"ID\", \"Size\" FROM %1 WHERE \"StoreName\" = :Store AND \"Name\" = :Name AND "
            "\"Complete\" = 1")
            .arg(Table("StoreFiles")),
        {{QStringLiteral("Store"), aStore}, {QStringLiteral("Name"), aName}});
    if (r.Rows.isEmpty())
        throw Exception(QStringLiteral("The store \"%1\" has no file \"%2\"").arg(aStore, aName));
    TPieces file;
    file.Name = aName;
    // The ID ties the reader to this copy. A Put that replaces the file works under a new ID, so
    // pieces of two versions are never mixed.
    file.ID = r.Rows.first().value(0).toLongLong();
    file.Size = r.Rows.first().value(1).toLongLong();
    file.Count =
        FConnection
            .Query(
                QStringLiteral("SELECT COUNT(*) FROM %1 WHERE \"FileID\" = :ID").arg(Table("StoreFileParts")),
                {{QStringLiteral("ID"), file.ID}})
            .Rows.value(0)
            .value(0)
            .toInt();
    return file;
}

QByteArray TvqFileStores::ReadPiece(const TPieces &aFile, int aPiece)
{
    TEngineResult piece = FConnection.Query(
        QStringLiteral("SELECT \"Content\" FROM %1 WHERE \"FileID\" = :ID AND \"Part\" = :Part")
            .arg(Table("StoreFileParts")),
        {{QStringLiteral("ID"), aFile.ID}, {QStringLiteral("Part"), aPiece}});
    // Raised for a piece number outside 0 to Count - 1, and also when the piece has gone since
    // Pieces was called.
    if (piece.Rows.isEmpty())
        throw Exception(
            QStringLiteral("The store file \"%1\" lacks its piece %2").arg(aFile.Name).arg(aPiece));
    return piece.Rows.first().value(0).toByteArray();
}

qint64 TvqFileStores::Read(const QString &aStore, const QString &aName,
                           const std::function<void(const QByteArray &aPiece)> &aTake)
{
    const TPieces file = Pieces(aStore, aName);
    qint64 read = 0;
    for (int part = 0; part < file.Count; ++part) {
        const QByteArray bytes = ReadPiece(file, part);
        read += bytes.size();
        // The piece is handed on before the total is checked, so a caller must discard what it
        // took if Read raises. An exception from aTake ends the reading at once.
        aTake(bytes);
    }
    if (read != file.Size)
        throw Exception(QStringLiteral("The store file \"%1\" holds %2 bytes, not %3")
                            .arg(aName)
                            .arg(read)
                            .arg(file.Size));
    return file.Size;
}

void TvqFileStores::Get(const QString &aStore, const QString &aName, QIODevice &aTarget)
{
    Read(aStore, aName, [&](const QByteArray &aBytes) {
        // A short write counts as a failure too; the exception passes through Read and stops
        // further pieces from being fetched.
        if (aTarget.write(aBytes) != aBytes.size())
            throw Exception(QStringLiteral("Writing \"%1\" failed: %2").arg(aName, aTarget.errorString()));
    });
}

QByteArray TvqFileStores::GetData(const QString &aStore, const QString &aName)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    Get(aStore, aName, buffer);
    return data;
}

void TvqFileStores::GetFile(const QString &aStore, const QString &aName, const QString &aLocalFileName)
{
    QSaveFile file(aLocalFileName);
    if (!file.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("Cannot write \"%1\": %2").arg(aLocalFileName, file.errorString()));
    // If this throws, the QSaveFile is destroyed without a commit and an existing file of that
    // name stays as it was.
    Get(aStore, aName, file);
    if (!file.commit())
        throw Exception(QStringLiteral("Cannot write \"%1\": %2").arg(aLocalFileName, file.errorString()));
}

void TvqFileStores::Delete(const QString &aStore, const QString &aName)
{
    // Matches on the name whatever Complete says, so an upload under way is removed too, and Put
    // notices that when it marks its row. A name that matches nothing is no error.
    FConnection.Exec(QStringLiteral("DELETE FROM %1 WHERE \"StoreName\" = :Store AND \"Name\" = :Name")
                         .arg(Table("StoreFiles")),
                     {{QStringLiteral("Store"), aStore}, {QStringLiteral("Name"), aName}});
}

void TvqFileStores::SetFilesStore(const QString &aStore)
{
    // The variable's name becomes part of the text and only the value is bound. The store is not
    // checked here; RunStoreStatement does that first.
    FConnection.Exec(QStringLiteral("SET %1 = :Store").arg(FilesStoreVariable),
                     {{QStringLiteral("Store"), aStore}});
}

QString TvqFileStores::FilesStore()
{
    // A variable that was never set reads as NULL, which toString turns into an empty string.
    return FConnection.Query(QStringLiteral("SELECT ") + FilesStoreVariable)
        .Rows.value(0)
        .value(0)
        .toString();
}

void TvqFileStores::SetUpdatesStore(const QString &aStore)
{
    FConnection.Exec(QStringLiteral("SET %1 = :Store").arg(UpdatesStoreVariable),
                     {{QStringLiteral("Store"), aStore}});
}

QString TvqFileStores::UpdatesStore()
{
    return FConnection.Query(QStringLiteral("SELECT ") + UpdatesStoreVariable)
        .Rows.value(0)
        .value(0)
        .toString();
}

std::optional<TvqFileStores::TStoreStatement> TvqFileStores::ParseStoreStatement(const QString &aSQL)
{
    // The name is matched by one of three groups: 2 in double quotes, 3 in single quotes, 4 a bare
    // word. Inside quotes the quote character is written twice.
    static const QRegularExpression re(QStringLiteral("^\\s*SET\\s+(FILES|UPDATES)\\s+STORE\\s+TO\\s+(?:\"((?"
                                                      ":[^\"]|\"\")*)\"|'((?:[^']|'')*)'|(\\w+))\\s*;?\\s*$"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(aSQL);
    if (!m.hasMatch())
        return std::nullopt;
    TStoreStatement s;
    s.Updates = m.captured(1).compare(QLatin1String("UPDATES"), Qt::CaseInsensitive) == 0;
    // A group that took no part has start -1, while an empty quoted name has a valid start, so the
    // position decides and not the text. The name "My ""Docs""" in double quotes becomes My
    // "Docs".
    if (m.capturedLength(2) > 0 || m.capturedStart(2) >= 0)
        s.Store = m.captured(2).replace(QLatin1String("\"\""), QLatin1String("\""));
    if (m.capturedStart(3) >= 0)
        s.Store = m.captured(3).replace(QLatin1String("''"), QLatin1String("'"));
    if (m.capturedStart(4) >= 0)
        s.Store = m.captured(4);
    return s;
}

std::optional<TvqFileStores::TCreateStoreStatement>
TvqFileStores::ParseCreateStoreStatement(const QString &aSQL)
{
    static const QRegularExpression re(
        QStringLiteral("^\\s*CREATE\\s+STORE\\s+(?:\"((?:[^\"]|\"\")*)\"|(\\w+))\\s+AS\\s+LOCAL"
                       "(?:\\s+PATH\\s+'((?:[^']|'')*)')?\\s*;?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(aSQL);
    if (!m.hasMatch())
        return std::nullopt;
    TCreateStoreStatement s;
    // Only the quoted form can hold doubled quotes; a bare word is taken as it is. Unlike in
    // ParseStoreStatement, a name in single quotes does not match.
    s.Store = m.capturedStart(1) >= 0 ? m.captured(1).replace(QLatin1String("\"\""), QLatin1String("\""))
                                      : m.captured(2);
    // Without a PATH clause the group is empty, and so is LocalPath, which CreateStore takes as no
    // path. PATH 'D:/it''s' gives D:/it's.
    s.LocalPath = m.captured(3).replace(QLatin1String("''"), QLatin1String("'"));
    return s;
}

void TvqFileStores::RunStoreStatement(const TStoreStatement &aStatement)
{
    // Checked before the variable is set, so a statement naming an unknown store leaves the
    // current one in place.
    CheckStore(aStatement.Store);
    if (aStatement.Updates)
        SetUpdatesStore(aStatement.Store);
    else
        SetFilesStore(aStatement.Store);
}

bool TvqFileStores::ValidFileName(const QString &aName)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9 _.-]{1,200}$"));
    // The pattern alone would let through "..", ".hidden", "a..b" and a name of blanks only, so
    // these are refused separately. "report.v2.pdf" passes, as its dots are neither first nor
    // adjacent.
    return re.match(aName).hasMatch() && !aName.startsWith(u'.') && !aName.contains(QLatin1String("..")) &&
           !aName.trimmed().isEmpty();
}
