// The seam of the system-table datasets, their registration and the helpers they share.
#include "data/uSystemTables.h"

#include "data/uDataHooks.h"

#include "data/uBusinessObjectsQ.h"
#include "data/uClassRegistry.h"
#include "data/uDB.h"
#include "data/uDataHooks.h"
#include "data/uQuery.h"
#include "data/uSystemTablesQ.h"
#include "data/uSystemTables_p.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "platform/rtl/Exception.h"

// Enters each dataset class with the name of the unit it belongs to. A new dataset class of
// uSystemTablesQ that is to be found by name needs its own line here.
void RegisterSystemDataSetClasses()
{
    const QString unit = QStringLiteral("uBusinessObjectsQ");
    RegisteredClasses().RegisterDataSetClass<TBusinessObjectsQ>(unit);
    const QString tables = QStringLiteral("uSystemTablesQ");
    RegisteredClasses().RegisterDataSetClass<TSearchesQ>(tables);
    RegisteredClasses().RegisterDataSetClass<TImagesQ>(tables);
    RegisteredClasses().RegisterDataSetClass<TResourcesQ>(tables);
    RegisteredClasses().RegisterDataSetClass<TEditHistoryQ>(tables);
    RegisteredClasses().RegisterDataSetClass<TConfigurationSettingsQ>(tables);
    // The business object of the settings table is named after the qualified table.
    RegisteredClasses().RegisterDataSetClassAs<TConfigurationSettingsQ>(
        QStringLiteral("TSystemDB.ConfigurationSettingsQ"), tables);
    RegisteredClasses().RegisterDataSetClass<TAddressesQ>(tables);
    RegisteredClasses().RegisterDataSetClass<TTypesQ>(tables);
    RegisteredClasses().RegisterDataSetClass<TStatusQ>(tables);
    RegisteredClasses().RegisterDataSetClass<THelpItemsQ>(tables);
}

namespace SystemTablesDetail {

// Keeps the query's order and any duplicates; columns after the first are ignored. The result set
// is freed on return, as the values are copied out as text.
QStringList FirstColumn(const QString &aSQL, const TEngineParams &aParams)
{
    QStringList values;
    std::unique_ptr<TMemDataSet> rows = ExecQRows(aSQL, aParams);
    // A query that did not open gives an empty list, which callers cannot tell from one without
    // rows.
    if (!rows->Active() || rows->FieldCount() == 0)
        return values;
    for (rows->First(); !rows->Eof(); rows->Next())
        values << rows->Fields()[0]->AsString();
    return values;
}

// Without a dialog service the message is dropped, so this can be called where no dialogs exist.
void Tell(const QString &aMessage)
{
    if (TvqGlobalDialogs *dialogs = GlobalDialogs())
        dialogs->ShowMessage(aMessage);
}

void ShowScript(const QString &aCaption, const QString &aSQL)
{
    if (DataSeam().SystemTables.ScriptViewer)
        DataSeam().SystemTables.ScriptViewer(aCaption, aSQL);
    else
        Tell(aSQL);
}

// With no editor set the SQL goes to the script viewer, and with no viewer either it ends as a
// plain message.
void AddSQLToEditor(const QString &aSQL)
{
    if (DataSeam().Scripts.AddSQLToEditor)
        DataSeam().Scripts.AddSQLToEditor(aSQL);
    else
        ShowScript(QStringLiteral("SQL"), aSQL);
}

// A missing dialog service counts as a refusal: the result is false, and the caller must not
// export.
bool ConfirmExport()
{
    TvqGlobalDialogs *dialogs = GlobalDialogs();
    if (dialogs &&
        dialogs->SimpleCheck(QStringLiteral(
            "Export this data-record to a SQL file which can be used in another database system.\r"
            "Result will be shown in the DB Utility, where it can be edited and saved.\rAre You sure?")))
        return true;
    ShowTimedMessage(QStringLiteral("Process cancelled"));
    return false;
}

// Names are compared without regard to case. The result is added to aUsed, so the same list must
// be passed for each alias that has to differ. A blank wish becomes "T".
QString UniqueAlias(const QString &aWanted, QStringList &aUsed)
{
    const QString base = aWanted.trimmed().isEmpty() ? QStringLiteral("T") : aWanted.trimmed();
    QString alias = base;
    // The number goes on the base, not on the last try: with "Staff" and "staff2" taken, "Staff"
    // gives "Staff3".
    for (int n = 2; aUsed.contains(alias, Qt::CaseInsensitive); ++n)
        alias = base + QString::number(n);
    aUsed << alias;
    return alias;
}

QString CommentText(const QString &aText)
{
    // A line break would end the comment and leave the rest of the text as SQL.
    QString text = aText;
    // Each break becomes one blank, so the length stays the same and "\r\n" leaves two blanks.
    for (QChar &c : text)
        if (c == u'\r' || c == u'\n')
            c = u' ';
    return text;
}

} // namespace SystemTablesDetail
