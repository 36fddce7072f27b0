/*
 * Parses JSON text into a tree of TdJSON nodes, converts scalar nodes to strings, numbers,
 * booleans and dates on access, and writes a tree back as compact or indented text. TJsonReader
 * walks the text once by recursive descent. It creates each child node and appends it to its
 * parent's member or element list before reading the child's value, so when an exception stops the
 * walk, every node built so far is already owned by the root and the unique_ptr frees them all.
 * Member lists hold name/node pairs and element lists hold nodes, and both delete their nodes when
 * destroyed. The getters read FKind together with FText or FInt, and WriteTo recurses through the
 * same lists, adding one indent per depth.
 */
#include "SimpleJson.h"

#include <QLocale>
#include <cmath>
#include <limits>

// ---------------------------------------------------------------------------
// Member and element lists

TdJSONItems::~TdJSONItems()
{
  // Only the nodes need deleting; the names are QString values and go with the list.
  for (auto& item : FItems)
    delete item.second;
}

void TdJSONItems::Add(const QString& key, TdJSON* node) { FItems.append({key, node}); }

// Goes through TryGetValue, so it ignores case in the same way and finds the same member.
bool TdJSONItems::HasKey(const QString& key) const
{
  TdJSON* node = nullptr;
  return TryGetValue(key, node);
}

bool TdJSONItems::TryGetValue(const QString& key, TdJSON*& node) const
{
  for (const auto& item : FItems) {
    // Linear, case-insensitive search. If "Name" and "name" were both added, the one added first
    // is the one returned.
    if (item.first.compare(key, Qt::CaseInsensitive) == 0) {
      node = item.second;
      return true;
    }
  }
  return false;
}

TdJSONListItems::~TdJSONListItems() { qDeleteAll(FItems); }

void TdJSONListItems::Add(TdJSON* node) { FItems.append(node); }

// ---------------------------------------------------------------------------
// The reader: strict JSON, so that malformed text is refused instead of
// giving a half-built tree. Nesting is limited, so that deep text cannot
// exhaust the stack (of the reader, the writer or the destructor).

class TJsonReader {
public:
  // Keeps a reference to Text rather than a copy, so the string must outlive the reader. The
  // length is taken once, and every bounds check compares against FLen.
  explicit TJsonReader(const QString& text) : FText(text), FLen(int(text.size())) {}

  std::unique_ptr<TdJSON> ReadDocument()
  {
    // The root has no parent. ReadValue fills it as an object, an array or a scalar, starting at
    // depth 1.
    auto root = std::make_unique<TdJSON>(nullptr);
    SkipBlanks();
    ReadValue(root.get(), 1);
    SkipBlanks();
    // After the value only blanks may follow. "{} x" is refused, and the error names the position
    // of the x.
    if (FPos < FLen)
      Fail(QStringLiteral("Text nach dem Ende des JSON-Werts"));
    return root;
  }

private:
  [[noreturn]] void Fail(const QString& what) const
  {
    // The position is reported 1-based, so a failure at the very first character says position 1.
    throw EJSONParseError(QStringLiteral("Ungültiger JSON-Text an Position %1: %2").arg(FPos + 1).arg(what));
  }

  // At the end of the text Peek gives a null QChar, which matches none of the characters the
  // callers compare it with. A missing "}" or "," therefore ends in the usual failure.
  QChar Peek() const { return FPos < FLen ? FText.at(FPos) : QChar(); }

  // Only space, tab, LF and CR are skipped. Any other character, including other Unicode spaces,
  // is left for the next step to reject.
  void SkipBlanks()
  {
    while (FPos < FLen) {
      const char16_t c = FText.at(FPos).unicode();
      if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r')
        break;
      ++FPos;
    }
  }

  void Expect(char16_t c)
  {
    if (FPos >= FLen || FText.at(FPos).unicode() != c)
      Fail(QStringLiteral("„%1“ erwartet").arg(QChar(c)));
    ++FPos;
  }

