/*
 * Tests the variable plug-in machinery. Small plug-in classes each declare their aliases, the
 * information class they need and how they resolve a value. The fixture registers them in its own
 * TPlugIns registry and empties that registry again on teardown. The tests cover the class
 * functions, which are alias matching and info-object support. They cover how TVariableFastParser
 * fills in %name% tokens, including doubled and lone delimiters, unknown names and a table built
 * before the registry changed. They also cover the base TVariableParser, the free functions, and
 * the application registry that the package init/fini pair creates and clears.
 */
#include "SorvanePackage.h"
#include "Variables.h"

#include <gtest/gtest.h>

namespace {

class TJob : public TObject {
  MV_CLASS(TJob, TObject)
public:
  // The page variable returns this as text, so the tests expect "7" wherever a page alias is
  // filled in.
  int Page = 7;
  QString Name = "Meldeliste";
};
MV_DEFINE_CLASS(TJob)

class TOtherInfo : public TObject {
  MV_CLASS(TOtherInfo, TObject)
};
MV_DEFINE_CLASS(TOtherInfo)

class TSpecialJob : public TJob {
  MV_CLASS(TSpecialJob, TJob)
};
MV_DEFINE_CLASS(TSpecialJob)

class TPageVariable : public TVariablePlugIn {
  MV_CLASS(TPageVariable, TVariablePlugIn)
public:
  // Aliases are separated by CRLF; Aliases() splits them into the two-element list the test
  // checks.
  static QString VariableNames() { return "PageNumber\r\nSeitenzahl"; }
  // With TJob as info class, support extends to subclasses such as TSpecialJob but not to
  // TOtherInfo or nullptr.
  static const TClass* NeedInfoClass() { return TJob::StaticClass(); }
  static QString ResolveVariable(TObject* info) { return QString::number(static_cast<TJob*>(info)->Page); }
};
MV_DEFINE_CLASS(TPageVariable)

class TJobDateVariable : public TVariablePlugIn {
  MV_CLASS(TJobDateVariable, TVariablePlugIn)
public:
  // Three aliases for one value; together with the other plug-ins they make the eight table
  // entries the fast parser builds.
  static QString VariableNames() { return "Job.CreationDate\r\nJob.Date\r\nAuftrag.Zeit"; }
  static const TClass* NeedInfoClass() { return TJob::StaticClass(); }
  static QString ResolveVariable(TObject*) { return "14 DEC 2026 / 09:30"; }
};
MV_DEFINE_CLASS(TJobDateVariable)

// A value that itself holds a variable and a doubled delimiter.
class TTitleVariable : public TVariablePlugIn {
  MV_CLASS(TTitleVariable, TVariablePlugIn)
public:
  static QString VariableNames() { return "Titel"; }
  static const TClass* NeedInfoClass() { return TJob::StaticClass(); }
  // The value contains another variable and a doubled delimiter, so the parser must keep scanning
  // it: "%Titel%: %Seitenzahl%" ends as "Seite 7 (100%): 7".
  static QString ResolveVariable(TObject*) { return "Seite %seitenzahl% (100%%)"; }
};
MV_DEFINE_CLASS(TTitleVariable)

// Needs no information object; decides support itself.
class TFreeVariable : public TVariablePlugIn {
  MV_CLASS(TFreeVariable, TVariablePlugIn)
public:
  static QString VariableNames() { return "Frei"; }
  static QString ResolveVariable(TObject*) { return "frei"; }
  // Its own SupportsInfoObject takes the place of the info-class check and answers true even for
  // nullptr.
  static bool SupportsInfoObject(TObject*) { return true; }
};
MV_DEFINE_CLASS(TFreeVariable)

class TNoInfoVariable : public TVariablePlugIn {
  MV_CLASS(TNoInfoVariable, TVariablePlugIn)
public:
  static QString VariableNames() { return "Ohne"; }
  // No NeedInfoClass, so the class reports no support for any object; GetVariableValue then
  // resolves it with a null object, giving "ohne".
  static QString ResolveVariable(TObject* info) { return info ? "mit" : "ohne"; }
};
MV_DEFINE_CLASS(TNoInfoVariable)

struct TVariablesFixture : ::testing::Test {
  // Owned by each test; the constructor registers all five plug-in classes here rather than in the
  // application registry.
  TPlugIns Registry;
  TJob Job;
  TVariablesFixture()
  {
    // Each descriptor is cast to the common TPlugInClass pointer so the braced list has a single
    // element type.
    for (const TPlugInClass* c : {static_cast<const TPlugInClass*>(TPageVariable::StaticClass()),
                                  static_cast<const TPlugInClass*>(TJobDateVariable::StaticClass()),
                                  static_cast<const TPlugInClass*>(TTitleVariable::StaticClass()),
                                  static_cast<const TPlugInClass*>(TFreeVariable::StaticClass()),
                                  static_cast<const TPlugInClass*>(TNoInfoVariable::StaticClass())})
      Registry.RegisterPlugInAndClass(c);
  }
  ~TVariablesFixture() override
  {
    // Removes index 0 until the registry is empty, so the loop never depends on items shifting
    // during removal; a test that already unregistered a class just leaves fewer to remove.
    while (Registry.Count() > 0)
      Registry.UnRegisterPlugIn(Registry.Items(0));
  }
};

} // namespace

