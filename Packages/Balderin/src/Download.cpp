/*
 * Runs one HTTP(S) GET into a caller-owned QIODevice and reports its end through Finish. Start
 * configures proxy, redirects and caching, then wires three handlers. The manager's authentication
 * handler answers a credential request once. readyRead copies blocks to the stream and fires
 * OnProgress. finished decides the final status. These handlers and Stop share FStatus: once it
 * leaves dsRunning, incoming data is ignored. FImpl->Finished guarantees a single OnFinish. In
 * synchronous mode, Start runs a nested event loop that Finish quits.
 */
#include "Download.h"

#include <QAuthenticator>
#include <QEventLoop>
#include <QHostAddress>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace {
constexpr qint64 BlockSize = 4096;
// A transfer that stays silent this long fails.
constexpr int TransferTimeoutMs = 60000;

// The events run from the event loop, which an exception must not cross:
// a handler's error is reported and goes no further.
void Fire(const TNotifyEvent& event, TObject* sender)
{
  try {
    event(sender);
  } catch (const std::exception& e) {
    qWarning("Download: Fehler in einem Ereignis: %s", e.what());
  } catch (...) {
    qWarning("Download: unbekannter Fehler in einem Ereignis");
  }
}

// Only "localhost" or a literal loopback address counts. Any other host name makes QHostAddress
// null, so such hosts go through the proxy lookup.
bool IsLoopbackHost(const QString& host)
{
  if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
    return true;
  const QHostAddress a(host);
  return !a.isNull() && a.isLoopback();
}
} // namespace

// Reply is a QPointer, so it reads null once Qt has deleted the reply. WaitLoop is set only while
// a synchronous Start waits. Finished makes Finish run once.
struct TDownload::TImpl {
  std::unique_ptr<QNetworkAccessManager> Manager;
  QPointer<QNetworkReply> Reply;
  QEventLoop* WaitLoop = nullptr;
  bool CredentialsSent = false;
  bool Finished = false;
};

TDownload::TDownload(bool async) : FAsync(async), FImpl(std::make_unique<TImpl>()) {}

TDownload::TDownload(const QUrl& url, bool async) : TDownload(async)
{
  FUrl = url;
}

TDownload::TDownload(const QString& url, bool async) : TDownload(QUrl(url), async) {}

TDownload::~TDownload()
{
  if (FImpl->Reply) {
    // Freed while running: cancel without OnFinish.
    QNetworkReply* reply = FImpl->Reply;
    // Disconnecting first drops the handlers that capture this. The abort therefore cannot call
    // back into the object being destroyed.
    reply->disconnect();
    reply->abort();
    reply->deleteLater();
  }
  // A destruction during a synchronous wait, for example from an event handler, lets the waiting
  // Start leave its loop.
  if (FImpl->WaitLoop)
    FImpl->WaitLoop->quit();
}

void TDownload::SetUrl(const QUrl& url)
{
  if (!FStarted)
    FUrl = url;
}

void TDownload::SetUserName(const QString& userName)
{
  if (!FStarted)
    FUserName = userName;
}

void TDownload::SetPassword(const QString& password)
{
  if (!FStarted)
    FPassword = password;
}

void TDownload::Finish(TDownloadStatus status, const QString& error)
{
  if (FImpl->Finished)
    return;
  // The flag is set before anything else, so a nested call from an event handler or a late signal
  // returns early.
  FImpl->Finished = true;
  FStatus = status;
  FErrorMessage = status == dsSucceeded ? QString() : error;
  // quit only ends the loop after the current event has been handled. OnFinish therefore runs
  // before a synchronous Start returns.
  if (FImpl->WaitLoop)
    FImpl->WaitLoop->quit();
  Fire(OnFinish, this);
}

