// Log-on passwords as they are kept in People.Password: a salted PBKDF2-HMAC-SHA256 hash in
// the text form "pbkdf2-sha256$<iterations>$<salt base64>$<hash base64>", so the cost can be
// raised later; the older scrambled form and the plain default password are still recognised.
#pragma once

#include <QString>

// The prefix of the hash form.
inline constexpr char PasswordHashPrefix[] = "pbkdf2-sha256$";
// The cost of every hash made now; stored hashes of a lower cost are made again at the next log-on.
inline constexpr int PasswordHashIterations = 210000;

// The cost in use: PasswordHashIterations unless a test program lowered it (SetPasswordHashCostForTests),
// so its many log-ons stay quick. The program itself never changes it.
int PasswordHashCost();
void SetPasswordHashCostForTests(int aIterations);

// A new password must be longer than this.
inline constexpr int MinPasswordLength = 5;
// and may have at most this many characters, each of them printable (any script).
inline constexpr int MaxPasswordLength = 256;

// The one rule for choosing and typing a password: true for a printable character (letters of
// any script, digits, punctuation, symbols, blanks), false for controls such as Tab or a line feed.
bool IsPasswordCharacter(char32_t aChar);
// "" when the new password may be chosen, else the message that says why not.
QString NewPasswordProblem(const QString &aPassword);

// A new hash of the password with a fresh random salt (of the cost in use unless aIterations is given);
// '' when no random bytes can be had.
QString HashPassword(const QString &aPassword, int aIterations = 0);

// True when the stored text is in the hash form (whatever its cost).
bool IsPasswordHash(const QString &aStored);

// True when the stored hash was made from the password; false for anything not in the hash form.
// The comparison takes the same time wherever the bytes differ.
bool VerifyPasswordHash(const QString &aPassword, const QString &aStored);

// The older scrambled form of a password, keyed on the first two characters of the person's name.
QString ScramblePassword(const QString &aPassword, const QString &aKey);

// How a typed password met the stored value.
struct TvqPasswordCheck
{
    bool Right = false;
    bool IsDefault = false;   // the typed password is the installation's default password
    bool NeedsRehash = false; // right, but the stored value is not a hash of the current cost
};

// Checks the typed password against the stored value: a hash that verifies, an older scrambled
// value equal to the scrambled typed text (keyed on aName), or the default password stored as
// plain text. An empty stored value, an empty typed text or an empty default never match.
TvqPasswordCheck CheckStoredPassword(const QString &aStored, const QString &aTyped, const QString &aName,
                                     const QString &aDefaultPassword);
