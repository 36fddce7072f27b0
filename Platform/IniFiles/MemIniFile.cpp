/*
 * Holds an INI file as ordered sections of lines. Comment, blank and duplicate-key lines are kept
 * as raw text, and key lines as a trimmed key with a raw value. Load decodes and splits the file,
 * Parse builds the sections, and every lookup compares case-folded names. Writes change only
 * memory and set Modified; UpdateFile saves the text built by Lines through QSaveFile, so the old
 * file stays until the commit.
 */
#include "MemIniFile.h"

#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QSaveFile>
#include <QStringDecoder>

namespace {

struct TLine {
  QString Key;   // empty for a comment or blank line
  QString Value; // the raw line for a comment or blank line
  bool IsComment = false;
};

struct TSection {
  QString Name;
  QList<TLine> Lines;
};

// Every section and key comparison goes through this, so "DBConnection" and "dbconnection" name
// the same section.
QString Fold(const QString& s) { return s.toCaseFolded(); }

// A value with a line break would split into a bogus key on the next start.
QString OneLine(QString value)
{
  value.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
  value.replace(u'\r', u' ');
  value.replace(u'\n', u' ');
  return value;
}

// Accepts decimal, "$" or "0x" hex and "-0x" negative hex: "$1F" gives 31 and "-0x10" gives -16.
// "12x" or "3000000000" (beyond int) return false and leave out untouched.
bool ParseInt(const QString& text, int& out)
{
  const QString t = text.trimmed();
  bool ok = false;
  qlonglong v;
  if (t.startsWith(u'$'))
    v = t.mid(1).toLongLong(&ok, 16);
  else if (t.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive))
    v = t.mid(2).toLongLong(&ok, 16);
  else if (t.startsWith(QStringLiteral("-0x"), Qt::CaseInsensitive))
    v = -t.mid(3).toLongLong(&ok, 16);
  else
    v = t.toLongLong(&ok, 10);
  if (!ok || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
    return false;
  out = int(v);
  return true;
}

} // namespace

// Parse and Obtain keep one section per case-folded name, and Parse and WriteString keep one key
// line per case-folded key, so Find and FindKey return the only match.
struct TMemIniFile::TData {
  QString FileName;
  bool FileExisted = false;
  bool Modified = false;
  QString LastError;
  QList<TSection> Sections;

  TSection* Find(const QString& name)
  {
    const QString key = Fold(name);
    for (auto& s : Sections)
      if (Fold(s.Name) == key)
        return &s;
    return nullptr;
  }
  const TSection* Find(const QString& name) const { return const_cast<TData*>(this)->Find(name); }

  // Reuses a section whose name matches without regard to case, so the first spelling stays;
  // otherwise it appends an empty section at the end.
  TSection& Obtain(const QString& name)
  {
    if (TSection* s = Find(name))
      return *s;
    Sections.append(TSection{name, {}});
    return Sections.last();
  }

  static TLine* FindKey(TSection& s, const QString& ident)
  {
    const QString key = Fold(ident.trimmed());
    for (auto& l : s.Lines)
      if (!l.IsComment && Fold(l.Key) == key)
        return &l;
    return nullptr;
  }

  void Parse(const QStringList& lines)
  {
    Sections.clear();
    TSection* current = nullptr;
    for (const QString& raw : lines) {
      const QString t = raw.trimmed();
      if (t.startsWith(u'[') && t.endsWith(u']') && t.size() >= 2) {
        current = &Obtain(t.mid(1, t.size() - 2).trimmed());
        continue;
      }
      if (!current) {
        // Lines before the first section have nowhere to live; keep comments in
        // an unnamed section so that they survive a round trip.
        if (t.isEmpty())
          continue;
        current = &Obtain(QString());
      }
      // The split index is taken on the raw line, so the value keeps its leading blanks: " a = b"
      // gives key "a" and value " b".
      const int eq = int(raw.indexOf(u'='));
      if (t.isEmpty() || t.startsWith(u';') || t.startsWith(u'#') || eq < 0) {
        current->Lines.append(TLine{QString(), raw, true});
        continue;
      }
      const QString key = raw.left(eq).trimmed();
      if (FindKey(*current, key)) // the first of two equal keys is the one read
        current->Lines.append(TLine{QString(), raw, true});
      else
        current->Lines.append(TLine{key, raw.mid(eq + 1), false});
    }
  }

