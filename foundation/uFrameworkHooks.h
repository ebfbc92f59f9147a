// Seams through which the foundation reaches services that arrive with later layers:
// the database (rows for the stores) and the dialog service (questions and messages).
// Each is filled once at start-up by the layer that owns the service; tests fill them with fakes.
#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

// Runs a SELECT and answers every row as a list of values; raises the data layer's
// exception on failure. Empty when no database layer has been installed.
using TvqRowSource = std::function<QList<QVariantList>(const QString &sql)>;
TvqRowSource &RowSource();

// What the foundation needs of the dialog service. Unset members mean "not installed":
// callers then fall back to the trace, never to a modal box of their own.
struct TvqUserPrompts
{
    std::function<void(const QString &message, int seconds)> ShowTimedMessage;
    std::function<bool(const QString &question)> SimpleCheck;
    std::function<void(const QString &message)> ShowMessage;
    // Save-file dialog: answers the chosen path, or '' when cancelled.
    std::function<QString(const QString &title, const QString &filter, const QString &defaultName)> SaveFileName;
    // The application hint (the status bar's message pane); filled by the application window.
    std::function<void(const QString &hint)> ApplicationHint;
};
TvqUserPrompts &UserPrompts();
