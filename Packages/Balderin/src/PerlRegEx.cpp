/*
 * TPerlRegEx wraps PCRE2 with 16-bit code units, so QString's UTF-16 data goes to the library
 * unchanged and every offset is a QChar index. The pattern is compiled lazily by Compile and freed
 * when pattern or options change. Match searches from 0; MatchAgain goes on from NextFrom. Each
 * successful Search copies the group offsets into Offsets, which the SubExpression accessors read.
 * Replace edits FSubject in place and moves NextFrom past the inserted text; ReplaceAll and Split
 * are loops over Match and MatchAgain.
 */
#include "PerlRegEx.h"

// Must come before pcre2.h: it makes the unsuffixed names (pcre2_compile, pcre2_match, ...) the
// 16-bit variants.
#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <vector>

namespace {

QString PcreErrorText(int code)
{
  PCRE2_UCHAR16 buf[256];
  const int n = pcre2_get_error_message(code, buf, sizeof(buf) / sizeof(buf[0]));
  // A negative result means PCRE2 has no text for this code, so the number is shown instead.
  if (n < 0)
    return QStringLiteral("Fehler %1").arg(code);
  return QString::fromUtf16(reinterpret_cast<const char16_t*>(buf), n);
}

bool IsHighSurrogateAt(const QString& s, qsizetype i)
{
  // True when position i starts a surrogate pair, so stepping past it moves by two and never lands
  // between the halves.
  return i + 1 < s.size() && s.at(i).isHighSurrogate() && s.at(i + 1).isLowSurrogate();
}

} // namespace

struct TPerlRegEx::TImpl {
  pcre2_code* Code = nullptr;
  pcre2_match_data* MatchData = nullptr;
  // Start and end of every group of the last match, PCRE2_UNSET when a group
  // did not take part.
  std::vector<PCRE2_SIZE> Offsets;
  // Where MatchAgain goes on, and whether the match that ended there was empty.
  qsizetype NextFrom = 0;
  bool LastWasEmpty = false;

  ~TImpl() { Free(); }
  void Free()
  {
    if (MatchData)
      pcre2_match_data_free(MatchData);
    if (Code)
      pcre2_code_free(Code);
    MatchData = nullptr;
    Code = nullptr;
  }
};

TPerlRegEx::TPerlRegEx() : FImpl(std::make_unique<TImpl>()) {}

TPerlRegEx::TPerlRegEx(const QString& regEx, TPerlRegExOptions options) : TPerlRegEx()
{
  FRegEx = regEx;
  FOptions = options;
}

TPerlRegEx::~TPerlRegEx() = default;

void TPerlRegEx::SetRegEx(const QString& regEx)
{
  // Same pattern and already compiled: the compiled code and the current match are kept.
  if (regEx == FRegEx && FImpl->Code)
    return;
  FRegEx = regEx;
  FImpl->Free();
  ResetMatch();
}

void TPerlRegEx::SetOptions(TPerlRegExOptions options)
{
  if (options == FOptions)
    return;
  FOptions = options;
  FImpl->Free();
  ResetMatch();
}

void TPerlRegEx::SetSubject(const QString& subject)
{
  FSubject = subject;
  ResetMatch();
}

void TPerlRegEx::ResetMatch()
{
  FFound = false;
  FImpl->Offsets.clear();
  FImpl->NextFrom = 0;
  FImpl->LastWasEmpty = false;
}

bool TPerlRegEx::Compiled() const
{
  return FImpl->Code != nullptr;
}

void TPerlRegEx::Compile()
{
  if (FImpl->Code)
    return;
  // PCRE2_MATCH_INVALID_UTF lets matching run on subjects with unpaired surrogates instead of
  // failing with an error.
  uint32_t flags = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;
  if (FOptions & preCaseLess)
    flags |= PCRE2_CASELESS;
  if (FOptions & preMultiLine)
    flags |= PCRE2_MULTILINE;
  if (FOptions & preSingleLine)
    flags |= PCRE2_DOTALL;
  if (FOptions & preExtended)
    flags |= PCRE2_EXTENDED;
  if (FOptions & preAnchored)
    flags |= PCRE2_ANCHORED;
  if (FOptions & preUnGreedy)
    flags |= PCRE2_UNGREEDY;
  if (FOptions & preNoAutoCapture)
    flags |= PCRE2_NO_AUTO_CAPTURE;
  int error = 0;
  PCRE2_SIZE errorOffset = 0;
  // The length is passed explicitly, so the pattern does not need a terminating zero.
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR16>(FRegEx.utf16()), PCRE2_SIZE(FRegEx.size()), flags,
                                   &error, &errorOffset, nullptr);
  if (!code)
    throw ERegularExpressionError(QStringLiteral("Fehler im regulären Ausdruck \"%1\" an Position %2: %3")
                                    .arg(FRegEx)
                                    .arg(qulonglong(errorOffset) + 1)
                                    .arg(PcreErrorText(error)));
  FImpl->Code = code;
  // The match data is sized from the pattern, so it has room for every group.
  FImpl->MatchData = pcre2_match_data_create_from_pattern(code, nullptr);
}

