#include "FileTools.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {
void Touch(const QString& path)
{
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}
} // namespace

TEST(FileTools, ScanDirectoryListsSubFoldersFirstAndSortsNames)
{
  TestSupport::TKeptTempDir tmp;
  const QString root = tmp.Path();
  for (const char* f : {"b.txt", "A.TXT", "c.xml", "sub/a.txt", "sub/deeper/z.txt", "Sub2/y.txt", "noext"})
    Touch(root + "/" + f);

  EXPECT_EQ(ScanDirectory(root, "*.txt", true),
            QStringList({root + "/sub/deeper/z.txt", root + "/sub/a.txt", root + "/Sub2/y.txt", root + "/A.TXT",
                         root + "/b.txt"}));
  EXPECT_EQ(ScanDirectory(root + "/", "*.txt", false), QStringList({root + "/A.TXT", root + "/b.txt"}));
  EXPECT_EQ(ScanDirectory(root, "*.*", false),
            QStringList({root + "/A.TXT", root + "/b.txt", root + "/c.xml", root + "/noext"}));
  EXPECT_TRUE(ScanDirectory(root + "/fehlt", "*.*", true).isEmpty());
}

TEST(FileTools, MatchesWindowsMasks)
{
  struct {
    const char* name;
    const char* mask;
    bool match;
  } cases[] = {
    {"Kestrune.so", "*.so", true},   {"KESTRUNE.SO", "*.so", true}, {"Kestrune.so.1", "*.so", false},
    {"noext", "*.*", true},          {"a.b.c", "*.*", true},        {"noext", "*.", true},
    {"a.txt", "*.", false},          {"abc", "a?c", true},          {"abbc", "a?c", false},
    {"readme", "readme.*", true},    {"readme.md", "readme.*", true}, {"x.xml", "*.txt;*.xml", true},
    {"a+b(1).txt", "a+b(1).*", true}, {"x", "", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MatchesMask(c.name, c.mask), c.match) << c.name << " / " << c.mask;
}
