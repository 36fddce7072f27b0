/*
 * Exercises TMemIniFile through files in kept temporary folders and through in-memory copies. It
 * covers lookup without regard to case, order and deletions surviving a save and reload, typed
 * reads falling back to defaults, comments and duplicate keys, line breaks in values, and saves
 * that fail or never happen.
 */
#include "MemIniFile.h"
#include "TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// An open failure fails the test and returns from this helper only.
void WriteText(const QString& path, const QByteArray& text)
{
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(text);
}

} // namespace

TEST(MemIniFile, FindsSectionsAndKeysWithoutRegardToCaseAndKeepsFirstSpelling)
{
  TestSupport::TKeptTempDir dir;
  const QString path = dir.FilePath("a.ini");
  WriteText(path, "[DBConnection]\nServer=db1\nPassWord=x=y z\n\n[Logging]\nlog4d.rootLogger=INFO, file\n");
  TMemIniFile ini(path);
  EXPECT_TRUE(ini.FileExisted());
  EXPECT_EQ(ini.ReadString("dbconnection", "SERVER", "-"), "db1");
  EXPECT_EQ(ini.ReadString("DBCONNECTION", "password", "-"), "x=y z"); // splits at the first "="
  // A different case updates the existing "Server" line instead of adding a key, so the first
  // spelling stays.
  ini.WriteString("dbconnection", "server", "db2");
  EXPECT_EQ(ini.ReadSections(), QStringList({"DBConnection", "Logging"}));
  EXPECT_EQ(ini.ReadSection("DBConnection"), QStringList({"Server", "PassWord"}));
  EXPECT_EQ(ini.ReadString("DBConnection", "Server", "-"), "db2");
}

TEST(MemIniFile, RoundTripKeepsOrderValuesAndDeletions)
{
  TestSupport::TKeptTempDir dir;
  // The folders do not exist yet; UpdateFile must create them.
  const QString path = dir.FilePath("sub/folder/settings.ini");
  {
    TMemIniFile ini(path);
    EXPECT_FALSE(ini.FileExisted());
    ini.WriteString("IPC", "Count", "2");
    ini.WriteString("IPC", "Class0", "TComConnector");
    // The blanks around the value and its "=" must survive, because only the key is trimmed.
    ini.WriteString("IPC", "Caption", "  Zielkamera = links  ");
    ini.WriteString("Zweite", "Umlaut", QString::fromUtf8("Müller Ärger €"));
    ini.WriteString("Dritte", "gone", "1");
    ini.WriteString("Zweite", "Temp", "t");
    ini.WriteBool("Zweite", "On", true);
    ini.WriteBool("Zweite", "Off", false);
    ini.WriteInteger("Zweite", "Neg", -42);
    // Erasing and deleting in a different case removes "Dritte" and "Temp" from the written file
    // entirely.
    ini.EraseSection("dritte");
    ini.DeleteKey("ZWEITE", "temp");
    ini.WriteString("IPC", "Count", "3"); // keeps its place
    ASSERT_TRUE(ini.UpdateFile()) << ini.LastError().toStdString();
  }
  const QByteArray written = TestSupport::ReadFileBytes(path);
  // An empty line separates the sections, and every line, the last included, ends with "\n".
  EXPECT_EQ(written, QByteArray("[IPC]\nCount=3\nClass0=TComConnector\nCaption=  Zielkamera = links  \n\n"
                                "[Zweite]\nUmlaut=") + QString::fromUtf8("Müller Ärger €").toUtf8() +
                       "\nOn=1\nOff=0\nNeg=-42\n");

  TMemIniFile again(path);
  EXPECT_EQ(again.ReadString("ipc", "caption", ""), "  Zielkamera = links  ");
  EXPECT_EQ(again.ReadString("zweite", "umlaut", ""), QString::fromUtf8("Müller Ärger €"));
  EXPECT_TRUE(again.ReadBool("Zweite", "On", false));
  EXPECT_FALSE(again.ReadBool("Zweite", "Off", true));
  EXPECT_EQ(again.ReadInteger("Zweite", "Neg", 0), -42);
  EXPECT_FALSE(again.SectionExists("Dritte"));
  EXPECT_FALSE(again.ValueExists("Zweite", "Temp"));
  // A freshly read file counts as unmodified.
  EXPECT_FALSE(again.Modified());
}