bool TPerlRegEx::Search(qsizetype from, bool notEmptyAtStart)
{
  Compile();
  uint32_t opts = 0;
  // Used by MatchAgain after an empty match: only a non-empty match that starts exactly at From is
  // accepted.
  if (notEmptyAtStart)
    opts |= PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED;
  const int rc = pcre2_match(FImpl->Code, reinterpret_cast<PCRE2_SPTR16>(FSubject.utf16()), PCRE2_SIZE(FSubject.size()),
                             PCRE2_SIZE(from), opts, FImpl->MatchData, nullptr);
  // A failed search also clears FFound, so MatchAgain stops afterwards.
  if (rc == PCRE2_ERROR_NOMATCH || rc == PCRE2_ERROR_PARTIAL) {
    FFound = false;
    FImpl->Offsets.clear();
    return false;
  }
  if (rc < 0) {
    FFound = false;
    FImpl->Offsets.clear();
    throw ERegularExpressionError(QStringLiteral("Fehler beim Anwenden des regulären Ausdrucks \"%1\": %2")
                                    .arg(FRegEx, PcreErrorText(rc)));
  }
  const uint32_t pairs = pcre2_get_ovector_count(FImpl->MatchData);
  const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(FImpl->MatchData);
  // Copied because the match data is overwritten by the next pcre2_match.
  FImpl->Offsets.assign(ov, ov + 2 * pairs);
  // Groups beyond the highest one set in this match are left unset by PCRE2
  // only from rc on; make that explicit.
  for (uint32_t i = uint32_t(rc); i < pairs; ++i)
    FImpl->Offsets[2 * i] = FImpl->Offsets[2 * i + 1] = PCRE2_UNSET;
  FFound = true;
  // The next search starts where the whole match ended.
  FImpl->NextFrom = qsizetype(FImpl->Offsets[1]);
  FImpl->LastWasEmpty = FImpl->Offsets[0] == FImpl->Offsets[1];
  return true;
}

bool TPerlRegEx::Match()
{
  ResetMatch();
  return Search(0, false);
}

bool TPerlRegEx::MatchAgain()
{
  if (!FFound)
    return false;
  qsizetype from = FImpl->NextFrom;
  // Example: pattern "x*" on "ab". Match finds an empty match at 0. Each MatchAgain first tries a
  // non-empty match at the same place, then steps on by one and finds empty matches at 1 and at 2.
  // The next call stops because 2 is the end.
  if (FImpl->LastWasEmpty) {
    if (from >= FSubject.size()) {
      FFound = false;
      return false;
    }
    // A non-empty match at the same place, else move on by one character.
    if (Search(from, true))
      return true;
    from += IsHighSurrogateAt(FSubject, from) ? 2 : 1;
  }
  // From may equal the length, which allows one last empty match at the very end.
  if (from > FSubject.size()) {
    FFound = false;
    return false;
  }
  return Search(from, false);
}

int TPerlRegEx::SubExpressionCount() const
{
  if (!FImpl->Code)
    return 0;
  uint32_t count = 0;
  // Group 0 is not counted; before compilation the result is 0.
  pcre2_pattern_info(FImpl->Code, PCRE2_INFO_CAPTURECOUNT, &count);
  return int(count);
}

QString TPerlRegEx::SubExpressions(int index) const
{
  // Index 0 is the whole match. An index beyond the groups, or a group that took no part, gives an
  // empty string.
  if (!FFound || index < 0 || size_t(2 * index + 1) >= FImpl->Offsets.size())
    return {};
  const PCRE2_SIZE s = FImpl->Offsets[2 * index], e = FImpl->Offsets[2 * index + 1];
  if (s == PCRE2_UNSET || e < s)
    return {};
  return FSubject.mid(qsizetype(s), qsizetype(e - s));
}

int TPerlRegEx::SubExpressionOffsets(int index) const
{
  if (!FFound || index < 0 || size_t(2 * index + 1) >= FImpl->Offsets.size())
    return 0;
  const PCRE2_SIZE s = FImpl->Offsets[2 * index];
  // The offset is 1-based, so 0 can mean "no match or unset": a match at the first character gives
  // 1.
  return s == PCRE2_UNSET ? 0 : int(s) + 1;
}

int TPerlRegEx::SubExpressionLengths(int index) const
{
  if (!FFound || index < 0 || size_t(2 * index + 1) >= FImpl->Offsets.size())
    return 0;
  const PCRE2_SIZE s = FImpl->Offsets[2 * index], e = FImpl->Offsets[2 * index + 1];
  return (s == PCRE2_UNSET || e < s) ? 0 : int(e - s);
}

