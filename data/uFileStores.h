// The server's file stores: a store is a row of SystemDB.Stores and its files live in the system
// database on the server, in pieces small enough for the server's packet limit, so every client
// of one server sees the same files whether its session is local or remote. The session's
// current files store (and updates store) is what "SET FILES STORE TO" (and "SET UPDATES STORE
// TO") chose; the catalog's Configuration.Files and Configuration.Updates list it.
#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QIODevice;
class TEngineConnection;

struct TvqStoreFile
{
    QString Name;
    qint64 Size = 0;
    QDateTime CreatedOn;
    QDateTime ModifiedOn;
};

class TvqFileStores
{
  public:
    // Content is sent in pieces of this size (well below the smallest packet limit of a server).
    static constexpr qint64 PieceSize = 1024 * 1024;

    explicit TvqFileStores(TEngineConnection &aConnection, const QString &aSystemDB);

    QStringList StoreNames();
    // Case-insensitive, as the server compares names.
    bool StoreExists(const QString &aStore);
    // A local store (no address), with the path its creation statement names; nothing happens when
    // it exists.
    void CreateStore(const QString &aStore, const QString &aLocalPath = QString());
    // The store and its files.
    void DropStore(const QString &aStore);

    // Sorted by name. Raise when the store does not exist.
    QList<TvqStoreFile> Files(const QString &aStore);
    std::optional<TvqStoreFile> File(const QString &aStore, const QString &aName);
    // Writes the whole stream from its current position under the name, replacing a file of that
    // name only once the new content is complete.
    void Put(const QString &aStore, const QString &aName, QIODevice &aSource);
    void PutData(const QString &aStore, const QString &aName, const QByteArray &aData);
    void PutFile(const QString &aStore, const QString &aName, const QString &aLocalFileName);
    // The file's content piece by piece, in order, so a large file is never held whole; raises when
    // there is no such file. The file's size in bytes.
    qint64 Read(const QString &aStore, const QString &aName,
                const std::function<void(const QByteArray &aPiece)> &aTake);
    // A file's pieces, for a reader that takes them one at a time (a grid that shows the first
    // while the rest are read); raises when there is no such file.
    struct TPieces
    {
        QString Name;
        qint64 ID = 0, Size = 0;
        int Count = 0;
    };
    TPieces Pieces(const QString &aStore, const QString &aName);
    QByteArray ReadPiece(const TPieces &aFile, int aPiece);
    // Appends the file's content to the stream; raises when there is no such file.
    void Get(const QString &aStore, const QString &aName, QIODevice &aTarget);
    QByteArray GetData(const QString &aStore, const QString &aName);
    // Written through a temporary file, so a failure leaves no partial file behind.
    void GetFile(const QString &aStore, const QString &aName, const QString &aLocalFileName);
    void Delete(const QString &aStore, const QString &aName);

    // The session's current stores; '' when none has been chosen.
    void SetFilesStore(const QString &aStore);
    QString FilesStore();
    void SetUpdatesStore(const QString &aStore);
    QString UpdatesStore();

    // "SET FILES STORE TO <name>" and "SET UPDATES STORE TO <name>" (the name quoted or not, any
    // case): the store the text names and whether it is the updates store; none for other texts.
    struct TStoreStatement
    {
        QString Store;
        bool Updates = false;
    };
    static std::optional<TStoreStatement> ParseStoreStatement(const QString &aSQL);
    // "CREATE STORE <name> AS LOCAL [PATH '<path>']" (the name quoted or not, any case): the store
    // and its path; none for other texts.
    struct TCreateStoreStatement
    {
        QString Store, LocalPath;
    };
    static std::optional<TCreateStoreStatement> ParseCreateStoreStatement(const QString &aSQL);
    // Runs such a statement; raises when the store does not exist.
    void RunStoreStatement(const TStoreStatement &aStatement);

    // File names a user may give: letters, digits, blank, "_", "-" and ".", at most 200
    // characters, not starting with "." and without "..".
    static bool ValidFileName(const QString &aName);

  private:
    QString Table(const char *aName) const;
    void CheckStore(const QString &aStore);

    TEngineConnection &FConnection;
    QString FSystemDB;
};
