/*
 * Turns short texts into self-contained encrypted strings and back, using OpenSSL and one key file
 * that serves both directions. ProtectSecret and UnprotectSecret fetch the key through LoadKey at
 * the moment they need it and wipe it on return; only the protecting side may create the file. A
 * failure comes back as an empty string plus a log line, so the result alone does not tell it from
 * an empty secret. Both functions cut the bytes apart by the same size constants, so a change to
 * the layout has to be made in both.
 */
#include "data/uSecrets.h"

#include "foundation/uFrameworkFunctions.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

namespace {

constexpr int KeySize = 32;
// This is OpenSSL's default nonce length for GCM, which is why neither direction sets an IV length
// on its context.
constexpr int NonceSize = 12;
constexpr int TagSize = 16;
constexpr auto OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Key bytes that are wiped when they go out of scope.
struct TKey
{
    QByteArray Bytes;
    ~TKey()
    {
        // OPENSSL_cleanse is used because a plain overwrite just before the memory is freed may be
        // optimised away.
        if (!Bytes.isEmpty())
            OPENSSL_cleanse(Bytes.data(), size_t(Bytes.size()));
    }
    bool Valid() const { return Bytes.size() == KeySize; }
};

using TCipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

bool ReadKeyFile(const QString &aFileName, TKey &aKey)
{
    QFile f(aFileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // Asks for one byte more than a key so that an overlong file shows: 40 bytes on disk give 33
    // here and fail Valid(), where reading 32 would accept the first part. The length is judged by
    // LoadKey, not here.
    aKey.Bytes = f.read(KeySize + 1);
    // A key another user could read is no longer private to this one; narrow it again.
    if ((f.permissions() & ~(OwnerOnly | QFileDevice::ReadUser | QFileDevice::WriteUser)) != 0)
        f.setPermissions(OwnerOnly);
    return true;
}

// Creates the key file without ever replacing one that another process wrote first.
bool CreateKeyFile(const QString &aFileName)
{
    QDir().mkpath(QFileInfo(aFileName).absolutePath());
    TKey key;
    key.Bytes.resize(KeySize);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(key.Bytes.data()), KeySize) != 1)
        return false;
    // The temporary file lies beside the final one and is renamed only when complete, so no other
    // process finds a half-written key under the real name.
    QTemporaryFile tmp(aFileName + QStringLiteral(".XXXXXX"));
    if (!tmp.open())
        return false;
    tmp.setPermissions(OwnerOnly);
    if (tmp.write(key.Bytes) != KeySize || !tmp.flush())
        return false;
    if (tmp.rename(aFileName)) {
        // The object now stands for the renamed file; with auto-removal left on, its destructor
        // would delete the new key.
        tmp.setAutoRemove(false);
        return true;
    }
    // The rename fails when the target exists. If another process got there first that is still a
    // success: LoadKey reads that key, and this one goes with the temporary file.
    return QFileInfo::exists(aFileName);
}

// Without aCreate a missing file is simply a failure, since a fresh key could not open text made
// under the old one. After a creation the key is still read from disk, so processes that race end
// up with the same one.
bool LoadKey(TKey &aKey, bool aCreate)
{
    const QString name = SecretKeyFileName();
    if (!QFileInfo::exists(name)) {
        if (!aCreate)
            return false;
        if (!CreateKeyFile(name)) {
            DebugLog(QStringLiteral("The secret key file could not be created: ") + name);
            return false;
        }
    }
    if (!ReadKeyFile(name, aKey) || !aKey.Valid()) {
        DebugLog(QStringLiteral("The secret key file is unreadable or damaged: ") + name);
        return false;
    }
    return true;
}

} // namespace

QString SecretKeyFileName()
{
    // Kept with the maker's settings, so every application of the installation shares it.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Brevan/Secrets.key");
}

bool IsProtectedSecret(const QString &aValue)
{
    return aValue.startsWith(QLatin1String(ProtectedSecretPrefix));
}