TEST(MemIniFile, TypedReadsFallBackToTheirDefaults)
{
  TMemIniFile ini; // memory only
  ini.SetStrings({"[A]", "Int=12x", "Hex=$1F", "Bool=ja", "BoolNum=2", "Float=1,5", "Empty="});
  struct {
    const char* key;
    int expectedInt;
    bool expectedBool;
  } cases[] = {
    {"Int", 7, true},     // not a number: default 7, default true
    {"Hex", 31, true},    // hexadecimal as the runtime writes it
    {"Bool", 7, true},    // text other than a number gives the default
    {"BoolNum", 2, true}, // any non-zero number is true
    {"Empty", 7, true},
    {"Missing", 7, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ini.ReadInteger("a", c.key, 7), c.expectedInt) << c.key;
    EXPECT_EQ(ini.ReadBool("a", c.key, true), c.expectedBool) << c.key;
  }
  // With a false default the empty value gives false, so the earlier true was the default and not
  // a parsed number.
  EXPECT_FALSE(ini.ReadBool("a", "Empty", false));
  EXPECT_DOUBLE_EQ(ini.ReadFloat("A", "Float", 0), 1.5);
  EXPECT_TRUE(ini.UpdateFile()); // nothing to write for a memory-only object
}

TEST(MemIniFile, CopiesThroughStringsAndKeepsComments)
{
  TMemIniFile a;
  // The second "K" line differs only in case, so Parse keeps it as comment text and "v" is read;
  // "; oben" lands in the unnamed leading section.
  a.SetStrings({"; oben", "[S]", "; Kommentar", "k=v", "K=zweites gleiches wird nicht gelesen", "[T]", "x=1"});
  EXPECT_EQ(a.ReadString("s", "k", ""), "v");
  TMemIniFile b;
  b.SetStrings(a.GetStrings());
  // GetStrings is stable across a copy: the leading comment, the comments and the duplicate line
  // come back unchanged.
  EXPECT_EQ(b.GetStrings(), a.GetStrings());
  EXPECT_EQ(b.ReadSectionValues("S"), QStringList({"k=v"}));
  EXPECT_TRUE(b.GetStrings().contains("; Kommentar"));
}

TEST(MemIniFile, ValueWithLineBreakStaysOneKey)
{
  TMemIniFile ini;
  // The "\n" becomes a blank on writing, so the copy finds one key "a" holding "zeile1 b=boese".
  ini.WriteString("S", "a", "zeile1\nb=boese");
  TMemIniFile copy;
  copy.SetStrings(ini.GetStrings());
  EXPECT_EQ(copy.ReadSection("S"), QStringList({"a"}));
}

TEST(MemIniFile, UnwritableFileReportsFailureAndKeepsContent)
{
  TestSupport::TKeptTempDir dir;
  const QString blocker = dir.FilePath("blocker");
  WriteText(blocker, "x");
  // mkpath fails because "blocker" is a file, so UpdateFile returns false before opening anything.
  TMemIniFile ini(blocker + "/settings.ini"); // a folder that is a file
  ini.WriteString("A", "b", "c");
  EXPECT_FALSE(ini.UpdateFile());
  EXPECT_FALSE(ini.LastError().isEmpty());
  EXPECT_EQ(ini.ReadString("A", "b", ""), "c");
}

// A process that dies before the end (here: killed) leaves the previous file
// exactly as it was, because nothing is written before UpdateFile().
TEST(MemIniFile, KilledProcessLeavesPreviousFileIntact)
{
  TestSupport::TKeptTempDir dir;
  const QString path = dir.FilePath("kill.ini");
  const QByteArray before = "[Application]\nExpertMode=0\n";
  WriteText(path, before);

  // The child changes the settings and kills itself without calling UpdateFile; the parent checks
  // that the child died by a signal and that the file's bytes are unchanged.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    TMemIniFile ini(path);
    ini.WriteBool("Application", "ExpertMode", true);
    ini.EraseSection("Application");
    ini.WriteString("Neu", "x", "y");
    raise(SIGKILL);
    // Keeps the child out of the test runner if raise were to return.
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(TestSupport::ReadFileBytes(path), before);
}
