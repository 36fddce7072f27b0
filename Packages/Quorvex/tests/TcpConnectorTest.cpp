// TCP server and client connectors on loopback: real sockets, real event loop.
#include "IpConnectorProperties.h"
#include "MemIniFile.h"
#include "TCPClientConnector.h"
#include "TcpServerConnector.h"
#include "TestConnectors.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>

namespace {

// A port that nobody listens on right now.
int FreePort()
{
  // Port 0 makes the system choose an unused port; the probe is destroyed on return, closing it so
  // a later listener can bind that port.
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}

// Builds an unopened server; with port 0 the system picks the port, which is read back through
// ServerPort. The cast expects this connector's own properties class.
std::unique_ptr<TTcpServerConnector> MakeServer(int port, const TProtocolClass* protocol = TRecordingLineBreakProtocol::StaticClass())
{
  auto server = std::make_unique<TTcpServerConnector>();
  auto* props = static_cast<TTcpServerConnectorProperties*>(server->Properties());
  props->SetPort(port);
  props->SetProtocolClass(protocol);
  return server;
}

std::unique_ptr<TTcpClientConnector> MakeClient(const QString& host, int port)
{
  auto client = std::make_unique<TTcpClientConnector>();
  auto* props = static_cast<TTcpClientConnectorProperties*>(client->Properties());
  props->SetRemoteAddress(host);
  props->SetRemotePort(port);
  props->SetProtocolClass(TRecordingLineBreakProtocol::StaticClass());
  return client;
}

// Gives nullptr when the index has no connection or its protocol is another class; callers that
// dereference the result directly must first wait for the connection to exist.
TRecordingLineBreakProtocol* LineProtocolOf(TConnector& connector, int index = 0)
{
  TConnection* c = connector.GetConnection(index);
  return c ? dynamic_cast<TRecordingLineBreakProtocol*>(c->Protocol()) : nullptr;
}

// Records the states a connector passes through.
struct TStateLog {
  QList<TConnectorState> States;
  // The cast assumes only connectors register this listener; each entry is the state current at
  // notification time.
  void Changed(TObject* sender) { States.append(static_cast<TConnector*>(sender)->State()); }
};

TEST(TcpConnectors, ClientAndServerExchangeFramedLines)
{
  auto server = MakeServer(0);
  server->Open();
  ASSERT_EQ(server->State(), csConnected);
  ASSERT_TRUE(server->Active());
  ASSERT_GT(server->ServerPort(), 0);

  // "localhost" may name ::1 first while the server listens on IPv4 only.
  auto client = MakeClient(QStringLiteral("localhost"), server->ServerPort());
  client->Open();
  // A client connects asynchronously: after Open it is active but disconnected until WaitFor runs
  // the event loop.
  EXPECT_EQ(client->State(), csDisconnected);
  EXPECT_TRUE(client->Active());
  // The server's accepted end need not exist yet when the client reports connected, so both are
  // awaited.
  ASSERT_TRUE(WaitFor([&] { return client->State() == csConnected && server->GetConnectionCount() == 1; }));
  ASSERT_EQ(client->GetConnectionCount(), 1);
  // Each side's protocol got one connection-established call.
  EXPECT_EQ(LineProtocolOf(*client)->Greetings, 1);
  EXPECT_EQ(LineProtocolOf(*server)->Greetings, 1);

  client->Broadcast(QStringLiteral("Zeit 12:34,56"));
  ASSERT_TRUE(WaitFor([&] { return LineProtocolOf(*server)->Lines.size() == 1; }));
  // Broadcast adds the line break and the receiving protocol strips it, leaving only the text.
  EXPECT_EQ(LineProtocolOf(*server)->Lines[0], "Zeit 12:34,56");

  server->Broadcast(QStringLiteral("Ärger")); // Windows-1252 on the wire
  ASSERT_TRUE(WaitFor([&] { return LineProtocolOf(*client)->Lines.size() == 1; }));
  // Lines holds raw bytes, so the expectation is a single-byte encoding of the first character,
  // not UTF-8.
  EXPECT_EQ(LineProtocolOf(*client)->Lines[0], QByteArray("\xC4rger"));
}

TEST(TcpConnectors, ServerKeepsEachClientsLinesApart)
{
  auto server = MakeServer(0);
  server->Open();
  QTcpSocket a, b;
  a.connectToHost(QHostAddress::LocalHost, server->ServerPort());
  b.connectToHost(QHostAddress::LocalHost, server->ServerPort());
  ASSERT_TRUE(WaitFor([&] { return server->GetConnectionCount() == 2; }));

  // Broadcast frames the message for every client.
  server->Broadcast(QByteArray("START"));
  QByteArray gotA, gotB;
  ASSERT_TRUE(WaitFor([&] {
    gotA += a.readAll();
    gotB += b.readAll();
    // Each socket expects "START" plus CR LF, 5 + 2 = 7 bytes, which may arrive in pieces, hence
    // the accumulation.
    return gotA.size() >= 7 && gotB.size() >= 7;
  }));
  EXPECT_EQ(gotA, "START\r\n");
  EXPECT_EQ(gotB, "START\r\n");

  // Half lines of two clients never mix.
  a.write("AB");
  a.flush();
  // Waiting until "AB" is buffered keeps a's bytes ahead of b's; the test expects connection 0 to
  // be a and connection 1 to be b.
  ASSERT_TRUE(WaitFor([&] { return !LineProtocolOf(*server, 0)->ReceiveBuffer().isEmpty(); }));
  b.write("XY");
  b.flush();
  ASSERT_TRUE(WaitFor([&] { return !LineProtocolOf(*server, 1)->ReceiveBuffer().isEmpty(); }));
  a.write("C\r\n");
  b.write("Z\r\n");
  ASSERT_TRUE(WaitFor([&] { return LineProtocolOf(*server, 0)->Lines.size() == 1 && LineProtocolOf(*server, 1)->Lines.size() == 1; }));
  EXPECT_EQ(LineProtocolOf(*server, 0)->Lines[0], "ABC");
  EXPECT_EQ(LineProtocolOf(*server, 1)->Lines[0], "XYZ");

  // A client that leaves in the middle of a line takes its half line along;
  // a complete line sent just before leaving still arrives.
  auto* protocolB = LineProtocolOf(*server, 1);
  QList<QByteArray> linesOfB;
  protocolB->OnLineHook = [&](const QByteArray& line) { linesOfB.append(line); };
  b.write("LAST\r\nhalf");
  b.flush();
  b.disconnectFromHost();
  ASSERT_TRUE(WaitFor([&] { return server->GetConnectionCount() == 1; }));
  // "half" has no terminator, so it is not reported as a line.
  EXPECT_EQ(linesOfB, QList<QByteArray>{"LAST"});
  EXPECT_EQ(server->State(), csConnected);

  server->Close();
  EXPECT_EQ(server->State(), csDisabled);
  EXPECT_EQ(server->GetConnectionCount(), 0);
  // Close drops every accepted connection, so the raw socket sees its peer close.
  ASSERT_TRUE(WaitFor([&] { return a.state() == QAbstractSocket::UnconnectedState; }));
}

TEST(TcpConnectors, ClientRetriesUntilTheServerComesAndAfterItGoes)
{
  const int port = FreePort();
  auto client = MakeClient(QStringLiteral("127.0.0.1"), port);
  TStateLog log;
  client->StateListeners().RegisterListener(TNotifyEvent(&log, &TStateLog::Changed));
  client->Open();
  EXPECT_EQ(client->State(), csDisconnected);
  // Refused: a retry is scheduled, the state stays.
  ASSERT_TRUE(WaitFor([&] { return client->ReconnectTimerActive(); }));
  EXPECT_EQ(client->State(), csDisconnected);

  auto server = MakeServer(port);
  server->Open();
  ASSERT_EQ(server->State(), csConnected);
  QElapsedTimer took;
  took.start();
  ASSERT_TRUE(WaitFor([&] { return client->State() == csConnected; }, 6000));
  // The 6 s wait is only an upper bound; the retry must come within 4 s of the server opening.
  EXPECT_LT(took.elapsed(), 4000);

  // The server goes away: the link is lost and retried.
  server->Close();
  ASSERT_TRUE(WaitFor([&] { return client->State() == csDisconnected; }));
  EXPECT_EQ(client->GetConnectionCount(), 0);
  EXPECT_TRUE(client->Active());
  // After losing the server the client stays active, drops its connection and schedules another
  // retry.
  ASSERT_TRUE(WaitFor([&] { return client->ReconnectTimerActive(); }));

  // And comes back.
  server->Open();
  ASSERT_TRUE(WaitFor([&] { return client->State() == csConnected; }, 6000));
  client->Broadcast(QByteArray("wieder da"));
  // The null check covers the server not having registered the accepted connection yet.
  ASSERT_TRUE(WaitFor([&] { return LineProtocolOf(*server) && LineProtocolOf(*server)->Lines.size() == 1; }));
  EXPECT_EQ(LineProtocolOf(*server)->Lines[0], "wieder da");

  // Close of a connected client: link closed, then disabled; no retry.
  log.States.clear();
  client->Close();
  // Clearing the log first leaves just Close's two notifications, in this order.
  EXPECT_EQ(log.States, (QList<TConnectorState>{csDisconnected, csDisabled}));
  EXPECT_FALSE(client->ReconnectTimerActive());
  // log is declared after client and destroyed first, so its listener is removed beforehand.
  client->StateListeners().UnRegisterListener(TNotifyEvent(&log, &TStateLog::Changed));
}

TEST(TcpConnectors, ClientRetriesAfterAFailedNameLookup)
{
  auto client = MakeClient(QStringLiteral("no-such-host.invalid"), 1);
  client->Open();
  // The .invalid domain never resolves; a failed lookup may take longer, hence the 8 s budget.
  ASSERT_TRUE(WaitFor([&] { return client->ReconnectTimerActive(); }, 8000));
  EXPECT_EQ(client->State(), csDisconnected);
  client->Close();
  EXPECT_FALSE(client->ReconnectTimerActive());
  EXPECT_EQ(client->State(), csDisabled);
}

TEST(TcpConnectors, ServerPortInUseStaysInactiveAndDisconnected)
{
  auto first = MakeServer(0);
  first->Open();
  auto second = MakeServer(first->ServerPort());
  TStateLog log;
  second->StateListeners().RegisterListener(TNotifyEvent(&log, &TStateLog::Changed));
  second->Open();
  EXPECT_FALSE(second->Active());
  EXPECT_EQ(second->State(), csDisconnected);
  // A failed listen gives exactly one notification, for the disconnected state, and no activation.
  EXPECT_EQ(log.States, QList<TConnectorState>{csDisconnected});
  // A later Open tries again and succeeds once the port is free.
  first->Close();
  // Open is not blocked by the earlier failure and binds synchronously.
  second->Open();
  EXPECT_TRUE(second->Active());
  EXPECT_EQ(second->State(), csConnected);
  second->StateListeners().UnRegisterListener(TNotifyEvent(&log, &TStateLog::Changed));
}

TEST(TcpConnectors, ChangingTheProtocolOfAnOpenConnector)
{
  auto server = MakeServer(0);
  server->Open();
  QTcpSocket peer;
  peer.connectToHost(QHostAddress::LocalHost, server->ServerPort());
  ASSERT_TRUE(WaitFor([&] { return server->GetConnectionCount() == 1; }));
  auto* before = LineProtocolOf(*server);
  ASSERT_NE(before, nullptr);
  peer.write("half");
  // "half" is now an unterminated line in the old protocol's buffer.
  ASSERT_TRUE(WaitFor([&] { return !before->ReceiveBuffer().isEmpty(); }));

  // The same class again keeps the instance and its buffer.
  server->Properties()->SetProtocolClass(TRecordingLineBreakProtocol::StaticClass());
  // Setting the class already in use keeps the instance and its buffer untouched.
  EXPECT_EQ(LineProtocolOf(*server), before);
  EXPECT_EQ(before->ReceiveBuffer(), "half");

  // Another class replaces it at once.
  server->Properties()->SetProtocolClass(TRecordingStxEtxProtocol::StaticClass());
  auto* stx = dynamic_cast<TRecordingStxEtxProtocol*>(server->GetConnection(0)->Protocol());
  ASSERT_NE(stx, nullptr);
  // The replacement is bound to the same connection at once.
  EXPECT_EQ(stx->Connection(), server->GetConnection(0));
  peer.write("\x02" "neu\x03");
  ASSERT_TRUE(WaitFor([&] { return stx->Lines.size() == 1; }));
  EXPECT_EQ(stx->Lines[0], "neu");

  // None: the protocol is freed; received bytes are dropped, Broadcast sends nothing.
  server->Properties()->SetProtocolClass(nullptr);
  EXPECT_EQ(server->GetConnection(0)->Protocol(), nullptr);
  peer.write("\x02" "weg\x03");
  server->Broadcast(QByteArray("nichts"));
  QCoreApplication::processEvents();
  // Nothing reaches the peer, so WaitFor runs out its 300 ms and returns false; the connection
  // itself stays.
  EXPECT_FALSE(WaitFor([&] { return peer.bytesAvailable() > 0; }, 300));
  EXPECT_EQ(server->GetConnectionCount(), 1);
}

TEST(TcpConnectors, NoDelayAndPortKeys)
{
  TMemIniFile ini;
  TTcpServerConnectorProperties server;
  TTcpClientConnectorProperties client;
  server.SaveToIniSection(ini, "S");
  client.SaveToIniSection(ini, "C");
  // A false no-delay flag writes no key; the server and client spell that key differently.
  EXPECT_FALSE(ini.ValueExists("S", "TCPNoDelay"));
  EXPECT_FALSE(ini.ValueExists("C", "TcpNoDelay"));
  EXPECT_EQ(ini.ReadSection("S"), (QStringList{"Name", "Protocol", "Port"}));
  EXPECT_EQ(ini.ReadSection("C"), (QStringList{"Name", "Protocol", "Host", "Port"}));
  // With no protocol class the key holds "nil".
  EXPECT_EQ(ini.ReadString("C", "Protocol", ""), "nil");

  server.SetTcpNoDelay(true);
  client.SetTcpNoDelay(true);
  TMemIniFile on;
  server.SaveToIniSection(on, "S");
  client.SaveToIniSection(on, "C");
  EXPECT_EQ(on.ReadSection("S").last(), "TCPNoDelay");
  EXPECT_EQ(on.ReadSection("C").last(), "TcpNoDelay");

  // A client section without Port gives 2048, not the port held before.
  TMemIniFile partial;
  partial.WriteString("C", "Host", "zeitnahme");
  client.SetRemotePort(4711);
  client.LoadFromIniSection(partial, "C");
  // Loading resets keys missing from the section to defaults instead of keeping earlier values.
  EXPECT_EQ(client.RemotePort(), 2048);
  EXPECT_EQ(client.RemoteAddress(), "zeitnahme");
  EXPECT_FALSE(client.TcpNoDelay());
}

} // namespace
