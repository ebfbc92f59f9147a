// The INI text held in memory that knows where it came from and where it goes back to: a row of the
// settings store, a column of a table row (Resources, BusinessObjects) or a file. Also the small
// interfaces through which the framework asks objects for their settings, table, record ID and help.
#pragma once

#include "platform/rtl/IniFile.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

class QBuffer;
class TEngineQuery;
class TvqHelpContext;

enum TvqFrameworkSaveType { fstResources, fstConfigurationSettings, fstBusinessObjects, fstFileSystem };

enum TvqDataStorageType { dstIni, dstXML, dstJSON };

class TvqMemIni : public TMemIniFile
{
  public:
    TvqMemIni();
    virtual ~TvqMemIni();
    TvqMemIni(const TvqMemIni &) = delete;
    TvqMemIni &operator=(const TvqMemIni &) = delete;

    // The text form: each section as "[Name]", its Key=Value lines and one empty line, CR LF line
    // ends. For XML and JSON the text as it was set.
    virtual QString AsString() const;
    virtual void SetAsString(const QString &text);
    std::unique_ptr<QBuffer> AsStream() const;
    const QStringList &Sections();

    // Writes mark the text unsaved. A value holding line breaks is kept on one line in an escaped
    // form that ReadString turns back.
    void WriteString(const QString &section, const QString &ident, const QString &value);
    void WriteInteger(const QString &section, const QString &ident, int value);
    void WriteBool(const QString &section, const QString &ident, bool value);
    void WriteDate(const QString &section, const QString &ident, const QDate &value);
    void WriteFloat(const QString &section, const QString &ident, double value);
    void WriteDateTime(const QString &section, const QString &ident, const QDateTime &value);
    QString ReadString(const QString &section, const QString &ident, const QString &defaultValue) const;
    QDate ReadDate(const QString &section, const QString &ident, const QDate &defaultValue) const;

    // With no database connected, or no such row, the current text (a caller's defaults) stays.
    void LoadFromConfigSettings(const QString &aSectionName, const QString &aElementName,
                                bool aForSpecificUser);
    void SaveToConfigSettings(const QString &aSectionName, const QString &aElementName,
                              bool aForSpecificUser);
    void LoadFromTable(int aID, const QString &aColumnName, const QString &aTableName);
    void SaveToTable(int aID, const QString &aColumnName, const QString &aTableName);
    void LoadFromBusinessObjects(const QString &aBusinessObjectName);
    void SaveToBusinessObjects(const QString &aBusinessObjectName);
    // File errors raise; a failed save leaves the text unsaved.
    void LoadFromFile(const QString &aFileName);
    void SaveToFile(const QString &aFileName);
    // To and from the recorded target; nothing when the target is incomplete.
    void Save();
    void Load();

    QString NonIniString;
    int ID = 0;
    QString SectionName;
    QString ElementName;
    QString FileName;
    TvqFrameworkSaveType FrameworkSaveType = fstConfigurationSettings;
    bool Saved = true;
    bool SaveForSpecificUser = false;
    TvqDataStorageType DataStorageType = dstIni;

    // The escaped one-line form of a value and back; plain values stay as they are.
    static QString EncodeValue(const QString &value);
    static QString DecodeValue(const QString &value);

  private:
    TEngineQuery &TableQuery(const char *notConnectedMessage);

    std::unique_ptr<QStringList> FSections;
    std::unique_ptr<TEngineQuery> Q;
};

// Objects that keep their settings in a TvqMemIni.
class ISaveable
{
  public:
    virtual ~ISaveable() = default;
    // The object takes the INI, freeing the one it held.
    virtual void SetIni(std::unique_ptr<TvqMemIni> aIni) = 0;
    virtual TvqMemIni *GetIni() = 0;
    virtual void LoadSettings() = 0;
    virtual void SaveSettings() = 0;
};

// Holders that also load and save the settings of the controls they contain.
class ISaveableParent : public ISaveable
{
  public:
    virtual void ControlsLoadSettings() = 0;
    virtual void ControlsSaveSettings() = 0;
};

class ITableName
{
  public:
    virtual ~ITableName() = default;
    virtual QString GetTableName() const = 0;
    virtual void SetTableName(const QString &aTableName) = 0;
};

class IID
{
  public:
    virtual ~IID() = default;
    virtual int GetID() const = 0;
    virtual void SetID(int aID) = 0;
};

class IvqHelpContext
{
  public:
    virtual ~IvqHelpContext() = default;
    // Created on first use.
    virtual TvqHelpContext *GetHelpContext() = 0;
};

Q_DECLARE_INTERFACE(ISaveable, "Brevan.Halden.ISaveable")
Q_DECLARE_INTERFACE(ISaveableParent, "Brevan.Halden.ISaveableParent")
Q_DECLARE_INTERFACE(ITableName, "Brevan.Halden.ITableName")
Q_DECLARE_INTERFACE(IID, "Brevan.Halden.IID")
Q_DECLARE_INTERFACE(IvqHelpContext, "Brevan.Halden.IvqHelpContext")
