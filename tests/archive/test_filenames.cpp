#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include "station/archive/filenames.h"

namespace {

using archive::FileNameSafeCode;
using archive::MaxCodeCharsInFileName;
using archive::ReportFileName;

struct NameCase {
    const char* label;
    QString code;
    QString expected;
};

class SafeCode : public ::testing::TestWithParam<NameCase> {};

TEST_P(SafeCode, GivesThisName) {
    EXPECT_EQ(FileNameSafeCode(GetParam().code).toStdString(), GetParam().expected.toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Codes, SafeCode,
    ::testing::Values(
        NameCase{"Ordinary", QStringLiteral("К-25"), QStringLiteral("К-25")},
        NameCase{"ClimbsUp", QStringLiteral("../../x"), QStringLiteral("x")},
        NameCase{"Separators", QStringLiteral("a/b\\c:d"), QStringLiteral("a_b_c_d")},
        NameCase{"WindowsForbidden", QStringLiteral("a*b?c\"d<e>f|g"), QStringLiteral("a_b_c_d_e_f_g")},
        NameCase{"Empty", QString(), QStringLiteral("без_кода")},
        NameCase{"OnlyDots", QStringLiteral(".."), QStringLiteral("без_кода")},
        NameCase{"Device", QStringLiteral("CON"), QStringLiteral("_CON")},
        NameCase{"DeviceLowerCase", QStringLiteral("nul"), QStringLiteral("_nul")},
        NameCase{"DeviceWithExtension", QStringLiteral("com1.txt"), QStringLiteral("_com1.txt")},
        NameCase{"DeviceSuperscript", QStringLiteral("LPT\u00B9"), QStringLiteral("_LPT\u00B9")},
        NameCase{"NotADevice", QStringLiteral("CONSOLE"), QStringLiteral("CONSOLE")},
        NameCase{"RightToLeftOverride", QStringLiteral("\u202Etxt.exe"), QStringLiteral("txt.exe")},
        NameCase{"DirectionMarks", QStringLiteral("А\u200FБ\u200EВ"), QStringLiteral("АБВ")},
        NameCase{"Controls", QStringLiteral("a\tb\nc\x01"), QStringLiteral("abc")},
        NameCase{"Blanks", QStringLiteral(" К 25 "), QStringLiteral("К_25")},
        NameCase{"TrailingDot", QStringLiteral("Иванов И.И."), QStringLiteral("Иванов_И.И")},
        NameCase{"DecomposedLetter", QStringLiteral("Е\u0308"), QStringLiteral("Ё")}),
    [](const ::testing::TestParamInfo<NameCase>& p) { return std::string(p.param.label); });

TEST(SafeCodeBound, LongCodeKeepsItsFirstCharacters) {
    const QString code = QString(10 * 1024, QChar(u'Ж'));
    const QString safe = FileNameSafeCode(code);
    EXPECT_EQ(safe, QString(MaxCodeCharsInFileName, QChar(u'Ж')));
    // Within what every file system allows for a name, with date, counter and extension.
    EXPECT_LT(ReportFileName(QDateTime(QDate(2024, 3, 15), QTime(10, 12, 24)), code, 999)
                  .toUtf8()
                  .size(),
              255);
}

TEST(SafeCodeBound, CharactersOutsideTheBasicPlaneAreNotSplit) {
    const QString code = QString::fromUcs4(std::u32string(100, U'\U0001F600').c_str());
    const QString safe = FileNameSafeCode(code);
    EXPECT_EQ(safe.toUcs4().size(), MaxCodeCharsInFileName);
    EXPECT_TRUE(safe.isValidUtf16());
}

TEST(ReportFileNameTest, DateTimeCodeAndAttempt) {
    const QDateTime at(QDate(2024, 3, 15), QTime(10, 12, 24));
    EXPECT_EQ(ReportFileName(at, QStringLiteral("К-25")), QStringLiteral("2024-03-15_10-12-24_К-25.txt"));
    EXPECT_EQ(ReportFileName(at, QStringLiteral("К-25"), 2),
              QStringLiteral("2024-03-15_10-12-24_К-25 (2).txt"));
}

// Whatever the code, the report file lands directly in the results folder.
TEST(ReportFileNameTest, HostileCodesStayInTheFolder) {
    const QDir folder(QStringLiteral("/srv/results"));
    const QDateTime at(QDate(2024, 3, 15), QTime(10, 12, 24));
    for (const QString& code :
         {QStringLiteral("../../x"), QStringLiteral("CON"), QStringLiteral("a/b\\c:d"), QString(),
          QString(10 * 1024, QChar(u'.')), QStringLiteral("/etc/passwd"),
          QStringLiteral("..\\..\\windows"), QStringLiteral("\u202E..\u202C/..")}) {
        const QString name = ReportFileName(at, code);
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(QFileInfo(folder.filePath(name)).absolutePath(), folder.absolutePath());
        EXPECT_FALSE(name.contains(QStringLiteral("..")));
        EXPECT_FALSE(name.contains(u'/') || name.contains(u'\\') || name.contains(u':'));
    }
}

}  // namespace
