// The connector base, the connector list and its settings format.
#include "ComConnector.h"
#include "ComConnectorProperties.h"
#include "ConnectorList.h"
#include "FileConnectorProperties.h"
#include "FileConnectors.h"
#include "IpConnectorProperties.h"
#include "MemIniFile.h"
#include "ProtocolProperties.h"
#include "QuorvexGlobals.h"
#include "TCPClientConnector.h"
#include "TcpServerConnector.h"
#include "TestConnectors.h"
#include "Serial.h"
#include "UdpBroadcastConnector.h"

#include <gtest/gtest.h>

namespace {

// A protocol with settings of its own, to see them saved in the connector's section.
class TKeyedProtocolProperties : public TProtocolProperties {
  MV_CLASS(TKeyedProtocolProperties, TProtocolProperties)
public:
  using TProtocolProperties::TProtocolProperties;
  // The field default and the ReadInteger default agree, so a missing key gives 1.
  int Channel = 1;
  void LoadFromIniSection(const TMemIniFile& ini, const QString& section) override
  {
    Channel = ini.ReadInteger(section, "Channel", 1);
  }
  void SaveToIniSection(TMemIniFile& ini, const QString& section) const override
  {
    ini.WriteInteger(section, "Channel", Channel);
  }
};
MV_DEFINE_CLASS(TKeyedProtocolProperties)

class TKeyedProtocol : public TRecordingLineBreakProtocol {
  MV_CLASS(TKeyedProtocol, TRecordingLineBreakProtocol)
public:
  using TRecordingLineBreakProtocol::TRecordingLineBreakProtocol;
  static QString Caption() { return "Keyed"; }
  static const TPropertiesClass* GetPropertiesClass() { return TKeyedProtocolProperties::StaticClass(); }
};
MV_DEFINE_CLASS(TKeyedProtocol)

// Registers the test protocols by name for the time of a test.
class ConnectorListTest : public ::testing::Test {
protected:
  // Registering by name lets LoadFromIniFile create these classes; TearDown removes them so no
  // test sees another's registrations.
  void SetUp() override
  {
    FRegs.Register(IpcPlugIns, TRecordingLineBreakProtocol::StaticClass());
    FRegs.Register(IpcPlugIns, TRecordingStxEtxProtocol::StaticClass());
    FRegs.Register(IpcPlugIns, TKeyedProtocol::StaticClass());
    FRegs.Register(IpcPlugIns, TRecordingConnector::StaticClass());
  }
  void TearDown() override { FRegs.UnRegisterAll(); }
  TPlugInRegistrations FRegs;
};

struct TStateLog {
  QList<TConnectorState> States;
  // The state is recorded at each notification, so the list shows every change in order.
  void Changed(TObject* sender) { States.append(static_cast<TConnector*>(sender)->State()); }
};

TEST_F(ConnectorListTest, OpenAndCloseRules)
{
  // c is declared before log, so log dies first; the listener is unregistered at the end so c
  // never calls into a dead log.
  TRecordingConnector c;
  TStateLog log;
  c.StateListeners().RegisterListener(TNotifyEvent(&log, &TStateLog::Changed));
  EXPECT_EQ(c.State(), csDisabled);
  EXPECT_EQ(c.Properties()->ConnectorName(), "TRecordingConnector");

  c.Open();
  EXPECT_EQ(c.Opens, 1);
  c.Open(); // connected already: nothing
  EXPECT_EQ(c.Opens, 1);
  c.SetState(csDisconnected);
  c.Open(); // active and disconnected: opened again (a retry)
  EXPECT_EQ(c.Opens, 2);
  // The first Open, the SetState and the retry give three entries.
  EXPECT_EQ(log.States, (QList<TConnectorState>{csConnected, csDisconnected, csConnected}));

  c.Close();
  c.Close(); // closed already: still csDisabled, nobody told again
  EXPECT_EQ(log.States.last(), csDisabled);
  // The second Close adds none, so the states are three plus one for csDisabled.
  EXPECT_EQ(log.States.size(), 4);
  EXPECT_FALSE(c.Active());

  // A disabled connector stays closed.
  c.Properties()->SetEnabled(false);
  c.Open();
  EXPECT_EQ(c.Opens, 2);
  EXPECT_EQ(c.State(), csDisabled);

  // A failed DoOpen leaves it inactive in the state it chose.
  c.Properties()->SetEnabled(true);
  // OpenResult and StateAfterOpen steer what the recording connector's DoOpen returns and reports.
  c.OpenResult = false;
  c.StateAfterOpen = csDisconnected;
  c.Open();
  EXPECT_FALSE(c.Active());
  EXPECT_EQ(c.State(), csDisconnected);
  c.StateListeners().UnRegisterListener(TNotifyEvent(&log, &TStateLog::Changed));
}

TEST_F(ConnectorListTest, FailingStateListenerStaysInsideTheConnector)
{
  TRecordingConnector c;
  // The listener always throws, which shows that Open catches it and still finishes the state
  // change.
  auto failing = TNotifyEvent::FromFunction([](TObject*) { throw Exception("kaputt"); });
  c.StateListeners().RegisterListener(failing);
  EXPECT_NO_THROW(c.Open());
  EXPECT_EQ(c.State(), csConnected);
  EXPECT_TRUE(c.Active());
  c.StateListeners().UnRegisterListener(failing);
}

TEST_F(ConnectorListTest, ConnectionObserversSeeADeletedConnectionBeforeItIsFreed)
{
  struct TObserver : IListObserver {
    QStringList Seen;
    void Notify(TObject* sender, TObject* item, TListNotification action) override
    {
      // The action is shown as a number, so the expected "0" and "2" below are the values of the
      // add and delete notifications.
      auto* c = static_cast<TConnection*>(item);
      // The connection is still whole here, its connector set.
      Seen << QStringLiteral("%1:%2").arg(int(action)).arg(c->Connector() ? "ok" : "gone");
    }
  } observer;
  TRecordingConnector c;
  c.Connections().Observers().Register(&observer);
  c.Open();
  c.Close();
  // Open adds one connection and Close deletes it; "ok" on the delete shows the connector was
  // still set when observers ran.
  EXPECT_EQ(observer.Seen, (QStringList{"0:ok", "2:ok"}));
  c.Connections().Observers().Unregister(&observer);
}

TEST_F(ConnectorListTest, SendAndBroadcast)
{
  TRecordingConnector c;
  c.Properties()->SetProtocolClass(TRecordingStxEtxProtocol::StaticClass());
  c.Open();
  c.AddConnection(new TConnection(&c));
  // One connection comes from Open and one was added here.
  ASSERT_EQ(c.GetConnectionCount(), 2);
  c.Broadcast(QByteArray("X")); // framed, once per connection
  // Broadcast frames the text with STX and ETX for each of the two connections.
  EXPECT_EQ(c.Sent, QByteArray("\x02X\x03\x02X\x03"));
  c.Sent.clear();
  // A null connection sends to every connection, unframed.
  c.SendData(nullptr, "raw", 3); // unframed, to every connection
  EXPECT_EQ(c.Sent, "rawraw");
  c.Sent.clear();
  c.SendData(c.GetConnection(1), "one", 3);
  EXPECT_EQ(c.Sent, "one");
  EXPECT_EQ(c.GetConnectionIndex(c.GetConnection(1)), 1);
  EXPECT_EQ(c.GetConnectionIndex(nullptr), -1);
}

TEST_F(ConnectorListTest, SettingsFormatKeyOrderAndClassNames)
{
  TConnectorList list;
  auto* com = new TComConnector();
  com->Properties()->SetConnectorName("Zielkamera");
  com->Properties()->SetProtocolClass(TKeyedProtocol::StaticClass());
  static_cast<TKeyedProtocolProperties*>(com->Properties()->ProtocolProperties())->Channel = 7;
  static_cast<TComConnectorProperties*>(com->Properties())->SetPortNumber(3);
  auto* client = new TTcpClientConnector();
  client->Properties()->SetEnabled(false);
  auto* file = new TFileOutputConnector();
  list.Add(com);
  list.Add(client);
  list.Add(file);
  // A connector already listed is not added again, so the count stays 3.
  list.Add(com); // listed already: nothing
  EXPECT_EQ(list.Count(), 3);

  TMemIniFile ini;
  list.SaveToIniFile(ini, "IPC");
  EXPECT_EQ(ini.ReadInteger("IPC", "Count", 0), 3);
  // Channel follows Protocol because the protocol's own settings are written into the connector's
  // section.
  EXPECT_EQ(ini.ReadSection("IPC_Connector0"),
            (QStringList{"Type", "Name", "Protocol", "Channel", "Port", "Baudrate", "Parity", "Stop", "RTS", "DTR", "XOnXOff", "DataBits"}));
  EXPECT_EQ(ini.ReadString("IPC_Connector0", "Type", ""), "TComConnector");
  EXPECT_EQ(ini.ReadString("IPC_Connector0", "Protocol", ""), "TKeyedProtocol");
  // Enabled appears here but not in the enabled COM section above, so the key is only written for
  // a disabled connector.
  EXPECT_EQ(ini.ReadSection("IPC_Connector1"), (QStringList{"Type", "Name", "Protocol", "Enabled", "Host", "Port"}));
  EXPECT_EQ(ini.ReadString("IPC_Connector1", "Type", ""), "TTcpClientConnector");
  // A connector without a protocol saves "nil" and loads a null protocol class.
  EXPECT_EQ(ini.ReadString("IPC_Connector1", "Protocol", ""), "nil");
  EXPECT_EQ(ini.ReadString("IPC_Connector1", "Enabled", ""), "0");
  EXPECT_EQ(ini.ReadString("IPC_Connector2", "Type", ""), "TFileOutputConnector");

  TConnectorList loaded;
  loaded.LoadFromIniFile(ini, "IPC");
  ASSERT_EQ(loaded.Count(), 3);
  EXPECT_EQ(loaded.Connectors(0)->ClassName(), "TComConnector");
  EXPECT_EQ(loaded.Connectors(0)->Properties()->ConnectorName(), "Zielkamera");
  EXPECT_EQ(loaded.Connectors(0)->Properties()->ProtocolClass(), TKeyedProtocol::StaticClass());
  EXPECT_EQ(static_cast<TKeyedProtocolProperties*>(loaded.Connectors(0)->Properties()->ProtocolProperties())->Channel, 7);
  EXPECT_EQ(static_cast<TComConnectorProperties*>(loaded.Connectors(0)->Properties())->PortNumber(), 3);
  EXPECT_FALSE(loaded.Connectors(1)->Properties()->Enabled());
  EXPECT_EQ(loaded.Connectors(1)->Properties()->ProtocolClass(), nullptr);
  // The file connector's section has no Enabled key and loads as enabled.
  EXPECT_TRUE(loaded.Connectors(2)->Properties()->Enabled());

  // A shorter list later leaves the old section behind; Count decides.
  list.Delete(file);
  // The shorter list is saved into the same ini, over the old sections.
  list.SaveToIniFile(ini, "IPC");
  EXPECT_TRUE(ini.SectionExists("IPC_Connector2"));
  TConnectorList shorter;
  shorter.LoadFromIniFile(ini, "IPC");
  EXPECT_EQ(shorter.Count(), 2);

  // Loading appends: the same section twice gives every connector twice.
  shorter.LoadFromIniFile(ini, "IPC");
  // Each load adds new connectors: two from the first load and two from the second.
  EXPECT_EQ(shorter.Count(), 4);
  // The second copy is a new object, not the first one again.
  EXPECT_NE(shorter.Connectors(0), shorter.Connectors(2));

  for (TConnectorList* l : {&loaded, &shorter})
    for (TConnector* c : *l)
      delete c;
  // The list never frees its connectors.
  delete com;
  delete client;
  delete file;
}

TEST_F(ConnectorListTest, LoadingSkipsWhatItCannotMake)
{
  TMemIniFile ini;
  // Count says 4, but section 1 is absent and section 2 names no known class, so two connectors
  // are expected.
  ini.WriteInteger("IPC", "Count", 4);
  ini.WriteString("IPC_Connector0", "Type", "TTcpServerConnector");
  ini.WriteString("IPC_Connector0", "Protocol", "TNoSuchProtocol");
  // IPC_Connector1 missing
  ini.WriteString("IPC_Connector2", "Type", "TNoSuchConnector");
  ini.WriteString("IPC_Connector3", "Type", "TUdpBroadcastConnector");
  // A registered name that is no protocol class leaves the protocol null and keeps the connector.
  ini.WriteString("IPC_Connector3", "Protocol", "TTcpServerConnector"); // a class, but no protocol
  TConnectorList list;
  list.LoadFromIniFile(ini, "IPC");
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.Connectors(0)->ClassName(), "TTcpServerConnector");
  EXPECT_EQ(list.Connectors(0)->Properties()->ProtocolClass(), nullptr);
  EXPECT_EQ(list.Connectors(1)->ClassName(), "TUdpBroadcastConnector");
  EXPECT_EQ(list.Connectors(1)->Properties()->ProtocolClass(), nullptr);
  EXPECT_EQ(list.Connectors(0)->State(), csDisabled); // loading opens nothing
  for (TConnector* c : list)
    delete c;

