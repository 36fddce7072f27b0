// The JSON reader and writer: third-party parsing cases compared with an
// independent reader (Python's json module, run at test time), the writer's
// exact layout in golden files, navigation, conversion and the errors.
#include "SimpleJson.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// Built from the MEROVANE_TEST_SOURCE_DIR macro; holds the parsing cases, canonical.py and the
// golden files.
const QString DataDir = QStringLiteral(MEROVANE_TEST_SOURCE_DIR "/data/json");

// Case files are grouped by prefix: y_ accepted, n_ refused, i_ either way, as the suite tests
// below treat them.
QString CaseDir() { return DataDir + QStringLiteral("/test_parsing"); }

QString ReadUtf8(const QString& path) { return QString::fromUtf8(TestSupport::ReadFileBytes(path)); }

// The same canonical form as canonical.py prints.
QString Hex16(const QString& s)
{
  // Each UTF-16 code unit becomes four lowercase hex digits with no separator: "ä" gives 00e4, and
  // a character outside the BMP gives its two surrogates as eight digits.
  QString out;
  for (const QChar c : s)
    out += QStringLiteral("%1").arg(int(c.unicode()), 4, 16, QLatin1Char('0'));
  return out;
}

QString Canon(const TdJSON* node)
{
  // Walks members by index, so member order and duplicate keys both show; {"a":[1,"b"]} becomes
  // {0061:[n1,s0062]}.
  if (node->IsObject()) {
    QStringList parts;
    for (int i = 0; i < node->Items()->GetCount(); ++i)
      parts << Hex16(node->Items()->GetKey(i)) + u':' + Canon(node->Items()->GetByIndex(i));
    return u'{' + parts.join(u',') + u'}';
  }
  if (node->IsArray()) {
    QStringList parts;
    for (int i = 0; i < node->ListItems()->Count(); ++i)
      parts << Canon(node->ListItems()->Items(i));
    return u'[' + parts.join(u',') + u']';
  }
  switch (node->ValueKind()) {
  case TdJSON::jvString: return u's' + Hex16(node->GetString());
  // A number keeps its source text, so 1.50 gives n1.50, not n1.5.
  case TdJSON::jvNumber: return u'n' + node->GetString();
  case TdJSON::jvBoolean: return node->GetBoolean() ? QStringLiteral("t") : QStringLiteral("f");
  case TdJSON::jvNull: return QStringLiteral("z");
  default: return QStringLiteral("?");
  }
}

// Runs the independent reader over the files; file name -> canonical form.
QHash<QString, QString> PythonCanon(const QStringList& files)
{
  QProcess p;
  // One Python process handles all files: it takes the path list as arguments and prints, per
  // line, a path, a tab and the canonical form.
  p.start(QStringLiteral(MEROVANE_PYTHON3), QStringList{DataDir + QStringLiteral("/canonical.py")} + files);
  // EXPECT, not ASSERT: gtest's ASSERT macros only work in functions returning void, so a failure
  // is recorded and whatever output arrived is still parsed.
  EXPECT_TRUE(p.waitForFinished(60000)) << "python did not finish";
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  QHash<QString, QString> result;
  for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
    // tab > 0 drops the empty piece after the last newline and any line with nothing before its
    // tab.
    const int tab = line.indexOf('\t');
    if (tab > 0)
      result.insert(QString::fromUtf8(line.left(tab)), QString::fromUtf8(line.mid(tab + 1)));
  }
  // One entry per file; keys are the paths as printed, so lookups by the paths passed in only
  // succeed if the script echoes them unchanged.
  EXPECT_EQ(result.size(), files.size());
  return result;
}

QStringList CaseFiles(const QString& prefix)
{
  QStringList files;
  const QDir dir(CaseDir());
  // Regular files only, sorted by name, returned as full paths that also key PythonCanon's result.
  for (const QString& name : dir.entryList({prefix + QStringLiteral("*.json")}, QDir::Files, QDir::Name))
    files << dir.filePath(name);
  return files;
}

// Null when the text has no container at all; malformed text throws EJSONParseError, as the reader
// tests show.
std::unique_ptr<TdJSON> ParseFile(const QString& path) { return TdJSON::Parse(ReadUtf8(path)); }

} // namespace