  // Only compares. On a mismatch FPos stays put, so the next word can be tried. A truncated "nul"
  // at the end yields a shorter view, no match, and falls through to Fail.
  bool MatchWord(QLatin1StringView word)
  {
    if (QStringView(FText).mid(FPos, word.size()) != word)
      return false;
    FPos += int(word.size());
    return true;
  }

  void ReadValue(TdJSON* node, int depth)
  {
    if (FPos >= FLen)
      Fail(QStringLiteral("Wert erwartet, Textende gefunden"));
    const char16_t c = FText.at(FPos).unicode();
    if (c == u'{' || c == u'[') {
      // Depth counts containers only, and the root container is depth 1. So 512 nested "[" pass
      // and the 513th fails; scalars are never checked.
      if (depth > TdJSON::MaxDepth)
        Fail(QStringLiteral("mehr als %1 Ebenen verschachtelt").arg(TdJSON::MaxDepth));
      if (c == u'{')
        ReadObject(node, depth);
      else
        ReadArray(node, depth);
      return;
    }
    // Set before the scalar branches are tried. SetScalar sets it again, and a failure throws
    // anyway.
    node->FIsValue = true;
    if (c == u'"')
      node->SetScalar(TdJSON::jvString, ReadString());
    else if (c == u'-' || (c >= u'0' && c <= u'9'))
      node->SetScalar(TdJSON::jvNumber, ReadNumber());
    else if (MatchWord(QLatin1StringView("true"))) {
      // SetScalar has just zeroed FInt, so true stores 1 here, while false keeps the 0.
      node->SetScalar(TdJSON::jvBoolean, QString());
      node->FInt = 1;
    } else if (MatchWord(QLatin1StringView("false")))
      node->SetScalar(TdJSON::jvBoolean, QString());
    else if (MatchWord(QLatin1StringView("null")))
      node->SetScalar(TdJSON::jvNull, QString());
    else
      Fail(QStringLiteral("unerwartetes Zeichen „%1“").arg(FText.at(FPos)));
  }

  void ReadObject(TdJSON* node, int depth)
  {
    // The node becomes an object before "{" is consumed, so "{}" still gives an object node with
    // an empty member list.
    node->MakeObject();
    ++FPos; // "{"
    SkipBlanks();
    if (Peek() == u'}') {
      ++FPos;
      return;
    }
    for (;;) {
      SkipBlanks();
      // Reached again after every comma, so a trailing comma such as {"a":1,} fails here on the
      // "}".
      if (Peek() != u'"')
        Fail(QStringLiteral("Name in Anführungszeichen erwartet"));
      const QString key = ReadString();
      SkipBlanks();
      Expect(u':');
      SkipBlanks();
      auto* child = new TdJSON(node);
      node->FItems->Add(key, child); // owned from here on, also when reading it fails
      ReadValue(child, depth + 1);
      SkipBlanks();
      if (Peek() == u',') {
        ++FPos;
        continue;
      }
      // After a member value only "," or "}" may follow; anything else raises "„}“ erwartet".
      Expect(u'}');
      return;
    }
  }

  void ReadArray(TdJSON* node, int depth)
  {
    node->MakeArray();
    ++FPos; // "["
    SkipBlanks();
    if (Peek() == u']') {
      ++FPos;
      return;
    }
    for (;;) {
      SkipBlanks();
      // A trailing comma as in [1,] reaches ReadValue with "]" and fails there as an unexpected
      // character.
      auto* child = new TdJSON(node);
      node->FListItems->Add(child);
      ReadValue(child, depth + 1);
      SkipBlanks();
      if (Peek() == u',') {
        ++FPos;
        continue;
      }
      Expect(u']');
      return;
    }
  }

  static int HexValue(char16_t c)
  {
    if (c >= u'0' && c <= u'9')
      return c - u'0';
    if (c >= u'a' && c <= u'f')
      return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
      return c - u'A' + 10;
    return -1;
  }

