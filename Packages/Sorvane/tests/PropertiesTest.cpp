/*
 * Exercises the settings-object framework. TProperties subclasses save their fields into
 * TMemIniFile sections and copy into each other key by key, so only keys that both classes read
 * and write cross over. They report changes through an OnChange callback and find an editor frame
 * class in ClassRegistry under the name they return. CreatePropertyEditorFrame builds that frame
 * on a host widget and binds it to a settings object, which the frame shows through UpdateGUI.
 * TPropertiesList holds settings objects with an owner class and a name per item. Tests that
 * register a class unregister it before they end.
 */
#include "MemIniFile.h"
#include "Properties.h"
#include "PropertyEditorFrameUnit.h"
#include "TestSupport.h"

#include <QLineEdit>
#include <QSpinBox>
#include <gtest/gtest.h>

namespace {

// Test settings class with two keys in section "Port". The defaults passed to the reads equal the
// field initializers, so loading from an ini without these keys gives back 65172 and "localhost",
// which is what DefaultValues is expected to produce. PropertyEditorClassName names
// TPortEditorFrameForTest, so PropertyEditorClass resolves only while that class is registered.
class TPortProperties : public TProperties {
  MV_CLASS(TPortProperties, TProperties)
public:
  static QString PropertyEditorClassName() { return "TPortEditorFrameForTest"; }
  int Port = 65172;
  QString Host = "localhost";
  bool SaveToIniFile(TMemIniFile& ini) const override
  {
    ini.WriteInteger("Port", "Port", Port);
    ini.WriteString("Port", "Host", Host);
    return true;
  }
  bool LoadFromIniFile(const TMemIniFile& ini) override
  {
    Port = ini.ReadInteger("Port", "Port", 65172);
    Host = ini.ReadString("Port", "Host", "localhost");
    return true;
  }
};
MV_DEFINE_CLASS(TPortProperties)

// Shares the key "Port" with TPortProperties, nothing else.
class TOtherProperties : public TProperties {
  MV_CLASS(TOtherProperties, TProperties)
public:
  int Port = 1;
  QString Name = "x";
  bool SaveToIniFile(TMemIniFile& ini) const override
  {
    ini.WriteInteger("Port", "Port", Port);
    ini.WriteString("Port", "Name", Name);
    return true;
  }
  // These defaults (1 and "x") differ from TPortProperties' defaults, so the cross-class Assign
  // test can tell a copied value from an untouched one.
  bool LoadFromIniFile(const TMemIniFile& ini) override
  {
    Port = ini.ReadInteger("Port", "Port", 1);
    Name = ini.ReadString("Port", "Name", "x");
    return true;
  }
};
MV_DEFINE_CLASS(TOtherProperties)

class TPortEditorFrameForTest : public TObject {
  // Derives from TObject, not TPropertyEditorFrame. It only lets the tests check that
  // PropertyEditorClass finds a registered class by the returned name, and it is never created.
  MV_CLASS(TPortEditorFrameForTest, TObject)
};
MV_DEFINE_CLASS(TPortEditorFrameForTest)

} // namespace

TEST(Properties, CopiesThroughMemoryWithoutNotifying)
{
  TPortProperties a, b;
  a.Port = 4711;
  a.Host = "zielturm";
  // The source is marked modified to show that the flag does not travel with the values: b stays
  // unmodified after Assign, and its listener is never called.
  a.SetModified(true);
  int calls = 0;
  b.SetOnChange([&](TProperties*, bool) { ++calls; });
  b.Assign(&a);
  EXPECT_EQ(b.Port, 4711);
  EXPECT_EQ(b.Host, "zielturm");
  EXPECT_FALSE(b.Modified());
  EXPECT_EQ(calls, 0);

  TOtherProperties other;
  other.Assign(&a); // only the shared key crosses
  EXPECT_EQ(other.Port, 4711);
  // TOtherProperties never reads Host, and TPortProperties never writes Name, so Name keeps its
  // default.
  EXPECT_EQ(other.Name, "x");
}

TEST(Properties, DefaultsModifiedAndEditorClass)
{
  TPortProperties p;
  bool heard = false;
  // heard becomes true only for a notification from p itself that reports true; a later call with
  // false would reset it.
  p.SetOnChange([&](TProperties* sender, bool modified) { heard = sender == &p && modified; });
  p.Port = 1;
  p.Host = "weg";
  // DefaultValues restores the initializers without notifying, so heard is still false afterwards.
  p.DefaultValues();
  EXPECT_EQ(p.Port, 65172);
  EXPECT_EQ(p.Host, "localhost");
  EXPECT_FALSE(heard);
  // Clearing an already clear flag raises nothing; setting it notifies with sender p and true.
  p.SetModified(false);
  EXPECT_FALSE(heard);
  p.SetModified(true);
  EXPECT_TRUE(heard);
  EXPECT_TRUE(p.Modified());

  EXPECT_EQ(TPortProperties::StaticClass()->PropertyEditorClass(), nullptr); // not registered yet
  ClassRegistry::RegisterClass(TPortEditorFrameForTest::StaticClass());
  EXPECT_EQ(TPortProperties::StaticClass()->PropertyEditorClass(), TPortEditorFrameForTest::StaticClass());
  // ClassRegistry is reached through static calls, so a registration outlives this test;
  // EditorFrameFoundByClassName expects TPortProperties to have no editor.
  ClassRegistry::UnRegisterClass(TPortEditorFrameForTest::StaticClass());
  // TOtherProperties declares no PropertyEditorClassName, so its lookup gives nullptr whatever is
  // registered.
  EXPECT_EQ(TOtherProperties::StaticClass()->PropertyEditorClass(), nullptr);
}

