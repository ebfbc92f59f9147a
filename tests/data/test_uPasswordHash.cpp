/*
 * Checks how passwords are hashed, verified and accepted at login. HashPassword produces salted
 * text that carries its own cost, and VerifyPasswordHash needs nothing but that text and the typed
 * password. CheckStoredPassword is then given hashes, scrambled values and the plain default
 * password, and reports whether the typed text is right, whether it is the default and whether the
 * stored value should be replaced by a fresh hash. The tests share no state, so they can run in
 * any order.
 */
#include "data/uPasswordHash.h"

#include <QStringList>
#include <gtest/gtest.h>

TEST(PasswordHash, SelfDescribingFormWithFreshSalt)
{
    const QString a = HashPassword(QStringLiteral("Secret#1"));
    const QString b = HashPassword(QStringLiteral("Secret#1"));
    const QStringList parts = a.split(QLatin1Char('$'));
    // The fields are scheme, iteration count, salt and hash. The test stops here on another count,
    // because the lines below index all four.
    ASSERT_EQ(parts.size(), 4) << a.toStdString();
    EXPECT_EQ(parts[0], QStringLiteral("pbkdf2-sha256"));
    EXPECT_EQ(parts[1].toInt(), PasswordHashIterations);
    // Lengths are taken after decoding: a 16-byte salt, and 32 bytes of hash, which is the size of
    // a SHA-256 result.
    EXPECT_EQ(QByteArray::fromBase64(parts[2].toLatin1()).size(), 16);
    EXPECT_EQ(QByteArray::fromBase64(parts[3].toLatin1()).size(), 32);
    EXPECT_LE(a.size(), 255); // fits People.Password
    EXPECT_NE(a, b) << "equal passwords must get different salts";
    EXPECT_TRUE(VerifyPasswordHash(QStringLiteral("Secret#1"), a));
    EXPECT_TRUE(VerifyPasswordHash(QStringLiteral("Secret#1"), b));
    EXPECT_FALSE(VerifyPasswordHash(QStringLiteral("Secret#2"), a));
    EXPECT_FALSE(VerifyPasswordHash(QStringLiteral("secret#1"), a));
}

TEST(PasswordHash, NonAsciiPasswordsRoundTrip)
{
    // A low cost keeps the test quick. Verification takes no cost argument, as it reads the 1000
    // from the hash itself.
    const QString h = HashPassword(QStringLiteral("pässwörd"), 1000);
    EXPECT_TRUE(VerifyPasswordHash(QStringLiteral("pässwörd"), h));
    EXPECT_FALSE(VerifyPasswordHash(QStringLiteral("passwort"), h));
}

TEST(PasswordHash, MalformedValuesNeverVerify)
{
    const QString good = HashPassword(QStringLiteral("abcdef"), 1000);
    // Sections count from 0, so 2 is the salt and 3 the hash. With these real parts, the rows for
    // cost and scheme are wrong in that one field only.
    const QString salt = good.section(QLatin1Char('$'), 2, 2);
    const QString hash = good.section(QLatin1Char('$'), 3, 3);
    const struct
    {
        const char *name;
        QString value;
    } rows[] = {
        {"empty", QString()},
        {"prefix only", QStringLiteral("pbkdf2-sha256$")},
        {"missing hash", QStringLiteral("pbkdf2-sha256$1000$") + salt},
        {"zero cost", QStringLiteral("pbkdf2-sha256$0$") + salt + QLatin1Char('$') + hash},
        {"absurd cost", QStringLiteral("pbkdf2-sha256$999999999$") + salt + QLatin1Char('$') + hash},
        {"bad base64", QStringLiteral("pbkdf2-sha256$1000$@@@@$") + hash},
        {"other scheme", QStringLiteral("scrypt$1000$") + salt + QLatin1Char('$') + hash},
        {"extra field", good + QStringLiteral("$x")},
    };
    for (const auto &row : rows) {
        EXPECT_FALSE(IsPasswordHash(row.value)) << row.name;
        EXPECT_FALSE(VerifyPasswordHash(QStringLiteral("abcdef"), row.value)) << row.name;
    }
    // The counterpart to the rows: the unaltered value is accepted, so their rejection comes from
    // what was changed in them.
    EXPECT_TRUE(IsPasswordHash(good));
}