  QString ReadString()
  {
    ++FPos; // opening quote
    QString result;
    for (;;) {
      if (FPos >= FLen)
        Fail(QStringLiteral("Zeichenkette ohne Ende"));
      const char16_t c = FText.at(FPos).unicode();
      if (c == u'"') {
        ++FPos;
        return result;
      }
      // Raw control characters must be escaped in JSON, so a literal tab or newline inside quotes
      // is refused.
      if (c < 0x20)
        Fail(QStringLiteral("Steuerzeichen in einer Zeichenkette"));
      if (c != u'\\') {
        result.append(QChar(c));
        ++FPos;
        continue;
      }
      ++FPos;
      if (FPos >= FLen)
        Fail(QStringLiteral("Zeichenkette ohne Ende"));
      const char16_t e = FText.at(FPos).unicode();
      ++FPos;
      switch (e) {
      case u'"': result.append(u'"'); break;
      case u'\\': result.append(u'\\'); break;
      case u'/': result.append(u'/'); break;
      case u'b': result.append(u'\b'); break;
      case u'f': result.append(u'\f'); break;
      case u'n': result.append(u'\n'); break;
      case u'r': result.append(u'\r'); break;
      case u't': result.append(u'\t'); break;
      case u'u': {
        int code = 0;
        for (int i = 0; i < 4; ++i) {
          const int v = FPos + i < FLen ? HexValue(FText.at(FPos + i).unicode()) : -1;
          if (v < 0)
            throw EJSONParseError(QStringLiteral("Invalid unicode \\u%1").arg(FText.mid(FPos, 4)));
          code = code * 16 + v;
        }
        FPos += 4;
        // One UTF-16 unit: a surrogate pair written as two escapes gives the
        // character back whole.
        result.append(QChar(char16_t(code)));
        break;
      }
      default:
        // Steps back so that the reported position points at the letter after the backslash.
        --FPos;
        Fail(QStringLiteral("unbekannte Escape-Folge „\\%1“").arg(QChar(e)));
      }
    }
  }

  // Checks the JSON number grammar and returns the matched text unchanged, so "-0.5e+3" stays
  // exactly that. Conversion happens only in the getters.
  QString ReadNumber()
  {
    const int start = FPos;
    auto digits = [this] {
      const int from = FPos;
      while (FPos < FLen && FText.at(FPos) >= u'0' && FText.at(FPos) <= u'9')
        ++FPos;
      return FPos - from;
    };
    if (Peek() == u'-')
      ++FPos;
    // A leading zero takes no further digits. In "012" only "0" is read, and the "12" left over
    // then fails in the caller.
    if (Peek() == u'0')
      ++FPos;
    else if (digits() == 0)
      Fail(QStringLiteral("Ziffer erwartet"));
    if (Peek() == u'.') {
      ++FPos;
      if (digits() == 0)
        Fail(QStringLiteral("Ziffer nach dem Dezimalpunkt erwartet"));
    }
    if (Peek() == u'e' || Peek() == u'E') {
      ++FPos;
      if (Peek() == u'+' || Peek() == u'-')
        ++FPos;
      if (digits() == 0)
        Fail(QStringLiteral("Ziffer im Exponenten erwartet"));
    }
    return FText.mid(start, FPos - start);
  }

  const QString& FText;
  const int FLen;
  int FPos = 0;
};

// ---------------------------------------------------------------------------
// Nodes

TdJSON::TdJSON(TdJSON* parent) : FParent(parent) {}

TdJSON::~TdJSON() = default;

// The three kind flags are set so that exactly one is true. A fresh list replaces any previous
// list of the same kind.
void TdJSON::MakeObject()
{
  FIsDict = true;
  FIsArray = false;
  FIsValue = false;
  FItems = std::make_unique<TdJSONItems>();
}

void TdJSON::MakeArray()
{
  FIsArray = true;
  FIsDict = false;
  FIsValue = false;
  FListItems = std::make_unique<TdJSONListItems>();
}

// FInt is always reset to 0 here, so callers that store an integer or true must set FInt after
// this call.
void TdJSON::SetScalar(TValueKind kind, const QString& text)
{
  FIsValue = true;
  FKind = kind;
  FText = text;
  FInt = 0;
}

