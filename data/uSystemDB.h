// The system database beside every data database and the settings store in its table
// ConfigurationSettings: values by (section, key, owner), the owner shared (0) or the logged-on
// user, read and written like an INI file; plus the runner of the system database's procedures.
// With no database connected reads give their defaults and writes do nothing.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

class QBuffer;
class QIODevice;
class QWidget;
struct TEngineResult;
class TEngineQuery;
class TField;
class TvqStoredProc;

class TvqSystemDB : public QObject
{
    Q_OBJECT
  public:
    // Raises when the database object is not connected or the system database cannot be used.
    explicit TvqSystemDB(QObject *aOwner = nullptr);
    ~TvqSystemDB() override;

    int FindConfigID(const QString &aSectionName, const QString &aElementName, bool aForSpecificUser);
    bool FindConfigElement(const QString &aSectionName, const QString &aElementName, bool aForSpecificUser);
    bool FindConfigSection(const QString &aSectionName, bool aForSpecificUser);

    // A stored value that is not a number raises EConvertError for the typed reads.
    QString ReadConfigStr(const QString &aSectionName, const QString &aElementName, const QString &aDefault,
                          bool aForSpecificUser);
    bool ReadConfigBoolean(const QString &aSectionName, const QString &aElementName, bool aDefault,
                           bool aForSpecificUser);
    int ReadConfigInteger(const QString &aSectionName, const QString &aElementName, int aDefault,
                          bool aForSpecificUser);
    QDate ReadConfigDate(const QString &aSectionName, const QString &aElementName, const QDate &aDefault,
                         bool aForSpecificUser);
    QDateTime ReadConfigDateTime(const QString &aSectionName, const QString &aElementName,
                                 const QDateTime &aDefault, bool aForSpecificUser);
    // Appends the stored value (UTF-8) to the stream; false when the store is inactive or the copy
    // fails.
    bool ReadConfigCLOB(const QString &aSectionName, const QString &aElementName, QIODevice &aStream,
                        bool aForSpecificUser);
    // A new stream, empty when the setting is absent; none when the store is inactive.
    std::unique_ptr<QBuffer> ReadConfigCLOB(const QString &aSectionName, const QString &aElementName,
                                            bool aForSpecificUser);

    // A failed write is reported in the message log; a lost session disconnects.
    void WriteConfigStr(const QString &aSectionName, const QString &aElementName, const QString &aValue,
                        bool aForSpecificUser);
    void WriteConfigBoolean(const QString &aSectionName, const QString &aElementName, bool aValue,
                            bool aForSpecificUser);
    void WriteConfigInteger(const QString &aSectionName, const QString &aElementName, int aValue,
                            bool aForSpecificUser);
    // The whole stream, from its start.
    void WriteConfigCLOB(const QString &aSectionName, const QString &aElementName, QIODevice &aStream,
                         bool aForSpecificUser);

    void DeleteEntireSection(const QString &aSectionName, bool aForSpecificUser);
    // The current user's rows of the section whose value is the text.
    void DeleteSectionValue(const QString &aSectionName, const QString &aValue);
    // The rows of the key for the owner.
    void DeleteConfigElement(const QString &aSectionName, const QString &aElementName, bool aForSpecificUser);

    // Runs a procedure of the system database; the text of its Result and UserMessage outputs.
    QString ExecuteProcByName(const QString &aProcName, const QString &aTitle, bool aConfirmFirst,
                              const QString &aUserMessage);
    void ShowProcDataGrid(const QString &aTitle);
    // Raises when the database is not connected.
    TvqStoredProc *StoredProc();
    // The grid window of the procedure's rows, once shown.
    QWidget *ProcGridWindow() const;

    // A general query whose names resolve in the system database.
    void RefreshData(const QString &aSQLStr);
    void RefreshData(const QString &aFormat, const QVariantList &Args);
    TField *FieldByName(const QString &aFieldName) const;
    void NextRecord();
    int RecordCount() const;
    void CloseQuery();
    TEngineQuery *LocalQuery() const { return LocalQ.get(); }

  private:
    int AuthorID();
    int Owner(bool aForSpecificUser) { return aForSpecificUser ? AuthorID() : 0; }
    // The stored value, or nothing when the setting is absent.
    std::optional<QString> ReadValue(const QString &aSectionName, const QString &aElementName,
                                     bool aForSpecificUser, const char *aLogFormat);
    void StoreValue(const QString &aSectionName, const QString &aElementName, const QString &aValue,
                    bool aForSpecificUser);
    void Delete(const QString &aSQL, const QVariantMap &aParams);

