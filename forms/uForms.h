// The bases of the framework's windows: a settings name and an event right after each show, then
// the window's own settings text, its main toolbar with a close button, controls built on first
// show rather than in the constructor, and its colour and place kept per settings name.
#pragma once

#include "data/uMemIni.h"

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

class TvqPopupMenu;
class TvqToolbar;

class TvqNamedForm : public QDialog
{
    Q_OBJECT
  public:
    // aName without blanks and punctuation becomes IniName and the object name.
    TvqNamedForm(QWidget *aOwner, const QString &aName);
    ~TvqNamedForm() override;

    // Fires once per show, after the window is visible and the show's own work is done.
    std::function<void(QObject *Sender)> OnJustBeforeShow;
    QString IniName;

  protected:
    void showEvent(QShowEvent *event) override;
    // Escape only closes a window of its own, never one docked into another.
    void keyPressEvent(QKeyEvent *event) override;
};

class TvqForm : public TvqNamedForm, public ISaveable
{
    Q_OBJECT
    Q_INTERFACES(ISaveable)
  public:
    TvqForm(QWidget *aOwner, const QString &aIniName);
    ~TvqForm() override;

    void SetIni(std::unique_ptr<TvqMemIni> aIni) override;
    TvqMemIni *GetIni() override { return FIni.get(); }
    TvqMemIni *Ini() { return FIni.get(); }
    void LoadSettings() override;
    void SaveSettings() override;

    // Modal show; a test's runner (InputFormModalRunner) takes it over.
    int ShowModal();
    // Closes itself whenever it loses activation.
    void AddDeActivation();
    void SetPosition(int aTop, int aLeft, int aWidth, int aHeight);
    void MainToolBarClick(QObject *Sender);
    virtual void tbCloseClick(QObject *Sender);

    // Keeps a window's top-left on the screen: a top below the screen or above it goes to 100, a
    // left beyond the right edge to 100, a left before the left edge to 0.
    static QPoint OnScreen(QPoint aTopLeft, QSize aScreen);

    bool SettingsLoaded = false;
    TvqToolbar *MainToolbar = nullptr;
    TvqPopupMenu *PopupMenu = nullptr;

  protected:
    // Builds the window's controls, once, on first show; descendants call this first.
    virtual void CreateGUI();
    // Saves the settings (connected only); never refuses the close.
    virtual void DoCloseQuery(bool &aCanClose);

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;

    std::unique_ptr<TvqMemIni> FIni;

  private:
    bool FCloseOnDeactivate = false;
};

// The program's main window once start-up has made it (none before); the framework's windows
// take it as their popup parent and the message log docks on it.
QWidget *ApplicationMainForm();
void SetApplicationMainForm(QWidget *aMainForm);
// Set when the desktop session is ending: windows then close without asking and the message log
// takes no more work.
bool &WindowsSessionEnding();
