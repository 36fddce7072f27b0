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
