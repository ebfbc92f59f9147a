// The base of the framework's own windows: a settings name, an event right after each show, the
// in-memory settings text, the main toolbar with its close button, controls built on first show,
// and the window's colour and position kept per settings name in the shared settings store.
#pragma once

#include "data/uMemIni.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class QEventLoop;
class QVBoxLayout;
class TvqPopupMenu;
class TvqToolbar;

// The program's main window once start-up has made it (none before); windows of the framework
// take it as their popup parent.
QWidget *ApplicationMainForm();
void SetApplicationMainForm(QWidget *aMainForm);
// Set when the desktop session is ending: windows then close without asking and the message log
// takes no more work.
bool &WindowsSessionEnding();

class TvqForm;
// Shows a framework window modally until it is hidden. Unset: an event loop of its own. Tests
// install a runner that works the window's controls in place of a person, so nothing waits.
using TvqFormModalRunner = std::function<void(TvqForm &aForm)>;
TvqFormModalRunner &FormModalRunner();

class TvqNamedForm : public QWidget
{
    Q_OBJECT
  public:
    // The name without blanks and punctuation becomes the settings and object name.
    TvqNamedForm(QWidget *aOwner, const QString &aName);
    ~TvqNamedForm() override;

    // Runs once per show, after the window is visible and pending show work is done.
    std::function<void(QObject *Sender)> OnJustBeforeShow;
    QString IniName;

  protected:
    void showEvent(QShowEvent *event) override;
    void customEvent(QEvent *event) override;
};

class TvqForm : public TvqNamedForm, public ISaveable
{
    Q_OBJECT
    Q_INTERFACES(ISaveable)
  public:
    TvqForm(QWidget *aOwner, const QString &aIniName);
    ~TvqForm() override;

    // Builds the window's controls; called once, on the first show. Overrides call it first.
    virtual void CreateGUI();
    // Saves the settings (connected only); never refuses the close.
    virtual void DoCloseQuery(bool &aCanClose);
    void LoadSettings() override;
    void SaveSettings() override;
    virtual void tbCloseClick(QObject *Sender);

    void SetIni(std::unique_ptr<TvqMemIni> aIni) override { FIni = std::move(aIni); }
    TvqMemIni *GetIni() override { return FIni.get(); }
    TvqMemIni *Ini() { return FIni.get(); }
    void AddDeActivation();
    void SetPosition(int aTop, int aLeft, int aWidth, int aHeight);
    void MainToolBarClick(QObject *Sender);
    // Shows the window application-modal and returns when it is hidden (FormModalRunner()).
    void ShowModal();
    // The column the toolbar heads; descendants add their controls below it.
    QVBoxLayout *ClientLayout() const { return FClientLayout; }

    bool SettingsLoaded = false;
    TvqToolbar *MainToolbar = nullptr;
    // The window's right-click menu, made by CreateGUI.
    TvqPopupMenu *PopupMenu = nullptr;

  protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

  private:
    QEventLoop *FModalLoop = nullptr;
    std::unique_ptr<TvqMemIni> FIni;
    QVBoxLayout *FClientLayout = nullptr;
    bool FCloseOnDeactivate = false;
};