  // Writes "[Name]" for each section with an empty line between sections; the unnamed leading
  // section gets no header. Blank comment lines are dropped, so these separators are the only
  // empty lines.
  QStringList Lines() const
  {
    QStringList out;
    bool first = true;
    for (const auto& s : Sections) {
      if (s.Name.isEmpty() && first) {
        // the unnamed leading section holds only comments
      } else {
        if (!first)
          out << QString();
        out << u'[' + s.Name + u']';
      }
      first = false;
      for (const auto& l : s.Lines) {
        if (l.IsComment) {
          if (!l.Value.trimmed().isEmpty())
            out << l.Value;
        } else {
          out << l.Key + u'=' + l.Value;
        }
      }
    }
    return out;
  }
};

TMemIniFile::TMemIniFile() : d(std::make_unique<TData>()) {}

TMemIniFile::TMemIniFile(const QString& fileName) : d(std::make_unique<TData>())
{
  d->FileName = fileName;
  Load();
}

TMemIniFile::~TMemIniFile() = default;

// Drops the content and any unsaved changes first. A missing file gives empty settings; a file
// that exists but cannot be opened also gives empty settings, while FileExisted stays true.
void TMemIniFile::Load()
{
  d->Sections.clear();
  d->Modified = false;
  d->FileExisted = !d->FileName.isEmpty() && QFileInfo::exists(d->FileName);
  if (!d->FileExisted)
    return;
  QFile f(d->FileName);
  if (!f.open(QIODevice::ReadOnly))
    return;
  const QByteArray bytes = f.readAll();
  // UTF-8 (with or without BOM); a file from an 8-bit editor is read as Latin-1
  // rather than losing its umlauts to replacement characters.
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString text = utf8(bytes);
  if (utf8.hasError())
    text = QString::fromLatin1(bytes);
  // Without this the first line would begin with U+FEFF, and a first section header would fail the
  // "[" check in Parse.
  if (text.startsWith(QChar(0xFEFF)))
    text.remove(0, 1);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(u'\r', u'\n');
  // A final newline leaves an empty last element, which Parse files as a blank comment line and
  // Lines drops.
  d->Parse(text.split(u'\n'));
}

const QString& TMemIniFile::FileName() const { return d->FileName; }

bool TMemIniFile::FileExisted() const { return d->FileExisted; }

// Returns the value as stored, untrimmed; an existing key with an empty value gives "" rather than
// the default.
QString TMemIniFile::ReadString(const QString& section, const QString& ident, const QString& defaultValue) const
{
  const TSection* s = d->Find(section);
  if (!s)
    return defaultValue;
  const TLine* l = TData::FindKey(const_cast<TSection&>(*s), ident);
  return l ? l->Value : defaultValue;
}

int TMemIniFile::ReadInteger(const QString& section, const QString& ident, int defaultValue) const
{
  int v = 0;
  // The empty default makes a missing key fail ParseInt, so a missing value and an unparsable one
  // both give defaultValue.
  return ParseInt(ReadString(section, ident, QString()), v) ? v : defaultValue;
}

