/*
 * Implements the string helpers: splitting and joining, counting numbers up inside text, word and
 * field extraction over character sets, code-page conversion, text resources from the Qt resource
 * system, and string lists kept in an INI file. The word functions build on one another:
 * WordPosition scans to the n-th word, ExtractWordPos cuts it out, and IsWordPresent loops over
 * every word. The store's file name lives in a function-local static guarded by StoreLock. Save
 * and Load fetch the name before taking the lock themselves, because StringsStoreFileName locks it
 * too and a QMutex cannot be locked twice by one thread.
 */
#include "StrTools.h"

#include "AnsiCodec.h"
#include "CommaText.h"
#include "MemIniFile.h"
#include "ShellTools.h"
#include "strincunit.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QMutex>

MV_DEFINE_CLASS(TStringContainer)

namespace {

// Every code unit up to 32, the blank and all ASCII control characters, counts as blank.
bool IsBlankOrControl(QChar c)
{
  return c.unicode() <= 32;
}

QString TrimLeftControl(const QString& s)
{
  qsizetype i = 0;
  while (i < s.size() && IsBlankOrControl(s.at(i)))
    ++i;
  return s.mid(i);
}

QString TrimControl(const QString& s)
{
  qsizetype b = 0, e = s.size();
  while (b < e && IsBlankOrControl(s.at(b)))
    ++b;
  while (e > b && IsBlankOrControl(s.at(e - 1)))
    --e;
  return s.mid(b, e - b);
}

// Shared by both IncStr: Digit decides what belongs to the run.
template <class IsDigitFn>
void IncStrWith(QString& s, int delta, IsDigitFn isDigit)
{
  // A lone non-digit character is simply moved to the next code unit; the digit search below is
  // skipped.
  if (s.size() == 1 && !isDigit(s.at(0))) {
    s = QChar(char16_t(s.at(0).unicode() + 1));
    return;
  }
  qsizetype start = 0;
  while (start < s.size() && !isDigit(s.at(start)))
    ++start;
  qsizetype end = start;
  while (end < s.size() && isDigit(s.at(end)))
    ++end;
  qint64 value = 1;
  if (end > start) {
    bool ok = false;
    const int v = s.mid(start, end - start).toInt(&ok);
    // A digit run too long for int makes toInt fail and is treated as 1, so 'A99999999999' with
    // Delta 1 becomes 'A2'.
    value = ok ? v : 1;
  }
  // Leading zeros are lost: 'R007' becomes 'R8'. A negative Delta can give a minus sign, e.g.
  // 'R01' with -5 gives 'R-4'.
  s.replace(start, end - start, QString::number(value + delta));
}

QMutex StoreLock;
QString& StoreFileName()
{
  static QString name;
  return name;
}

} // namespace

TDynStringArray Explode(const QString& separator, const QString& str, int limit)
{
  TDynStringArray result;
  const qsizetype zero = str.indexOf(QChar(u'\0'));
  // Everything from the first zero character on is ignored.
  const QString s = zero >= 0 ? str.left(zero) : str;
  if (s.isEmpty() || limit < 0)
    return result;
  if (separator.isEmpty()) {
    result << s;
    return result;
  }
  result.reserve(limit > 0 ? limit : 5);
  qsizetype pos = 0;
  while (pos < s.size()) {
    qsizetype next = s.indexOf(separator, pos);
    // Once Limit - 1 parts are collected, the rest becomes the last part: Explode("|", "a|b|c", 2)
    // gives a and b|c.
    if (next < 0 || (limit > 0 && result.size() == limit - 1))
      next = s.size();
    result << s.mid(pos, next - pos);
    // After a trailing separator, pos reaches the end and the loop stops, so no empty last part is
    // added.
    pos = next + separator.size();
  }
  return result;
}

QString Implode(const QString& separator, const QStringList& parts)
{
  if (parts.isEmpty())
    return {};
  qsizetype size = separator.size() * (parts.size() - 1);
  for (const QString& p : parts)
    size += p.size();
  QString result;
  result.reserve(size);
  for (qsizetype i = 0; i < parts.size(); ++i) {
    if (i > 0)
      result += separator;
    result += parts.at(i);
  }
  return result;
}

