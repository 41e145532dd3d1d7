// The sign-in kept in the settings: what it accepts, what it stores, and how damage is handled.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#include <cstdint>
#include <string>
#include <vector>

#include "station/signin/settingssignin.h"

namespace {

using station::SettingsSignIn;
using station::SignInHashing;
using station::SignInStore;
using station::StoredSignIn;

// Cheap enough that a test can derive many hashes; the stored count is what is used.
constexpr int FastIterations = SignInHashing::MinIterations;

// Gives each test a temporary folder with real settings files in it. Tests fill a file either
// through SignInStore::Set or byte by byte with WriteRaw, then ask two questions of it: which
// state Load finds (Default, Configured or Damaged) and which pairs SettingsSignIn accepts. The
// two must agree: Default takes just the empty pair, Configured just the stored pair, and Damaged
// refuses both while handing one report per attempt to the callback.
class SettingsFile : public ::testing::Test {
protected:
    // Without a valid folder the paths below would lead nowhere useful, so the test stops before
    // its body runs.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString Path(const QString& name = QStringLiteral("station.ini")) const {
        return m_dir.filePath(name);
    }
    // Bypasses QSettings, which would not write malformed content. Opening for writing alone
    // truncates the file, so `content` becomes all it holds, and the QFile flushes and closes when
    // the helper returns, before a store reads it.
    void WriteRaw(const QString& path, const QByteArray& content) const {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // An unreadable or missing file gives empty bytes, not a failure, so a caller that checks for
    // the absence of something must first show that the file has content.
    static QByteArray ReadRaw(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
};

// Pins the derivation to the standard function: a different one would make sign-ins already stored
// with this method name fail to match.
TEST(PasswordHash, IsPbkdf2HmacSha256) {
    struct Case {
        const char* password;
        const char* salt;
        int iterations;
        const char* firstBytesHex;  // published vectors, cut to the stored 32 bytes
    };
    const Case cases[] = {
        {"passwd", "salt", 1, "55a1fa4ae808556f7f2768adb58865222bdc39ffaea92a38ec66276b6d81d7a5"},
        {"password", "salt", 1, "1205e6fc161dddfb14f8287977a37bcd63783cab6d92f937beb974ae29ac28af"},
        {"password", "salt", 4096,
         "c5e478d59288c841aa530db6845c4c8d962893a001ce4e11a4963873aa98134a"},
        {"Password", "NaCl", 80000,
         "4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"},
    };
    // A count of 1 checks a single HMAC round on its own; 4096 and 80000 also check that the
    // rounds are chained and combined.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password);
        EXPECT_EQ(station::DerivePasswordHash(c.password, c.salt, c.iterations).toHex(),
                  QByteArray(c.firstBytesHex));
    }
}

TEST(ConstantTimeEquals, ComparesWholeContentAndLength) {
    struct Case {
        QByteArray a, b;
        bool equal;
    };
    const Case cases[] = {
        {"", "", true},
        {"operator", "operator", true},
        {"operator", "operatoR", false},
        {"Xperator", "operator", false},
        {"operator", "operator ", false},
        // A shorter text must not match a longer one that only adds zero bytes.
        {"", QByteArray(1, '\0'), false},
        {"ab", QByteArray("ab\0", 3), false},
        {"\xd0\x81", "\xd0\x95", false},  // Ё against Е: same first byte
    };
    // The cases are named in hex because some hold zero bytes or incomplete UTF-8 sequences: the
    // empty text against one zero byte shows as " vs 00".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a.toHex().toStdString() + " vs " + c.b.toHex().toStdString());
        EXPECT_EQ(station::ConstantTimeEquals(c.a, c.b), c.equal);
        // Swapped as well, so that the length rule is checked with the longer text on either side.
        EXPECT_EQ(station::ConstantTimeEquals(c.b, c.a), c.equal);
    }
}