bool TMemIniFile::ReadBool(const QString& section, const QString& ident, bool defaultValue) const
{
  // The default travels as 1 or 0, so any non-zero integer is true and text such as "ja" gives the
  // default.
  return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

double TMemIniFile::ReadFloat(const QString& section, const QString& ident, double defaultValue) const
{
  QString t = ReadString(section, ident, QString()).trimmed();
  if (t.isEmpty())
    return defaultValue;
  t.replace(u',', u'.'); // files written with a decimal comma
  bool ok = false;
  const double v = t.toDouble(&ok);
  return ok ? v : defaultValue;
}

// Writing the value that is already stored leaves Modified untouched.
void TMemIniFile::WriteString(const QString& section, const QString& ident, const QString& value)
{
  const QString v = OneLine(value);
  TSection& s = d->Obtain(section.trimmed());
  if (TLine* l = TData::FindKey(s, ident)) {
    if (l->Value == v)
      return;
    l->Value = v;
  } else {
    s.Lines.append(TLine{ident.trimmed(), v, false});
  }
  d->Modified = true;
}

void TMemIniFile::WriteInteger(const QString& section, const QString& ident, int value)
{
  WriteString(section, ident, QString::number(value));
}

void TMemIniFile::WriteBool(const QString& section, const QString& ident, bool value)
{
  WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TMemIniFile::WriteFloat(const QString& section, const QString& ident, double value)
{
  // 15 significant digits: 0.1 is written as "0.1" and 1.5 as "1.5".
  WriteString(section, ident, QString::number(value, 'g', 15));
}

bool TMemIniFile::SectionExists(const QString& section) const { return d->Find(section) != nullptr; }

bool TMemIniFile::ValueExists(const QString& section, const QString& ident) const
{
  const TSection* s = d->Find(section);
  return s && TData::FindKey(const_cast<TSection&>(*s), ident);
}

QStringList TMemIniFile::ReadSection(const QString& section) const
{
  QStringList keys;
  if (const TSection* s = d->Find(section))
    for (const auto& l : s->Lines)
      if (!l.IsComment)
        keys << l.Key;
  return keys;
}

QStringList TMemIniFile::ReadSections() const
{
  QStringList names;
  for (const auto& s : d->Sections)
    if (!s.Name.isEmpty())
      names << s.Name;
  return names;
}

QStringList TMemIniFile::ReadSectionValues(const QString& section) const
{
  QStringList lines;
  if (const TSection* s = d->Find(section))
    for (const auto& l : s->Lines)
      if (!l.IsComment)
        lines << l.Key + u'=' + l.Value;
  return lines;
}

void TMemIniFile::DeleteKey(const QString& section, const QString& ident)
{
  TSection* s = d->Find(section);
  if (!s)
    return;
  const QString key = Fold(ident.trimmed());
  // Key lines are unique per folded key, so removing the first match removes the only one.
  for (int i = 0; i < s->Lines.size(); ++i)
    if (!s->Lines[i].IsComment && Fold(s->Lines[i].Key) == key) {
      s->Lines.removeAt(i);
      d->Modified = true;
      return;
    }
}

void TMemIniFile::EraseSection(const QString& section)
{
  const QString key = Fold(section);
  for (int i = 0; i < d->Sections.size(); ++i)
    if (Fold(d->Sections[i].Name) == key) {
      d->Sections.removeAt(i);
      d->Modified = true;
      return;
    }
}

// Modified is set only when there was content, so clearing empty settings is no change.
void TMemIniFile::Clear()
{
  if (!d->Sections.isEmpty())
    d->Modified = true;
  d->Sections.clear();
}

QStringList TMemIniFile::GetStrings() const { return d->Lines(); }

void TMemIniFile::SetStrings(const QStringList& lines)
{
  d->Parse(lines);
  d->Modified = true;
}

bool TMemIniFile::Modified() const { return d->Modified; }

// LastError is cleared first, so it describes only this call. The missing folders are created,
// then QSaveFile writes to a temporary file and replaces the target only in commit. On any failure
// the old file stays and Modified remains set.
bool TMemIniFile::UpdateFile()
{
  d->LastError.clear();
  if (d->FileName.isEmpty())
    return true;
  const QFileInfo info(d->FileName);
  if (!QDir().mkpath(info.absolutePath())) {
    d->LastError = QStringLiteral("Ordner %1 kann nicht angelegt werden").arg(info.absolutePath());
    return false;
  }
  QSaveFile f(d->FileName);
  if (!f.open(QIODevice::WriteOnly)) {
    d->LastError = f.errorString();
    return false;
  }
  QByteArray bytes;
  for (const QString& line : d->Lines()) {
    // UTF-8 without a BOM, and every line, the last included, ends with "\n".
    bytes += line.toUtf8();
    bytes += '\n';
  }
  if (f.write(bytes) != bytes.size() || !f.commit()) {
    d->LastError = f.errorString();
    return false;
  }
  d->Modified = false;
  d->FileExisted = true;
  return true;
}

QString TMemIniFile::LastError() const { return d->LastError; }

// Without reload the content and Modified are kept, so the next UpdateFile writes the current
// settings to the new file; FileExisted still refers to the file last loaded.
void TMemIniFile::Rename(const QString& fileName, bool reload)
{
  d->FileName = fileName;
  if (reload)
    Load();
}