std::unique_ptr<TdJSON> TdJSON::Parse(const QString& text)
{
  // A quick scan without parsing: "42", "" or "true" give nullptr and raise no error. Text that
  // does contain a bracket is parsed fully and may raise.
  if (!text.contains(u'{') && !text.contains(u'['))
    return nullptr;
  TJsonReader reader(text);
  std::unique_ptr<TdJSON> root = reader.ReadDocument();
  if (!root->IsArray() && !root->IsObject())
    return nullptr; // a lone scalar whose text happens to contain a bracket
  return root;
}

TdJSON* TdJSON::GetByName(const QString& key) const
{
  TdJSON* node = nullptr;
  // For arrays and scalars this gives nullptr instead of raising; the callers decide what a miss
  // means.
  if (FIsDict && FItems && FItems->TryGetValue(key, node))
    return node;
  return nullptr;
}

TdJSON* TdJSON::GetJSONByNameOrIndex(const QVariant& key) const
{
  switch (key.typeId()) {
  case QMetaType::Int:
  case QMetaType::UInt:
  case QMetaType::Long:
  case QMetaType::ULong:
  case QMetaType::LongLong:
  case QMetaType::ULongLong:
  case QMetaType::Short:
  case QMetaType::UShort:
  case QMetaType::Char:
  case QMetaType::SChar:
  case QMetaType::UChar: {
    bool ok = false;
    const qint64 index = key.toLongLong(&ok); // an unsigned key above the signed range fails here
    if (ok && index >= 0) {
      // An integer key on an object picks the member by insertion position, for example 0 gives
      // the first member added.
      if (FIsArray && index < FListItems->Count())
        return FListItems->Items(int(index));
      if (FIsDict && index < FItems->GetCount())
        return FItems->GetByIndex(int(index));
    }
    // Negative and out-of-range indexes raise. So does an integer key on a scalar node.
    throw EJSONUnknownFieldOrIndex(QStringLiteral("Unknown index: %1").arg(key.toString()));
  }
  case QMetaType::QString: {
    const QString name = key.toString();
    // Splits at the first "|" and recurses with the rest as a string. "a|b|2" looks up a, then b,
    // then a member named "2", because every path segment is passed as a QString and is never
    // treated as an index.
    const qsizetype bar = name.indexOf(u'|');
    if (bar < 0) {
      if (TdJSON* node = GetByName(name))
        return node;
      throw EJSONUnknownFieldOrIndex(QStringLiteral("Unknown field: %1").arg(name));
    }
    TdJSON* node = GetByName(name.left(bar));
    if (!node)
      throw EJSONUnknownFieldOrIndex(QStringLiteral("Unknown field: %1").arg(name));
    return node->GetJSONByNameOrIndex(QVariant(name.mid(bar + 1)));
  }
  default:
    // Other variant types, such as double or bool, raise and name the type. An invalid QVariant is
    // reported as "Empty".
    throw EJSONUnknownFieldOrIndex(QStringLiteral("Unknown field variant type: %1.")
                                       .arg(key.isValid() ? QString::fromLatin1(key.typeName()) : QStringLiteral("Empty")));
  }
}

bool TdJSON::HasKey(const QString& name) const { return GetByName(name) != nullptr; }

QString TdJSON::GetString() const
{
  // Numbers give their original text, integers their decimal form, and booleans "true" or "false".
  // Null and empty nodes give an empty string.
  switch (FKind) {
  case jvString:
  case jvNumber: return FText;
  case jvInteger: return QString::number(FInt);
  case jvBoolean: return FInt ? QStringLiteral("true") : QStringLiteral("false");
  case jvEmpty:
  case jvNull: break;
  }
  return QString();
}

namespace {
// Shared by the getters so that a jvNull node raises, while a jvEmpty node converts to 0 or false.
[[noreturn]] void NullConversion(const char* target)
{
  throw EConvertError(QStringLiteral("Variante des Typs (Null) konnte nicht in Typ (%1) konvertiert werden").arg(QLatin1StringView(target)));
}
} // namespace

