/*
 * Creates stored password texts and checks typed passwords against them. HashPassword draws a
 * salt, derives the hash and joins cost, salt and hash into one text; ParseHash takes such a text
 * apart again for the checking functions. CheckStoredPassword tries that form first, then the
 * older ones, and tells the caller when the value should be stored anew. The process-wide HashCost
 * feeds both new hashes and that decision.
 */
#include "data/uPasswordHash.h"

#include <QByteArray>
#include <QStringList>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace {

// Sizes in bytes for new hashes; checking uses the lengths found in the stored text.
constexpr int SaltSize = 16;
constexpr int HashSize = 32;
// Hashes above this cost are refused rather than computed: a stored value must not stall the log-on.
constexpr int MaxIterations = 10000000;
// The scrambler maps every sum onto the printable characters 32..126.
constexpr int ScrambleModulus = 95;
constexpr int ScrambleOffset = 32;

struct TParsedHash
{
    int Iterations = 0;
    QByteArray Salt;
    QByteArray Hash;
};

// May have written part of aParsed when it returns false, so callers use the result only after
// true.
bool ParseHash(const QString &aStored, TParsedHash &aParsed)
{
    if (!aStored.startsWith(QLatin1String(PasswordHashPrefix)))
        return false;
    // The prefix already ends in "$", so exactly cost, salt and hash must remain.
    const QStringList parts = aStored.mid(int(qstrlen(PasswordHashPrefix))).split(QLatin1Char('$'));
    if (parts.size() != 3)
        return false;
    bool ok = false;
    aParsed.Iterations = parts[0].toInt(&ok);
    if (!ok || aParsed.Iterations < 1 || aParsed.Iterations > MaxIterations)
        return false;
    // Strict decoding makes damaged base64 fail here instead of being skipped over, which would
    // give a different salt.
    const auto salt =
        QByteArray::fromBase64Encoding(parts[1].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto hash =
        QByteArray::fromBase64Encoding(parts[2].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!salt || !hash || salt.decoded.isEmpty() || hash.decoded.isEmpty())
        return false;
    aParsed.Salt = *salt;
    aParsed.Hash = *hash;
    return true;
}

QByteArray Derive(const QString &aPassword, const QByteArray &aSalt, int aIterations, int aLength)
{
    QByteArray pw = aPassword.toUtf8();
    QByteArray out(aLength, '\0');
    const int rc = PKCS5_PBKDF2_HMAC(
        pw.constData(), int(pw.size()), reinterpret_cast<const unsigned char *>(aSalt.constData()),
        int(aSalt.size()), aIterations, EVP_sha256(), aLength, reinterpret_cast<unsigned char *>(out.data()));
    // A plain memset before the buffer is freed could be optimised away; this call isn't.
    OPENSSL_cleanse(pw.data(), size_t(pw.size()));
    return rc == 1 ? out : QByteArray();
}

// Equal texts, in a time that does not depend on where they differ.
bool SameText(const QString &a, const QString &b)
{
    const QByteArray x = a.toUtf8();
    const QByteArray y = b.toUtf8();
    // CRYPTO_memcmp reads the same number of bytes from both sides, so the sizes must agree first.
    if (x.size() != y.size())
        return false;
    return CRYPTO_memcmp(x.constData(), y.constData(), size_t(x.size())) == 0;
}

int HashCost = PasswordHashIterations;

} // namespace

int PasswordHashCost()
{
    return HashCost;
}

void SetPasswordHashCostForTests(int aIterations)
{
    HashCost = aIterations;
}

QString HashPassword(const QString &aPassword, int aIterations)
{
    if (aIterations <= 0)
        aIterations = HashCost;
    QByteArray salt(SaltSize, '\0');
    // Without random bytes no hash is made; callers must treat the empty text as a failure and not
    // store it.
    if (RAND_bytes(reinterpret_cast<unsigned char *>(salt.data()), SaltSize) != 1)
        return QString();
    const QByteArray hash = Derive(aPassword, salt, aIterations, HashSize);
    if (hash.isEmpty())
        return QString();
    return QLatin1String(PasswordHashPrefix) + QString::number(aIterations) + QLatin1Char('$') +
           QString::fromLatin1(salt.toBase64()) + QLatin1Char('$') + QString::fromLatin1(hash.toBase64());
}

