/*
 * Runs TDownload against a small HTTP server on loopback, started inside each test. The tests
 * cover synchronous and asynchronous runs, error statuses, Basic authentication after a 401,
 * stopping, unsupported schemes, a refused connection, throwing handlers and destruction while
 * running. The server records each request path and user agent, and the tests compare these to see
 * what the client sent. TWatcher turns the start, progress and finish events into a log of words.
 * WaitFor pumps the Qt event loop until a condition holds, which asynchronous downloads need
 * because their events arrive only through that loop.
 */
#include "Download.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// A small HTTP/1.1 server on loopback with a few fixed pages.
//   /version.txt   200 "3.24.1"
//   /missing       404 with an error page
//   /broken        500 with an error page
//   /secret        401 unless the Basic credentials are regatta:geheim
//   /slow          200, one 4096-byte block at once, then the rest never
class THttpServer : public QObject {
public:
  // Port 0 lets the system pick a free port, which Url then builds addresses from. Each accepted
  // socket is served whenever data arrives, with the socket as the connection's context object.
  THttpServer()
  {
    EXPECT_TRUE(FServer.listen(QHostAddress::LocalHost, 0));
    connect(&FServer, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* s = FServer.nextPendingConnection())
        connect(s, &QTcpSocket::readyRead, s, [this, s] { Serve(s); });
    });
  }
  quint16 Port() const { return FServer.serverPort(); }
  QString Url(const QString& path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(Port()).arg(path); }
  QStringList Requests;
  QStringList UserAgents;

private:
  // Request bytes may arrive in pieces, so they collect in a per-socket buffer until the blank
  // line that ends the header. Only then is the head parsed and removed, plus 4 bytes for
  // "\r\n\r\n".
  void Serve(QTcpSocket* s)
  {
    QByteArray& buf = FBuffers[s];
    buf += s->readAll();
    const qsizetype end = buf.indexOf("\r\n\r\n");
    if (end < 0)
      return;
    const QByteArray head = buf.left(end);
    buf.remove(0, end + 4);
    const QList<QByteArray> lines = head.split('\n');
    // The path is the second space-separated word of the request line, for example "/secret" from
    // "GET /secret HTTP/1.1".
    const QString path = QString::fromLatin1(lines.value(0).split(' ').value(1));
    QByteArray auth;
    for (const QByteArray& l : lines) {
      if (l.toLower().startsWith("authorization:"))
        auth = l.mid(14).trimmed();
      if (l.toLower().startsWith("user-agent:"))
        UserAgents << QString::fromLatin1(l.mid(11).trimmed());
    }
    // " auth" marks requests that carried credentials, so the tests can see when the client sent
    // them.
    Requests << path + (auth.isEmpty() ? "" : " auth");
    if (path == "/version.txt")
      Reply(s, "200 OK", "3.24.1");
    else if (path == "/missing")
      Reply(s, "404 Not Found", "<html>nicht gefunden</html>");
    else if (path == "/broken")
      Reply(s, "500 Internal Server Error", "kaputt");
    else if (path == "/secret") {
      // Only a header equal to Basic plus base64 of the expected user and password passes.
      // Anything else, including no header, gets a 401 with a challenge.
      if (auth == "Basic " + QByteArray("regatta:geheim").toBase64())
        Reply(s, "200 OK", "Startliste");
      else
        Reply(s, "401 Unauthorized", "anmelden", "WWW-Authenticate: Basic realm=\"Regatta\"\r\n");
    } else if (path == "/slow") {
      // Announces 100000 bytes but sends only 4096 and nothing more, so the client keeps waiting
      // with part of the body in hand.
      s->write("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: 100000\r\n\r\n");
      s->write(QByteArray(4096, 'x'));
    } else
      Reply(s, "404 Not Found", "");
  }
  void Reply(QTcpSocket* s, const char* status, const QByteArray& body, const QByteArray& extra = {})
  {
    // Content-Length tells the client where the body ends. Any extra header lines must bring their
    // own "\r\n".
    s->write("HTTP/1.1 " + QByteArray(status) + "\r\nContent-Type: text/plain\r\nContent-Length: " +
             QByteArray::number(body.size()) + "\r\n" + extra + "\r\n" + body);
  }
  QTcpServer FServer;
  // Holds request bytes received so far, per socket, until a full header is present.
  QHash<QTcpSocket*, QByteArray> FBuffers;
};

