#include "MemIniFile.h"
#include "Properties.h"

#include <gtest/gtest.h>

namespace {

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
  bool LoadFromIniFile(const TMemIniFile& ini) override
  {
    Port = ini.ReadInteger("Port", "Port", 1);
    Name = ini.ReadString("Port", "Name", "x");
    return true;
  }
};
MV_DEFINE_CLASS(TOtherProperties)

class TPortEditorFrameForTest : public TObject {
  MV_CLASS(TPortEditorFrameForTest, TObject)
};
MV_DEFINE_CLASS(TPortEditorFrameForTest)

} // namespace

TEST(Properties, CopiesThroughMemoryWithoutNotifying)
{
  TPortProperties a, b;
  a.Port = 4711;
  a.Host = "zielturm";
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
  EXPECT_EQ(other.Name, "x");
}

TEST(Properties, DefaultsModifiedAndEditorClass)
{
  TPortProperties p;
  bool heard = false;
  p.SetOnChange([&](TProperties* sender, bool modified) { heard = sender == &p && modified; });
  p.Port = 1;
  p.Host = "weg";
  p.DefaultValues();
  EXPECT_EQ(p.Port, 65172);
  EXPECT_EQ(p.Host, "localhost");
  EXPECT_FALSE(heard);
  p.SetModified(false);
  EXPECT_FALSE(heard);
  p.SetModified(true);
  EXPECT_TRUE(heard);
  EXPECT_TRUE(p.Modified());

  EXPECT_EQ(TPortProperties::StaticClass()->PropertyEditorClass(), nullptr); // not registered yet
  ClassRegistry::RegisterClass(TPortEditorFrameForTest::StaticClass());
  EXPECT_EQ(TPortProperties::StaticClass()->PropertyEditorClass(), TPortEditorFrameForTest::StaticClass());
  ClassRegistry::UnRegisterClass(TPortEditorFrameForTest::StaticClass());
  EXPECT_EQ(TOtherProperties::StaticClass()->PropertyEditorClass(), nullptr);
}
