/*
 * Works with file names, masks and files on disk. MatchOne turns one wildcard mask into an
 * anchored, case-insensitive regular expression, with special forms for ".*" and a trailing ".".
 * MatchesMask and the recursive Scan build on it for ScanDirectory. The rest covers module paths,
 * temporary files, atomic writes, in-place text replacement and folder dialogs. WriteBufferToFile
 * carries the actual writing for ReplaceStringInFile.
 */
#include "FileTools.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

bool MatchOne(const QString& name, QString mask)
{
  mask = mask.trimmed();
  if (mask.isEmpty())
    return false;
  if (mask == QStringLiteral("*") || mask == QStringLiteral("*.*"))
    return true;
  // The extension part is optional, so the mask is also tried without it.
  if (mask.endsWith(QStringLiteral(".*"))) {
    // "abc.*" matches "abc" as well as "abc.txt"
    if (MatchOne(name, mask.left(mask.size() - 2)))
      return true;
  }
  // A trailing dot after a literal name asks for exactly that name without extension. Example:
  // "abc." matches only "abc", in any case.
  if (mask.endsWith(u'.') && !mask.endsWith(QStringLiteral("*."))) {
    return name.compare(mask.left(mask.size() - 1), Qt::CaseInsensitive) == 0;
  }
  // "*." matches only names without a dot. The dot is chopped so the remaining "*" matches the
  // whole name.
  if (mask.endsWith(QStringLiteral("*.")) ) {
    if (name.contains(u'.'))
      return false;
    mask.chop(1);
  }
  // Example: "*.txt" becomes ".*\.txt". Every character except "*" and "?" is escaped.
  QString rx;
  for (QChar c : mask) {
    if (c == u'*')
      rx += QStringLiteral(".*");
    else if (c == u'?')
      rx += u'.';
    else
      rx += QRegularExpression::escape(QString(c));
  }
  const QRegularExpression re(QRegularExpression::anchoredPattern(rx),
                              QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
  return re.match(name).hasMatch();
}

void Scan(const QString& folder, const QString& mask, bool recursive, QStringList& out)
{
  QDir dir(folder);
  const auto sortFlags = QDir::Name | QDir::IgnoreCase;
  // Subfolders are scanned before the folder's own files, each list sorted by name ignoring case.
  // Deeper files therefore come first in the result.
  if (recursive) {
    for (const QString& sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, sortFlags))
      Scan(folder + sub + u'/', mask, recursive, out);
  }
  for (const QFileInfo& fi : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, sortFlags))
    if (MatchesMask(fi.fileName(), mask))
      out << folder + fi.fileName();
}

} // namespace

QString IncludeTrailingPathDelimiter(const QString& dir)
{
  QString d = QDir::fromNativeSeparators(dir);
  // Trailing slashes collapse to one. Example: "/tmp//" gives "/tmp/", and an empty path gives
  // "/".
  while (d.size() > 1 && d.endsWith(u'/'))
    d.chop(1);
  return d.endsWith(u'/') ? d : d + u'/';
}

bool MatchesMask(const QString& fileName, const QString& mask)
{
  // Masks are separated by ";" and any one matching is enough. An empty mask matches nothing.
  for (const QString& m : mask.split(u';', Qt::SkipEmptyParts))
    if (MatchOne(fileName, m))
      return true;
  return false;
}

QStringList ScanDirectory(const QString& dir, const QString& mask, bool recursive)
{
  QStringList out;
  if (dir.isEmpty() || !QFileInfo(dir).isDir())
    return out;
  // The folder is passed with its trailing "/", so every result is that folder plus a relative
  // path.
  Scan(IncludeTrailingPathDelimiter(dir), mask, recursive, out);
  return out;
}

#include "AnsiCodec.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QSaveFile>
#include <QStringDecoder>
#include <QTemporaryFile>
#include <dlfcn.h>

QString GetModuleFileName(const void* address)
{
  // Without an address, the program's own path is returned. When there is no application object,
  // /proc/self/exe is used instead.
  if (!address) {
    const QString app = QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString();
    return app.isEmpty() ? QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath() : app;
  }
  Dl_info info{};
  // dladdr finds the loaded object containing the address. The path is canonicalized, or returned
  // as given when that fails.
  if (dladdr(address, &info) == 0 || !info.dli_fname)
    return {};
  const QString path = QString::fromLocal8Bit(info.dli_fname);
  const QString canonical = QFileInfo(path).canonicalFilePath();
  return canonical.isEmpty() ? path : canonical;
}