// Every accepted case reads into the tree the independent reader gives; a
// lone scalar root gives no tree. Writing the tree (compact and indented) and
// reading that with the independent reader gives the same tree again.
TEST(SimpleJsonSuite, AcceptedCasesMatchIndependentReader)
{
  const QStringList files = CaseFiles(QStringLiteral("y_"));
  // The lower bound catches a missing or emptied case directory, which would otherwise let the
  // loop pass with nothing checked.
  ASSERT_GT(files.size(), 90);
  const QHash<QString, QString> expected = PythonCanon(files);

  TestSupport::TKeptTempDir tmp;
  QStringList written;
  QHash<QString, QString> writtenFrom;
  int trees = 0;
  for (const QString& file : files) {
    SCOPED_TRACE(file.toStdString());
    std::unique_ptr<TdJSON> root;
    try {
      root = ParseFile(file);
    } catch (const Exception& e) {
      // The refusal is recorded and the loop goes on, so one case cannot hide the rest.
      ADD_FAILURE() << "refused: " << e.Message().toStdString();
      continue;
    }
    // No tree is only right for a lone scalar, which canonical.py marks SCALAR.
    if (!root) {
      EXPECT_EQ(expected.value(file), QStringLiteral("SCALAR"));
      continue;
    }
    ++trees;
    EXPECT_EQ(Canon(root.get()), expected.value(file));
    for (const bool pretty : {false, true}) {
      // completeBaseName strips only the last suffix, so y_x.json gives y_x.compact.json and
      // y_x.pretty.json, unique per case.
      const QString out = tmp.FilePath(QFileInfo(file).completeBaseName() + (pretty ? ".pretty.json" : ".compact.json"));
      QFile f(out);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      // The QFile closes at the end of each pass, so every file is complete before Python reads
      // them after the loop.
      f.write(root->AsJSONString(pretty, QStringLiteral("\t")).toUtf8());
      written << out;
      writtenFrom.insert(out, file);
    }
  }
  // At least 81 cases must give a tree, so the scalar branch cannot absorb most of them.
  EXPECT_GT(trees, 80);
  const QHash<QString, QString> rewritten = PythonCanon(written);
  // Each written file must read back to the canonical form of the case it came from, found through
  // writtenFrom.
  for (const QString& out : written)
    EXPECT_EQ(rewritten.value(out), expected.value(writtenFrom.value(out))) << out.toStdString();
}

// No refused case gives a tree: each raises the parse error or gives nothing
// (text without "{" or "["). The deep ones (100,000 levels) end quickly.
TEST(SimpleJsonSuite, RefusedCasesGiveNoTree)
{
  const QStringList files = CaseFiles(QStringLiteral("n_"));
  ASSERT_GT(files.size(), 150);
  int raised = 0;
  for (const QString& file : files) {
    SCOPED_TRACE(file.toStdString());
    try {
      // A null result passes and EJSONParseError is counted; any other exception escapes and gtest
      // fails the test.
      EXPECT_EQ(ParseFile(file), nullptr);
    } catch (const EJSONParseError&) {
      ++raised;
    }
  }
  // More than 150 must raise, so most refusals come from the parse error, not from finding no
  // container.
  EXPECT_GT(raised, 150);
}

// The cases either way: no crash, no hang, and only the parse error.
TEST(SimpleJsonSuite, UndecidedCasesNeitherCrashNorHang)
{
  const QStringList files = CaseFiles(QStringLiteral("i_"));
  ASSERT_GT(files.size(), 20);
  for (const QString& file : files) {
    SCOPED_TRACE(file.toStdString());
    // Any outcome but another exception type is accepted; a tree that comes back is also written,
    // to exercise the writer on what the reader let through.
    try {
      std::unique_ptr<TdJSON> root = ParseFile(file);
      if (root)
        (void)root->AsJSONString(true, QStringLiteral("  "));
    } catch (const EJSONParseError&) {
    }
  }
}

