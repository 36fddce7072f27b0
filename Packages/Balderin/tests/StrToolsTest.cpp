/*
 * Checks the string helpers: splitting and joining, CSV and key-value access, counter increments,
 * small text changes, conversion to single bytes, word extraction, package text resources and
 * per-user string lists. The checks call free functions with fixed inputs and expected results.
 * Two tests change process-wide state and restore it before they end: the digit set of strincunit
 * and the file used as the string store.
 */
#include "StrConsts.h"
#include "StrTools.h"
#include "TestSupport.h"
#include "strincunit.h"

#include <gtest/gtest.h>

TEST(StrTools, ExplodeCases)
{
  // A limit of 0, or one at or above the number of parts, gives every part, while -1 gives an
  // empty list. An empty separator returns the whole text as one part. A leading empty field is
  // kept, but a single trailing separator adds no part; "a||" and "|" show that only the last
  // empty field is dropped.
  struct {
    const char* sep;
    const char* text;
    int limit;
    QStringList parts;
  } cases[] = {
    {"|", "NTFYv2|abc|x", 0, {"NTFYv2", "abc", "x"}},
    {"|", "NTFYv2|abc|x", 2, {"NTFYv2", "abc|x"}},
    {"|", "NTFYv2|abc|x", 1, {"NTFYv2|abc|x"}},
    {"|", "NTFYv2|abc|x", 9, {"NTFYv2", "abc", "x"}},
    {"|", "", 0, {}},
    {"|", "a|b", -1, {}},
    {"", "a|b", 0, {"a|b"}},
    {",", ",a,,b,", 0, {"", "a", "", "b"}},
    {"|", "a|b|", 0, {"a", "b"}},
    {"|", "a||", 0, {"a", ""}},
    {"::", "x::y::::z", 0, {"x", "y", "", "z"}},
    {"|", "|", 0, {""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " limit " + std::to_string(c.limit));
    EXPECT_EQ(Explode(c.sep, c.text, c.limit), c.parts);
  }
  // A zero character ends the text.
  EXPECT_EQ(Explode("|", QString("a|b") + QChar(0) + "|c"), QStringList({"a", "b"}));
  // 13 parts need more than two growth steps.
  EXPECT_EQ(Explode(",", "1,2,3,4,5,6,7,8,9,10,11,12,13").size(), 13);
}

TEST(StrTools, ImplodeAndConcatWords)
{
  EXPECT_EQ(Implode("|", {}), "");
  EXPECT_EQ(Implode("|", {"x"}), "x");
  EXPECT_EQ(Implode("|", {"a", "", "b"}), "a||b");
  EXPECT_EQ(Implode("", {"", ""}), "");
  // With no trailing separator, Implode reverses Explode, including the empty field between "2"
  // and "x".
  EXPECT_EQ(Implode("|", Explode("|", "NTFYv2|1|2||x")), "NTFYv2|1|2||x");
  // Leading empty items add nothing. Each empty item after a word adds a separating space, which
  // gives the two spaces. A leading tab is dropped.
  EXPECT_EQ(ConcatWords({"", "", "a", "", "b"}), "a  b");
  EXPECT_EQ(ConcatWords({}), "");
  EXPECT_EQ(ConcatWords({"\tx", "y"}), "x y");
}

TEST(StrTools, CsvItemsAndKeyValues)
{
  // Items are numbered from 1 and are not trimmed. Index 0, or an index past the last item, gives
  // an empty string.
  EXPECT_EQ(GetCSVItem("a;;c", 2, ';'), "");
  EXPECT_EQ(GetCSVItem("a;;c", 3, ';'), "c");
  EXPECT_EQ(GetCSVItem(";b", 1, ';'), "");
  EXPECT_EQ(GetCSVItem("a;b", 3, ';'), "");
  EXPECT_EQ(GetCSVItem("a;b", 0, ';'), "");
  EXPECT_EQ(GetCSVItem(" a ;b", 1, ';'), " a ");

  // The counts show the rules. Blank text has no items. A single trailing separator after one item
  // adds none ("a;" is 1), but after two items it adds one ("a;b;" is 3).
  struct {
    const char* text;
    int count;
  } counts[] = {{"", 0}, {"  ", 0}, {";", 1}, {"a", 1}, {"a;", 1}, {"a;b", 2}, {"a;b;", 3}, {";;", 3}, {" ; ", 2}};
  for (const auto& c : counts)
    EXPECT_EQ(GetCSVItemCount(c.text, ';'), c.count) << c.text;

  QStringList list;
  AddKeyValuePair(list, "Host", "regatta.local");
  AddKeyValuePair(list, "Port", "");
  EXPECT_EQ(list, QStringList({"Host=regatta.local", "Port="}));
  // Key lookup ignores case, and a missing key gives an empty string.
  EXPECT_EQ(GetKeyValue(list, "HOST"), "regatta.local");
  EXPECT_EQ(GetKeyValue(list, "fehlt"), "");
  EXPECT_EQ(DynStrArrayCount(Explode(";", "a;b")), 2);
}

TEST(StrTools, IncStrAndNextNumStr)
{
  // The rows show the rules. The first run of digits changes by the delta, and leading zeros are
  // dropped ("R01" becomes "R2"). A single character without digits moves by character code ("Z"
  // plus 5 is "["). A longer text without digits gets "2" appended. NextNumStr returns the same
  // result as IncStr without changing its argument.
  struct {
    const char* text;
    int delta;
    const char* result;
  } cases[] = {
    {"12", 1, "13"},     {"7a", 1, "8a"},   {"R9", 1, "R10"},     {"A", 1, "B"},       {"Z", 5, "["},
    {"9", 1, "10"},      {"", 1, "2"},      {"Lauf", 1, "Lauf2"}, {"A1B9", 1, "A2B9"}, {"R09", 1, "R10"},
    {"R01", 1, "R2"},    {"x1", -3, "x-2"}, {"Vorlauf 1", 1, "Vorlauf 2"},
    {"a99999999999b", 1, "a2b"}, // a run that is no valid integer counts as 1
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    QString s = c.text;
    IncStr(s, c.delta);
    EXPECT_EQ(s, c.result);
    EXPECT_EQ(NextNumStr(c.text, c.delta), c.result);
  }

  // The changeable digit set: with "." counting as a digit "1.5" is one run
  // that is no number, so it counts as 1.
  strincunit::NumChars().Include(u'.');
  QString s = "Lauf 1.5";
  strincunit::IncStr(s, 1);
  // The digit set is process-wide, so "." is removed again before the check can fail.
  strincunit::NumChars().Exclude(u'.');
  EXPECT_EQ(s, "Lauf 2");
  s = "Lauf 1.5";
  strincunit::IncStr(s, 1);
  // With the default set, "1.5" holds two digit runs, and only the first one, 1, is raised.
  EXPECT_EQ(s, "Lauf 2.5");
}

TEST(StrTools, SmallTransformations)
{
  // Padding goes on the left, and a longer text is not shortened.
  EXPECT_EQ(PadString("7", 3, '0'), "007");
  EXPECT_EQ(PadString("1234", 3, '0'), "1234");
  EXPECT_EQ(StringOfString("ab", 3), "ababab");
  EXPECT_EQ(StringOfString("ab", 0), "");
  EXPECT_EQ(StringOfString("ab", -2), "");
  EXPECT_EQ(BracketStr("x"), "(x)");
  EXPECT_EQ(ReverseStr("Regatta"), "attageR");
  EXPECT_EQ(RemoveChar("a-b-c", '-'), "abc");
  QString r = "a.b.c";
  ReplaceChar(r, '.', ',');
  EXPECT_EQ(r, "a,b,c");
  EXPECT_EQ(CharCount("a.b.c", '.'), 2);
  // Only the common leading characters count: "Vor" gives 3.
  EXPECT_EQ(CountCharMatch("Vorlauf", "Vorrunde"), 3);
  EXPECT_EQ(CountCharMatch("ab", "abc"), 2);
  EXPECT_EQ(CountCharMatch("", "abc"), 0);
  EXPECT_EQ(LastChrPos('x', "abc"), -1);
  // Positions are 1-based. LastChrPos gives -1 when the character is absent, while SubStrPos gives
  // 0. The third argument of SubStrPos is the position where the search starts.
  EXPECT_EQ(LastChrPos('b', "abcb"), 4);
  EXPECT_EQ(SubStrPos("b", "abcb", 3), 4);
  EXPECT_EQ(SubStrPos("b", "abcb", 1), 2);
  EXPECT_EQ(SubStrPos("b", "abcb", 5), 0);
  EXPECT_EQ(SubStrPos("x", "abcb", 1), 0);
  // The position is the 1-based index of the separator, which goes into neither part. A position
  // of 0 gives an empty string on both sides.
  EXPECT_EQ(ExtractLeftPart("key=value", 4), "key");
  EXPECT_EQ(ExtractRightPart("key=value", 4), "value");
  EXPECT_EQ(ExtractLeftPart("key=value", 0), "");
  EXPECT_EQ(ExtractRightPart("key=value", 0), "");
  // A doubled quote becomes one. A missing closing quote takes the rest of the text, text after
  // the closing quote is ignored, and text without an opening quote gives an empty string.
  EXPECT_EQ(UnQuoteStr("\"a \"\"b\"\" c\"", '"'), "a \"b\" c");
  EXPECT_EQ(UnQuoteStr("\"offen", '"'), "offen");
  EXPECT_EQ(UnQuoteStr("nicht", '"'), "");
  EXPECT_EQ(UnQuoteStr("\"a\"rest", '"'), "a");
  // German formatting: dot for thousands, comma for decimals, two decimals, then the euro sign.
  EXPECT_EQ(CurrencyToStr(1234.5), "1.234,50 €");
  EXPECT_EQ(CurrencyToStr(-3), "-3,00 €");
  EXPECT_EQ(GetYesNoStr(true), "Ja");
  EXPECT_EQ(GetYesNoStr(false), "Nein");
  // Only ASCII characters count as digits or letters.
  EXPECT_TRUE(IsDigit('7'));
  EXPECT_FALSE(IsDigit(QChar(0x0663))); // Arabic-Indic three
  EXPECT_TRUE(IsAlpha('q'));
  EXPECT_FALSE(IsAlpha(QChar(0xE4))); // ä is no ASCII letter
  EXPECT_TRUE(IsAlphaNumeric('Z'));
  EXPECT_FALSE(IsAlphaNumeric('_'));
  // Copies the run of allowed characters that begins at the 1-based position and stops at the
  // first other character. The result is empty when the start character is not allowed or the
  // start lies past the end.
  EXPECT_EQ(CopyAllLegalChars("ab123x4", TCharSet::Range('0', '9'), 3), "123");
  EXPECT_EQ(CopyAllLegalChars("ab123", TCharSet::Range('0', '9'), 1), "");
  EXPECT_EQ(CopyAllLegalChars("ab123", TCharSet::Range('0', '9'), 9), "");
  EXPECT_EQ(sSkip, QString::fromUtf8("Überspringen"));
}

TEST(StrTools, AnsiHelpers)
{
  EXPECT_EQ(WideStringToAnsiString(QString::fromUtf8("Grün €")), QByteArray("Gr\xFCn \x80"));
  const char16_t units[] = {u'a', 0x0142, u'b', 0x0100, u'c'};
  // The pointer form keeps the low byte of each unit and stops at a zero low byte or after the
  // given count.
  EXPECT_EQ(WideStringToAnsiString(units, 5), QByteArray("aBb")); // low byte of 0x0142 is 'B'; 0x0100 ends it
  EXPECT_EQ(WideStringToAnsiString(units, 2), QByteArray("aB"));
  const char fixed[8] = {'C', 'O', 'M', '1', 0, 'x', 'x', 'x'};
  // The count limits the read, and the first zero byte also ends it. The single byte 0xE4 reads
  // back as "ä".
  EXPECT_EQ(WinAPIConstStrToStr(fixed, 8), "COM1");
  EXPECT_EQ(WinAPIConstStrToStr(fixed, 2), "CO");
  EXPECT_EQ(WinAPIConstStrToStr("\xE4", 5), QString::fromUtf8("ä"));
}

TEST(StrTools, Words)
{
  // Words are runs of characters outside the delimiter set. Positions are 1-based: "eins" starts
  // at 3 and "zwei" at 9. A word number past the last gives 0 or an empty string. IsWordPresent
  // needs a whole word with matching case.
  const TCharSet delims(" ,");
  const QString s = "  eins, zwei  drei,";
  EXPECT_EQ(WordCount(s, delims), 3);
  EXPECT_EQ(WordCount("", delims), 0);
  EXPECT_EQ(WordPosition(2, s, delims), 9);
  EXPECT_EQ(WordPosition(4, s, delims), 0);
  EXPECT_EQ(ExtractWord(3, s, delims), "drei");
  EXPECT_EQ(ExtractWord(4, s, delims), "");
  int pos = -1;
  EXPECT_EQ(ExtractWordPos(1, s, delims, pos), "eins");
  EXPECT_EQ(pos, 3);
  EXPECT_TRUE(IsWordPresent("zwei", s, delims));
  EXPECT_FALSE(IsWordPresent("Zwei", s, delims));
  EXPECT_FALSE(IsWordPresent("zw", s, delims));

  // Unlike words, delimited fields keep empty fields between two delimiters.
  EXPECT_EQ(ExtractDelimited(1, "a;;c", TCharSet(";")), "a");
  EXPECT_EQ(ExtractDelimited(2, "a;;c", TCharSet(";")), "");
  EXPECT_EQ(ExtractDelimited(3, "a;;c", TCharSet(";")), "c");
  EXPECT_EQ(ExtractDelimited(4, "a;;c", TCharSet(";")), "");
  EXPECT_EQ(ExtractDelimited(2, "a;b|c", TCharSet(";|")), "b");

  QStringList fields;
  int p = 1;
  const QString line = "a;b;;d";
  // Each call returns the field at p and moves p past the following delimiter. The last field
  // leaves p at the length plus 1, which is 7 here and ends the loop.
  while (p <= line.size())
    fields << ExtractSubstr(line, p, TCharSet(";"));
  EXPECT_EQ(fields, QStringList({"a", "b", "", "d"}));
  EXPECT_EQ(p, 7);
}

TEST(StrTools, TextResourcesOfAPackage)
{
  // Texts are looked up by package name and resource name. The list form replaces the earlier
  // content and splits at line ends, with no empty last line. A missing name, or another package's
  // name, raises EResNotFound.
  EXPECT_EQ(LoadStringFromResource("BalderinTests", "SQL_SELECT_OFFER"),
            "SELECT *\r\nFROM \"Offer\"\r\nWHERE Offer_ID = :id\r\n");
  EXPECT_EQ(LoadStringFromResource("BalderinTests", "sql_plain"), QString::fromUtf8("Zeile ä\n"));
  QStringList lines{"alt"};
  LoadStringsFromResource("BalderinTests", "SQL_SELECT_OFFER", lines);
  EXPECT_EQ(lines, QStringList({"SELECT *", "FROM \"Offer\"", "WHERE Offer_ID = :id"}));
  EXPECT_THROW(LoadStringFromResource("BalderinTests", "SQL_MISSING"), EResNotFound);
  // Another package's prefix does not find this package's text.
  EXPECT_THROW(LoadStringFromResource("Sorvane", "SQL_SELECT_OFFER"), EResNotFound);
}

TEST(StrTools, StringListsKeptPerUser)
{
  TestSupport::TKeptTempDir tmp;
  // Points the store at a subdirectory of a temporary folder that does not exist yet. Reading a
  // key that was never saved leaves the list unchanged.
  SetStringsStoreFileName(tmp.Path() + "/sub/store.ini");
  QStringList untouched{"bleibt"};
  LoadStringsFromRegistry(untouched, "Software\\Merovane\\MRU", "Files");
  EXPECT_EQ(untouched, QStringList({"bleibt"}));

  // The values include an empty string, a semicolon, an equals sign and quotes, and they must come
  // back unchanged. Saving another name alongside must not disturb them.
  const QStringList files{"C:\\Regatta 2026\\a.xml", "", "b; c=d", "\"quoted\""};
  SaveStringsToRegistry(files, "Software\\Merovane\\MRU", "Files");
  SaveStringsToRegistry({"x"}, "Software\\Merovane\\MRU", "Other");
  QStringList loaded{"alt"};
  LoadStringsFromRegistry(loaded, "Software\\Merovane\\MRU", "Files");
  EXPECT_EQ(loaded, files);
  LoadStringsFromRegistry(untouched, "Software\\Merovane\\MRU", "Missing");
  EXPECT_EQ(untouched, QStringList({"bleibt"}));
  // Setting an empty name ends the use of the temporary file for the tests that follow.
  SetStringsStoreFileName(QString());
}