QString GetTempFileName()
{
  // Example: a program named "balderin" gives a name like "bal" + six random characters + ".tmp"
  // in the temp folder.
  const QString program = QFileInfo(GetModuleFileName()).completeBaseName().left(3);
  QTemporaryFile file(IncludeTrailingPathDelimiter(QDir::tempPath()) + program + QStringLiteral("XXXXXX.tmp"));
  // The file stays on disk after the QTemporaryFile goes away; removing it is up to the caller.
  file.setAutoRemove(false);
  if (!file.open())
    throw EFCreateError(QStringLiteral("Temporäre Datei kann nicht erstellt werden: %1").arg(file.errorString()));
  return QFileInfo(file.fileName()).absoluteFilePath();
}

void WriteBufferToFile(const QString& fileName, const void* buffer, qint64 count)
{
  // QSaveFile writes to a temporary file and replaces the target only on commit. A failure leaves
  // the old file intact.
  QSaveFile f(fileName);
  if (!f.open(QIODevice::WriteOnly))
    throw EFCreateError(QStringLiteral("Datei %1 kann nicht erstellt werden: %2").arg(fileName, f.errorString()));
  // A count of 0 or less writes an empty file.
  if (count > 0 && f.write(static_cast<const char*>(buffer), count) != count) {
    f.cancelWriting();
    throw EWriteError(QStringLiteral("Fehler beim Schreiben in %1: %2").arg(fileName, f.errorString()));
  }
  if (!f.commit())
    throw EWriteError(QStringLiteral("Fehler beim Schreiben in %1: %2").arg(fileName, f.errorString()));
}

void WriteBufferToFile(const QString& fileName, const QByteArray& data)
{
  WriteBufferToFile(fileName, data.constData(), data.size());
}

void ReplaceStringInFile(const QString& fileName, const QString& oldPattern, const QString& newPattern, int flags)
{
  QFile in(fileName);
  if (!in.open(QIODevice::ReadOnly))
    throw EFOpenError(QStringLiteral("Datei %1 kann nicht geöffnet werden: %2").arg(fileName, in.errorString()));
  const QByteArray bytes = in.readAll();
  in.close();

  QStringDecoder utf8(QStringDecoder::Utf8);
  QString text = utf8.decode(bytes);
  // Bytes that are not valid UTF-8 are read through AnsiDecode instead. The file is written back
  // in the encoding it was read in.
  const bool isUtf8 = !utf8.hasError();
  if (!isUtf8)
    text = AnsiDecode(bytes);

  const Qt::CaseSensitivity cs = (flags & rfIgnoreCase) ? Qt::CaseInsensitive : Qt::CaseSensitive;
  // An empty pattern replaces nothing, but the file is still rewritten.
  if (!oldPattern.isEmpty()) {
    if (flags & rfReplaceAll) {
      text.replace(oldPattern, newPattern, cs);
    } else {
      const qsizetype at = text.indexOf(oldPattern, 0, cs);
      if (at >= 0)
        text.replace(at, oldPattern.size(), newPattern);
    }
  }
  WriteBufferToFile(fileName, isUtf8 ? text.toUtf8() : AnsiEncode(text));
}

QString ExpandShortFileName(const QString& fileName)
{
  const QFileInfo fi(fileName);
  // An existing file yields only its name, without the folder.
  if (fi.exists())
    return fi.fileName();
  const QDir dir = fi.absoluteDir();
  // A missing file is looked for among its folder's entries ignoring case. Example:
  // "/data/Report.TXT" finds "report.txt". With no match, the input comes back unchanged.
  if (dir.exists())
    for (const QString& name : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
      if (name.compare(fi.fileName(), Qt::CaseInsensitive) == 0)
        return name;
  return fileName;
}

QString GetCurrentDialogDirectory(const QFileDialog* dialog)
{
  if (!dialog)
    return QDir::currentPath();
  const QString dir = dialog->directory().absolutePath();
  return dir.isEmpty() ? QDir::currentPath() : dir;
}

bool SelectDirectoryEx(QWidget* owner, QString& directory, const QString& caption, const QString& root)
{
  QFileDialog dialog(owner, caption);
  dialog.setObjectName(QStringLiteral("SelectDirectoryDialog"));
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly, true);
  if (!root.isEmpty())
    dialog.setDirectory(root);
  // An existing folder in Directory overrides Root as the start folder.
  if (!directory.isEmpty()) {
    const QFileInfo fi(directory);
    if (fi.isDir()) {
      dialog.setDirectory(fi.absoluteFilePath());
    }
  }
  // On cancel, Directory is left unchanged.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return false;
  directory = dialog.selectedFiles().constFirst();
  return true;
}
