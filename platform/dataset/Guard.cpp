#include "platform/dataset/Guard.h"

#include "platform/engine/Engine.h"
#include "platform/rtl/Exception.h"

#include <QtDebug>
#include <exception>

namespace {

void ShowError(const QString &message)
{
    TShowErrorHook &hook = ShowErrorHook();
    if (hook) {
        try {
            hook(message);
            return;
        } catch (...) {
            // A failing error box must not hide the error itself.
        }
    }
    qWarning().noquote() << message;
}

} // namespace

TShowErrorHook &ShowErrorHook()
{
    static TShowErrorHook hook;
    return hook;
}

TEngineErrorTriageHook &EngineErrorTriageHook()
{
    static TEngineErrorTriageHook hook;
    return hook;
}

void ReportCurrentException()
{
    try {
        throw;
    } catch (const EAbort &) {
        // Silent by design.
    } catch (const EEngineError &e) {
        bool handled = false;
        if (TEngineErrorTriageHook &triage = EngineErrorTriageHook()) {
            try {
                handled = triage(e);
            } catch (const EAbort &) {
                handled = true;
            } catch (const std::exception &inner) {
                ShowError(QString::fromUtf8(inner.what()));
            }
        }
        if (!handled)
            ShowError(e.Message());
    } catch (const Exception &e) {
        ShowError(e.Message());
    } catch (const std::exception &e) {
        ShowError(QString::fromUtf8(e.what()));
    } catch (...) {
        ShowError(QStringLiteral("An unknown error occurred."));
    }
}

bool GuardedCall(const std::function<void()> &action)
{
    try {
        action();
        return true;
    } catch (...) {
        ReportCurrentException();
        return false;
    }
}

TGuardedApplication::TGuardedApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool TGuardedApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ReportCurrentException();
        return false;
    }
}
