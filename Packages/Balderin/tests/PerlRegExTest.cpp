/*
 * Checks the regular expression wrapper: the one-shot preg_matches helper and the stateful
 * TPerlRegEx. TPerlRegEx keeps a pattern, options, a subject and a replacement. Match finds the
 * first hit, MatchAgain continues from the previous one, and Replace, ReplaceAll and Split rewrite
 * or cut the subject. The tests show that offsets are 1-based, that unset groups read as empty,
 * and that changing the pattern or options takes effect at the next Match.
 */
#include "PerlRegEx.h"
#include "RegExTools.h"

#include <gtest/gtest.h>

TEST(RegExTools, PregMatchesUnderOptions)
{
  // Without preAnchored a match may start anywhere. preCaseLess also folds umlauts. preMultiLine
  // lets ^ and $ match at line breaks, preSingleLine lets . match a newline, and preExtended
  // ignores spaces and # comments in the pattern.
  struct {
    const char* pattern;
    const char* subject;
    TPerlRegExOptions options;
    bool match;
  } cases[] = {
    {R"(^\d+$)", "123", {}, true},
    {R"(^\d+$)", "12a", {}, false},
    {"lauf", "Vorlauf 3", {}, true},          // unanchored: found in the middle
    {"lauf", "Vorlauf 3", preAnchored, false}, // anchored: must begin at the start
    {"vor", "Vorlauf", {}, false},
    {"vor", "Vorlauf", preCaseLess, true},
    {"MÜLLER", "Müller", preCaseLess, true}, // umlauts fold too
    {"^b$", "a\nb\nc", {}, false},
    {"^b$", "a\nb\nc", preMultiLine, true},
    {"a.c", "a\nc", {}, false},
    {"a.c", "a\nc", preSingleLine, true},
    {"a b c # comment", "abc", preExtended, true},
    {"a b c", "abc", {}, false},
    {R"(^\d{4}_.*\.sql$)", "0042_patch.sql", {}, true},
    {R"(^\d{4}_.*\.sql$)", "42_patch.sql", {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.subject);
    EXPECT_EQ(preg_matches(QString::fromUtf8(c.pattern), QString::fromUtf8(c.subject), c.options), c.match);
  }
}

TEST(RegExTools, BadPatternRaisesWithPosition)
{
  try {
    // The unclosed group is reported at position 5, one past the last of the four characters.
    preg_matches("ab(c", "abc");
    FAIL() << "no exception";
  } catch (const ERegularExpressionError& e) {
    EXPECT_TRUE(e.Message().contains("Position 5")) << e.Message().toStdString();
  }
  TPerlRegEx re;
  re.SetRegEx("[a-");
  EXPECT_THROW(re.Compile(), ERegularExpressionError);
  // A failed Compile leaves the object uncompiled. Setting a valid pattern afterwards lets it
  // compile.
  EXPECT_FALSE(re.Compiled());
  re.SetRegEx("[a-c]");
  EXPECT_NO_THROW(re.Compile());
}

TEST(PerlRegEx, MatchAgainWalksAllMatchesWithGroupsAndOffsets)
{
  TPerlRegEx re;
  // The subject holds two matching lines and a trailing line that does not match.
  re.SetRegEx(R"((\d)\s+(\d+)\s+(?:T)?(\d\d:\d\d\.\d\d))");
  re.SetSubject("1  12  T10:31.25\n9 7 01:59.00\nx");
  QStringList found;
  ASSERT_TRUE(re.Match());
  EXPECT_EQ(re.SubExpressionCount(), 3);
  // Offsets are 1-based. The first match starts at 1 and spans "1  12  T10:31.25", 16 characters.
  // Group 3 starts at 9, after the eight characters "1  12  T". The second line's group 3 starts
  // at 17 + 4 + 1 = 22.
  EXPECT_EQ(re.MatchedExpressionOffset(), 1);
  EXPECT_EQ(re.MatchedExpressionLength(), 16);
  do
    found << re.SubExpressions(1) + "|" + re.SubExpressions(2) + "|" + re.SubExpressions(3) + "@" +
               QString::number(re.SubExpressionOffsets(3));
  while (re.MatchAgain());
  EXPECT_EQ(found, QStringList({"1|12|10:31.25@9", "9|7|01:59.00@22"}));
  // Once MatchAgain fails, the object reports no match and an empty matched text, and further
  // MatchAgain calls keep failing.
  EXPECT_FALSE(re.FoundMatch());
  EXPECT_FALSE(re.MatchAgain());
  EXPECT_EQ(re.MatchedExpression(), "");
}

TEST(PerlRegEx, EmptyMatchesAdvanceAndGroupsMayBeUnset)
{
  // "x*" also matches empty text. The search finds an empty match at 1, "xx" at 2, an empty match
  // before "b" at 4 and one at the end at 5, so it always moves forward instead of looping.
  TPerlRegEx re("x*");
  re.SetSubject("axxb");
  QStringList found;
  if (re.Match())
    do
      found << QString::number(re.MatchedExpressionOffset()) + ":" + re.MatchedExpression();
    while (re.MatchAgain());
  EXPECT_EQ(found, QStringList({"1:", "2:xx", "4:", "5:"}));

  TPerlRegEx opt("(a)|(b)");
  opt.SetSubject("b");
  ASSERT_TRUE(opt.Match());
  // A group that did not take part reads as empty with offset 0. Group numbers out of range, such
  // as 7 or -1, also read as empty.
  EXPECT_EQ(opt.SubExpressions(1), "");
  EXPECT_EQ(opt.SubExpressionOffsets(1), 0);
  EXPECT_EQ(opt.SubExpressions(2), "b");
  EXPECT_EQ(opt.SubExpressions(7), "");
  EXPECT_EQ(opt.SubExpressions(-1), "");
}

TEST(PerlRegEx, NamedGroups)
{
  TPerlRegEx re(R"((?<code>[A-Z]+)-(?<num>\d+))");
  re.SetSubject("Lauf: MA-12, FB-3");
  // Group names resolve before any Match. An unknown name gives index -1 and an empty value.
  EXPECT_EQ(re.NamedSubExpressionIndex("num"), 2);
  EXPECT_EQ(re.NamedSubExpressionIndex("fehlt"), -1);
  ASSERT_TRUE(re.Match());
  EXPECT_EQ(re.NamedSubExpression("code"), "MA");
  EXPECT_EQ(re.NamedSubExpression("num"), "12");
  EXPECT_EQ(re.NamedSubExpression("fehlt"), "");
  ASSERT_TRUE(re.MatchAgain());
  EXPECT_EQ(re.NamedSubExpression("code"), "FB");

  // No auto-capture: only named groups count.
  TPerlRegEx nc(R"((\w+) (?<b>\w+))", preNoAutoCapture);
  nc.SetSubject("eins zwei");
  ASSERT_TRUE(nc.Match());
  // With preNoAutoCapture the plain parentheses capture nothing, so the named group is group 1.
  EXPECT_EQ(nc.SubExpressionCount(), 1);
  EXPECT_EQ(nc.SubExpressions(1), "zwei");
}

TEST(PerlRegEx, ReplaceAndReplaceAll)
{
  // Replacements accept \n, $n, $0 for the whole match, ${name} and \{name}; "\\" gives a
  // backslash and "$$" a dollar sign. ReplaceAll returns whether anything matched, leaves the
  // result in Subject, and does not search inside inserted text. "x*" on "ab" inserts at each
  // empty match: "-a-b-".
  struct {
    const char* pattern;
    const char* subject;
    const char* replacement;
    const char* result;
    bool any;
  } cases[] = {
    {R"((\d+)\.(\d+))", "1.5 und 22.75", R"(\2,\1)", "5,1 und 75,22", true},
    {R"((\d+)\.(\d+))", "1.5", "$2-$1-$0", "5-1-1.5", true},
    {R"((?<m>\d+)m)", "2000m", "${m} Meter", "2000 Meter", true},
    {R"((?<m>\d+)m)", "2000m", R"(\{m}\\$$)", R"(2000\$)", true},
    {"%[^%]*%", "Lauf %NR% am %DATUM%", "X", "Lauf X am X", true},
    {"x*", "ab", "-", "-a-b-", true},
    {"z", "abc", "-", "abc", false},
    {"a", "aaa", "aa", "aaaaaa", true}, // the replacement is not matched again
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    TPerlRegEx re(c.pattern);
    re.SetSubject(c.subject);
    re.SetReplacement(QString::fromUtf8(c.replacement));
    EXPECT_EQ(re.ReplaceAll(), c.any);
    EXPECT_EQ(re.Subject(), QString::fromUtf8(c.result));
  }

  // Replace only the second match.
  TPerlRegEx re(R"(\d+)");
  re.SetSubject("1 2 3");
  re.SetReplacement("[\\0]");
  ASSERT_TRUE(re.Match());
  ASSERT_TRUE(re.MatchAgain());
  // Replace changes only the current match and returns the inserted text. MatchAgain then
  // continues after that text and finds "3".
  EXPECT_EQ(re.Replace(), "[2]");
  ASSERT_TRUE(re.MatchAgain());
  EXPECT_EQ(re.MatchedExpression(), "3");
  EXPECT_EQ(re.Subject(), "1 [2] 3");
}

TEST(PerlRegEx, Split)
{
  // A limit of 0 means no limit and keeps every empty field, leading and trailing ones included. A
  // positive limit caps the number of parts and leaves the rest in the last one. An empty pattern
  // splits the subject into single characters.
  struct {
    const char* pattern;
    const char* subject;
    int limit;
    QStringList parts;
  } cases[] = {
    {R"(\s*;\s*)", "a ; b;c", 0, {"a", "b", "c"}},
    {";", ";a;;b;", 0, {"", "a", "", "b", ""}},
    {";", "a;b;c;d", 2, {"a", "b;c;d"}},
    {";", "a;b;c;d", 3, {"a", "b", "c;d"}},
    {";", "a;b", 1, {"a;b"}},
    {";", "abc", 0, {"abc"}},
    {"", "abc", 0, {"a", "b", "c"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " / " + c.subject);
    TPerlRegEx re(c.pattern);
    re.SetSubject(c.subject);
    EXPECT_EQ(re.Split(c.limit), c.parts);
  }
}

TEST(PerlRegEx, ChangingPatternOrOptionsRecompiles)
{
  TPerlRegEx re("abc");
  re.SetSubject("ABC");
  // The new options and the new pattern take effect at the next Match without an explicit Compile.
  // "b" is found at 1-based offset 2.
  EXPECT_FALSE(re.Match());
  re.SetOptions(preCaseLess);
  EXPECT_TRUE(re.Match());
  re.SetRegEx("b");
  ASSERT_TRUE(re.Match());
  EXPECT_EQ(re.MatchedExpressionOffset(), 2);
  EXPECT_EQ(TPerlRegEx::EscapeRegExChars("a.b*(c)"), R"(a\.b\*\(c\))");
  EXPECT_TRUE(preg_matches(TPerlRegEx::EscapeRegExChars("1+1=2?"), "ist 1+1=2?"));
}