// Logs the events of a download.
class TWatcher : public TObject {
public:
  void Started(TObject*) { Log << "start"; }
  void Progress(TObject*) { Log << "progress"; }
  void Finished(TObject*) { Log << "finish"; }
  void Attach(TDownload& d)
  {
    d.OnStart = TNotifyEvent(this, &TWatcher::Started);
    d.OnProgress = TNotifyEvent(this, &TWatcher::Progress);
    d.OnFinish = TNotifyEvent(this, &TWatcher::Finished);
  }
  QStringList Log;
};

// Checks done and handles events for up to 20 ms per round until done holds or ms milliseconds
// pass. The final check decides, so a condition met in the last round still counts.
bool WaitFor(const std::function<bool()>& done, int ms = 10000)
{
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

} // namespace

TEST(Download, SynchronousSuccessUsesThePortOfTheUrl)
{
  THttpServer server;
  QBuffer target;
  target.open(QIODevice::WriteOnly);
  TWatcher w;
  // false asks for a synchronous download, which is why the log is complete when Start returns.
  TDownload d(server.Url("/version.txt"), false);
  d.TargetStream = &target;
  d.UserAgent = "Merovane/0.1";
  w.Attach(d);
  d.Start();
  // Synchronous: everything has happened when Start returns.
  EXPECT_EQ(w.Log.first(), "start");
  EXPECT_EQ(w.Log.last(), "finish");
  EXPECT_TRUE(w.Log.contains("progress"));
  EXPECT_EQ(d.Status(), dsSucceeded);
  EXPECT_EQ(d.HttpStatus(), 200);
  EXPECT_EQ(target.data(), "3.24.1");
  // Six bytes, the length of "3.24.1".
  EXPECT_EQ(d.BytesReceived(), 6);
  EXPECT_EQ(server.Requests, QStringList({"/version.txt"}));
  EXPECT_EQ(server.UserAgents, QStringList({"Merovane/0.1"}));

  // A download runs once; changing the URL afterwards has no effect.
  d.SetUrl(QUrl(server.Url("/missing")));
  EXPECT_EQ(d.Url(), QUrl(server.Url("/version.txt")));
  d.Start();
  // The second Start sent no request, so the server still has only one.
  EXPECT_EQ(server.Requests.size(), 1);
}

TEST(Download, ErrorStatusesFailButKeepTheErrorPage)
{
  THttpServer server;
  struct {
    const char* path;
    int status;
    QByteArray body;
  } cases[] = {{"/missing", 404, "<html>nicht gefunden</html>"}, {"/broken", 500, "kaputt"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    QBuffer target;
    target.open(QIODevice::WriteOnly);
    TWatcher w;
    // true makes the download asynchronous; its events arrive only while WaitFor processes events.
    TDownload d(server.Url(c.path), true);
    d.TargetStream = &target;
    w.Attach(d);
    d.Start();
    EXPECT_EQ(w.Log, QStringList({"start"})); // asynchronous: nothing more yet
    ASSERT_TRUE(WaitFor([&] { return w.Log.contains("finish"); }));
    EXPECT_EQ(w.Log.count("finish"), 1);
    EXPECT_EQ(d.Status(), dsFailed);
    EXPECT_FALSE(d.Succeeded());
    EXPECT_EQ(d.HttpStatus(), c.status);
    EXPECT_TRUE(d.ErrorMessage().contains(QString::number(c.status))) << d.ErrorMessage().toStdString();
    // The body of the error page is still written to the target, although the status is failed.
    EXPECT_EQ(target.data(), c.body);
  }
}

TEST(Download, CredentialsAnswerA401)
{
  THttpServer server;
  struct {
    const char* user;
    const char* password;
    TDownloadStatus status;
    QByteArray body;
  } cases[] = {
    {"regatta", "geheim", dsSucceeded, "Startliste"},
    {"regatta", "falsch", dsFailed, "anmelden"},
    {"", "", dsFailed, "anmelden"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.user) + ":" + c.password);
    server.Requests.clear();
    QBuffer target;
    target.open(QIODevice::WriteOnly);
    TDownload d(server.Url("/secret"), false);
    d.TargetStream = &target;
    d.SetUserName(c.user);
    d.SetPassword(c.password);
    d.Start();
    EXPECT_EQ(d.Status(), c.status);
    // endsWith rather than equality, so the check holds whether or not the body of the first 401
    // answer also reached the target.
    EXPECT_TRUE(target.data().endsWith(c.body)) << target.data().constData();
    // Credentials are sent only after the server asked, and only once.
    EXPECT_EQ(server.Requests.value(0), "/secret");
    EXPECT_LE(server.Requests.size(), 2);
    // Wrong and empty credentials both end on the server's 401.
    if (c.status == dsFailed)
      EXPECT_EQ(d.HttpStatus(), 401);
  }
}

