// Shared by the system-table dataset units; no other unit uses it.
#pragma once

#include "platform/dataset/MemDataSet.h"
#include "platform/engine/Engine.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace SystemTablesDetail {

// The first column of every row of a SELECT on the execution query (ExecQRows), as text.
QStringList FirstColumn(const QString &aSQL, const TEngineParams &aParams = {});
void Tell(const QString &aMessage);
// A generated script in the script viewer.
void ShowScript(const QString &aCaption, const QString &aSQL);
// A script for the database utility's SQL editor.
void AddSQLToEditor(const QString &aSQL);
// The question every export of a row asks; a no says "Process cancelled".
bool ConfirmExport();
} // namespace SystemTablesDetail

namespace SystemTablesDetail {

// A table alias no other table of the same statement has (compared without regard to case, as a
// reader would): the wanted one, else the wanted one numbered from 2. It is added to aUsed.
QString UniqueAlias(const QString &aWanted, QStringList &aUsed);
// A value of a row heading an exported script, kept on its comment line.
QString CommentText(const QString &aText);

} // namespace SystemTablesDetail
