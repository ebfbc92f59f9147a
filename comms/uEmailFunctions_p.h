// What the two halves of the e-mail engine share (sending and settings; listing, download and
// filing). No other unit includes it.
#pragma once

#include <QString>

// The application-title section of the mail settings.
QString EmailApplicationSection();
// A per-user setting; without one the firm's shared row, else the built-in default.
QString EmailSetting(const QString &aSection, const QString &aKey, const QString &aDefault);
// The current moment as the log shows it.
QString NiceNow();
void ProcessPendingMessages();
void EmailBeep();
void EmailWait(int aMilliseconds);

// The hourglass while it lives, or until Restore.
class TvqHourglass
{
  public:
    TvqHourglass();
    ~TvqHourglass();
    TvqHourglass(const TvqHourglass &) = delete;
    TvqHourglass &operator=(const TvqHourglass &) = delete;
    void Restore();

  private:
    bool FOn = true;
};