bool IsPasswordHash(const QString &aStored)
{
    TParsedHash parsed;
    return ParseHash(aStored, parsed);
}

bool VerifyPasswordHash(const QString &aPassword, const QString &aStored)
{
    TParsedHash parsed;
    if (!ParseHash(aStored, parsed))
        return false;
    // Cost and length come from the stored text, so a hash made at another cost still verifies.
    const QByteArray hash = Derive(aPassword, parsed.Salt, parsed.Iterations, int(parsed.Hash.size()));
    return !hash.isEmpty() &&
           CRYPTO_memcmp(hash.constData(), parsed.Hash.constData(), size_t(hash.size())) == 0;
}

QString ScramblePassword(const QString &aPassword, const QString &aKey)
{
    // A missing key character counts as zero: it adds nothing to the sums but still takes its
    // place in the result.
    const QChar k0 = aKey.size() > 0 ? aKey.at(0) : QChar(0);
    const QChar k1 = aKey.size() > 1 ? aKey.at(1) : QChar(0);
    QString result;
    result.reserve(aPassword.size() + 2);
    result += k1;
    // The two key characters take turns. With the text "ab" and the key "Jo", 97 + 74 = 171 gives
    // 76 + 32 = 108, "l"; 98 + 111 = 209 gives 19 + 32 = 51, "3"; the result is "ol3J".
    for (int i = 0; i < aPassword.size(); ++i) {
        const int sum = aPassword.at(i).unicode() + ((i % 2 == 0) ? k0 : k1).unicode();
        result += QChar(sum % ScrambleModulus + ScrambleOffset);
    }
    result += k0;
    result.replace(QLatin1Char('"'), QLatin1Char(' '));
    result.replace(QLatin1Char('\''), QLatin1Char(' '));
    return result;
}

TvqPasswordCheck CheckStoredPassword(const QString &aStored, const QString &aTyped, const QString &aName,
                                     const QString &aDefaultPassword)
{
    TvqPasswordCheck check;
    if (aStored.isEmpty() || aTyped.isEmpty())
        return check;
    TParsedHash parsed;
    if (ParseHash(aStored, parsed)) {
        check.Right = VerifyPasswordHash(aTyped, aStored);
        // A stored cost above the present one is left alone.
        check.NeedsRehash = check.Right && parsed.Iterations < HashCost;
    } else {
        const bool plainDefault = !aDefaultPassword.isEmpty() && SameText(aStored, aDefaultPassword) &&
                                  SameText(aTyped, aDefaultPassword);
        check.Right = plainDefault || SameText(aStored, ScramblePassword(aTyped, aName.left(2)));
        // Both older forms are replaced after a successful log-on, whatever the cost.
        check.NeedsRehash = check.Right;
    }
    check.IsDefault = check.Right && !aDefaultPassword.isEmpty() && SameText(aTyped, aDefaultPassword);
    return check;
}

bool IsPasswordCharacter(char32_t aChar)
{
    return QChar::isPrint(aChar);
}

QString NewPasswordProblem(const QString &aPassword)
{
    // Five characters are refused and six accepted; size() counts UTF-16 units.
    if (aPassword.size() <= MinPasswordLength)
        return QStringLiteral("Password must be more than 5 characters long");
    if (aPassword.size() > MaxPasswordLength)
        return QStringLiteral("Password must not be longer than %1 characters").arg(MaxPasswordLength);
    // UCS-4 joins surrogate pairs, so a character outside the basic plane is judged whole.
    for (const char32_t c : aPassword.toUcs4())
        if (!IsPasswordCharacter(c))
            return QStringLiteral("Password may hold only characters that can be typed (no tabs or line "
                                  "breaks)");
    return QString();
}
