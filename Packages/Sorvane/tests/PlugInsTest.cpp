/*
 * Checks plug-in classes and their registries. Class objects answer a class's static functions
 * without an instance and construct its most derived type; TPlugIns holds registered classes once
 * each and in order, and registering also makes a class findable by name in the process-wide
 * ClassRegistry until any registry unregisters it. Further tests cover element-name lookup in
 * TXMLPlugIns and reference counting of interfaced plug-ins. Each test unregisters what it
 * registered, as ClassRegistry outlives every test.
 */
#include "PlugIns.h"
#include "PlugInTools.h"
#include "XML.h"

#include <gtest/gtest.h>

namespace {

class TAlphaPlugIn : public TPlugIn {
  MV_CLASS(TAlphaPlugIn, TPlugIn)
public:
  static QString Caption() { return "Alpha"; }
  static TPlugInVersion Version() { return {"2", ""}; }
  // Beta's constructor sets 8, so reading Value shows which constructor ran.
  int Value = 7;
};
MV_DEFINE_CLASS(TAlphaPlugIn)

// Inherits Alpha's class functions but overrides Caption.
class TBetaPlugIn : public TAlphaPlugIn {
  MV_CLASS(TBetaPlugIn, TAlphaPlugIn)
public:
  static QString Caption() { return "Beta"; }
  // Reached through a TPlugInClass pointer, this constructor shows that Create runs the most
  // derived constructor.
  TBetaPlugIn() { Value = 8; }
};
MV_DEFINE_CLASS(TBetaPlugIn)

class TGammaPlugIn : public TPlugIn {
  MV_CLASS(TGammaPlugIn, TPlugIn)
public:
  static QString Caption() { return "Gamma"; }
};
MV_DEFINE_CLASS(TGammaPlugIn)

class IGreeter {
public:
  virtual ~IGreeter() = default;
  virtual QString Greet() const = 0;
};

class TGreeterPlugIn : public TInterfacedPlugIn, public IGreeter {
  MV_CLASS(TGreeterPlugIn, TInterfacedPlugIn)
public:
  QString Greet() const override { return "Moin"; }
};
MV_DEFINE_CLASS(TGreeterPlugIn)

class TXmlOne : public TInterfacedXMLPlugIn {
  MV_CLASS(TXmlOne, TInterfacedXMLPlugIn)
public:
  // The two element names differ only in case, so lookup order can be tested.
  static QString GetXMLNodeName() { return "Bild"; }
};
MV_DEFINE_CLASS(TXmlOne)

class TXmlTwo : public TInterfacedXMLPlugIn {
  MV_CLASS(TXmlTwo, TInterfacedXMLPlugIn)
public:
  static QString GetXMLNodeName() { return "BILD"; }
};
MV_DEFINE_CLASS(TXmlTwo)

QStringList Names(const TPlugIns& list)
{
  QStringList out;
  // Entries cleared to nullptr are shown as "<leer>".
  for (const TPlugInClass* c : list)
    out << (c ? c->ClassName() : QStringLiteral("<leer>"));
  return out;
}

} // namespace

TEST(PlugIns, ClassFunctionsAnswerWithoutAnInstance)
{
  const TPlugInClass* beta = TBetaPlugIn::StaticClass();
  EXPECT_EQ(beta->ClassName(), "TBetaPlugIn");
  EXPECT_EQ(beta->Caption(), "Beta");
  // Major "2" with an empty minor gives "2."; an empty major gives "", whatever the minor.
  EXPECT_EQ(PlugInVersionToStr(beta->Version()), "2."); // inherited from Alpha
  EXPECT_EQ(beta->Copyright(), TPlugIn::Copyright());
  EXPECT_FALSE(beta->Copyright().isEmpty());
  EXPECT_TRUE(beta->InheritsFrom(TAlphaPlugIn::StaticClass()));
  EXPECT_TRUE(beta->InheritsFrom(TPersistent::StaticClass()));
  EXPECT_FALSE(TAlphaPlugIn::StaticClass()->InheritsFrom(beta));

  // The virtual constructor runs the most derived constructor.
  const TPlugInClass* ref = beta;
  auto obj = ref->Create<TAlphaPlugIn>();
  ASSERT_TRUE(obj);
  EXPECT_EQ(obj->Value, 8);
  EXPECT_EQ(obj->ClassType(), beta);
  EXPECT_EQ(PlugInVersionToStr({"", "5"}), "");
  EXPECT_EQ(PlugInVersionToStr({"3", "1"}), "3.1");
}