TEST(SimpleJsonReader, NestingLimit)
{
  // Exactly MaxDepth nested arrays parse and one more throws; written compactly only the brackets
  // remain, so with a limit of 3 the text [[[]]] has 6 characters.
  const int limit = TdJSON::MaxDepth;
  const QString ok = QString(limit, u'[') + QString(limit, u']');
  std::unique_ptr<TdJSON> root = TdJSON::Parse(ok);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->AsJSONString().size(), 2 * limit);
  const QString deep = QString(limit + 1, u'[') + QString(limit + 1, u']');
  EXPECT_THROW(TdJSON::Parse(deep), EJSONParseError);
}

TEST(SimpleJsonReader, TextWithoutContainerGivesNothing)
{
  for (const char* text : {"", "   ", "123", "\"abc\"", "null", "kein JSON", "\"[in a string]\"", "]", "1 }", " {} "}) {
    SCOPED_TRACE(text);
    const std::unique_ptr<TdJSON> root = TdJSON::Parse(QString::fromUtf8(text));
    // Only the case whose trimmed text is {} gives a tree, blanks around it allowed; scalars,
    // empty text, a bracket inside a string and stray closers give null, not an error.
    if (QByteArray(text).trimmed() == "{}")
      EXPECT_NE(root, nullptr);
    else
      EXPECT_EQ(root, nullptr);
  }
}

TEST(SimpleJsonReader, MalformedTextRaisesParseError)
{
  // Among them what a loose scanner would have turned into a half tree.
  for (const char* text : {"[1,]", "{\"a\":}", "{\"a\":1,}", "[1]]", "[1] x", "{\"a\" 1}", "[", "{\"a\":1",
                           "[01]", "[1.]", "[tru]", "[\"a\tb\"]", "[\"\\x\"]", "{a:1}", "[1 2]", "[1]}"}) {
    // Covers trailing commas, missing values, extra closers, trailing text, a leading zero, a bare
    // decimal point, a cut-off literal, a raw tab in a string, an unknown escape, an unquoted key
    // and a missing comma.
    SCOPED_TRACE(text);
    EXPECT_THROW(TdJSON::Parse(QString::fromUtf8(text)), EJSONParseError);
  }
}

TEST(SimpleJsonReader, UnicodeEscapesKeepEveryCharacter)
{
  const auto root = TdJSON::Parse(QStringLiteral(R"(["\u00e4\u00DF\u20ac", "\ud83d\ude00", "a\u0000b", "ö direkt"])"));
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->GetJSONByNameOrIndex(0)->GetString(), QStringLiteral("äß€"));
  EXPECT_EQ(root->GetJSONByNameOrIndex(1)->GetString(), QString::fromUtf8("\xF0\x9F\x98\x80"));
  EXPECT_EQ(root->GetJSONByNameOrIndex(2)->GetString(), QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b")));
  EXPECT_EQ(root->GetJSONByNameOrIndex(3)->GetString(), QStringLiteral("ö direkt"));
  // Written again: the characters stay (only control characters are escaped).
  EXPECT_EQ(root->AsJSONString(), QString::fromUtf8("[\"äß€\",\"\xF0\x9F\x98\x80\",\"a\\u0000b\",\"ö direkt\"]"));

  struct {
    const char* text;
    const char* message;
  } bad[] = {
    {R"(["\uzz12"])", "Invalid unicode \\uzz12"},
    {R"(["\u12"])", "Invalid unicode \\u12\"]"},
    {R"(["\u123G"])", "Invalid unicode \\u123G"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.text);
    try {
      TdJSON::Parse(QString::fromUtf8(c.text));
      ADD_FAILURE() << "no error";
    } catch (const EJSONParseError& e) {
      EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
    }
  }
}

