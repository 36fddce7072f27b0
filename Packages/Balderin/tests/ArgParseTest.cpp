/*
 * Tests the argument parser through a table of command lines, each parsed by a fresh parser that
 * declares a "config" value and a "noconnect" switch. The expected outcome is either the result's
 * values or an exception together with its message. The tests also cover the lookups on the result
 * and on the declarations, and the joined values of the string list container.
 */
#include "ArgParse.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

struct TCase {
  const char* title;
  bool strict;
  QStringList items;
  // expectations: config value (nullopt = not given), noconnect switch, exception kind
  std::optional<QString> config;
  bool noconnect;
  // Names the exception the case expects; nullptr means the parse must succeed.
  const char* error; // nullptr, "invalid", "missing"
  QString errorMessage;
};

// Index 0 is "config" and index 1 is "noconnect"; later tests rely on this order.
void Declare(TArgumentParser& p, bool strict)
{
  p.Strict = strict;
  p.AddArgument("config", saStore);
  p.AddArgument("noconnect", saBool);
}

} // namespace

TEST(ArgParse, ParsesTheCommandLineCases)
{
  // Taken together, the cases show that a value comes from "=" or the next item and the first
  // non-empty one wins. "--", "-" and "/" all mark a name, and matching is case-sensitive. Items
  // without a prefix are positional, even under Strict.
  const TCase cases[] = {
    {"first value wins", false, {"--config=c:\\x.ini", "/config", "c:\\y.ini"}, "c:\\x.ini", false, nullptr, {}},
    {"empty value counts as not given", false, {"--config=", "--config=c:\\z.ini"}, "c:\\z.ini", false, nullptr, {}},
    {"three prefixes", false, {"-config", "a.ini", "/noconnect"}, "a.ini", true, nullptr, {}},
    {"unknown ignored when not strict", false, {"--unknown", "noconnect=1", "--noconnect=1"}, std::nullopt, false, nullptr, {}},
    {"strict refuses unknown", true, {"--unknown"}, std::nullopt, false, "invalid", "Invalid argument \"unknown\""},
    {"strict refuses switch with value", true, {"--noconnect=1"}, std::nullopt, false, "invalid", "Invalid argument \"noconnect\""},
    {"missing value, not strict", false, {"-config"}, std::nullopt, false, "missing", "Missing value for \"config\""},
    {"missing value, strict", true, {"--noconnect", "/config"}, std::nullopt, false, "missing", "Missing value for \"config\""},
    {"matching is case-sensitive", false, {"--NoConnect"}, std::nullopt, false, nullptr, {}},
    {"lone prefixes give the empty name", false, {"-", "/"}, std::nullopt, false, nullptr, {}},
    {"lone prefix refused when strict", true, {"-"}, std::nullopt, false, "invalid", "Invalid argument \"\""},
    {"value may look like an option", false, {"--config", "--noconnect"}, "--noconnect", false, nullptr, {}},
    {"positional items pass", true, {"datei.xml", "--noconnect"}, std::nullopt, true, nullptr, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    TContainedArgumentParser parser("test");
    Declare(parser, c.strict);
    try {
      parser.Parse(c.items);
      // Reached only when Parse returned, so a case that expects an exception fails here.
      ASSERT_EQ(c.error, nullptr) << "expected an exception";
    } catch (const EInvalidArgument& e) {
      ASSERT_STREQ(c.error, "invalid");
      EXPECT_EQ(e.Message(), c.errorMessage);
      // A failed parse leaves no result behind.
      EXPECT_EQ(parser.ParseResult(), nullptr);
      continue;
    } catch (const EParameterMissing& e) {
      ASSERT_STREQ(c.error, "missing");
      EXPECT_EQ(e.Message(), c.errorMessage);
      EXPECT_EQ(parser.ParseResult(), nullptr);
      continue;
    }
    TParseResult* r = parser.ParseResult();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->HasArgument("config"), c.config.has_value());
    // The lookup is upper case while the declaration is lower case, so names in the result match
    // without regard to case, unlike on the command line.
    if (c.config)
      EXPECT_EQ(r->GetValue("CONFIG"), *c.config);
    EXPECT_EQ(r->GetBoolValue("NOCONNECT"), c.noconnect);
  }
}

TEST(ArgParse, ResultLookupsAndDeclarations)
{
  TContainedArgumentParser parser("test");
  Declare(parser, true);
  parser.Parse({"--noconnect", "x.xml"});
  TParseResult* r = parser.ParseResult();
  EXPECT_TRUE(r->GetBoolValue("noconnect"));
  // The result finds "NoConnect" with any capitalisation, while the parser's own HasArgument below
  // does not.
  EXPECT_TRUE(r->HasArgument("NoConnect"));
  EXPECT_EQ(r->Positional(), QStringList({"x.xml"}));
  EXPECT_THROW(r->GetValue("config"), ENoSuchArgument);
  try {
    r->GetValue("config");
  } catch (const ENoSuchArgument& e) {
    EXPECT_EQ(e.Message(), "No such argument \"config\"");
  }

  EXPECT_TRUE(parser.HasArgument("config", saStore));
  EXPECT_FALSE(parser.HasArgument("config", saBool));
  EXPECT_FALSE(parser.HasArgument("Config", saStore));
  // GetArgument throws only when Strict is set; otherwise an unknown name gives nullptr.
  EXPECT_THROW(parser.GetArgument("nix"), ENoMatchArgument);
  parser.Strict = false;
  EXPECT_EQ(parser.GetArgument("nix"), nullptr);
  EXPECT_EQ(parser.GetArgument("noconnect")->Dest, "noconnect");
  // The leading "--", "/" or "-" is stripped to form Dest, unless Dest is given as with "-y".
  parser.AddArgument("--db", saStore);
  parser.AddArgument("/x", saBool);
  parser.AddArgument("-y", "why", saBool);
  // The indices continue after config (0) and noconnect (1).
  EXPECT_EQ(parser.GetArgument(2)->Dest, "db");
  EXPECT_EQ(parser.GetArgument(3)->Dest, "x");
  EXPECT_EQ(parser.GetArgument(4)->Dest, "why");
  EXPECT_EQ(parser.GetArgumentsCount(), 5);

  // A second parse replaces the result.
  parser.Parse({"--config=a"});
  // The switch from the first parse is gone, so the new result does not merge with the old one.
  EXPECT_FALSE(parser.ParseResult()->GetBoolValue("noconnect"));
  EXPECT_EQ(parser.ParseResult()->GetValue("config"), "a");
}

TEST(ArgParse, StringListContainerJoinsValues)
{
  TStringListContainer c;
  EXPECT_EQ(c.Add("a", "1"), 0);
  // A key differing only in case joins the existing entry with a space instead of adding a second
  // one.
  c.SetValue("A", "2");
  EXPECT_EQ(c.GetValue("a"), "1 2");
  EXPECT_TRUE(c.ContainsKey("a"));
  c.SetValue("b", "x");
  // Setting an empty value removes the key.
  c.SetValue("b", "");
  EXPECT_FALSE(c.ContainsKey("b"));
  EXPECT_EQ(c.Lines(), QStringList({"A=1 2"})); // the last spelling written, as name=value lists do
}