TEST(Download, StopDuringASlowAnswerKeepsWhatArrived)
{
  THttpServer server;
  QBuffer target;
  target.open(QIODevice::WriteOnly);
  TWatcher w;
  TDownload d(server.Url("/slow"), true);
  d.TargetStream = &target;
  w.Attach(d);
  d.Start();
  // Waits for the first block of /slow. The rest never comes, so only Stop can end this transfer.
  ASSERT_TRUE(WaitFor([&] { return d.BytesReceived() >= 4096; }));
  d.Stop();
  ASSERT_TRUE(WaitFor([&] { return w.Log.contains("finish"); }));
  EXPECT_EQ(d.Status(), dsStopped);
  // The 4096 bytes that arrived before Stop stay in the target.
  EXPECT_EQ(target.data(), QByteArray(4096, 'x'));
  EXPECT_EQ(w.Log.count("finish"), 1);
}

TEST(Download, StartsAndEndsWithoutTransfer)
{
  // Without a target stream nothing happens at all.
  TWatcher w;
  {
    TDownload d(QString("http://127.0.0.1:1/x"), false);
    w.Attach(d);
    d.Start();
    EXPECT_TRUE(w.Log.isEmpty());
    // The status is still dsIdle, so Start returned without any state change.
    EXPECT_EQ(d.Status(), dsIdle);
  }
  // Unsupported schemes (FTP among them) end without data, with OnFinish.
  for (const char* url : {"ftp://127.0.0.1/datei.txt", "file:///etc/hostname", "gopher://127.0.0.1/"}) {
    SCOPED_TRACE(url);
    QBuffer target;
    target.open(QIODevice::WriteOnly);
    TWatcher w2;
    TDownload d(QString(url), true);
    d.TargetStream = &target;
    w2.Attach(d);
    d.Start();
    // Schemes the download cannot fetch still fire OnFinish, with an error message and an empty
    // target.
    ASSERT_TRUE(WaitFor([&] { return w2.Log.contains("finish"); }));
    EXPECT_EQ(d.Status(), dsFailed);
    EXPECT_FALSE(d.ErrorMessage().isEmpty());
    EXPECT_TRUE(target.data().isEmpty());
  }
  // Nobody listening: a failure, not a success.
  QTcpServer probe;
  // Listening on port 0 and then closing gives a port number that almost surely has no listener.
  ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
  const quint16 port = probe.serverPort();
  probe.close();
  QBuffer target;
  target.open(QIODevice::WriteOnly);
  TDownload d(QString("http://127.0.0.1:%1/x").arg(port), false);
  d.TargetStream = &target;
  d.Start();
  EXPECT_EQ(d.Status(), dsFailed);
  // 0 shows that no HTTP answer was received at all.
  EXPECT_EQ(d.HttpStatus(), 0);
}

TEST(Download, AThrowingHandlerDoesNotEscapeTheEventLoop)
{
  THttpServer server;
  QBuffer target;
  target.open(QIODevice::WriteOnly);
  bool finished = false;
  TDownload d(server.Url("/version.txt"), true);
  d.TargetStream = &target;
  // FromFunction wraps a lambda as the event, and both handlers here throw.
  d.OnProgress = TNotifyEvent::FromFunction([](TObject*) { throw Exception("Fehler im Fortschritt"); });
  d.OnFinish = TNotifyEvent::FromFunction([&](TObject*) {
    finished = true;
    throw Exception("Fehler am Ende");
  });
  d.Start();
  // Reaching finished, with the status and the data intact, shows that neither throw stopped
  // WaitFor's event processing or the transfer.
  ASSERT_TRUE(WaitFor([&] { return finished; }));
  EXPECT_EQ(d.Status(), dsSucceeded);
  EXPECT_EQ(target.data(), "3.24.1");
}

TEST(Download, FreeingARunningDownloadFiresNoFinish)
{
  THttpServer server;
  QBuffer target;
  target.open(QIODevice::WriteOnly);
  TWatcher w;
  auto d = std::make_unique<TDownload>(server.Url("/slow"), true);
  d->TargetStream = &target;
  w.Attach(*d);
  d->Start();
  ASSERT_TRUE(WaitFor([&] { return d->BytesReceived() > 0; }));
  // Destroys the download in the middle of the slow transfer. The 200 ms of event handling that
  // follow give a late OnFinish the chance to show up in the log.
  d.reset();
  WaitFor([] { return false; }, 200);
  EXPECT_FALSE(w.Log.contains("finish"));
}
