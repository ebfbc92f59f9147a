// One guard for every user-interface entry point: runs the action, shows the data layer's
// error, stays silent on the abort exception, and hands engine errors to the connection's
// triage first. The guarded application object (platform/ui) puts the same guard around every
// event handler.
#pragma once

#include <QString>
#include <functional>

class EEngineError;

// What the platform needs from the layers above; see ARCHITECTURE.md for who fills it and when.
struct TPlatformSeam
{
    // Shows an error to the user (the dialog service). Unset: a warning on the log.
    std::function<void(const QString &message)> ShowError;
    // Decides about an engine error first (lost connection, busy server, ...); answers true when
    // it has dealt with it, false to have the error shown as usual (the database object).
    std::function<bool(const EEngineError &error)> EngineErrorTriage;
};
TPlatformSeam &PlatformSeam();

// Runs action; true when it finished, false when it raised (the error has been reported).
bool GuardedCall(const std::function<void()> &action);
// Reports an exception that is being handled (call inside a catch block), as GuardedCall does.
void ReportCurrentException();