QString ProtectSecret(const QString &aPlain)
{
    if (aPlain.isEmpty())
        return QString();
    TKey key;
    if (!LoadKey(key, true))
        return QString();

    QByteArray plain = aPlain.toUtf8();
    // GCM ciphertext is as long as its plaintext, so the size is known beforehand: 8 bytes of
    // UTF-8 need 12 + 8 + 16 = 36 bytes, which become 48 base64 characters after the prefix.
    QByteArray out(NonceSize + plain.size() + TagSize, Qt::Uninitialized);
    auto *nonce = reinterpret_cast<unsigned char *>(out.data());
    auto *cipher = nonce + NonceSize;
    // A new nonce for each call is essential, because GCM loses its protection when a nonce
    // repeats under one key. It also makes equal texts give different results.
    bool ok = RAND_bytes(nonce, NonceSize) == 1;

    TCipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int len = 0;
    int total = 0;
    ok =
        ok && ctx &&
        EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr,
                           reinterpret_cast<const unsigned char *>(key.Bytes.constData()), nonce) == 1 &&
        EVP_EncryptUpdate(ctx.get(), cipher, &len, reinterpret_cast<const unsigned char *>(plain.constData()),
                          int(plain.size())) == 1;
    total = len;
    ok = ok && EVP_EncryptFinal_ex(ctx.get(), cipher + total, &len) == 1;
    total += len;
    ok = ok && total == plain.size() &&
         EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, TagSize, cipher + total) == 1;
    // Wiped before the result is tested, so the failure path clears the text too.
    OPENSSL_cleanse(plain.data(), size_t(plain.size()));
    if (!ok) {
        DebugLog(QStringLiteral("A secret could not be protected"));
        return QString();
    }
    return QLatin1String(ProtectedSecretPrefix) + QString::fromLatin1(out.toBase64());
}

QString UnprotectSecret(const QString &aProtected)
{
    if (aProtected.isEmpty())
        return QString();
    if (!IsProtectedSecret(aProtected)) {
        DebugLog(QStringLiteral("A stored secret is not in the protected form and is ignored"));
        return QString();
    }
    const auto decoded =
        QByteArray::fromBase64Encoding(aProtected.mid(int(qstrlen(ProtectedSecretPrefix))).toLatin1(),
                                       QByteArray::AbortOnBase64DecodingErrors);
    const QByteArray &data = decoded.decoded;
    // 28 bytes is the least that holds a nonce and a tag; the size check keeps cipherLen from
    // going negative below.
    if (!decoded || data.size() < NonceSize + TagSize) {
        DebugLog(QStringLiteral("A stored secret is damaged and reads as empty"));
        return QString();
    }
    TKey key;
    if (!LoadKey(key, false)) {
        DebugLog(QStringLiteral("A stored secret cannot be read without this user's key and reads as empty"));
        return QString();
    }

    const auto *nonce = reinterpret_cast<const unsigned char *>(data.constData());
    const auto *cipher = nonce + NonceSize;
    const int cipherLen = int(data.size()) - NonceSize - TagSize;
    QByteArray tag = data.right(TagSize);
    // The spare byte keeps the buffer non-empty when cipherLen is 0.
    QByteArray plain(cipherLen + 1, Qt::Uninitialized);
    auto *out = reinterpret_cast<unsigned char *>(plain.data());

    TCipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int len = 0;
    int total = 0;
    bool ok =
        ctx &&
        EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr,
                           reinterpret_cast<const unsigned char *>(key.Bytes.constData()), nonce) == 1 &&
        EVP_DecryptUpdate(ctx.get(), out, &len, cipher, cipherLen) == 1;
    total = len;
    // The tag has to be set before the final call, which checks it. Until that call succeeds the
    // bytes in plain are unverified, so they become a result only when ok holds.
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, TagSize, tag.data()) == 1 &&
         EVP_DecryptFinal_ex(ctx.get(), out + total, &len) == 1;
    total += len;
    QString result;
    if (ok)
        result = QString::fromUtf8(plain.constData(), total);
    else
        DebugLog(QStringLiteral("A stored secret was altered or made under another key and reads as empty"));
    OPENSSL_cleanse(plain.data(), size_t(plain.size()));
    return result;
}
