// The program's main window: it hosts the framework's application window over its whole client
// area, registers the firm's own classes by name, adds the firm's actions to a few business
// objects, and asks before the program ends.
#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QStringList>

class TvqAction;
class TvqApplicationForm;
class TOrdersForDrennickGrid;

class TMainForm : public QMainWindow
{
    Q_OBJECT
  public:
    explicit TMainForm(QWidget *aParent = nullptr);
    ~TMainForm() override;

    void FormCreate();
    void FormActivate();
    void AddDiaryIfScripted();
    TvqAction *AddGivePasswordAction();

    void GivePasswordClick();
    void SendEmails();
    void DownloadEmails();
    void ShowEmailSettingsClick();
    void ShowOrdersForDrennickGrid();

    // The firm's dataset and edit-form classes, in the order they are registered (one stands twice).
    static const QStringList &ApplicationClassNames();

    bool FirstOpen = false;
    QPointer<TOrdersForDrennickGrid> OrdersForDrennickGrid;
    QPointer<TvqApplicationForm> MainApp;

  protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
};