namespace {

// An editor frame for TFrameEditedProperties, known by class name.
class TFrameEditedProperties : public TPortProperties {
  // The lower-case editor name checks that the lookup ignores case, since it must still resolve to
  // TPortEditorFrame. Caption "Port" is used by CompareTPropertiesListItem further down.
  MV_CLASS(TFrameEditedProperties, TPortProperties)
public:
  static QString Caption() { return "Port"; }
  static QString PropertyEditorClassName() { return "tporteditorframe"; } // case ignored
};
MV_DEFINE_CLASS(TFrameEditedProperties)

class TPortEditorFrame : public TPropertyEditorFrame {
  MV_CLASS(TPortEditorFrame, TPropertyEditorFrame)
public:
  TPortEditorFrame()
  {
    PortEdit = new QSpinBox(this);
    // Children take this frame as parent, so once the frame sits on the host they are found from
    // the host widget by these object names.
    PortEdit->setObjectName("sePort");
    // QSpinBox defaults to a maximum of 99; without this range the values 2001 and 3003 set by the
    // tests would be clamped.
    PortEdit->setRange(0, 65535);
    HostEdit = new QLineEdit(this);
    HostEdit->setObjectName("edHost");
  }
  void UpdateGUI() override
  {
    // Counted before the cast, so every call is seen, including calls made while no
    // TPortProperties is attached.
    ++Updates;
    // dynamic_cast gives null for a settings object of another class or for none, and the widgets
    // then keep their contents.
    if (auto* p = dynamic_cast<TPortProperties*>(Properties())) {
      PortEdit->setValue(p->Port);
      HostEdit->setText(p->Host);
    }
  }
  QSpinBox* PortEdit;
  QLineEdit* HostEdit;
  int Updates = 0;
};
MV_DEFINE_CLASS(TPortEditorFrame)

} // namespace

TEST(Properties, ListenerHearsEveryModification)
{
  TPortProperties p;
  QList<bool> heard;
  p.SetOnChange([&](TProperties*, bool modified) { heard << modified; });
  p.SetModified(true);
  // A second true on an already modified object is reported again, and the false adds nothing,
  // giving {true, true}.
  p.SetModified(true);
  p.SetModified(false);
  EXPECT_EQ(heard, QList<bool>({true, true}));
  // A class that writes nothing keeps its values on reset.
  TProperties plain;
  plain.DefaultValues();
  EXPECT_FALSE(plain.Modified());
}

TEST(Properties, SaveAndLoadThroughTheSettingsFile)
{
  TestSupport::TKeptTempDir dir;
  const QString file = dir.FilePath("Merovane.ini");
  {
    // The inner scope destroys the writing TMemIniFile before a second one opens the same path, so
    // the reads below show what UpdateFile put on disk.
    TMemIniFile ini(file);
    TPortProperties p;
    p.Port = 10001;
    p.Host = "Zielturm Süd";
    EXPECT_TRUE(p.SaveToIniFile(ini));
    // ASSERT ends the test if writing failed, because every later check reads the file.
    ASSERT_TRUE(ini.UpdateFile());
  }
  TMemIniFile ini(file);
  EXPECT_EQ(ini.ReadInteger("Port", "Port", 0), 10001);
  TPortProperties q;
  EXPECT_TRUE(q.LoadFromIniFile(ini));
  EXPECT_EQ(q.Port, 10001);
  EXPECT_EQ(q.Host, "Zielturm Süd");
}