    std::unique_ptr<TEngineQuery> ConfigInsertQuery;
    std::unique_ptr<TEngineQuery> ConfigUpdateQuery;
    std::unique_ptr<TEngineQuery> ConfigReadQuery;
    std::unique_ptr<TEngineQuery> FindIDQ;
    int FAuthorID = 0;
    std::unique_ptr<TEngineQuery> LocalQ;
    QPointer<TvqStoredProc> FStoredProc;
    std::unique_ptr<QWidget> ProcGrid;
};

// The settings store in the manner of an INI file, with the owner (shared or the user) as an
// extra dimension. Holds nothing itself: every call goes to the system database.
class TvqSysIni : public QObject
{
    Q_OBJECT
  public:
    explicit TvqSysIni(QObject *aOwner = nullptr);

    QString ReadString(const QString &aSection, const QString &aIdent, const QString &aDefault,
                       bool aForSpecificUser);
    void WriteString(const QString &aSection, const QString &aIdent, const QString &aValue,
                     bool aForSpecificUser);
    int ReadInteger(const QString &aSection, const QString &aIdent, int aDefault, bool aForSpecificUser);
    void WriteInteger(const QString &aSection, const QString &aIdent, int aValue, bool aForSpecificUser);
    bool ReadBool(const QString &aSection, const QString &aIdent, bool aDefault, bool aForSpecificUser);
    void WriteBool(const QString &aSection, const QString &aIdent, bool aValue, bool aForSpecificUser);
    // Written in one invariant form; the locale's form is read as well. Not a number: EConvertError.
    double ReadFloat(const QString &aSection, const QString &aIdent, double aDefault, bool aForSpecificUser);
    void WriteFloat(const QString &aSection, const QString &aIdent, double aValue, bool aForSpecificUser);
    QDate ReadDate(const QString &aSection, const QString &aIdent, const QDate &aDefault,
                   bool aForSpecificUser);
    QDateTime ReadDateTime(const QString &aSection, const QString &aIdent, const QDateTime &aDefault,
                           bool aForSpecificUser);
    void WriteDate(const QString &aSection, const QString &aIdent, const QDate &aValue,
                   bool aForSpecificUser);
    void WriteDateTime(const QString &aSection, const QString &aIdent, const QDateTime &aValue,
                       bool aForSpecificUser);
    bool ReadCLOB(const QString &aSection, const QString &aIdent, QIODevice &aStream, bool aForSpecificUser);
    std::unique_ptr<QBuffer> ReadCLOB(const QString &aSection, const QString &aIdent, bool aForSpecificUser);
    void WriteCLOB(const QString &aSection, const QString &aIdent, QIODevice &aStream, bool aForSpecificUser);
    bool SectionExists(const QString &aSection, bool aForSpecificUser);
    bool ElementExists(const QString &aSection, const QString &aIdent, bool aForSpecificUser);
    void EraseSection(const QString &aSection, bool aForSpecificUser);
    // The key's rows (the current user's unless told otherwise).
    void DeleteKey(const QString &aSection, const QString &aIdent, bool aForSpecificUser = true);
    // The program file's name with ".ini" in place of its extension.
    QString FileName() const;

    // Kept in the data database's Images table under the name section + key; the owner flag is
    // not used.
    QImage ReadImage(const QString &aSection, const QString &aIdent, const QImage &aDefault,
                     bool aForSpecificUser);
    void WriteImage(const QString &aSection, const QString &aIdent, bool aForSpecificUser,
                    const QImage &aImage);
    QByteArray ReadMemoryStream(const QString &aSection, const QString &aIdent, const QByteArray &aDefault,
                                bool aForSpecificUser);
    void WriteMemoryStream(const QString &aSection, const QString &aIdent, bool aForSpecificUser,
                           const QByteArray &aData);

  private:
    static QByteArray ReadImageBytes(const QString &aName);
    static void WriteImageBytes(const QString &aName, const QByteArray &aData);
};

// The singletons, created on first use. SysIni raises when the database is not connected (callers
// test DBConnected first); SystemDatabase raises as its constructor does.
TvqSystemDB *SystemDatabase();
TvqSysIni *SysIni();
// Frees the system database, the settings store and the help-items ID store (log-off); each is made
// afresh on its next use.
void SettingsTeardown();

// The procedure-parameters window of the forms layer: fills the procedure's IN values, false when
// the user cancelled (the data layer's seam, DataSeam().ProcedureParamsForm).
using TvqProcedureParamsForm =
    std::function<bool(TvqStoredProc &aProc, const QString &aTitle, const QString &aUserMessage)>;

// The window of a procedure's result rows (the data layer's seam, DataSeam().ProcedureResultWindow):
// made when aExisting is none, then given the title and the rows and shown, not modally; answers
// the window, which the caller owns. aOnClose runs whenever the user closes it.
using TvqProcedureResultWindow = std::function<QWidget *(
    QWidget *aExisting, const QString &aTitle, const TEngineResult &aResult, std::function<void()> aOnClose)>;