TEST(PasswordHash, ScramblerShape)
{
    // Key "An": the result begins with n, ends with A, one character per password character.
    for (const QString &pw :
         {QStringLiteral("a"), QStringLiteral("hello world"), QStringLiteral("~~~~~~~~")}) {
        const QString s = ScramblePassword(pw, QStringLiteral("An"));
        // Two key characters frame the password, so "a" gives three characters: n, one scrambled
        // character and A.
        ASSERT_EQ(s.size(), pw.size() + 2);
        EXPECT_EQ(s.front(), QLatin1Char('n'));
        EXPECT_EQ(s.back(), QLatin1Char('A'));
        // Skips the two key characters at the ends. What lies between must be printable ASCII
        // without either kind of quote.
        for (int i = 1; i < s.size() - 1; ++i) {
            EXPECT_GE(s[i].unicode(), 32);
            EXPECT_LE(s[i].unicode(), 126);
            EXPECT_NE(s[i], QLatin1Char('\''));
            EXPECT_NE(s[i], QLatin1Char('"'));
        }
    }
    // A one-character name takes code 0 for the missing key character.
    const QString s = ScramblePassword(QStringLiteral("ab"), QStringLiteral("Z"));
    EXPECT_EQ(s.front(), QChar(0));
    EXPECT_EQ(s.back(), QLatin1Char('Z'));
    // Scrambling uses no salt, so equal input gives equal output, and a stored value can be
    // checked by scrambling the typed text again.
    EXPECT_EQ(s, ScramblePassword(QStringLiteral("ab"), QStringLiteral("Z")));
}

TEST(PasswordHash, StoredFormsAccepted)
{
    const QString dflt = QStringLiteral("Default#Pw");
    const QString name = QStringLiteral("Anna Smith");
    // The key "An" is the first two characters of the name above. CheckStoredPassword receives the
    // whole name and must arrive at the same key.
    const QString scrambled = ScramblePassword(QStringLiteral("oldsecret"), QStringLiteral("An"));
    // Made with 1000 iterations instead of the current default, so it verifies but is due for a
    // new hash.
    const QString weak = HashPassword(QStringLiteral("oldsecret"), 1000);
    const QString current = HashPassword(QStringLiteral("newsecret"));
    const QString defaultHashed = HashPassword(dflt);
    const struct
    {
        const char *name;
        QString stored, typed;
        // The three results are independent. The plain default password sets all of them, while
        // its current hash sets right and isDefault but needs no rehash. A wrong password sets
        // none, so a failed login never asks for the stored value to be replaced.
        bool right, isDefault, rehash;
    } rows[] = {
        {"current hash, right", current, QStringLiteral("newsecret"), true, false, false},
        {"current hash, wrong", current, QStringLiteral("oldsecret"), false, false, false},
        {"weaker hash is upgraded", weak, QStringLiteral("oldsecret"), true, false, true},
        {"scrambled is upgraded", scrambled, QStringLiteral("oldsecret"), true, false, true},
        {"scrambled, wrong", scrambled, QStringLiteral("oldsecreT"), false, false, false},
        {"plain default", dflt, dflt, true, true, true},
        {"plain default, other text", dflt, QStringLiteral("something"), false, false, false},
        {"hashed default warns", defaultHashed, dflt, true, true, false},
        {"empty stored", QString(), QStringLiteral("x"), false, false, false},
        {"empty typed", ScramblePassword(QString(), QStringLiteral("An")), QString(), false, false, false},
        {"a stored quote never matches", QStringLiteral("n'A"), QStringLiteral("x"), false, false, false},
    };
    for (const auto &row : rows) {
        const TvqPasswordCheck c = CheckStoredPassword(row.stored, row.typed, name, dflt);
        EXPECT_EQ(c.Right, row.right) << row.name;
        EXPECT_EQ(c.IsDefault, row.isDefault) << row.name;
        EXPECT_EQ(c.NeedsRehash, row.rehash) << row.name;
    }
    // Without a default password, a stored plain text is only ever compared as a scrambled value.
    EXPECT_FALSE(CheckStoredPassword(dflt, dflt, name, QString()).Right);
}