QString ConcatWords(const QStringList& words)
{
  QString result;
  for (const QString& w : words)
    result += u' ' + w;
  // Each word is prefixed by a blank, and the trim removes the first one together with any leading
  // empties: ["", "a"] gives "a".
  return TrimLeftControl(result);
}

QString GetCSVItem(const QString& s, int index, QChar delimiter)
{
  if (index < 1)
    return {};
  // split keeps empty items, and value() returns an empty string for an index past the end.
  return s.split(delimiter).value(index - 1);
}

int GetCSVItemCount(const QString& s, QChar delimiter)
{
  // A blank S counts 0 items. "a;" counts 1, but "a;b;" counts 3, because only a count of two is
  // reduced for a trailing delimiter.
  const bool blank = TrimControl(s).isEmpty();
  if (!s.contains(delimiter) && !blank)
    return 1;
  int count = 1 + int(s.count(delimiter));
  if (blank)
    --count;
  else if (count == 2 && s.endsWith(delimiter))
    count = 1;
  return count;
}

void AddKeyValuePair(QStringList& list, const QString& key, const QString& value, QChar separator)
{
  list << key + separator + value;
}

QString GetKeyValue(const QStringList& list, const QString& key, QChar separator)
{
  for (const QString& line : list) {
    const qsizetype p = line.indexOf(separator);
    // Lines without the separator are skipped; the first matching line wins.
    if (p >= 0 && line.left(p).compare(key, Qt::CaseInsensitive) == 0)
      return line.mid(p + 1);
  }
  return {};
}

int DynStrArrayCount(const TDynStringArray& a)
{
  return int(a.size());
}

void IncStr(QString& s, int delta)
{
  IncStrWith(s, delta, [](QChar c) { return c >= u'0' && c <= u'9'; });
}

QString NextNumStr(const QString& s, int delta)
{
  QString copy = s;
  IncStr(copy, delta);
  return copy;
}

namespace strincunit {
TCharSet& NumChars()
{
  // The digit set is built once, on the first call.
  static TCharSet chars = TCharSet::Range(u'0', u'9');
  return chars;
}

void IncStr(QString& s, int delta)
{
  const TCharSet& digits = NumChars();
  // Same counting as the plain IncStr, but membership is tested through the shared character set.
  IncStrWith(s, delta, [&](QChar c) { return digits.Contains(c); });
}
} // namespace strincunit

QString PadString(const QString& s, int len, QChar padChar)
{
  if (s.size() >= len)
    return s;
  return QString(len - s.size(), padChar) + s;
}

QString StringOfString(const QString& s, int count)
{
  // A zero or negative count gives the empty string.
  return count <= 0 ? QString() : s.repeated(count);
}

QString BracketStr(const QString& s)
{
  return u'(' + s + u')';
}

QString ReverseStr(const QString& s)
{
  QString r = s;
  std::reverse(r.begin(), r.end());
  return r;
}

QString RemoveChar(const QString& s, QChar c)
{
  QString r = s;
  r.remove(c);
  return r;
}

void ReplaceChar(QString& s, QChar oldChar, QChar newChar)
{
  s.replace(oldChar, newChar);
}

int CharCount(const QString& s, QChar c)
{
  return int(s.count(c));
}

int CountCharMatch(const QString& s1, const QString& s2)
{
  const qsizetype n = std::min(s1.size(), s2.size());
  int i = 0;
  while (i < n && s1.at(i) == s2.at(i))
    ++i;
  return i;
}

int LastChrPos(QChar c, const QString& s)
{
  const qsizetype p = s.lastIndexOf(c);
  // Converts the 0-based index to a 1-based position; not found stays -1, unlike the other
  // position functions.
  return p < 0 ? -1 : int(p) + 1;
}

int SubStrPos(const QString& sub, const QString& s, int start)
{
  // A Start below 1 is treated as 1: SubStrPos("b", "abcb", 3) searches from index 2 and returns
  // 4.
  if (start > s.size())
    return 0;
  const qsizetype p = s.indexOf(sub, std::max(start, 1) - 1);
  return p < 0 ? 0 : int(p) + 1;
}

