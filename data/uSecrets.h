// Protection of short secrets (database and mail passwords) kept in the user's settings:
// AES-256-GCM under a per-user key held in a file that only that user may read.
// The protected text describes itself: a prefix, then base64 of nonce | ciphertext | tag.
#pragma once

#include <QString>

// The prefix that marks a protected value.
inline constexpr char ProtectedSecretPrefix[] = "aes256gcm:";

// The protected form of aPlain; '' for an empty text, and '' (with a trace line) when no
// key can be had or encryption fails.
QString ProtectSecret(const QString &aPlain);

// The plain text of a value made by ProtectSecret; '' for an empty value and for a value
// that is not in the protected form, was altered, or was made under another key (traced,
// never the value itself).
QString UnprotectSecret(const QString &aProtected);

// True when the text carries the protected form's prefix.
bool IsProtectedSecret(const QString &aValue);

// The key file of the current user, created on first use with 32 random bytes, mode 0600.
QString SecretKeyFileName();