TEST(SimpleJsonReader, NumbersKeepTheirText)
{
  // 9223372036854775807 is the int64 maximum and fits; the 30-digit value keeps its text but
  // refuses GetInt64; -9007199254740993 lies beyond -2^53, which a double cannot hold exactly, yet
  // GetInt64 returns it exactly while GetInteger refuses it.
  const auto root = TdJSON::Parse(QStringLiteral(R"({"big": 9223372036854775807, "huge": 123456789012345678901234567890,
    "neg": -9007199254740993, "real": 1.50, "exp": -2.5E+3, "int": 42, "text": "17"})"));
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->GetJSONByNameOrIndex(QStringLiteral("big"))->GetInt64(), Q_INT64_C(9223372036854775807));
  EXPECT_EQ(root->GetJSONByNameOrIndex(QStringLiteral("huge"))->GetString(), QStringLiteral("123456789012345678901234567890"));
  EXPECT_THROW(root->GetJSONByNameOrIndex(QStringLiteral("huge"))->GetInt64(), EConvertError);
  EXPECT_EQ(root->GetJSONByNameOrIndex(QStringLiteral("neg"))->GetInt64(), Q_INT64_C(-9007199254740993));
  EXPECT_THROW(root->GetJSONByNameOrIndex(QStringLiteral("neg"))->GetInteger(), EConvertError);
  EXPECT_EQ(root->GetJSONByNameOrIndex(QStringLiteral("real"))->GetString(), QStringLiteral("1.50"));
  EXPECT_DOUBLE_EQ(root->GetJSONByNameOrIndex(QStringLiteral("real"))->GetDouble(), 1.5);
  // Exponent form converts when the value is whole: -2.5E+3 gives -2500.
  EXPECT_EQ(root->GetJSONByNameOrIndex(QStringLiteral("exp"))->GetInteger(), -2500);
  EXPECT_EQ(root->GetJSONByNameOrIndex(QStringLiteral("int"))->GetInteger(), 42);
  // A string holding digits converts as well.
  EXPECT_EQ(root->GetJSONByNameOrIndex(QStringLiteral("text"))->GetInteger(), 17);
  // Numbers are written back as numbers with the same digits, texts as texts.
  EXPECT_EQ(root->AsJSONString(),
            QStringLiteral(R"({"big":9223372036854775807,"huge":123456789012345678901234567890,)"
                           R"("neg":-9007199254740993,"real":1.50,"exp":-2.5E+3,"int":42,"text":"17"})"));
}

TEST(SimpleJsonReader, Conversions)
{
  const auto root = TdJSON::Parse(QStringLiteral(
    R"({"t": true, "f": false, "n": null, "s": "abc", "d": "2026-06-13", "tm": "08:30:15", "y": "2026", "bd": "2026-13-01", "comma": "1,5"})"));
  ASSERT_NE(root, nullptr);
  auto get = [&](const char* name) { return root->GetJSONByNameOrIndex(QString::fromLatin1(name)); };
  EXPECT_TRUE(get("t")->GetBoolean());
  EXPECT_FALSE(get("f")->GetBoolean());
  // true reads back as the text true; null gives a null QString and refuses conversion to an
  // integer.
  EXPECT_EQ(get("t")->GetString(), QStringLiteral("true"));
  EXPECT_TRUE(get("n")->GetIsNull());
  EXPECT_EQ(get("n")->GetString(), QString());
  EXPECT_THROW(get("n")->GetInteger(), EConvertError);
  EXPECT_THROW(get("s")->GetInteger(), EConvertError);
  EXPECT_THROW(get("s")->GetDouble(), EConvertError);
  EXPECT_THROW(get("s")->GetBoolean(), EConvertError);
  EXPECT_THROW(get("comma")->GetDouble(), EConvertError); // the decimal point, whatever the locale
  // A date alone gives midnight and a time alone gets the date 1899-12-30; month 13 raises
  // EConvertError, while a year alone raises EJSONParseError with its own message.
  EXPECT_EQ(get("d")->GetDateTime(), QDateTime(QDate(2026, 6, 13), QTime(0, 0)));
  EXPECT_EQ(get("tm")->GetDateTime(), QDateTime(QDate(1899, 12, 30), QTime(8, 30, 15)));
  EXPECT_THROW(get("bd")->GetDateTime(), EConvertError);
  try {
    get("y")->GetDateTime();
    ADD_FAILURE() << "no error";
  } catch (const EJSONParseError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Unsupported JSON Date/Time value (2026)"));
  }
}