TEST(PlugIns, RegistryKeepsOrderOnceAndReturnsNewLists)
{
  TPlugIns reg;
  reg.RegisterPlugInAndClass(TAlphaPlugIn::StaticClass());
  reg.RegisterPlugInAndClass(TBetaPlugIn::StaticClass());
  // Registering a class already held changes nothing.
  reg.RegisterPlugInAndClass(TAlphaPlugIn::StaticClass());
  reg.RegisterPlugInAndClass(TGammaPlugIn::StaticClass());
  EXPECT_EQ(Names(reg), QStringList({"TAlphaPlugIn", "TBetaPlugIn", "TGammaPlugIn"}));

  auto all = reg.GetPlugIns(TPlugIn::StaticClass());
  EXPECT_EQ(Names(*all), QStringList({"TAlphaPlugIn", "TBetaPlugIn", "TGammaPlugIn"}));
  auto alphas = reg.GetPlugIns(TAlphaPlugIn::StaticClass());
  // Filtering uses InheritsFrom, so the base class itself is included.
  EXPECT_EQ(Names(*alphas), QStringList({"TAlphaPlugIn", "TBetaPlugIn"})); // includes the base itself
  auto none = reg.GetPlugIns(TGreeterPlugIn::StaticClass());
  // Even when nothing matches, a list, an empty one, comes back.
  ASSERT_TRUE(none);
  EXPECT_EQ(none->Count(), 0);
  // The returned list is the caller's: changing it leaves the registry alone.
  all->UnRegisterDescendants(TGammaPlugIn::StaticClass(), true);
  EXPECT_EQ(reg.Count(), 3);
  reg.RegisterPlugInAndClass(TGammaPlugIn::StaticClass());

  // Found by name without regard to case, through the process-wide registry.
  EXPECT_EQ(ClassRegistry::GetClass("tbetaplugin"), TBetaPlugIn::StaticClass());
  EXPECT_EQ(ClassRegistry::FindClass("TALPHAPLUGIN"), TAlphaPlugIn::StaticClass());

  reg.UnRegisterPlugIn(TBetaPlugIn::StaticClass());
  EXPECT_EQ(Names(reg), QStringList({"TAlphaPlugIn", "TGammaPlugIn"}));
  EXPECT_EQ(ClassRegistry::GetClass("TBetaPlugIn"), nullptr);
  EXPECT_THROW(ClassRegistry::FindClass("TBetaPlugIn"), EClassError);
  // Unregistering a class not held raises no error.
  reg.UnRegisterPlugIn(TBetaPlugIn::StaticClass()); // not held: no error

  QStringList captions{"alt"};
  AssignPlugInItemsToStringList(reg, captions);
  // The old contents are replaced by the captions of the held classes, in order.
  EXPECT_EQ(captions, QStringList({"Alpha", "Gamma"}));

  // False leaves the entries in place as nullptr: Count stays 2, GetPlugIns skips them and their
  // names vanish from ClassRegistry.
  reg.UnRegisterDescendants(TPlugIn::StaticClass(), false);
  EXPECT_EQ(Names(reg), QStringList({"<leer>", "<leer>"}));
  EXPECT_EQ(reg.GetPlugIns(TPlugIn::StaticClass())->Count(), 0);
  EXPECT_EQ(ClassRegistry::GetClass("TAlphaPlugIn"), nullptr);
}

TEST(PlugIns, AClassInTwoRegistriesLosesItsNameWhenOneUnregisters)
{
  TPlugIns a, b;
  a.RegisterPlugInAndClass(TGammaPlugIn::StaticClass());
  b.RegisterPlugInAndClass(TGammaPlugIn::StaticClass());
  // Unregistering from one registry removes the class name for everyone, although the other
  // registry still holds the class.
  a.UnRegisterPlugIn(TGammaPlugIn::StaticClass());
  EXPECT_EQ(ClassRegistry::GetClass("TGammaPlugIn"), nullptr);
  EXPECT_TRUE(b.Contains(TGammaPlugIn::StaticClass()));
  b.UnRegisterPlugIn(TGammaPlugIn::StaticClass());
}