TEST(Properties, EditorFrameFoundByClassName)
{
  TFrameEditedProperties props;
  props.Port = 2001;
  props.Host = "a";
  QWidget host;
  // Not registered: no editor.
  EXPECT_EQ(CreatePropertyEditorFrame(&props, &host), nullptr);
  // A null settings object and a class whose editor name (TPortEditorFrameForTest) is not
  // registered both give nullptr as well.
  EXPECT_EQ(CreatePropertyEditorFrame(nullptr, &host), nullptr);
  TPortProperties noEditorRegistered;
  EXPECT_EQ(CreatePropertyEditorFrame(&noEditorRegistered, &host), nullptr);

  // Registered only around the creation; the frame stays usable after its class is unregistered.
  ClassRegistry::RegisterClass(TPortEditorFrame::StaticClass());
  EXPECT_EQ(TFrameEditedProperties::StaticClass()->PropertyEditorClass(), TPortEditorFrame::StaticClass());
  auto* frame = dynamic_cast<TPortEditorFrame*>(CreatePropertyEditorFrame(&props, &host));
  ClassRegistry::UnRegisterClass(TPortEditorFrame::StaticClass());
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->parentWidget(), &host);
  // The frame is expected to carry its class name as objectName, sit under host and be bound to
  // props. Its spin box already shows 2001, so UpdateGUI ran during creation.
  EXPECT_EQ(frame->objectName(), "TPortEditorFrame");
  EXPECT_EQ(frame->Properties(), &props);
  EXPECT_EQ(host.findChild<QSpinBox*>("sePort")->value(), 2001);
  EXPECT_EQ(frame->size(), QSize(333, 219));

  // Replacing the settings object shows the new values at once.
  TFrameEditedProperties other;
  other.Port = 3003;
  other.Host = "b";
  frame->SetProperties(&other);
  EXPECT_EQ(frame->PortEdit->value(), 3003);
  EXPECT_EQ(frame->HostEdit->text(), "b");
  // Two updates: one during CreatePropertyEditorFrame and one from SetProperties.
  EXPECT_EQ(frame->Updates, 2);
  delete frame; // never frees the settings object
  // other keeps its value after the frame is gone.
  EXPECT_EQ(other.Port, 3003);
}

TEST(Properties, PropertiesListKeepsCopiesByClass)
{
  TPropertiesList list;
  // AddProperties takes an owner class (may be null), the settings class to create and an item
  // name, and returns the new object.
  TProperties* first = list.AddProperties(TPortEditorFrame::StaticClass(), TPortProperties::StaticClass(), "eins");
  TProperties* second = list.AddProperties(nullptr, TPortProperties::StaticClass(), "zwei");
  TProperties* other = list.AddProperties(nullptr, TOtherProperties::StaticClass(), "drei");
  ASSERT_TRUE(first && second && other);
  EXPECT_EQ(list.Count(), 3);
  // The later of two items of one class; exact class only.
  EXPECT_EQ(list.GetProperties(TPortProperties::StaticClass()), second);
  EXPECT_EQ(list.GetProperties(TFrameEditedProperties::StaticClass()), nullptr);
  static_cast<TPortProperties*>(first)->Port = 1;
  static_cast<TPortProperties*>(second)->Port = 2;
  static_cast<TOtherProperties*>(other)->Name = "anders";

  TPropertiesList copy;
  TProperties* kept = copy.AddProperties(nullptr, TOtherProperties::StaticClass(), "bleibt");
  // Merge without clearing. The existing TOtherProperties receives the values of "drei" (Name
  // "anders"). A new port object is made for "eins", and both port items are assigned into it in
  // turn, so Port ends as 2, the value from "zwei".
  copy.Assign(list, false);
  // Both port items land in one object (the one created for the first); the
  // existing object of the other class is reused.
  ASSERT_EQ(copy.Count(), 2);
  EXPECT_EQ(copy.Items(0), kept);
  EXPECT_EQ(static_cast<TOtherProperties*>(kept)->Name, "anders");
  EXPECT_EQ(copy.Item(1)->Name(), "eins");
  EXPECT_EQ(copy.Item(1)->OwnerClass(), TPortEditorFrame::StaticClass());
  EXPECT_EQ(static_cast<TPortProperties*>(copy.Items(1))->Port, 2);
  // A new object, not the source's.
  EXPECT_NE(copy.Items(1), first);

  // With true, the test expects two items named after the source's first item of each class,
  // "eins" then "drei".
  copy.Assign(list, true);
  EXPECT_EQ(copy.Count(), 2);
  EXPECT_EQ(copy.Item(0)->Name(), "eins");
  EXPECT_EQ(copy.Item(1)->Name(), "drei");
  // An index past the end gives nullptr rather than an error.
  EXPECT_EQ(copy.Items(5), nullptr);

  // Ordering helper: by name ignoring case, then by the settings' caption.
  TPropertiesList sorted;
  sorted.AddProperties(nullptr, TFrameEditedProperties::StaticClass(), "Start");
  sorted.AddProperties(nullptr, TPortProperties::StaticClass(), "start");
  sorted.AddProperties(nullptr, TPortProperties::StaticClass(), "Ziel");
  // "start" and "Start" are equal ignoring case, so the captions decide the order.
  EXPECT_LT(CompareTPropertiesListItem(sorted.Item(1), sorted.Item(0)), 0); // "" before "Port"
  // Decided by name already: "Start" sorts before "Ziel".
  EXPECT_LT(CompareTPropertiesListItem(sorted.Item(0), sorted.Item(2)), 0);
  EXPECT_EQ(CompareTPropertiesListItem(sorted.Item(1), sorted.Item(1)), 0);
}