TEST(SimpleJsonNavigation, NamesPathsAndPositions)
{
  const auto root = TdJSON::Parse(QStringLiteral(
    R"({"Title": "erster", "title": "zweiter", "outer": {"Mid": {"inner": 7}}, "list": [10, 20, 30]})"));
  ASSERT_NE(root, nullptr);
  // Names ignore case; of two equal names the first wins.
  EXPECT_EQ(root->GetJSONByNameOrIndex(QStringLiteral("TITLE"))->GetString(), QStringLiteral("erster"));
  // HasKey looks only at the direct members of an object; an array has no keys, not even 0.
  EXPECT_TRUE(root->HasKey(QStringLiteral("OUTER")));
  EXPECT_FALSE(root->HasKey(QStringLiteral("inner")));
  EXPECT_FALSE(root->GetJSONByNameOrIndex(QStringLiteral("list"))->HasKey(QStringLiteral("0")));
  // | separates steps through nested objects, and each step ignores case.
  EXPECT_EQ(root->GetJSONByNameOrIndex(QStringLiteral("outer|mid|INNER"))->GetInteger(), 7);
  // Positions, with every integer width.
  const TdJSON* list = root->GetJSONByNameOrIndex(QStringLiteral("list"));
  EXPECT_EQ(list->GetJSONByNameOrIndex(0)->GetInteger(), 10);
  EXPECT_EQ(list->GetJSONByNameOrIndex(QVariant::fromValue<quint8>(2))->GetInteger(), 30);
  EXPECT_EQ(list->GetJSONByNameOrIndex(Q_INT64_C(1))->GetInteger(), 20);
  EXPECT_EQ(list->GetJSONByNameOrIndex(Q_UINT64_C(1))->GetInteger(), 20);
  // An integer also selects an object member by position: 1 is the second member, "title".
  EXPECT_EQ(root->GetJSONByNameOrIndex(1)->GetString(), QStringLiteral("zweiter"));

  // Key, node asked and expected message. A bad first step names the whole path, a bad later step
  // only its own segment; -1 and 3 fail on the three-element list and 4 on the four-member root;
  // the unsigned 64-bit maximum prints unsigned; a number node has no index 0; a double and an
  // empty QVariant are refused by type.
  struct {
    QVariant key;
    const TdJSON* node;
    const char* message;
  } errors[] = {
    {QStringLiteral("missing"), root.get(), "Unknown field: missing"},
    {QStringLiteral("nope|mid|inner"), root.get(), "Unknown field: nope|mid|inner"},
    {QStringLiteral("outer|nope"), root.get(), "Unknown field: nope"},
    {QStringLiteral("x"), list, "Unknown field: x"},
    {-1, list, "Unknown index: -1"},
    {3, list, "Unknown index: 3"},
    {4, root.get(), "Unknown index: 4"},
    {Q_UINT64_C(18446744073709551615), list, "Unknown index: 18446744073709551615"},
    {0, list->GetJSONByNameOrIndex(0), "Unknown index: 0"},
    {1.5, list, "Unknown field variant type: double."},
    {QVariant(), list, "Unknown field variant type: Empty."},
  };
  for (const auto& c : errors) {
    SCOPED_TRACE(c.message);
    try {
      // Only EJSONUnknownFieldOrIndex is caught, so another exception type fails the test.
      c.node->GetJSONByNameOrIndex(c.key);
      ADD_FAILURE() << "no error";
    } catch (const EJSONUnknownFieldOrIndex& e) {
      EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
    }
  }
}

// ---------------------------------------------------------------------------
// The writer's layout (race-mode files and other exchanged files rely on it).

