#pragma once
// Version numbers of program and package files: reading, formatting,
// parsing and comparing.
//
// TSimpleVersion comes in two forms. Packed (as read from a file, parsed by
// StrToVersion and compared by CompareVersions): Major holds major << 16 |
// minor, Minor holds release << 16 | build. Plain (GetAppVersion, the print
// templates, VerstionToStr): Major and Minor are the two numbers themselves.
#include <QString>
#include <QtGlobal>

struct TSimpleVersion {
  quint32 Major = 0;
  quint32 Minor = 0;
  bool operator==(const TSimpleVersion&) const = default;
};

enum TVerInfoFormat { vifCompact, vifShort, vifBuildWord };

// The packed version of a file: a package file's own version, or the
// version block of the foundation library; zero when the file has none.
TSimpleVersion GetFileVersion(const QString& fileName);
// vifCompact "1.2", vifShort "1.2.3.4", vifBuildWord "1.2.3 Build 4"; empty
// when the file has no version (first word 0: major and minor both 0).
QString GetFileVersionStr(const QString& fileName, TVerInfoFormat format);
// The plain version (major, minor) of the running program.
TSimpleVersion GetAppVersion();
// The running program's version in the given form.
QString GetAppVersionStr(TVerInfoFormat format);
// "%d.%d" of the plain form.
QString VerstionToStr(const TSimpleVersion& v);
// The difference A - B of the first of major, minor, release, build in which
// the packed versions differ; 0 when equal, negative when A is older.
int CompareVersions(const TSimpleVersion& a, const TSimpleVersion& b);
// Four numbers, each the run of digits from the current position, the
// position then moving one character past the run: '3.24.1.1234', '3.24'
// (3.24.0.0), 'x3.2' (0.3.2.0). Values keep their low 16 bits.
TSimpleVersion StrToVersion(const QString& s);

// The packed form of four numbers, and its parts.
TSimpleVersion PackVersion(quint32 major, quint32 minor, quint32 release, quint32 build);
// A packed version in the given text form (empty when major and minor are 0).
QString VersionToStr(const TSimpleVersion& packed, TVerInfoFormat format);

// The operating system: its kernel version and its product name. (Kept under
// their old names for the callers that show them.)
QString GetNumWinVersion();
QString GetWinVersionString();
