/*
 * Catches whatever an event handler throws, reports it while the exception is still current, and
 * answers the event as unhandled.
 */
#include "platform/ui/GuardedApplication.h"

#include "platform/dataset/Guard.h"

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
