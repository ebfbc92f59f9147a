/*
 * Checks that secrets are stored unreadable and come back intact. ProtectSecret turns text into a
 * prefixed base64 value and UnprotectSecret reverses it, both using a key file that is created in
 * the configuration folder when first needed. Values that were altered, cut short or made under
 * another key have to read as empty, and the plain text must not reach the trace. Several tests
 * therefore work directly on the key file or on the decoded bytes between the two calls.
 */
#include "data/uSecrets.h"
#include "settings_fixture.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

// Returns the permission bits with the file type masked off, for example 0600. A failed stat gives
// -1, which matches no real mode.
int FileMode(const QString &aFileName)
{
    struct stat st
    {
    };
    return ::stat(QFile::encodeName(aFileName).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

class SecretsTest : public TSettingsTest
{
};

struct TRoundTrip
{
    const char *Name;
    QString Plain;
};

class SecretsRoundTrip : public SecretsTest, public ::testing::WithParamInterface<TRoundTrip>
{
};

TEST_P(SecretsRoundTrip, ProtectedTextHidesThePlainTextAndReadsBack)
{
    const QString plain = GetParam().Plain;
    const QString stored = ProtectSecret(plain);
    EXPECT_TRUE(IsProtectedSecret(stored));
    // A very short text such as "x" can turn up in base64 by chance, so the search is limited to
    // four characters or more.
    if (plain.size() >= 4) {
        EXPECT_FALSE(stored.contains(plain));
    }
    EXPECT_EQ(UnprotectSecret(stored), plain);
    // A fresh nonce each time: the same password never gives the same stored text.
    EXPECT_NE(ProtectSecret(plain), stored);
}

INSTANTIATE_TEST_SUITE_P(Texts, SecretsRoundTrip,
                         ::testing::Values(TRoundTrip{"OneCharacter", QStringLiteral("x")},
                                           TRoundTrip{"Typical", QStringLiteral("4k9m2p7q1z")},
                                           TRoundTrip{"NonAscii", QStringLiteral("pässwörd ✓ 密码")},
                                           TRoundTrip{"QuotesAndLineBreaks",
                                                      QStringLiteral("a'b\"c\r\nd,e=f")},
                                           TRoundTrip{"Long", QString(2000, QLatin1Char('k'))}),
                         [](const auto &info) { return std::string(info.param.Name); });

TEST_F(SecretsTest, EmptyStaysEmptyAndMakesNoKey)
{
    EXPECT_EQ(ProtectSecret(QString()), QString());
    EXPECT_EQ(UnprotectSecret(QString()), QString());
    // Empty input has to return before the key is touched, or the file would exist here.
    EXPECT_FALSE(QFileInfo::exists(SecretKeyFileName()));
}

TEST_F(SecretsTest, KeyFileIsMadeOnFirstUseForTheOwnerOnly)
{
    EXPECT_TRUE(SecretKeyFileName().startsWith(ConfigFolder()));
    ASSERT_FALSE(ProtectSecret(QStringLiteral("first")).isEmpty());
    const QFileInfo key(SecretKeyFileName());
    ASSERT_TRUE(key.exists());
    // The key is stored as 32 raw bytes. Replacing it would make earlier stored values unreadable,
    // so the bytes are compared across a second use.
    EXPECT_EQ(key.size(), 32);
    EXPECT_EQ(FileMode(SecretKeyFileName()), 0600);

    QFile f(SecretKeyFileName());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    f.close();
    ProtectSecret(QStringLiteral("second"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bytes) << "a second use must keep the key";
}

TEST_F(SecretsTest, KeyOthersCouldReadIsNarrowedAgain)
{
    const QString stored = ProtectSecret(QStringLiteral("pw"));
    // Widens the mode to 0644. The next read must still succeed and must itself set the file back
    // to 0600.
    QFile::setPermissions(SecretKeyFileName(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    EXPECT_EQ(UnprotectSecret(stored), QStringLiteral("pw"));
    EXPECT_EQ(FileMode(SecretKeyFileName()), 0600);
}

TEST_F(SecretsTest, AlteredDamagedOrForeignValuesReadAsEmptyWithoutTracingTheSecret)
{
    const QString plain = QStringLiteral("s3cr3t-value");
    const QString stored = ProtectSecret(plain);
    const int body = int(qstrlen(ProtectedSecretPrefix));
    QByteArray raw = QByteArray::fromBase64(stored.mid(body).toLatin1());

    // Works on a copy, so each case differs from the good value in one bit. XOR with 1 guarantees
    // that the byte changes.
    auto withByteFlipped = [&](int index) {
        QByteArray copy = raw;
        copy[index] = char(copy[index] ^ 0x01);
        return QLatin1String(ProtectedSecretPrefix) + QString::fromLatin1(copy.toBase64());
    };
    // The bytes run nonce, ciphertext, tag: index 0 falls in the first, 14 in the second and the
    // last byte in the third. The final case is undamaged and lacks just the prefix.
    const QList<QPair<const char *, QString>> cases = {
        {"nonce altered", withByteFlipped(0)},
        {"ciphertext altered", withByteFlipped(14)},
        {"tag altered", withByteFlipped(int(raw.size()) - 1)},
        {"truncated", QLatin1String(ProtectedSecretPrefix) + QString::fromLatin1(raw.left(20).toBase64())},
        {"not base64", QLatin1String(ProtectedSecretPrefix) + QStringLiteral("***")},
        {"no prefix", QString::fromLatin1(raw.toBase64())},
    };
    for (const auto &[name, value] : cases)
        EXPECT_EQ(UnprotectSecret(value), QString()) << name;

    // Made under another user's key.
    QFile key(SecretKeyFileName());
    ASSERT_TRUE(key.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Keeps the expected length of 32 bytes, so that the key's content is what makes the read
    // fail.
    key.write(QByteArray(32, 'z'));
    key.close();
    EXPECT_EQ(UnprotectSecret(stored), QString());

    // Without this check the loop below would pass on an empty trace and prove nothing.
    EXPECT_FALSE(Trace.isEmpty());
    for (const QString &line : Trace)
        EXPECT_FALSE(line.contains(plain)) << line.toStdString();
}

} // namespace
