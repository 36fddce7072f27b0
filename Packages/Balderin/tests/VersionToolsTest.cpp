/*
 * Tests version parsing, comparison, formatting and reading a version from a file. A
 * TSimpleVersion packs four 16-bit numbers two per word into Major and Minor, and Parts unpacks
 * them so that the expectations stay readable.
 */
#include "TestSupport.h"
#include "VersionTools.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {
// Example: "3.24.1.1234" gives Major 3<<16|24 and Minor 1<<16|1234, which print back as
// 3.24.1.1234.
QString Parts(const TSimpleVersion& v)
{
  return QStringLiteral("%1.%2.%3.%4").arg(v.Major >> 16).arg(v.Major & 0xFFFF).arg(v.Minor >> 16).arg(v.Minor & 0xFFFF);
}
} // namespace

TEST(VersionTools, StrToVersionCases)
{
  struct {
    const char* text;
    const char* parts;
  } cases[] = {
    {"3.24.1.1234", "3.24.1.1234"}, {"3.24", "3.24.0.0"}, {"", "0.0.0.0"},       {"7", "7.0.0.0"},
    {"x3.2", "0.3.2.0"},           {"3..1", "3.0.1.0"},  {"2.7\r\n", "2.7.0.0"}, {"1.2.3.4.5", "1.2.3.4"},
    {"65537.1", "1.1.0.0"}, // low 16 bits
    {"99999999999999999999.1", "0.1.0.0"}, // no number at all counts 0
  };
  for (const auto& c : cases)
    EXPECT_EQ(Parts(StrToVersion(c.text)), c.parts) << c.text;
}

TEST(VersionTools, CompareAndFormat)
{
  EXPECT_LT(CompareVersions(StrToVersion("3.24.1.10"), StrToVersion("3.24.2.0")), 0);
  EXPECT_GT(CompareVersions(StrToVersion("4.0"), StrToVersion("3.99.99.99")), 0);
  EXPECT_EQ(CompareVersions(StrToVersion("3.24.1.10"), StrToVersion("3.24.1.10")), 0);
  // The result is the difference of the Minor words: (3<<16|9) minus (3<<16|4) is 5.
  EXPECT_EQ(CompareVersions(StrToVersion("1.2.3.9"), StrToVersion("1.2.3.4")), 5);

  EXPECT_EQ(VerstionToStr({2, 7}), "2.7");
  const TSimpleVersion v = StrToVersion("1.2.3.4");
  EXPECT_EQ(VersionToStr(v, vifCompact), "1.2");
  EXPECT_EQ(VersionToStr(v, vifShort), "1.2.3.4");
  EXPECT_EQ(VersionToStr(v, vifBuildWord), "1.2.3 Build 4");
  // Only a first word of 0 (major and minor 0) means no version.
  EXPECT_EQ(VersionToStr(StrToVersion("0.5.0.0"), vifShort), "0.5.0.0");
  // The Major word is zero, so nothing is printed even though Minor is not zero.
  EXPECT_EQ(VersionToStr(StrToVersion("0.0.3.4"), vifShort), "");
  EXPECT_FALSE(GetAppVersionStr(vifShort).isEmpty());
}

TEST(VersionTools, FileVersions)
{
  TestSupport::TKeptTempDir tmp;
  const QString plain = tmp.Path() + "/plain.bin";
  const QString package = tmp.Path() + "/Paket.so";
  {
    // The enclosing block closes both files before they are read.
    QFile f(plain);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("no version here");
    QFile p(package);
    ASSERT_TRUE(p.open(QIODevice::WriteOnly));
    // The literals are split so that "\x7f" does not absorb the E as a hex digit, and so that "\0"
    // before "2.5.1" is not read as an octal escape. The explicit lengths 8 and 48 keep the
    // embedded NULs, and the version text 2.5.1 comes back with a build part of 0.
    p.write(QByteArray("\x7f" "ELF....", 8) + QByteArray("\x01MEROVANE-PACKAGE-INFO\x01" "Paket\0Beschreibung\0" "2.5.1\0", 48));
  }
  EXPECT_EQ(GetFileVersionStr(plain, vifShort), "");
  EXPECT_EQ(GetFileVersionStr(tmp.Path() + "/fehlt", vifShort), "");
  EXPECT_EQ(GetFileVersion(plain), TSimpleVersion());
  EXPECT_EQ(GetFileVersionStr(package, vifShort), "2.5.1.0");
  EXPECT_EQ(GetFileVersionStr(package, vifBuildWord), "2.5.1 Build 0");

  // The foundation library carries the program's version.
  const TSimpleVersion lib = GetFileVersion(MEROVANE_BIN_DIR "/libBalderin.so");
  const TSimpleVersion app = GetAppVersion();
  // The library's Major word holds the application's Major in its high half and its Minor in its
  // low half.
  EXPECT_EQ(lib.Major, app.Major << 16 | app.Minor);
  EXPECT_EQ(VerstionToStr(app), QString(MEROVANE_TEST_PROJECT_VERSION).section('.', 0, 1));
}