void TDownload::Start()
{
  if (!TargetStream || FStarted)
    return;
  FStarted = true;
  FStatus = dsRunning;
  // OnStart is called directly, not through Fire, so its exception reaches the caller of Start.
  // FStarted is already set, so calling Start again does nothing.
  OnStart(this);

  const QString scheme = FUrl.scheme().toLower();
  if (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")) {
    const QString error =
      QStringLiteral("Das Protokoll \"%1\" wird für Downloads nicht unterstützt").arg(FUrl.scheme());
    if (FAsync) {
      // The finish event comes from the event loop, as for every other end.
      FImpl->Manager = std::make_unique<QNetworkAccessManager>();
      QMetaObject::invokeMethod(
        FImpl->Manager.get(), [this, error] { Finish(dsFailed, error); }, Qt::QueuedConnection);
    } else {
      Finish(dsFailed, error);
    }
    return;
  }

  FImpl->Manager = std::make_unique<QNetworkAccessManager>();
  // Redirects are followed, except from HTTPS to HTTP.
  FImpl->Manager->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
  if (IsLoopbackHost(FUrl.host())) {
    FImpl->Manager->setProxy(QNetworkProxy::NoProxy);
  } else {
    // Only the first system proxy is used; an empty list leaves the manager's default.
    const QList<QNetworkProxy> proxies = QNetworkProxyFactory::systemProxyForQuery(QNetworkProxyQuery(FUrl));
    if (!proxies.isEmpty())
      FImpl->Manager->setProxy(proxies.first());
  }

  QUrl url = FUrl;
  // Credentials go only into the answer to the server's request for them.
  url.setUserInfo(QString());
  QNetworkRequest request(url);
  // Every transfer comes from the network and nothing is stored in the cache.
  request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
  request.setTransferTimeout(TransferTimeoutMs);
  if (!UserAgent.isEmpty())
    request.setHeader(QNetworkRequest::UserAgentHeader, UserAgent);

  QObject::connect(FImpl->Manager.get(), &QNetworkAccessManager::authenticationRequired,
                   FImpl->Manager.get(), [this](QNetworkReply*, QAuthenticator* auth) {
                     // Answer once; a second request means the credentials were refused.
                     if (FUserName.isEmpty() || FImpl->CredentialsSent)
                       return;
                     FImpl->CredentialsSent = true;
                     auth->setUser(FUserName);
                     auth->setPassword(FPassword);
                   });

  QNetworkReply* reply = FImpl->Manager->get(request);
  FImpl->Reply = reply;
  // A size of 0 means the reply's buffer is unlimited. Data waits there until readyRead copies it
  // out.
  reply->setReadBufferSize(0);

  QObject::connect(reply, &QNetworkReply::readyRead, reply, [this, reply] {
    // After Stop or a failed write, data still arriving is not written.
    if (FStatus != dsRunning)
      return;
    char block[BlockSize];
    while (reply->bytesAvailable() > 0) {
      const qint64 n = reply->read(block, BlockSize);
      if (n <= 0)
        break;
      // A short write aborts the transfer. Disconnecting first keeps the abort's finished signal
      // from reaching the handler below.
      if (TargetStream->write(block, n) != n) {
        const QString error =
          QStringLiteral("Fehler beim Schreiben der empfangenen Daten: %1").arg(TargetStream->errorString());
        reply->disconnect(); // no further blocks, no second finish
        reply->abort();
        reply->deleteLater();
        FImpl->Reply = nullptr;
        Finish(dsFailed, error);
        return;
      }
      FBytesReceived += n;
      Fire(OnProgress, this);
      // OnProgress may have called Stop, which ends the copying at once.
      if (FStatus != dsRunning)
        return;
    }
  });

  QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply] {
    FHttpStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    FImpl->Reply = nullptr;
    // deleteLater keeps the reply usable for the rest of this handler.
    reply->deleteLater();
    if (FStatus == dsStopped) {
      Finish(dsStopped, QStringLiteral("Download abgebrochen"));
      return;
    }
    // Anything left unread (e.g. the body of an error page) still goes to the stream.
    const QByteArray rest = reply->readAll();
    // The rest is counted only when written completely. A short write here does not change the
    // status decided below.
    if (!rest.isEmpty() && TargetStream->write(rest) == rest.size()) {
      FBytesReceived += rest.size();
      Fire(OnProgress, this);
    }
    if (reply->error() == QNetworkReply::NoError && FHttpStatus >= 200 && FHttpStatus < 300) {
      Finish(dsSucceeded, QString());
      return;
    }
    QString error;
    if (FHttpStatus != 0) {
      const QString reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
      // Example: status 404 with an empty reason phrase gives "Der Server antwortete mit 404",
      // since trimmed drops the trailing blank.
      error = QStringLiteral("Der Server antwortete mit %1 %2").arg(FHttpStatus).arg(reason).trimmed();
    } else {
      error = reply->errorString();
    }
    Finish(dsFailed, error);
  });

  if (!FAsync && !FImpl->Finished) {
    QEventLoop loop;
    FImpl->WaitLoop = &loop;
    // The loop serves network and queued events but no user input until Finish quits it.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    FImpl->WaitLoop = nullptr;
  }
}

void TDownload::Stop()
{
  if (!FAsync || FStatus != dsRunning)
    return;
  FStatus = dsStopped;
  if (FImpl->Reply) {
    // finished() follows from the event loop and reports the stop.
    QNetworkReply* reply = FImpl->Reply;
    // The abort is queued, so it runs later from the event loop, not inside Stop. FStatus is
    // already dsStopped, so finished reports the stop.
    QMetaObject::invokeMethod(reply, [reply] { reply->abort(); }, Qt::QueuedConnection);
  }
}
