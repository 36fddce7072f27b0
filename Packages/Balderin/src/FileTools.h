#pragma once
// File and folder helpers.
#include <QString>
#include <QStringList>

// Full paths of the files in Dir that match Mask; with Recursive, the files of
// sub-folders first (depth first), then the folder's own files. Names are
// sorted within each folder (case ignored), so results do not depend on the
// file system's order. A missing folder gives an empty list. Paths use "/".
QStringList ScanDirectory(const QString& dir, const QString& mask, bool recursive);

// Windows file-mask rules: "*" any run of characters, "?" one character, case
// ignored; "*.*" also matches names without a dot, "*." only names without
// one. Several masks may be given separated by ";".
bool MatchesMask(const QString& fileName, const QString& mask);

// Dir with exactly one trailing "/".
QString IncludeTrailingPathDelimiter(const QString& dir);

#include "Classes.h"

#include <QByteArray>

class QFileDialog;
class QWidget;

// File errors; the message names the file.
class EFileError : public Exception {
public:
  using Exception::Exception;
};
class EFCreateError : public EFileError {
public:
  using EFileError::EFileError;
};
class EFOpenError : public EFileError {
public:
  using EFileError::EFileError;
};
class EWriteError : public EFileError {
public:
  using EFileError::EFileError;
};

// The full path of the loaded module (program or shared library) that holds
// Address; a package passes the address of one of its own functions. Without
// an address: the program's file. Empty when no module holds the address.
QString GetModuleFileName(const void* address = nullptr);

// Creates a new empty file with a unique name in the temporary folder (the
// name begins with up to three characters of the program's name) and
// returns its full path. EFCreateError when no file can be created.
QString GetTempFileName();

// Creates the file (an existing one is replaced) holding Count bytes of Buffer.
// The file appears complete or not at all. EFCreateError / EWriteError.
void WriteBufferToFile(const QString& fileName, const void* buffer, qint64 count);
void WriteBufferToFile(const QString& fileName, const QByteArray& data);

enum TReplaceFlag { rfReplaceAll = 0x1, rfIgnoreCase = 0x2 };
// Replaces OldPattern by NewPattern in the file's text (the first occurrence,
// or all with rfReplaceAll; case ignored with rfIgnoreCase) and writes the
// file back whole. Text that is not valid UTF-8 is read and written as
// Windows-1252, so untouched bytes stay as they were. EFOpenError / EWriteError.
void ReplaceStringInFile(const QString& fileName, const QString& oldPattern, const QString& newPattern, int flags);

// The name (without folder) under which the file system holds FileName,
// found without regard to case; FileName unchanged when nothing is found.
QString ExpandShortFileName(const QString& fileName);

// The folder a file dialog shows; the current folder when it has none.
QString GetCurrentDialogDirectory(const QFileDialog* dialog);

// Shows a folder chooser with Caption as its title, starting at Root when
// given, with Directory preselected. True and Directory set to the chosen
// folder when confirmed; False (Directory unchanged) when cancelled.
bool SelectDirectoryEx(QWidget* owner, QString& directory, const QString& caption, const QString& root = QString());