QString ExtractLeftPart(const QString& s, int pos)
{
  // With S "abcde" and Pos 3, the left part is "ab" and the right part "de"; the character at Pos
  // belongs to neither.
  return pos <= 0 ? QString() : s.left(pos - 1);
}

QString ExtractRightPart(const QString& s, int pos)
{
  return pos <= 0 ? QString() : s.mid(pos);
}

QString UnQuoteStr(const QString& s, QChar quote)
{
  if (s.isEmpty() || s.at(0) != quote)
    return {};
  QString out;
  for (qsizetype i = 1; i < s.size(); ++i) {
    if (s.at(i) == quote) {
      if (i + 1 < s.size() && s.at(i + 1) == quote) {
        out += quote;
        ++i;
        continue;
      }
      // Text after the closing quote is dropped; without a closing quote the rest is kept, so
      // "'it''s' x" gives "it's".
      break;
    }
    out += s.at(i);
  }
  return out;
}

QString CurrencyToStr(double value)
{
  // German formatting gives a dot for thousands and a comma for decimals.
  const QLocale de(QLocale::German, QLocale::Germany);
  return de.toString(value, 'f', 2) + QStringLiteral(" €");
}

QString GetYesNoStr(bool value)
{
  return value ? QStringLiteral("Ja") : QStringLiteral("Nein");
}

bool IsDigit(QChar c)
{
  return c >= u'0' && c <= u'9';
}

bool IsAlpha(QChar c)
{
  // Only ASCII is upper-cased; any other character stays as it is and fails the A–Z test.
  const QChar u = c.unicode() < 128 ? c.toUpper() : c;
  return u >= u'A' && u <= u'Z';
}

bool IsAlphaNumeric(QChar c)
{
  return IsDigit(c) || IsAlpha(c);
}

QString CopyAllLegalChars(const QString& s, const TCharSet& legalChars, int index)
{
  // An Index outside 1..length gives the empty string.
  if (index < 1 || index > s.size())
    return {};
  qsizetype end = index - 1;
  while (end < s.size() && legalChars.Contains(s.at(end)))
    ++end;
  return s.mid(index - 1, end - (index - 1));
}

QByteArray WideStringToAnsiString(const QString& w)
{
  return AnsiEncode(w);
}

QByteArray WideStringToAnsiString(const char16_t* p, int maxChars)
{
  QByteArray out;
  if (!p)
    return out;
  for (int i = 0; i < maxChars; ++i) {
    // The high byte is discarded, so U+20AC would become byte 0xAC.
    const char b = char(p[i] & 0xFF);
    if (b == 0)
      break;
    out += b;
  }
  return out;
}

QString WinAPIConstStrToStr(const char* p, int maxChars)
{
  if (!p || maxChars <= 0)
    return {};
  int n = 0;
  while (n < maxChars && p[n] != 0)
    ++n;
  return AnsiDecode(QByteArray(p, n));
}

int WordCount(const QString& s, const TCharSet& wordDelims)
{
  int count = 0;
  qsizetype i = 0;
  while (i < s.size()) {
    while (i < s.size() && wordDelims.Contains(s.at(i)))
      ++i;
    if (i < s.size())
      ++count;
    while (i < s.size() && !wordDelims.Contains(s.at(i)))
      ++i;
  }
  return count;
}

int WordPosition(int n, const QString& s, const TCharSet& wordDelims)
{
  int count = 0;
  qsizetype i = 0;
  while (i < s.size() && count != n) {
    while (i < s.size() && wordDelims.Contains(s.at(i)))
      ++i;
    if (i < s.size())
      ++count;
    if (count != n) {
      while (i < s.size() && !wordDelims.Contains(s.at(i)))
        ++i;
    } else {
      // Returns the 1-based start of word N; N of 0 or less never matches and gives 0.
      return int(i) + 1;
    }
  }
  return 0;
}

QString ExtractWordPos(int n, const QString& s, const TCharSet& wordDelims, int& pos)
{
  pos = WordPosition(n, s, wordDelims);
  if (pos == 0)
    return {};
  qsizetype end = pos - 1;
  // The word runs up to the next delimiter or the end of S.
  while (end < s.size() && !wordDelims.Contains(s.at(end)))
    ++end;
  return s.mid(pos - 1, end - (pos - 1));
}

