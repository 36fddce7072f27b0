/*
 * Tests file and folder helpers on real files in temporary folders: recursive scanning with masks,
 * mask matching, locating the library and program files, temporary files, whole-file writes, text
 * replacement in place, and looking up stored names. It also tests folder dialogs answered from
 * queued timers, file-filter strings and system queries. Touch creates an empty file along with
 * any missing parent folders.
 */
#include "FileTools.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {
void Touch(const QString& path)
{
  // mkpath creates every missing parent folder.
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  // An ASSERT in a void helper leaves only Touch, not the test.
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}
} // namespace

TEST(FileTools, ScanDirectoryListsSubFoldersFirstAndSortsNames)
{
  TestSupport::TKeptTempDir tmp;
  const QString root = tmp.Path();
  for (const char* f : {"b.txt", "A.TXT", "c.xml", "sub/a.txt", "sub/deeper/z.txt", "Sub2/y.txt", "noext"})
    Touch(root + "/" + f);

  // The expected order puts the content of subfolders before a folder's own files, recursively.
  // Names are sorted without regard to case (A.TXT before b.txt, sub before Sub2), and the mask
  // matches regardless of case too.
  EXPECT_EQ(ScanDirectory(root, "*.txt", true),
            QStringList({root + "/sub/deeper/z.txt", root + "/sub/a.txt", root + "/Sub2/y.txt", root + "/A.TXT",
                         root + "/b.txt"}));
  // A trailing slash on the root is not doubled in the results. Without recursion only the top
  // folder's matches come back.
  EXPECT_EQ(ScanDirectory(root + "/", "*.txt", false), QStringList({root + "/A.TXT", root + "/b.txt"}));
  // "*.*" also matches the name without an extension.
  EXPECT_EQ(ScanDirectory(root, "*.*", false),
            QStringList({root + "/A.TXT", root + "/b.txt", root + "/c.xml", root + "/noext"}));
  // A missing folder gives an empty list, not an error.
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
  // From the table: "*." matches only names without an extension, and ";" separates alternative
  // masks. Characters such as + and ( are literal, case is ignored, and an empty mask matches
  // nothing.
  for (const auto& c : cases)
    EXPECT_EQ(MatchesMask(c.name, c.mask), c.match) << c.name << " / " << c.mask;
}

#include "FileFilterTools.h"
#include "SystemTools.h"

#include <QApplication>
#include <QFileDialog>
#include <QHostAddress>
#include <QTimer>

TEST(FileTools, ModuleFileNames)
{
  // The foundation library, found through the address of one of its functions.
  const QString lib = GetModuleFileName(reinterpret_cast<const void*>(&ExpandShortFileName));
  EXPECT_EQ(QFileInfo(lib).fileName(), "libBalderin.so");
  EXPECT_TRUE(QFileInfo(lib).isAbsolute());
  EXPECT_EQ(QFileInfo(GetModuleFileName()).fileName(), "BalderinTests");
}

TEST(FileTools, TempFilesAndWholeFiles)
{
  // Each call creates a new, empty file whose name starts with "Bal", so two calls give different
  // names; the test removes both.
  const QString t1 = GetTempFileName(), t2 = GetTempFileName();
  EXPECT_NE(t1, t2);
  EXPECT_TRUE(QFileInfo(t1).isFile());
  EXPECT_EQ(QFileInfo(t1).size(), 0);
  EXPECT_TRUE(QFileInfo(t1).fileName().startsWith("Bal"));
  QFile::remove(t1);
  QFile::remove(t2);

  TestSupport::TKeptTempDir tmp;
  const QString f = tmp.Path() + "/daten.txt";
  WriteBufferToFile(f, QByteArray("alter langer Inhalt"));
  // Writing replaces the whole file: the three bytes of "neu" leave nothing of the longer old
  // content.
  WriteBufferToFile(f, "neu", 3);
  QFile in(f);
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  EXPECT_EQ(in.readAll(), "neu");
  // A missing folder is not created, so the write throws EFCreateError.
  EXPECT_THROW(WriteBufferToFile(tmp.Path() + "/fehlt/x.txt", "a", 1), EFCreateError);
}

TEST(FileTools, ReplaceStringInFile)
{
  TestSupport::TKeptTempDir tmp;
  const QString f = tmp.Path() + "/vorlage.txt";
  auto read = [&] {
    QFile in(f);
    EXPECT_TRUE(in.open(QIODevice::ReadOnly));
    return in.readAll();
  };
  struct {
    QByteArray before;
    const char* oldText;
    const char* newText;
    int flags;
    QByteArray after;
  } cases[] = {
    {"%NAME% und %name%", "%NAME%", "Müller", rfReplaceAll, "Müller und %name%"},
    {"%NAME% und %name%", "%NAME%", "Müller", rfReplaceAll | rfIgnoreCase, "Müller und Müller"},
    {"a a a", "a", "b", 0, "b a a"},
    // Windows-1252 text stays Windows-1252, untouched bytes unchanged.
    {"Gr\xFC\xDF" "e %X% \x80", "%X%", "\xC3\xA4", rfReplaceAll, "Gr\xFC\xDF" "e \xE4 \x80"},
  };
  // Each row writes the file first, so the cases do not affect each other. Without rfReplaceAll
  // only the first match changes, and without rfIgnoreCase "%name%" is left alone.
  for (const auto& c : cases) {
    WriteBufferToFile(f, c.before);
    ReplaceStringInFile(f, QString::fromUtf8(c.oldText), QString::fromUtf8(c.newText), c.flags);
    EXPECT_EQ(read(), c.after) << c.before.constData();
  }
  // A missing file throws EFOpenError rather than being created.
  EXPECT_THROW(ReplaceStringInFile(tmp.Path() + "/fehlt.txt", "a", "b", 0), EFOpenError);
}