int TPerlRegEx::NamedSubExpressionIndex(const QString& name) const
{
  const_cast<TPerlRegEx*>(this)->Compile();
  const int n = pcre2_substring_number_from_name(FImpl->Code, reinterpret_cast<PCRE2_SPTR16>(name.utf16()));
  return n < 0 ? -1 : n;
}

QString TPerlRegEx::NamedSubExpression(const QString& name) const
{
  if (!FFound)
    return {};
  // With duplicate names (?J) the first group of that name that took part.
  PCRE2_SPTR16 first = nullptr, last = nullptr;
  // Each name-table entry starts with the group number in its first code unit; entrySize steps
  // from one entry to the next.
  const int entrySize = pcre2_substring_nametable_scan(FImpl->Code, reinterpret_cast<PCRE2_SPTR16>(name.utf16()),
                                                       &first, &last);
  if (entrySize < 0)
    return {};
  for (PCRE2_SPTR16 entry = first; entry <= last; entry += entrySize) {
    const int index = int(entry[0]);
    if (SubExpressionOffsets(index) > 0)
      return SubExpressions(index);
  }
  return {};
}

// "\\" and "$$" give one literal character. "\n" or "$n" insert group n, reading at most two ASCII
// digits: "$123" gives group 12 followed by "3". "${name}" and "${n}" insert a named or numbered
// group. Anything else is copied as is.
QString TPerlRegEx::ComputeReplacement() const
{
  if (!FFound)
    return {};
  QString out;
  const QString& r = FReplacement;
  auto groupByName = [this](const QString& key) {
    bool isNumber = false;
    const int n = key.toInt(&isNumber);
    return isNumber ? SubExpressions(n) : NamedSubExpression(key);
  };
  for (qsizetype i = 0; i < r.size(); ++i) {
    const QChar c = r.at(i);
    if ((c == u'\\' || c == u'$') && i + 1 < r.size()) {
      const QChar n = r.at(i + 1);
      if (n == c) { // "\\" or "$$"
        out += c;
        ++i;
        continue;
      }
      // The test excludes non-ASCII digits, which isDigit would also accept.
      if (n.isDigit() && n.unicode() < 128) {
        qsizetype j = i + 1;
        int index = 0;
        while (j < r.size() && j < i + 3 && r.at(j).isDigit() && r.at(j).unicode() < 128)
          index = index * 10 + (r.at(j++).unicode() - u'0');
        out += SubExpressions(index);
        i = j - 1;
        continue;
      }
      if (n == u'{') {
        const qsizetype close = r.indexOf(u'}', i + 2);
        // Without a closing brace the "${" is copied literally, character by character.
        if (close > 0) {
          out += groupByName(r.mid(i + 2, close - i - 2));
          i = close;
          continue;
        }
      }
    }
    out += c;
  }
  return out;
}

QString TPerlRegEx::Replace()
{
  if (!FFound)
    return {};
  const QString text = ComputeReplacement();
  const qsizetype s = qsizetype(FImpl->Offsets[0]), e = qsizetype(FImpl->Offsets[1]);
  FSubject.replace(s, e - s, text);
  // The search goes on after the inserted text, so the replacement itself is never searched.
  // LastWasEmpty stays as the match left it.
  FImpl->NextFrom = s + text.size();
  return text;
}

bool TPerlRegEx::ReplaceAll()
{
  if (!Match())
    return false;
  // do/while because Match has already found the first occurrence.
  do
    Replace();
  while (MatchAgain());
  return true;
}

QStringList TPerlRegEx::Split(int limit)
{
  QStringList out;
  // A limit of 1 returns the whole subject as one piece. A limit of 0 or less sets no cap.
  if (limit == 1) {
    out << FSubject;
    return out;
  }
  qsizetype offset = 0;
  if (Match()) {
    do {
      const qsizetype s = MatchedExpressionOffset() - 1;
      const qsizetype len = MatchedExpressionLength();
      // Empty matches at the start or the end of the subject produce no split. Example: "," on
      // "a,b,c" with limit 2 gives "a"; the loop then breaks, and the rest "b,c" is appended
      // below.
      if (len == 0 && (s == 0 || s >= FSubject.size()))
        continue;
      out << FSubject.mid(offset, s - offset);
      offset = s + len;
      if (limit > 1 && out.size() >= limit - 1)
        break;
    } while (MatchAgain());
  }
  // The text after the last separator is always added, so "a," gives "a" and "".
  out << FSubject.mid(offset);
  return out;
}

QString TPerlRegEx::EscapeRegExChars(const QString& text)
{
  QString out;
  out.reserve(text.size() * 2);
  for (QChar c : text) {
    // Every ASCII character except letters, digits and "_" is escaped, blanks included: "a.b*"
    // gives "a\.b\*". Characters above ASCII pass unchanged.
    if (c.unicode() < 128 && !c.isLetterOrNumber() && c != u'_')
      out += u'\\';
    out += c;
  }
  return out;
}