namespace {

// A race mode as the race-mode file holds it: nested objects and arrays, an
// empty criteria array, an umlaut and every character the writer escapes.
std::unique_ptr<TdJSON> SampleTree()
{
  // Only the root is held by the unique_ptr; every other node is created with its container as
  // parent and then added to it, and the order of the Add calls is the order written.
  std::unique_ptr<TdJSON> root(CreateJsonObject(nullptr));
  root->Items()->Add(QStringLiteral("title"), CreateJsonFromString(QStringLiteral("Vorläufe \"A/B\" \\ Finale"), root.get()));
  root->Items()->Add(QStringLiteral("sport"), CreateJsonFromString(QStringLiteral("Rowing"), root.get()));
  root->Items()->Add(QStringLiteral("capacity"), CreateJsonFromInt(6, root.get()));
  TdJSON* ranges = CreateJsonArray(root.get());
  root->Items()->Add(QStringLiteral("ranges"), ranges);
  TdJSON* range = CreateJsonObject(ranges);
  ranges->ListItems()->Add(range);
  range->Items()->Add(QStringLiteral("from"), CreateJsonFromInt(1, range));
  range->Items()->Add(QStringLiteral("to"), CreateJsonFromInt(-6, range));
  TdJSON* criteria = CreateJsonArray(range);
  range->Items()->Add(QStringLiteral("criteria"), criteria);
  // An empty array and an empty object, to pin down how empty containers are laid out.
  TdJSON* empty = CreateJsonArray(range);
  range->Items()->Add(QStringLiteral("none"), empty);
  range->Items()->Add(QStringLiteral("nothing"), CreateJsonObject(range));
  // criteria is filled after it was added to range; it gets an object and a string of control
  // characters: backspace, tab, newline, form feed, carriage return and two others.
  TdJSON* c = CreateJsonObject(criteria);
  criteria->ListItems()->Add(c);
  c->Items()->Add(QStringLiteral("select"), CreateJsonFromString(QStringLiteral("rank"), c));
  c->Items()->Add(QStringLiteral("value"), CreateJsonFromInt(2, c));
  criteria->ListItems()->Add(CreateJsonFromString(QString::fromUtf8("\b\t\n\f\r\x01\x1f"), criteria));
  root->Items()->Add(QStringLiteral("unset"), new TdJSON(root.get())); // never got a value
  return root;
}

void CompareGolden(const QString& name, const QString& actual)
{
  const QString path = DataDir + QStringLiteral("/golden/") + name;
  // With MEROVANE_REGENERATE_GOLDEN set, the file is first rewritten from the actual text and
  // closed at the end of this block; the comparison below then runs against it.
  if (qEnvironmentVariableIsSet("MEROVANE_REGENERATE_GOLDEN")) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(actual.toUtf8());
  }
  const QByteArray expected = TestSupport::ReadFileBytes(path);
  // An empty file counts as missing, so a golden file cannot be empty.
  ASSERT_FALSE(expected.isEmpty()) << "golden file missing: " << path.toStdString();
  // Compared as UTF-8 bytes, so encoding, escapes and line endings all count.
  EXPECT_EQ(actual.toUtf8(), expected) << name.toStdString();
}

} // namespace

TEST(SimpleJsonWriter, GoldenLayouts)
{
  const auto root = SampleTree();
  // Tab indent, two-blank indent and compact; in compact mode the indent string is passed but does
  // not show, as IndentedExample confirms.
  CompareGolden(QStringLiteral("racemode-tab.json"), root->AsJSONString(true, QStringLiteral("\t")));
  CompareGolden(QStringLiteral("racemode-two-blanks.json"), root->AsJSONString(true, QStringLiteral("  ")));
  CompareGolden(QStringLiteral("racemode-compact.json"), root->AsJSONString(false, QStringLiteral("\t")));
  // What the writer gives, the reader takes back unchanged.
  const auto again = TdJSON::Parse(root->AsJSONString(true, QStringLiteral("\t")));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->AsJSONString(true, QStringLiteral("\t")), root->AsJSONString(true, QStringLiteral("\t")));
}

TEST(SimpleJsonWriter, IndentedExample)
{
  // An object with one member a whose value is the array of 1 and 2.
  const auto root = TdJSON::Parse(QStringLiteral(R"({"a":[1,2],"e":[]})"));
  ASSERT_NE(root, nullptr);
  // Pretty lines end in \r\n, a key is followed by a colon and one blank, each level adds one
  // indent string, and an empty array becomes an opening and a closing bracket on separate lines.
  EXPECT_EQ(root->AsJSONString(true, QStringLiteral("  ")),
            QStringLiteral("{\r\n  \"a\": [\r\n    1,\r\n    2\r\n  ],\r\n  \"e\": [\r\n  ]\r\n}"));
  // Compact output equals the input here because the input has no blanks.
  EXPECT_EQ(root->AsJSONString(false, QStringLiteral("  ")), QStringLiteral(R"({"a":[1,2],"e":[]})"));
  // Written on its own, the empty array starts at column zero: [\r\n].
  EXPECT_EQ(root->GetJSONByNameOrIndex(QStringLiteral("e"))->AsJSONString(true, QStringLiteral("\t")), QStringLiteral("[\r\n]"));
}
