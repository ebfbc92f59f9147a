// The application object of the program: every event handler runs inside the guard, so an error
// that escapes one is shown (or triaged) instead of ending the program.
#pragma once

#include <QApplication>

class TGuardedApplication : public QApplication
{
    Q_OBJECT
  public:
    TGuardedApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