TEST_F(TVariablesFixture, ClassFunctions)
{
  const TVariablePlugInClass* page = TPageVariable::StaticClass();
  EXPECT_TRUE(page->IsVariable("pagenumber"));
  EXPECT_TRUE(page->IsVariable("seitenzahl"));
  // Matching is against lower-cased aliases, so mixed-case input does not match.
  EXPECT_FALSE(page->IsVariable("PageNumber")); // callers pass lower case
  EXPECT_FALSE(page->IsVariable("page"));
  EXPECT_EQ(page->Aliases(), QStringList({"PageNumber", "Seitenzahl"}));
  // The base class declares no names, so its alias list is empty.
  EXPECT_TRUE(TVariablePlugIn::StaticClass()->Aliases().isEmpty());

  TSpecialJob special;
  TOtherInfo other;
  EXPECT_TRUE(page->SupportsInfoObject(&Job));
  EXPECT_TRUE(page->SupportsInfoObject(&special));
  EXPECT_FALSE(page->SupportsInfoObject(&other));
  EXPECT_FALSE(page->SupportsInfoObject(nullptr));
  EXPECT_FALSE(TNoInfoVariable::StaticClass()->SupportsInfoObject(&Job)); // no info class: false
  EXPECT_TRUE(TFreeVariable::StaticClass()->SupportsInfoObject(nullptr)); // its own answer
  QString value;
  page->GetValue(&Job, value);
  EXPECT_EQ(value, "7");
  EXPECT_EQ(QChar(VariableDelimiter), QChar('%'));
}

