#include "VersionTools.h"

#include "PackageDescriptor.h"

#include <QFile>
#include <QSysInfo>

#ifndef MEROVANE_VERSION
#define MEROVANE_VERSION "0.0.0"
#endif

// The foundation library's own version block, found in its file like a
// package's information block.
#define MEROVANE_FILE_VERSION_MARKER "\x01MEROVANE-FILE-VERSION\x01"
extern "C" __attribute__((used)) const char merovane_file_version_Balderin[] =
  MEROVANE_FILE_VERSION_MARKER MEROVANE_VERSION;

namespace {

quint32 VMajor(const TSimpleVersion& v) { return v.Major >> 16; }
quint32 VMinor(const TSimpleVersion& v) { return v.Major & 0xFFFF; }
quint32 VRelease(const TSimpleVersion& v) { return v.Minor >> 16; }
quint32 VBuild(const TSimpleVersion& v) { return v.Minor & 0xFFFF; }

// Field SkipFields (fields end with a zero byte) after the first occurrence
// of Marker whose fields hold a name (when Named) and a version that starts
// with a digit. The markers also occur as bare search texts in code that
// looks for them; those occurrences are passed over.
QByteArray FieldAfter(const QByteArray& bytes, const QByteArray& marker, int skipFields, bool named)
{
  for (qsizetype at = bytes.indexOf(marker); at >= 0; at = bytes.indexOf(marker, at + 1)) {
    const QList<QByteArray> parts = bytes.mid(at + marker.size(), 4096).split('\0');
    const QByteArray field = parts.value(skipFields);
    if ((!named || !parts.value(0).isEmpty()) && !field.isEmpty() && field.at(0) >= '0' && field.at(0) <= '9')
      return field;
  }
  return {};
}

} // namespace

TSimpleVersion PackVersion(quint32 major, quint32 minor, quint32 release, quint32 build)
{
  return {(major & 0xFFFF) << 16 | (minor & 0xFFFF), (release & 0xFFFF) << 16 | (build & 0xFFFF)};
}

TSimpleVersion StrToVersion(const QString& s)
{
  quint32 n[4] = {0, 0, 0, 0};
  qsizetype pos = 0;
  for (quint32& number : n) {
    qsizetype end = pos;
    while (end < s.size() && s.at(end) >= u'0' && s.at(end) <= u'9')
      ++end;
    bool ok = false;
    const qulonglong v = s.mid(pos, end - pos).toULongLong(&ok);
    number = ok ? quint32(v & 0xFFFF) : 0;
    pos = end + 1;
  }
  return PackVersion(n[0], n[1], n[2], n[3]);
}

int CompareVersions(const TSimpleVersion& a, const TSimpleVersion& b)
{
  const int parts[4][2] = {{int(VMajor(a)), int(VMajor(b))},
                           {int(VMinor(a)), int(VMinor(b))},
                           {int(VRelease(a)), int(VRelease(b))},
                           {int(VBuild(a)), int(VBuild(b))}};
  for (const auto& p : parts)
    if (p[0] != p[1])
      return p[0] - p[1];
  return 0;
}

QString VersionToStr(const TSimpleVersion& v, TVerInfoFormat format)
{
  // No version: the whole first word (major and minor) is 0. A 0.x version
  // is still a version and keeps its text.
  if (v.Major == 0)
    return {};
  switch (format) {
  case vifCompact:
    return QStringLiteral("%1.%2").arg(VMajor(v)).arg(VMinor(v));
  case vifShort:
    return QStringLiteral("%1.%2.%3.%4").arg(VMajor(v)).arg(VMinor(v)).arg(VRelease(v)).arg(VBuild(v));
  case vifBuildWord:
    return QStringLiteral("%1.%2.%3 Build %4").arg(VMajor(v)).arg(VMinor(v)).arg(VRelease(v)).arg(VBuild(v));
  }
  return {};
}

TSimpleVersion GetFileVersion(const QString& fileName)
{
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly))
    return {};
  const QByteArray bytes = f.readAll();
  QByteArray text = FieldAfter(bytes, QByteArrayLiteral(MEROVANE_PACKAGE_INFO_MARKER), 2, true);
  if (text.isEmpty())
    text = FieldAfter(bytes, QByteArrayLiteral(MEROVANE_FILE_VERSION_MARKER), 0, false);
  if (text.isEmpty())
    return {};
  return StrToVersion(QString::fromLatin1(text));
}

QString GetFileVersionStr(const QString& fileName, TVerInfoFormat format)
{
  return VersionToStr(GetFileVersion(fileName), format);
}

TSimpleVersion GetAppVersion()
{
  const TSimpleVersion packed = StrToVersion(QStringLiteral(MEROVANE_VERSION));
  return {VMajor(packed), VMinor(packed)};
}

QString GetAppVersionStr(TVerInfoFormat format)
{
  return VersionToStr(StrToVersion(QStringLiteral(MEROVANE_VERSION)), format);
}

QString VerstionToStr(const TSimpleVersion& v)
{
  return QStringLiteral("%1.%2").arg(v.Major).arg(v.Minor);
}

QString GetNumWinVersion()
{
  return QSysInfo::kernelVersion();
}

QString GetWinVersionString()
{
  return QSysInfo::prettyProductName().trimmed();
}
