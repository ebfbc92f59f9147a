// The window that shows the rows a stored procedure returned ("DBProcGrid"), until the grid forms
// of the forms layer take its place.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>

class QTableWidget;
struct TEngineResult;

class TvqProcGridWindow : public QWidget
{
    Q_OBJECT
  public:
    // aOnClose runs whenever the user closes the window.
    explicit TvqProcGridWindow(std::function<void()> aOnClose);
    void Fill(const TEngineResult &aResult);

    QTableWidget *Grid = nullptr;

  protected:
    void closeEvent(QCloseEvent *event) override;

  private:
    std::function<void()> FOnClose;
};

// The system database's procedure result window (filled in by StartControls()): made when
// aExisting is none, then titled, filled and shown, not modally; the caller owns the window.
QWidget *ShowProcGridWindow(QWidget *aExisting, const QString &aTitle, const TEngineResult &aResult,
                            std::function<void()> aOnClose);