QString ExtractWord(int n, const QString& s, const TCharSet& wordDelims)
{
  int pos = 0;
  return ExtractWordPos(n, s, wordDelims, pos);
}

bool IsWordPresent(const QString& w, const QString& s, const TCharSet& wordDelims)
{
  const int count = WordCount(s, wordDelims);
  for (int i = 1; i <= count; ++i)
    if (ExtractWord(i, s, wordDelims) == w)
      return true;
  return false;
}

QString ExtractDelimited(int n, const QString& s, const TCharSet& delims)
{
  if (n < 1)
    return {};
  int field = 1;
  QString out;
  for (QChar c : s) {
    if (delims.Contains(c)) {
      // Every delimiter opens a new field: with "a,,b" and "," as delimiter, field 2 is empty and
      // field 3 is "b".
      if (++field > n)
        break;
    } else if (field == n) {
      out += c;
    }
  }
  return out;
}

QString ExtractSubstr(const QString& s, int& pos, const TCharSet& delims)
{
  if (pos < 1)
    pos = 1;
  qsizetype i = pos - 1;
  while (i < s.size() && !delims.Contains(s.at(i)))
    ++i;
  const QString result = s.mid(pos - 1, i - (pos - 1));
  if (i < s.size())
    ++i;
  // Pos ends just past the delimiter, or at length + 1 at the end: "ab,cd" from Pos 1 gives "ab"
  // and Pos 4.
  pos = int(i) + 1;
  return result;
}

QString LoadStringFromResource(const QString& package, const QString& resName)
{
  const QString folder = QStringLiteral(":/") + package;
  QString path = folder + u'/' + resName;
  if (!QFile::exists(path)) {
    path.clear();
    // Resource names compare without regard to case and may carry an extension.
    for (const QFileInfo& fi : QDir(folder).entryInfoList(QDir::Files)) {
      if (fi.fileName().compare(resName, Qt::CaseInsensitive) == 0 ||
          fi.completeBaseName().compare(resName, Qt::CaseInsensitive) == 0) {
        path = fi.filePath();
        break;
      }
    }
  }
  QFile f(path);
  if (path.isEmpty() || !f.open(QIODevice::ReadOnly))
    throw EResNotFound(QStringLiteral("Ressource %1 nicht gefunden (%2)").arg(resName, package));
  return QString::fromUtf8(f.readAll());
}

void LoadStringsFromResource(const QString& package, const QString& resName, QStringList& strings)
{
  strings.clear();
  QString text = LoadStringFromResource(package, resName);
  // CRLF line ends become LF, and the empty line after a final newline is dropped below.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  strings = text.split(u'\n');
  if (!strings.isEmpty() && strings.last().isEmpty())
    strings.removeLast();
}

QString StringsStoreFileName()
{
  QMutexLocker lock(&StoreLock);
  if (StoreFileName().isEmpty())
    return GetSpecialFolderPath(CSIDL_APPDATA) + QStringLiteral("/Merovane/Merovane-Listen.ini");
  return StoreFileName();
}

void SetStringsStoreFileName(const QString& fileName)
{
  QMutexLocker lock(&StoreLock);
  StoreFileName() = fileName;
}

void SaveStringsToRegistry(const QStringList& strings, const QString& key, const QString& valueName)
{
  const QString fileName = StringsStoreFileName();
  QMutexLocker lock(&StoreLock);
  // The folder is created so that writing the file can succeed on first use.
  QDir().mkpath(QFileInfo(fileName).absolutePath());
  TMemIniFile store(fileName);
  store.WriteString(key, valueName, ListToCommaText(strings));
  store.UpdateFile();
}

void LoadStringsFromRegistry(QStringList& strings, const QString& key, const QString& valueName)
{
  const QString fileName = StringsStoreFileName();
  QMutexLocker lock(&StoreLock);
  // Without a file, Strings stay as the caller passed them.
  if (!QFile::exists(fileName))
    return;
  TMemIniFile store(fileName);
  if (store.ValueExists(key, valueName))
    strings = CommaTextToList(store.ReadString(key, valueName, QString()));
}