TEST(FileTools, ExpandShortFileNameFindsTheStoredName)
{
  TestSupport::TKeptTempDir tmp;
  Touch(tmp.Path() + "/Ergebnisliste.PDF");
  // The stored spelling comes back without its folder, even when asked with a different case. An
  // unknown name returns the argument unchanged, folder included.
  EXPECT_EQ(ExpandShortFileName(tmp.Path() + "/Ergebnisliste.PDF"), "Ergebnisliste.PDF");
  EXPECT_EQ(ExpandShortFileName(tmp.Path() + "/ERGEBNISLISTE.pdf"), "Ergebnisliste.PDF");
  EXPECT_EQ(ExpandShortFileName(tmp.Path() + "/fehlt.pdf"), tmp.Path() + "/fehlt.pdf");
}

TEST(FileTools, DialogFolders)
{
  TestSupport::TKeptTempDir tmp;
  QDir().mkpath(tmp.Path() + "/Regatta/Berichte");
  QFileDialog dialog(nullptr, "x", tmp.Path() + "/Regatta");
  // Returns the dialog's folder as an absolute path, or the process's current folder when there is
  // no dialog.
  EXPECT_EQ(GetCurrentDialogDirectory(&dialog), QFileInfo(tmp.Path() + "/Regatta").absoluteFilePath());
  EXPECT_EQ(GetCurrentDialogDirectory(nullptr), QDir::currentPath());

  // Cancelled: the folder stays; confirmed: it is the chosen one.
  QString dir = tmp.Path() + "/Regatta";
  // A zero-delay single shot runs once the modal dialog's event loop is running, so the dialog is
  // found as the active modal widget.
  QTimer::singleShot(0, [] {
    if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget()))
      d->reject();
  });
  // Cancelling returns false and leaves dir as it was.
  EXPECT_FALSE(SelectDirectoryEx(nullptr, dir, "Ordner wählen", tmp.Path()));
  EXPECT_EQ(dir, tmp.Path() + "/Regatta");

  const QString target = QFileInfo(tmp.Path() + "/Regatta/Berichte").absoluteFilePath();
  // The accepting handler also checks the object name and the title that SelectDirectoryEx gave
  // the dialog.
  QTimer::singleShot(0, [&] {
    if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
      EXPECT_EQ(d->objectName(), "SelectDirectoryDialog");
      EXPECT_EQ(d->windowTitle(), "Ordner wählen");
      d->setOption(QFileDialog::DontUseNativeDialog);
      d->selectFile(target);
      static_cast<QDialog*>(d)->accept();
    }
  });
  EXPECT_TRUE(SelectDirectoryEx(nullptr, dir, "Ordner wählen"));
  // On acceptance dir receives the chosen subfolder.
  EXPECT_EQ(QFileInfo(dir).absoluteFilePath(), target);
}

TEST(FileFilterTools, SortingAndSeparators)
{
  // Pairs are sorted by description without regard to case. The "all formats" entry comes first
  // with every mask joined by ";" in sorted order, and the "all files" entry comes last with
  // "*.*".
  EXPECT_EQ(CreateSortedFileFilter("XML|*.xml|CSV|*.csv", "Alle", "Jede"), "Alle|*.csv;*.xml|CSV|*.csv|XML|*.xml|Jede|*.*");
  // An empty or blank name leaves its entry out.
  EXPECT_EQ(CreateSortedFileFilter("XML|*.xml|csv|*.csv", "", " "), "csv|*.csv|XML|*.xml");
  EXPECT_EQ(CreateSortedFileFilter("", sAllFormats, sAllFiles), sAllFormats + "||" + sAllFiles + "|*.*");
  // Only every second "|" separates pairs, so "a|b|c|d" becomes "a|b;c|d".
  EXPECT_EQ(ReplaceFilterSeperators("a|b|c|d", ";"), "a|b;c|d");
  // Each pair becomes "description (masks)" with the masks separated by spaces and the pairs
  // joined by ";;"; "*.*" becomes "*".
  EXPECT_EQ(FileFilterToDialogFilter("XML|*.xml;*.XMLX|Alle Dateien|*.*"), "XML (*.xml *.XMLX);;Alle Dateien (*)");
}

TEST(SystemTools, Queries)
{
  // Undefined flag values are reported with their number.
  EXPECT_EQ(GetBatteryFlagStr(9), "invalid Flag (9)");
  EXPECT_EQ(GetBatteryFlagStr(128), "keine Systembatterie");
  EXPECT_EQ(GetBatteryFlagStr(255), "unbekannt");
  EXPECT_EQ(GetProcessorType(), "?");
  EXPECT_FALSE(GetLocalHostName().isEmpty());
  EXPECT_EQ(HostNameToIP("127.0.0.1"), "127.0.0.1");
  // An IPv6 literal gives an empty result, while the IPv4 loopback and "localhost" give 127.0.0.1.
  EXPECT_EQ(HostNameToIP("::1"), "");
  EXPECT_EQ(HostNameToIP("localhost"), "127.0.0.1");
  EXPECT_FALSE(QHostAddress(GetLocalHostIP()).isNull());
  EXPECT_FALSE(GetCurrentUserName().startsWith("Fehler"));
  EXPECT_GE(GetMouseButtonCount(), 1);
  EXPECT_FALSE(GetFileTypeIcon("bericht.pdf", isSmall).isNull());
  // Init fills the globals TempDir, with a trailing slash, and MouseWheelLines; Fini empties
  // TempDir again.
  InitSystemTools();
  EXPECT_TRUE(TempDir.endsWith('/'));
  EXPECT_GT(MouseWheelLines, 0);
  FiniSystemTools();
  EXPECT_TRUE(TempDir.isEmpty());
}