TEST(PlugIns, RegistrationsHelperUndoesExactlyItsOwn)
{
  TPlugIns reg;
  reg.RegisterPlugInAndClass(TAlphaPlugIn::StaticClass());
  TPlugInRegistrations mine;
  mine.Register(&reg, TGammaPlugIn::StaticClass());
  mine.Register(&reg, TBetaPlugIn::StaticClass());
  mine.UnRegisterAll();
  // UnRegisterAll undoes only the registrations made through this helper; Alpha stays.
  EXPECT_EQ(Names(reg), QStringList({"TAlphaPlugIn"}));
  reg.UnRegisterPlugIn(TAlphaPlugIn::StaticClass());
}

TEST(PlugIns, XmlLookupIgnoresCaseAndTakesTheFirst)
{
  TXMLPlugIns reg;
  reg.RegisterPlugInAndClass(TXmlOne::StaticClass());
  reg.RegisterPlugInAndClass(TXmlTwo::StaticClass());
  // "bild" matches both classes; the one registered first wins.
  EXPECT_EQ(reg.GetClassOfElementName("bild"), TXmlOne::StaticClass());
  EXPECT_EQ(reg.GetClassOfElementName("Text"), nullptr);
  EXPECT_EQ(reg.Items(1), TXmlTwo::StaticClass());
  reg.UnRegisterPlugIn(TXmlOne::StaticClass());
  EXPECT_EQ(reg.GetClassOfElementName("bIlD"), TXmlTwo::StaticClass());
  reg.UnRegisterPlugIn(TXmlTwo::StaticClass());
}

TEST(PlugIns, InterfacedPlugInCountsReferencesWithoutFreeing)
{
  // Released so that the object's life is governed by Destroy rather than an owning pointer.
  auto* obj = TGreeterPlugIn::StaticClass()->Create<TGreeterPlugIn>().release();
  ASSERT_TRUE(obj);
  EXPECT_EQ(obj->RefCount(), 0);
  EXPECT_TRUE(obj->SupportsInterface<IGreeter>());
  EXPECT_FALSE(obj->SupportsInterface<TAlphaPlugIn>());

  IGreeter* greeter = nullptr;
  // A successful query takes a reference, which later blocks Destroy.
  EXPECT_EQ(obj->QueryInterface(greeter), TInterfacedPlugIn::S_OK);
  ASSERT_TRUE(greeter);
  EXPECT_EQ(greeter->Greet(), "Moin");
  TAlphaPlugIn* wrong = nullptr;
  EXPECT_EQ(obj->QueryInterface(wrong), TInterfacedPlugIn::E_NOINTERFACE);

  // Destroying while a reference is held is refused; the object stays alive.
  try {
    TInterfacedPlugIn::Destroy(obj);
    FAIL() << "expected EIntfRefCount";
  } catch (const EIntfRefCount& e) {
    EXPECT_EQ(e.Message(), QString::fromUtf8("Fehler im Referenzzählvorgang"));
  }
  // The count falls back to 0 without freeing the object, so Destroy can still follow.
  EXPECT_EQ(obj->_Release(), 0); // dropping the last reference does not free it
  EXPECT_EQ(obj->Greet(), "Moin");
  TInterfacedPlugIn::Destroy(obj);
}

TEST(PlugIns, DuplicateClassNameIsRefused)
{
  // Two classes of one name cannot both be known by name.
  struct TFake : TPlugIn::MetaFor<TAlphaPlugIn> {
    using TPlugIn::MetaFor<TAlphaPlugIn>::MetaFor;
  };
  // A second class object named "TAlphaPlugIn"; static, so it outlives every use by ClassRegistry.
  static const TFake impostor("TAlphaPlugIn", TPlugIn::StaticClass());
  ClassRegistry::RegisterClass(TAlphaPlugIn::StaticClass());
  EXPECT_THROW(ClassRegistry::RegisterClass(&impostor), EClassError);
  ClassRegistry::RegisterClass(TAlphaPlugIn::StaticClass()); // the same class again: nothing
  // Unregistering by a name the impostor shares leaves the registered class untouched.
  ClassRegistry::UnRegisterClass(&impostor);                  // not the registered one: nothing
  EXPECT_EQ(ClassRegistry::GetClass("TAlphaPlugIn"), TAlphaPlugIn::StaticClass());
  ClassRegistry::UnRegisterClass(TAlphaPlugIn::StaticClass());
}
