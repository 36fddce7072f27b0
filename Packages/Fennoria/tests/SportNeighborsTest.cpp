// Neighbours over the wire: the module and a second bus talk through a TCP
// relay on loopback (nothing is broadcast). Announcements reach the other
// side only between instances on the same regatta.
#include "DbTestFixture.h"
#include "EventCodes.h"
#include "EventNotifier.h"
#include "FennoriaGlobals.h"
#include "MemIniFile.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <utility>

using namespace DbTest;

namespace {

// Passes every byte a client sends on to all other clients, unchanged.
class TLoopbackRelay : public QObject {
public:
  TLoopbackRelay()
  {
    FServer.listen(QHostAddress::LocalHost, 0);
    connect(&FServer, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* s = FServer.nextPendingConnection()) {
        FClients << s;
        connect(s, &QTcpSocket::readyRead, this, [this, s] {
          const QByteArray data = s->readAll();
          for (QTcpSocket* other : std::as_const(FClients))
            if (other != s)
              other->write(data);
        });
        connect(s, &QTcpSocket::disconnected, this, [this, s] { FClients.removeAll(s); });
      }
    });
  }
  // The sockets belong to the server, which goes after the list: take them
  // down first, so that their last signals find no list that is gone.
  ~TLoopbackRelay() override
  {
    const QList<QTcpSocket*> clients = std::exchange(FClients, {});
    for (QTcpSocket* s : clients) {
      QObject::disconnect(s, nullptr, this, nullptr);
      delete s;
    }
  }
  int Port() const { return FServer.serverPort(); }

private:
  QTcpServer FServer;
  QList<QTcpSocket*> FClients;
};

class NeighborsTest : public TSchemaTest {
protected:
  void SetUp() override
  {
    TSchemaTest::SetUp();
    ASSERT_TRUE(Relay.Port() > 0);
    AppIniFile->WriteInteger(FennoriaIni::SectionEventNotifier, QStringLiteral("Port"), Relay.Port());
    delete AppEventNotifier;
    AppEventNotifier = new TEventNotifier(true, 0);
    Other = new TEventNotifier(true, 0);
    Other->RegisterGlobalHandler(APP_NEIGHBOR_ANNOUNCE, TGlobalEventNotifyEvent::FromFunction([this](quint32, const QStringList& a) {
                                   Heard << a.value(0);
                                 }),
                                 this);
    SportDataModule = new TSportDataModule();
    SportDataModule->SetUserInterface(&Ui);
    SportDataModule->SetInstanceName("BOOTSHAUS1");
  }
  void TearDown() override
  {
    delete SportDataModule;
    SportDataModule = nullptr;
    delete Other;
    TSchemaTest::TearDown();
  }
  // Raises on the other bus until the module heard Name (the TCP links come
  // up asynchronously).
  bool OtherAnnounces(const QString& name)
  {
    for (int i = 0; i < 20; ++i) {
      Other->RaiseGlobalEvent(APP_NEIGHBOR_ANNOUNCE, {name, "RO"}, GEF_NO_LOCAL);
      if (WaitFor([&] { return SportDataModule->NeighborNames().contains(name); }, 300))
        return true;
    }
    return false;
  }
  TModuleEnvironment Env;
  TLoopbackRelay Relay;
  TEventNotifier* Other = nullptr;
  TTestUserInterface Ui;
  QStringList Heard;
};

} // namespace

TEST_F(NeighborsTest, InstancesOnTheSameRegattaSeeEachOther)
{
  Db::Exec(Db, TSqlStatement("INSERT INTO Event (Event_Title, Event_StartDate, Event_EndDate) VALUES ('A', '2020-01-01', '2020-01-02')"));
  ASSERT_TRUE(SportDataModule->TryConnect(ServerParams(DbName)));
  Other->SetActive(true);
  Other->SetAuthenticationKey(SportDataModule->BusKey());

  // Both without a current event (empty prefix) hear each other.
  ASSERT_TRUE(OtherAnnounces("ZIELTURM"));
  EXPECT_EQ(SportDataModule->NeighborNames(), QStringList({"BOOTSHAUS1", "ZIELTURM"}));
  // A ping makes the module announce itself on the wire.
  Heard.clear();
  Other->RaiseGlobalEvent(APP_PING, {"ZIELTURM"}, GEF_NO_LOCAL);
  EXPECT_TRUE(WaitFor([&] { return Heard.contains("BOOTSHAUS1"); }, 5000));

  // The module selects a regatta: the other side, still without one, no
  // longer hears it, and the module does not hear the other side.
  SportDataModule->SetCurrentEventByID(0, true);
  ASSERT_FALSE(AppEventNotifier->GlobalPrefix().isEmpty());
  EXPECT_EQ(SportDataModule->NeighborNames(), QStringList({"BOOTSHAUS1"}));
  Other->RaiseGlobalEvent(APP_NEIGHBOR_ANNOUNCE, {"FREMD", "RO"}, GEF_NO_LOCAL);
  Heard.clear();
  SportDataModule->AnnounceSelf();
  WaitFor([] { return false; }, 500);
  EXPECT_FALSE(SportDataModule->NeighborNames().contains("FREMD"));
  EXPECT_FALSE(Heard.contains("BOOTSHAUS1"));

  // The other side switches to the same regatta.
  Other->SetGlobalPrefix(AppEventNotifier->GlobalPrefix());
  ASSERT_TRUE(OtherAnnounces("ZIELTURM"));
  SportDataModule->NeighborTimerTick();
  EXPECT_TRUE(WaitFor([&] { return Heard.contains("BOOTSHAUS1"); }, 5000));
}