qint64 TdJSON::GetInt64() const
{
  switch (FKind) {
  case jvEmpty: return 0;
  case jvNull: NullConversion("Int64");
  case jvInteger:
  case jvBoolean: return FInt;
  case jvString:
  case jvNumber: break;
  }
  // Trimmed text is tried as an integer first, so a 64-bit value such as 9007199254740993 comes
  // back exactly, where a double would round it.
  const QString text = FText.trimmed();
  bool ok = false;
  const qint64 v = text.toLongLong(&ok);
  if (ok)
    return v;
  // "1e3" or "2.0": an integer written as a number with a fraction or exponent.
  const double d = QLocale::c().toDouble(text, &ok);
  // Whole values written with an exponent or a fraction pass: "1e3" gives 1000 and "2.0" gives 2,
  // while "2.5" fails the trunc test. The 9.2e18 bound keeps the cast inside the qint64 range.
  if (ok && std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.2e18)
    return qint64(d);
  throw EConvertError(QStringLiteral("'%1' ist kein gültiger Integerwert").arg(FText));
}

int TdJSON::GetInteger() const
{
  const qint64 v = GetInt64();
  // Narrows the 64-bit result. For example, 3000000000 exceeds 2147483647 and raises, with the
  // node's text in the message.
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
    throw EConvertError(QStringLiteral("'%1' ist kein gültiger Integerwert").arg(GetString()));
  return int(v);
}

double TdJSON::GetDouble() const
{
  switch (FKind) {
  case jvEmpty: return 0;
  case jvNull: NullConversion("Double");
  case jvInteger:
  case jvBoolean: return FInt;
  case jvString:
  case jvNumber: break;
  }
  bool ok = false;
  // The C locale always uses "." as the decimal point, so "1.5" parses on any system and "1,5"
  // raises.
  const double d = QLocale::c().toDouble(FText.trimmed(), &ok);
  if (!ok)
    throw EConvertError(QStringLiteral("'%1' ist kein gültiger Gleitkommawert").arg(FText));
  return d;
}

bool TdJSON::GetBoolean() const
{
  switch (FKind) {
  case jvEmpty: return false;
  case jvNull: NullConversion("Boolean");
  case jvInteger:
  case jvBoolean: return FInt != 0;
  case jvString:
  case jvNumber: break;
  }
  const QString text = FText.trimmed();
  // Text booleans ignore case, so "TRUE" works. Numeric text counts as true when non-zero: "0" and
  // "0.0" give false, and "2" gives true.
  if (text.compare(QLatin1StringView("true"), Qt::CaseInsensitive) == 0)
    return true;
  if (text.compare(QLatin1StringView("false"), Qt::CaseInsensitive) == 0)
    return false;
  bool ok = false;
  const double d = QLocale::c().toDouble(text, &ok);
  if (ok)
    return d != 0;
  throw EConvertError(QStringLiteral("'%1' ist kein gültiger Boolescher Wert").arg(FText));
}

QDateTime TdJSON::GetDateTime() const
{
  const QString text = GetString();
  // Only the length picks the format. A 19-character date-time, for example, raises
  // EJSONParseError without any attempt to parse it.
  if (text.size() == 10) {
    const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
      throw EConvertError(QStringLiteral("'%1' ist kein gültiges Datum").arg(text));
    return QDateTime(date, QTime(0, 0));
  }
  if (text.size() == 8) {
    const QTime time = QTime::fromString(text, QStringLiteral("hh:mm:ss"));
    if (!time.isValid())
      throw EConvertError(QStringLiteral("'%1' ist keine gültige Zeit").arg(text));
    return QDateTime(QDate(1899, 12, 30), time); // the date part of a pure time
  }
  throw EJSONParseError(QStringLiteral("Unsupported JSON Date/Time value (%1)").arg(text));
}

// ---------------------------------------------------------------------------
// The writer