  TConnectorList empty;
  // An empty ini has no Count, so nothing is loaded.
  empty.LoadFromIniFile(TMemIniFile(), "IPC");
  EXPECT_EQ(empty.Count(), 0);
}

TEST_F(ConnectorListTest, ObserversOpenCloseAndBroadcastByExactProtocolClass)
{
  struct TObserver : IListObserver {
    QList<QPair<TObject*, TListNotification>> Seen;
    void Notify(TObject*, TObject* item, TListNotification action) override { Seen.append({item, action}); }
  } observer;
  TRecordingConnector a, b, other;
  a.Properties()->SetProtocolClass(TRecordingLineBreakProtocol::StaticClass());
  // TKeyedProtocol descends from the line-break protocol, yet the broadcast below skips b because
  // the class must match exactly.
  b.Properties()->SetProtocolClass(TKeyedProtocol::StaticClass()); // a descendant
  other.Properties()->SetProtocolClass(TRecordingStxEtxProtocol::StaticClass());
  TConnectorList list;
  list.Observers().Register(&observer);
  list.Add(&a);
  list.Add(&b);
  list.Add(&other);
  list.OpenAll();
  EXPECT_EQ(a.State(), csConnected);
  EXPECT_EQ(other.State(), csConnected);

  list.BroadcastToProtocolInstances(TRecordingLineBreakProtocol::StaticClass(), QByteArray("hi"));
  // The line-break protocol ends the text with CR LF.
  EXPECT_EQ(a.Sent, "hi\r\n");
  EXPECT_TRUE(b.Sent.isEmpty());
  EXPECT_TRUE(other.Sent.isEmpty());

  list.CloseAll();
  EXPECT_EQ(a.State(), csDisabled);
  list.Delete(&b);
  list.Delete(&b); // not listed: nothing
  EXPECT_EQ(list.IndexOf(&b), -1);
  EXPECT_EQ(list.IndexOf(nullptr), -1);
  // Three adds and one delete; the second Delete of b sends nothing.
  EXPECT_EQ(observer.Seen.size(), 4);
  EXPECT_EQ(observer.Seen.last(), (QPair<TObject*, TListNotification>{&b, lnDeleted}));
  list.Observers().Unregister(&observer);
}

