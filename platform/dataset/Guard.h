// One guard for every user-interface entry point: runs the action, shows the data layer's
// error, stays silent on the abort exception, and hands engine errors to the connection's
// triage first. TGuardedApplication puts the same guard around every event handler.
#pragma once

#include <QApplication>
#include <QString>
#include <functional>

class EEngineError;

// Shows an error to the user; filled by the dialog service (until then: a warning on the log).
using TShowErrorHook = std::function<void(const QString &message)>;
TShowErrorHook &ShowErrorHook();

// Decides about an engine error first (lost connection, busy server, ...); answers true when it
// has dealt with it, false to have the error shown as usual. Filled by the connection.
using TEngineErrorTriageHook = std::function<bool(const EEngineError &error)>;
TEngineErrorTriageHook &EngineErrorTriageHook();

// Runs action; true when it finished, false when it raised (the error has been reported).
bool GuardedCall(const std::function<void()> &action);
// Reports an exception that is being handled (call inside a catch block), as GuardedCall does.
void ReportCurrentException();

class TGuardedApplication : public QApplication
{
    Q_OBJECT
  public:
    TGuardedApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