TEST_F(TVariablesFixture, FastParserReplacesKnownAndHandlesUnknown)
{
  TVariableFastParser parser(&Registry);
  // Before InitParsing the table is empty, so every token counts as unknown; with keep true it
  // stays in the text, lower-cased.
  EXPECT_EQ(parser.Parse("Seite %PageNumber%", &Job, true), "Seite %pagenumber%"); // table not built yet
  parser.InitParsing();
  // 8 = 2 page aliases + 3 date aliases + Titel + Frei + Ohne.
  EXPECT_EQ(parser.TableCount(), 8);

  struct TCase {
    const char* Text;
    bool Keep;
    const char* Expected;
  };
  // Each case gives the input, whether unknown variables are kept as tokens, and the expected
  // output.
  const TCase cases[] = {
      {"Seite %PageNumber% / %SEITENZAHL%", false, "Seite 7 / 7"},
      {"%pagenumber%-%PAGENUMBER%-%PageNumber%", false, "7-7-7"},
      {"Stand: %Job.CreationDate% (%Auftrag.Zeit%)", false, "Stand: 14 DEC 2026 / 09:30 (14 DEC 2026 / 09:30)"},
      {"%PageNumber% von %Unbekannt%", true, "7 von %unbekannt%"},
      {"%PageNumber% von %Unbekannt%", false, "7 von "},
      {"100%% sicher", false, "100% sicher"},
      {"100%% sicher", true, "100% sicher"},
      {"Rest 20%", false, "Rest 20%"},
      // A lone "%" does not pair with the next variable.
      {"50% von %PageNumber%", false, "50% von 7"},
      {"50% von %PageNumber% und 10% Rabatt", true, "50% von 7 und 10% Rabatt"},
      {"Kurs 5%-10% %Seitenzahl%", false, "Kurs 5%-10% 7"},
      // A value holding another variable is filled in when that one is handled later.
      {"%Titel%: %Seitenzahl%", false, "Seite 7 (100%): 7"},
      {"", false, ""},
      {"%", false, "%"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(parser.Parse(QString::fromUtf8(c.Text), &Job, c.Keep), QString::fromUtf8(c.Expected)) << c.Text;

  // Without or with the wrong information object: not found.
  TOtherInfo other;
  // TPageVariable does not support TOtherInfo, so the token is treated as unknown and, with keep
  // false, removed.
  EXPECT_EQ(parser.Parse("[%PageNumber%]", &other, false), "[]");
  EXPECT_EQ(parser.Parse("[%PageNumber%]", nullptr, true), "[%pagenumber%]");
  QString value = "x";
  bool found = true;
  // A known variable without a supporting object clears the value and reports not found.
  parser.GetVarValue("pagenumber", nullptr, value, found);
  EXPECT_FALSE(found);
  EXPECT_EQ(value, "");
  parser.GetVarValue("frei", nullptr, value, found);
  EXPECT_TRUE(found);
  EXPECT_EQ(value, "frei");

  // A second pass over a kept variable, as multi-pass callers do.
  const QString firstPass = parser.Parse("%Druckauftrag% %Seitenzahl%", &Job, true);
  // The unknown variable stays as a lower-cased token for a later pass, while the known one is
  // already replaced.
  EXPECT_EQ(firstPass, "%druckauftrag% 7");

  // The registry changes: only a rebuilt table sees it.
  Registry.UnRegisterPlugIn(TPageVariable::StaticClass());
  // The table built before the unregistration still resolves the page alias.
  EXPECT_EQ(parser.Parse("%Seitenzahl%", &Job, false), "7");
  parser.InitParsing();
  // After the rebuild the alias is unknown and, with keep false, removed.
  EXPECT_EQ(parser.Parse("%Seitenzahl%", &Job, false), "");
}

TEST_F(TVariablesFixture, BaseParserAndFreeFunctions)
{
  TVariableParser base(&Registry);
  // The base parser fills every known variable with "?" and still turns "%%" into "%".
  EXPECT_EQ(base.Parse("%PageNumber% %%", &Job, false), "? %");
  EXPECT_EQ(base.Parse("%PageNumber%", &Job, true), "%pagenumber%");

  QString value = "alt";
  GetVariableValue(&Registry, &Job, "seitenzahl", value);
  EXPECT_EQ(value, "7");
  // The page variable needs a TJob, so a null object yields an empty value.
  GetVariableValue(&Registry, nullptr, "seitenzahl", value); // needs a job: empty
  EXPECT_EQ(value, "");
  GetVariableValue(&Registry, &Job, "ohne", value); // needs none: asked without the object
  EXPECT_EQ(value, "ohne");
  value = "alt";
  // Without a registry the value is cleared rather than left as it was.
  GetVariableValue(nullptr, &Job, "seitenzahl", value);
  EXPECT_EQ(value, "");
  // The unknown %Nix% is dropped and the lone "%" in "5%" stays.
  EXPECT_EQ(ReplaceVariables(&Registry, &Job, "S. %Seitenzahl%, %Ohne%, %Nix%, 5% mehr"), "S. 7, ohne, , 5% mehr");
}

TEST(Variables, ApplicationRegistryLivesWithThePackage)
{
  // Init creates ApplicationVariables; Fini must release it and set it back to nullptr.
  SorvanePackageInit();
  ASSERT_NE(ApplicationVariables, nullptr);
  ApplicationVariables->RegisterPlugInAndClass(TNoInfoVariable::StaticClass());
  TVariableFastParser parser(ApplicationVariables);
  parser.InitParsing();
  // One entry is the single alias "Ohne", so the freshly created registry held no other variables.
  EXPECT_EQ(parser.TableCount(), 1);
  ApplicationVariables->UnRegisterPlugIn(TNoInfoVariable::StaticClass());
  SorvanePackageFini();
  EXPECT_EQ(ApplicationVariables, nullptr);
}