TEST_F(ConnectorListTest, RegisteredConnectorClassesInOrder)
{
  QStringList names;
  // The recording connector is registered in SetUp, so it is filtered out and only the built-in
  // classes are compared, in their registration order.
  auto connectors = IpcPlugIns->GetPlugIns(TConnector::StaticClass());
  for (const TPlugInClass* cls : *connectors)
    if (cls && cls != TRecordingConnector::StaticClass())
      names << cls->ClassName() + " " + cls->Caption();
  EXPECT_EQ(names, (QStringList{"TTcpClientConnector TCP Client", "TTcpServerConnector TCP Server",
                                "TUdpBroadcastConnector UDP Broadcast", "TComConnector COM (serial)",
                                "TFileOutputConnector File (Output)"}));
}

TEST_F(ConnectorListTest, PortTableComesWithTheConnectorList)
{
  TMemIniFile ini;
  // Loading reads the SerialPorts section into COMManager even when the list section is absent.
  ini.WriteString("SerialPorts", "COM31", "/dev/null");
  TConnectorList list;
  list.LoadFromIniFile(ini, "IPC");
  EXPECT_EQ(COMManager->PortPath(31), "/dev/null");
  // A port without an entry keeps its default path.
  EXPECT_EQ(COMManager->PortPath(5), "/dev/ttyUSB0");
  // COMManager is shared by the process, so the entry is cleared for the tests that follow.
  COMManager->SetPortPath(31, QString());
}

} // namespace