TEST_F(SettingsFile, NothingSetAcceptsExactlyBothEmpty) {
    SignInStore store(Path());
    // A file that does not exist counts as nothing set, unlike one that exists and cannot be read,
    // which is Damaged.
    ASSERT_EQ(store.Load().state, StoredSignIn::State::Default);
    int reports = 0;
    SettingsSignIn signIn(store, [&](const std::string&) { ++reports; });
    struct Case {
        std::string user, password;
        bool accepted;
    };
    // A single blank is refused in either field: input is not trimmed before it is compared with
    // the empty sign-in.
    const Case cases[] = {
        {"", "", true},   {"", " ", false}, {" ", "", false},
        {"a", "", false}, {"", "a", false}, {"operator", "secret", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("[" + c.user + "] [" + c.password + "]");
        EXPECT_EQ(signIn.Accepts(c.user, c.password), c.accepted);
    }
    // Refusals are silent here. A report is for settings that need repair, not for a wrong pair.
    EXPECT_EQ(reports, 0);
    EXPECT_FALSE(QFile::exists(Path())) << "checking a sign-in must not create settings";
}

TEST_F(SettingsFile, ConfiguredAcceptsTheExactPairOnly) {
    // Е with a combining diaeresis looks like Ё but is another text.
    const std::string user = "Иванова Ё.";
    // Cyrillic, an accented Latin letter, blanks and a digit together, so that the rows below can
    // each alter one of them.
    const std::string password = "Пароль sécret 7";
    SignInStore store(Path());
    ASSERT_EQ(store.Set(QString::fromStdString(user), QByteArray::fromStdString(password),
                        FastIterations),
              QString());
    ASSERT_EQ(store.Load().state, StoredSignIn::State::Configured);
    // The report callback is optional and left out here.
    SettingsSignIn signIn(store);

    struct Case {
        const char* what;
        std::string user, password;
        bool accepted;
    };
    // Each row differs from the stored pair in one respect, and the match must be exact in bytes:
    // no trimming, no case folding and no Unicode normalisation. Ё is one code point, while Е
    // followed by U+0308 is two that look the same, so the second is refused. The row cut short
    // loses the final "7", a one-byte character, and so stays valid UTF-8: it is refused for its
    // content, not its encoding.
    const Case cases[] = {
        {"exact pair", user, password, true},
        {"both empty", "", "", false},
        {"user name only", user, "", false},
        {"password only", "", password, false},
        {"user name in other case", "ИВАНОВА Ё.", password, false},
        {"password in other case", user, "пароль sécret 7", false},
        {"Latin letter in other case", user, "Пароль sÉcret 7", false},
        {"trailing blank in user name", user + " ", password, false},
        {"trailing blank in password", user, password + " ", false},
        {"leading blank in password", user, " " + password, false},
        {"password cut short", user, password.substr(0, password.size() - 1), false},
        {"combining diaeresis instead of Ё", "Иванова Е\u0308.", password, false},
        {"combining acute instead of é", user, "Пароль se\u0301cret 7", false},
        {"Latin o instead of Cyrillic о", user, "Парoль sécret 7", false},
        {"fields swapped", password, user, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(signIn.Accepts(c.user, c.password), c.accepted);
    }
}

// An empty user name is allowed as long as there is a password. The empty name must then be
// matched exactly too, which the row with a blank checks.
TEST_F(SettingsFile, EmptyUserNameWithPasswordIsAPasswordOnlySignIn) {
    SignInStore store(Path());
    ASSERT_EQ(store.Set(QString(), "secret", FastIterations), QString());
    SettingsSignIn signIn(store);
    EXPECT_TRUE(signIn.Accepts("", "secret"));
    EXPECT_FALSE(signIn.Accepts("", ""));
    EXPECT_FALSE(signIn.Accepts(" ", "secret"));
}

TEST_F(SettingsFile, StoredSettingsHoldNoFormOfThePassword) {
    const QString password = QStringLiteral("Пароль секрет 42");
    SignInStore store(Path());
    ASSERT_EQ(store.Set(QStringLiteral("operator"), password.toUtf8(), FastIterations), QString());

    const QByteArray file = ReadRaw(Path());
    // Guards the checks below: they look for text that must be absent, and an empty or misplaced
    // file would pass them all.
    ASSERT_TRUE(file.contains("operator")) << "the settings were not written where expected";

    const QByteArray utf8 = password.toUtf8();
    QByteArray utf16le, utf16be;
    // Each UTF-16 unit is split into its two bytes in both orders: П is U+041F, which gives 1F 04
    // in little-endian and 04 1F in big-endian.
    for (const QChar c : password) {
        const char16_t u = c.unicode();
        utf16le.append(static_cast<char>(u & 0xFF)).append(static_cast<char>(u >> 8));
        utf16be.append(static_cast<char>(u >> 8)).append(static_cast<char>(u & 0xFF));
    }
    // The encodings in which a settings writer could leave the password recoverable without any
    // hashing.
    const std::vector<std::pair<const char*, QByteArray>> forms = {
        {"UTF-8", utf8},
        {"UTF-16LE", utf16le},
        {"UTF-16BE", utf16be},
        {"base64", utf8.toBase64()},
        {"base64 without padding", utf8.toBase64(QByteArray::OmitTrailingEquals)},
        {"base64url", utf8.toBase64(QByteArray::Base64UrlEncoding)},
        {"base64 of UTF-16", utf16le.toBase64()},
        {"hex", utf8.toHex()},
        {"hex of UTF-16", utf16le.toHex()},
        {"percent-encoding", QUrl::toPercentEncoding(password)},
    };
    // File and forms are both lowered, so hex and percent-encoding are found whether their digits
    // are in upper or lower case. For base64 this only widens the match.
    const QByteArray lowered = file.toLower();
    for (const auto& [name, form] : forms) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(lowered.contains(form.toLower()));
    }
    // The mask keeps the two read bits for group and others; zero means that neither is set.
    EXPECT_EQ(QFile::permissions(Path()) & (QFile::ReadGroup | QFile::ReadOther), 0)
        << "the hash is readable by other users";
}

TEST_F(SettingsFile, EverySetDrawsANewSaltAndKeepsItsCount) {
    SignInStore store(Path());
    ASSERT_EQ(store.Set(QStringLiteral("operator"), "secret", FastIterations), QString());
    const StoredSignIn first = store.Load();
    // The same pair again with the count one higher, 1001 after 1000, so that the two stored
    // records can be told apart by count.
    ASSERT_EQ(store.Set(QStringLiteral("operator"), "secret", FastIterations + 1), QString());
    const StoredSignIn second = store.Load();

    // This is the check that shows a fresh draw: the hashes would differ through the count alone,
    // even with the same salt.
    EXPECT_NE(first.salt, second.salt);
    EXPECT_NE(first.hash, second.hash);
    EXPECT_EQ(first.iterations, FastIterations);
    EXPECT_EQ(second.iterations, FastIterations + 1);
    // Verification must use the count in the file. Hashing with another count would refuse the
    // right password.
    EXPECT_TRUE(SettingsSignIn(store).Accepts("operator", "secret"));
}

TEST_F(SettingsFile, NewSignInUsesTheDefaultCount) {
    SignInStore store(Path());
    // The count argument is omitted here, unlike in the other tests of this fixture, which pass
    // the low count for speed.
    ASSERT_EQ(store.Set(QStringLiteral("operator"), "secret"), QString());
    EXPECT_EQ(store.Load().iterations, SignInHashing::DefaultIterations);
    // A floor for the default, so that lowering it for speed fails here.
    EXPECT_GE(SignInHashing::DefaultIterations, 200000);
}

TEST_F(SettingsFile, ARefusedSetChangesNothing) {
    SignInStore store(Path());
    ASSERT_EQ(store.Set(QStringLiteral("operator"), "secret", FastIterations), QString());
    // The whole file is kept as bytes, so even a partial write before the refusal would show up in
    // the comparison.
    const QByteArray before = ReadRaw(Path());
    struct Case {
        const char* what;
        QString user;
        QByteArray password;
        int iterations;
    };
    // Each row breaks one rule and keeps the rest valid. The bounds are tried one step outside:
    // with a minimum of 1000, 999 is refused. The bytes FF FE can never occur in UTF-8.
    const Case cases[] = {
        {"empty password", QStringLiteral("other"), "", FastIterations},
        {"line break in user name", QStringLiteral("oper\nator"), "new", FastIterations},
        {"tab in user name", QStringLiteral("oper\tator"), "new", FastIterations},
        {"password not UTF-8", QStringLiteral("other"), "\xff\xfe", FastIterations},
        {"count below the minimum", QStringLiteral("other"), "new", FastIterations - 1},
        {"count above the maximum", QStringLiteral("other"), "new",
         SignInHashing::MaxIterations + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set answers with an empty string on success and a message on refusal, so a non-empty
        // answer is the expected one.
        EXPECT_FALSE(store.Set(c.user, c.password, c.iterations).isEmpty());
        EXPECT_EQ(ReadRaw(Path()), before);
    }
    EXPECT_TRUE(SettingsSignIn(store).Accepts("operator", "secret"));
}

TEST_F(SettingsFile, ClearReturnsToTheEmptySignInAndKeepsOtherSettings) {
    SignInStore store(Path());
    ASSERT_EQ(store.Set(QStringLiteral("operator"), "secret", FastIterations), QString());
    {
        // Another group in the same file, written when the object is destroyed at the end of the
        // block, so that Clear meets a file it shares.
        QSettings other(Path(), QSettings::IniFormat);
        other.setValue(QStringLiteral("Window/Geometry"), QStringLiteral("kept"));
    }
    ASSERT_EQ(store.Clear(), QString());
    EXPECT_EQ(store.Load().state, StoredSignIn::State::Default);
    EXPECT_TRUE(SettingsSignIn(store).Accepts("", ""));
    EXPECT_FALSE(SettingsSignIn(store).Accepts("operator", "secret"));
    // Clear must take out the sign-in alone; deleting the whole file would also return to Default
    // but lose this value.
    EXPECT_EQ(QSettings(Path(), QSettings::IniFormat).value(QStringLiteral("Window/Geometry")),
              QStringLiteral("kept"));
}

// ---------------------------------------------------------------------------------------------
// Damaged settings

// A valid sign-in for "operator" / "secret", written by hand so that each row can damage it.
QByteArray IntactSettings() {
    // Sixteen bytes, 00 to 0F. Their base64 text is the salt line that the damage rows search for,
    // so the two must be changed together.
    const QByteArray salt = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");
    // Derived with the same salt and count as are written below, or the intact text itself would
    // be refused.
    const QByteArray hash = station::DerivePasswordHash("secret", salt, FastIterations);
    // The damage rows replace pieces of this text literally, for example "Iterations=1000", so its
    // key names, spelling and line breaks are part of what they rely on.
    return "[SignIn]\n"
           "UserName=operator\n"
           "Method=PBKDF2-HMAC-SHA256\n"
           "Salt=" +
           salt.toBase64() +
           "\n"
           "Iterations=" +
           QByteArray::number(FastIterations) +
           "\n"
           "Hash=" +
           hash.toBase64() + "\n";
}

struct Damage {
    const char* what;
    QByteArray from, to;  // replaced in the intact settings; empty `from`: put in front
};

// Builds the damaged file content from the intact text by replacing `from` with `to` wherever it
// occurs.
QByteArray Apply(const Damage& d) {
    QByteArray text = IntactSettings();
    if (d.from.isEmpty()) return d.to + text;
    // A row whose text no longer occurs would leave the settings intact and damage nothing; this
    // names the row.
    EXPECT_TRUE(text.contains(d.from)) << d.what;
    return text.replace(d.from, d.to);
}

// The baseline for the damage rows: since the unaltered text is accepted, a refusal there comes
// from the damage and not from the way the text is written by hand.
TEST_F(SettingsFile, IntactSettingsAreAccepted) {
    WriteRaw(Path(), IntactSettings());
    SignInStore store(Path());
    EXPECT_EQ(store.Load().state, StoredSignIn::State::Configured);
    EXPECT_TRUE(SettingsSignIn(store).Accepts("operator", "secret"));
}

TEST_F(SettingsFile, DamagedSettingsRefuseEverySignInAndSayHowToRepair) {
    // The 16-byte salt in base64: 24 characters, the last two of them padding.
    const QByteArray saltLine = "Salt=AAECAwQFBgcICQoLDA0ODw==";
    // Each row must be found Damaged, never repaired by a guess or taken as nothing set. The short
    // and long salts decode to 15 and 17 bytes, one either side of 16. The hex count 0x3e8 equals
    // 1000, a permitted value, so it is refused for its notation. QSettings reads "oper, ator" as
    // a list because of the comma, and the backslash and t in the user name as a tab.
    const Damage damages[] = {
        {"no user name", "UserName=operator\n", ""},
        {"no method", "Method=PBKDF2-HMAC-SHA256\n", ""},
        {"no salt", saltLine + "\n", ""},
        {"no count", "Iterations=1000\n", ""},
        {"no hash", "Hash=", "Hsh="},
        {"only a password in the clear", IntactSettings(), "[SignIn]\nPassword=secret\n"},
        {"unknown method", "PBKDF2-HMAC-SHA256", "PBKDF2-HMAC-SHA1"},
        {"user name read as a list", "UserName=operator", "UserName=oper, ator"},
        {"control character in user name", "UserName=operator", "UserName=oper\\tator"},
        {"salt not base64", saltLine, "Salt=AAECAwQFBgcI*QoLDA0ODw=="},
        {"salt too short", saltLine, "Salt=AAECAwQFBgcICQoLDA0O"},
        {"salt too long", saltLine, "Salt=AAECAwQFBgcICQoLDA0ODxA="},
        {"salt with blanks", saltLine, "Salt=AAECAwQF BgcICQoLDA0ODw=="},
        {"hash cut short", "Hash=", "Hash=AAAA"},
        {"hash not base64", "Hash=", "Hash=@@"},
        {"count not a number", "Iterations=1000", "Iterations=1000x"},
        {"count empty", "Iterations=1000", "Iterations="},
        {"count negative", "Iterations=1000", "Iterations=-1000"},
        {"count zero", "Iterations=1000", "Iterations=0"},
        {"count below the minimum", "Iterations=1000", "Iterations=999"},
        {"count above the maximum", "Iterations=1000", "Iterations=10000001"},
        {"count overflowing", "Iterations=1000", "Iterations=99999999999999999999"},
        {"count in hex", "Iterations=1000", "Iterations=0x3e8"},
        {"group header cut", "[SignIn]", "[SignIn"},
        {"group header lost", "[SignIn]\n", ""},
        {"group header garbled", "[SignIn]", "[Sign\xd0In]"},
        {"fields under another group", "[SignIn]", "[Window]"},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        // The row's place in the array names its file, so no row sees what another wrote. The loop
        // variable must stay a reference: the address of a copy would not lie inside the array.
        const QString path = Path(QString::number(&d - damages) + QStringLiteral(".ini"));
        WriteRaw(path, Apply(d));
        SignInStore store(path);
        EXPECT_EQ(store.Load().state, StoredSignIn::State::Damaged);

        std::vector<std::string> reports;
        SettingsSignIn signIn(store, [&](const std::string& m) { reports.push_back(m); });
        // The empty pair matters most here: damage taken for nothing set would open the station to
        // empty fields.
        EXPECT_FALSE(signIn.Accepts("", ""));
        // The right pair for the intact text is refused as well, even where the damage leaves its
        // hash in place.
        EXPECT_FALSE(signIn.Accepts("operator", "secret"));
        // Fatal on a wrong count. Two attempts were made, so two reports are due.
        ASSERT_EQ(reports.size(), 2u) << "one report per refused attempt";
        // Each report must say that the settings are damaged, name both repair commands and the
        // file concerned, and must not repeat the password.
        for (const std::string& text : reports) {
            EXPECT_NE(text.find("повреждены"), std::string::npos) << text;
            EXPECT_NE(text.find("orvid-figure --set-sign-in"), std::string::npos) << text;
            EXPECT_NE(text.find("orvid-figure --clear-sign-in"), std::string::npos) << text;
            EXPECT_NE(text.find(path.toStdString()), std::string::npos) << text;
            EXPECT_EQ(text.find("secret"), std::string::npos) << text;
        }
    }
}

TEST_F(SettingsFile, UnreadableSettingsRefuseEverySignIn) {
    // A folder where the settings file should be cannot be read as one, even by root.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("station.ini")));
    // The path exists but is a folder, so reading it as settings fails, which must not be mistaken
    // for a missing file and its empty sign-in.
    SignInStore store(Path());
    EXPECT_EQ(store.Load().state, StoredSignIn::State::Damaged);
    int reports = 0;
    SettingsSignIn signIn(store, [&](const std::string&) { ++reports; });
    EXPECT_FALSE(signIn.Accepts("", ""));
    EXPECT_EQ(reports, 1);
    // Neither command can write here, and both must say so by a non-empty answer instead of
    // reporting success.
    EXPECT_FALSE(store.Set(QStringLiteral("operator"), "secret", FastIterations).isEmpty());
    EXPECT_FALSE(store.Clear().isEmpty());
}

TEST_F(SettingsFile, SetAndClearRepairDamagedSettings) {
    const Damage damages[] = {
        {"no hash", "Hash=", "Hsh="},
        {"fields under another group", "[SignIn]", "[Window]"},
        {"group header lost", "[SignIn]\n", ""},
        {"group header cut", "[SignIn]", "[SignIn"},
        {"count not a number", "Iterations=1000", "Iterations=many"},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        const QString index = QString::number(&d - damages);
        // Two copies of the same damage, since a repair by one command would leave nothing for the
        // other to show.
        const QString forSet = Path(index + QStringLiteral("-set.ini"));
        const QString forClear = Path(index + QStringLiteral("-clear.ini"));
        WriteRaw(forSet, Apply(d));
        WriteRaw(forClear, Apply(d));

        SignInStore repairedBySet(forSet);
        // Confirms that there is something to repair before the repair is judged.
        ASSERT_EQ(repairedBySet.Load().state, StoredSignIn::State::Damaged);
        EXPECT_EQ(repairedBySet.Set(QStringLiteral("new"), "pass", FastIterations), QString());
        EXPECT_TRUE(SettingsSignIn(repairedBySet).Accepts("new", "pass"));

        SignInStore repairedByClear(forClear);
        EXPECT_EQ(repairedByClear.Clear(), QString());
        // Default, not merely a file without the sign-in keys: whatever made the file count as
        // damaged must be gone too, even when it stood outside the [SignIn] group.
        EXPECT_EQ(repairedByClear.Load().state, StoredSignIn::State::Default);
        EXPECT_TRUE(SettingsSignIn(repairedByClear).Accepts("", ""));
    }
}

// A file the station shares with other settings: what it holds decides between the sign-in with
// empty fields, a damaged sign-in, and the sign-in it keeps.
TEST_F(SettingsFile, WholeFilesOfOtherContent) {
    QByteArray noise;
    std::uint32_t seed = 7;
    for (int i = 0; i < 600; ++i) {
        // A linear congruential generator with a fixed seed gives the same 600 bytes on every run.
        // The unsigned arithmetic wraps at 32 bits by definition: the first step gives 7 * 1664525
        // + 1013904223 = 1025555898.
        seed = seed * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of such a generator repeat after short
        // periods. The first value gives 0x3D.
        noise.append(static_cast<char>(seed >> 24));
    }
    // Both groups end in a line break, so that whatever is appended starts on a line of its own.
    const QByteArray archive = "[archive]\ndatabasePath=/srv/results.sqlite\nresultsFolder=/srv/reports\n";
    const QByteArray central = "[central]\nhost=db.example\nport=5432\n";
    const QByteArray intact = IntactSettings();
    using State = StoredSignIn::State;
    struct Case {
        const char* what;
        QByteArray content;
        State state;
    };
    // The line between Default and Damaged: a file is Default when it is empty, holds just
    // comments, or holds well-formed groups of other settings. Content that does not read as
    // settings is Damaged, and so is a [SignIn] header with nothing under it, because a file cut
    // short there once held a sign-in or was about to. The row cut inside the sign-in keeps the
    // header, UserName and Method and loses the rest.
    const Case cases[] = {
        {"empty file", "", State::Default},
        {"blank lines and comments", "\n  \n; station settings\n# none yet\n", State::Default},
        {"the archive's group alone", archive, State::Default},
        {"the archive's and the central store's groups", archive + "\n" + central, State::Default},
        {"a group without keys", "[archive]\n", State::Default},
        {"the sign-in among other groups", archive + intact + central, State::Configured},
        {"the sign-in after a comment", "; kept by hand\n" + intact, State::Configured},
        {"overwritten with other bytes", noise, State::Damaged},
        {"overwritten with text", "the quick brown fox\njumps over\n", State::Damaged},
        {"overwritten with bytes that are not UTF-8", "[archive]\npath=\xff\xfe\n", State::Damaged},
        {"a zero byte", archive + QByteArray(1, '\0'), State::Damaged},
        {"cut to its [SignIn] line", "[SignIn]\n", State::Damaged},
        {"cut to its [SignIn] line without a line break", "[SignIn]", State::Damaged},
        {"cut to its [SignIn] line, other groups before", archive + "[SignIn]\n", State::Damaged},
        {"an empty [SignIn] among other groups", "[SignIn]\n" + archive, State::Damaged},
        {"cut inside the sign-in", intact.left(intact.indexOf("Salt=")), State::Damaged},
        {"a key before any group", "UserName=operator\n" + archive, State::Damaged},
        {"a line of text among the groups", archive + "garbage\n" + central, State::Damaged},
        {"a header cut inside the archive's group", "[archive\ndatabasePath=/x\n", State::Damaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = Path(QString::number(&c - cases) + QStringLiteral(".conf"));
        WriteRaw(path, c.content);
        SignInStore store(path);
        const StoredSignIn stored = store.Load();
        // On a mismatch the store's own account of the problem is printed.
        EXPECT_EQ(stored.state, c.state) << stored.problem.toStdString();
        std::vector<std::string> reports;
        SettingsSignIn signIn(store, [&](const std::string& m) { reports.push_back(m); });
        // The state alone decides the next three checks: the empty pair passes just for Default,
        // the stored pair just for Configured, and Damaged gives one report for each of the two
        // attempts.
        EXPECT_EQ(signIn.Accepts("", ""), c.state == State::Default);
        EXPECT_EQ(signIn.Accepts("operator", "secret"), c.state == State::Configured);
        EXPECT_EQ(reports.size(), c.state == State::Damaged ? 2u : 0u);
        for (const std::string& text : reports)
            EXPECT_NE(text.find("orvid-figure --clear-sign-in"), std::string::npos) << text;
    }
}

TEST_F(SettingsFile, SetAndClearRepairAFileOverwrittenWithOtherBytes) {
    const QByteArray archive = "[archive]\ndatabasePath=/srv/results.sqlite\n";
    // One content without a single group, and one with an empty [SignIn] beside another group that
    // is worth keeping.
    const QByteArray contents[] = {"the quick brown fox\n", "[SignIn]\n" + archive};
    for (const QByteArray& content : contents) {
        SCOPED_TRACE(content.toStdString());
        const QString index = QString::number(&content - contents);
        const QString forSet = Path(index + QStringLiteral("-set.conf"));
        const QString forClear = Path(index + QStringLiteral("-clear.conf"));
        WriteRaw(forSet, content);
        WriteRaw(forClear, content);
        // Each step builds a new store, so what one step did reaches the next through the file and
        // not through an object's memory.
        ASSERT_EQ(SignInStore(forSet).Load().state, StoredSignIn::State::Damaged);
        EXPECT_EQ(SignInStore(forSet).Set(QStringLiteral("new"), "pass", FastIterations), QString());
        EXPECT_TRUE(SettingsSignIn(SignInStore(forSet)).Accepts("new", "pass"));
        EXPECT_EQ(SignInStore(forClear).Clear(), QString());
        EXPECT_EQ(SignInStore(forClear).Load().state, StoredSignIn::State::Default);
        // Just the second content has the archive's group. Clear must repair the sign-in there
        // without losing the path beside it.
        if (content.contains("[archive]")) {
            EXPECT_EQ(QSettings(forClear, QSettings::IniFormat).value(QStringLiteral("archive/databasePath")),
                      QStringLiteral("/srv/results.sqlite"));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The station's own settings

TEST(StationSettings, LiveAtTheStandardPlaceUnderTheStationsNames) {
    // Redirects the standard locations to test folders before the first store is built, so that
    // the Set and Clear below do not touch the settings of whoever runs the test.
    QStandardPaths::setTestModeEnabled(true);
    const QString configRoot =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // Built without a path, so the store chooses the place itself.
    SignInStore store;
    const QString location = store.Location();
    EXPECT_TRUE(location.startsWith(configRoot)) << location.toStdString();
    EXPECT_TRUE(location.contains(QStringLiteral("ORVID/ORVID-Figure"))) << location.toStdString();

    ASSERT_EQ(store.Set(QStringLiteral("operator"), "secret", FastIterations), QString());
    // Both stores must arrive at the same place on their own, as separate runs of the program do.
    EXPECT_TRUE(SettingsSignIn(SignInStore()).Accepts("operator", "secret"))
        << "a second store does not find what the first one wrote";
    ASSERT_EQ(store.Clear(), QString());
    QFile::remove(location);

    // Names set on the application take precedence over the station's own, so a program that sets
    // them keeps its sign-in under Lab/Station here.
    QCoreApplication::setOrganizationName(QStringLiteral("Lab"));
    QCoreApplication::setApplicationName(QStringLiteral("Station"));
    EXPECT_TRUE(SignInStore().Location().contains(QStringLiteral("Lab/Station")));
    // The names and the test mode belong to the whole process, so they are put back for tests that
    // run later.
    QCoreApplication::setOrganizationName(QString());
    QCoreApplication::setApplicationName(QString());
    QStandardPaths::setTestModeEnabled(false);
}

}  // namespace