namespace {
void AppendQuoted(QString& out, const QString& text)
{
  out.append(u'"');
  for (const QChar ch : text) {
    const char16_t c = ch.unicode();
    switch (c) {
    case u'"': out.append(QLatin1StringView("\\\"")); break;
    case u'\\': out.append(QLatin1StringView("\\\\")); break;
    case u'/': out.append(QLatin1StringView("\\/")); break;
    case u'\b': out.append(QLatin1StringView("\\b")); break;
    case u'\t': out.append(QLatin1StringView("\\t")); break;
    case u'\n': out.append(QLatin1StringView("\\n")); break;
    case u'\f': out.append(QLatin1StringView("\\f")); break;
    case u'\r': out.append(QLatin1StringView("\\r")); break;
    default:
      if (c < 0x20)
        out.append(QStringLiteral("\\u%1").arg(int(c), 4, 16, QLatin1Char('0')));
      else
        out.append(ch);
    }
  }
  out.append(u'"');
}
} // namespace

void TdJSON::WriteTo(QString& out, int depth, bool pretty, const QString& indent) const
{
  // In compact mode both the line break and the indent are empty, so any Indent passed in is
  // ignored.
  const QLatin1StringView lineBreak(pretty ? "\r\n" : "");
  const QString ind = pretty ? indent : QString();
  const QString depthInd = ind.repeated(depth);
  if (FIsArray || FIsDict) {
    out.append(FIsArray ? u'[' : u'{');
    out.append(lineBreak);
    // Traced with pretty and indent "  ": the object {"a":1} at depth 0 writes "{", CRLF, two
    // spaces, "a" in quotes, ": ", 1, CRLF, "}". An empty container gives "{" CRLF "}".
    const int count = FIsArray ? FListItems->Count() : FItems->GetCount();
    for (int i = 0; i < count; ++i) {
      out.append(depthInd);
      out.append(ind);
      if (FIsArray) {
        FListItems->Items(i)->WriteTo(out, depth + 1, pretty, indent);
      } else {
        AppendQuoted(out, FItems->GetKey(i));
        out.append(pretty ? QLatin1StringView(": ") : QLatin1StringView(":"));
        FItems->GetByIndex(i)->WriteTo(out, depth + 1, pretty, indent);
      }
      // A comma goes after every item except the last, so there is no trailing comma.
      if (i + 1 < count)
        out.append(u',');
      out.append(lineBreak);
    }
    // The closing bracket takes the container's own depth indent, one step less than its items.
    out.append(depthInd);
    out.append(FIsArray ? u']' : u'}');
    return;
  }
  switch (FKind) {
  case jvString: AppendQuoted(out, FText); break;
  case jvNumber: out.append(FText); break;
  case jvInteger: out.append(QString::number(FInt)); break;
  case jvBoolean: out.append(FInt ? QLatin1StringView("true") : QLatin1StringView("false")); break;
  case jvNull:
  case jvEmpty: // a node that never got a value: "null" keeps the text valid JSON
    out.append(QLatin1StringView("null"));
    break;
  }
}

QString TdJSON::AsJSONString(bool pretty, const QString& indent) const
{
  QString out;
  // Writing starts at depth 0, so the outermost brackets are not indented whatever the node's
  // place in a larger tree.
  WriteTo(out, 0, pretty, indent);
  return out;
}

// ---------------------------------------------------------------------------
// Building a tree in code

TdJSON* CreateJsonObject(TdJSON* parent)
{
  // Only the parent pointer is recorded; the caller still has to add the node to the parent's
  // list, or free it.
  auto* node = new TdJSON(parent);
  node->MakeObject();
  return node;
}

TdJSON* CreateJsonArray(TdJSON* parent)
{
  auto* node = new TdJSON(parent);
  node->MakeArray();
  return node;
}

TdJSON* CreateJsonFromString(const QString& value, TdJSON* parent)
{
  // Checked only in builds where Q_ASSERT is active.
  Q_ASSERT_X(parent, "CreateJsonFromString", "a scalar node needs its parent");
  auto* node = new TdJSON(parent);
  node->SetScalar(TdJSON::jvString, value);
  return node;
}

TdJSON* CreateJsonFromInt(int value, TdJSON* parent)
{
  Q_ASSERT_X(parent, "CreateJsonFromInt", "a scalar node needs its parent");
  auto* node = new TdJSON(parent);
  node->SetScalar(TdJSON::jvInteger, QString());
  // Must come after SetScalar, which zeroes FInt.
  node->FInt = value;
  return node;
}
