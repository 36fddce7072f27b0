#pragma once
// Fetches one HTTP or HTTPS URL into a caller-owned stream.
//
//   TDownload d(QUrl("http://update.example/version.txt"), true);
//   d.TargetStream = &buffer;               // owned by the caller
//   d.OnFinish = TNotifyEvent(this, &TMainForm::VersionArrived);
//   d.Start();
//   ... in VersionArrived: if (d.Status() == dsSucceeded) read buffer
//
// The events run on the thread that called Start (the main thread), from its
// event loop. With Async false, Start returns only after OnFinish, serving
// the events in between. A download runs at most once. A port written in
// the URL is used; user name and password are sent only when the server
// asks for them (401). An HTTP error status (404, 500, ...) fails the
// download, though the server's error page still reaches the stream.
// There is no FTP: such URLs fail at once like any other scheme. An
// exception from OnProgress or OnFinish is reported as a warning and goes no
// further (the events run from the event loop).
#include "Classes.h"
#include "Events.h"

#include <QString>
#include <QUrl>
#include <memory>

class QIODevice;

enum TDownloadStatus {
  dsIdle,      // not started
  dsRunning,
  dsSucceeded, // complete, with a 2xx answer
  dsFailed,    // no answer, an error status, or a scheme that is not supported
  dsStopped,   // ended by Stop
};

class TDownload : public TObject {
public:
  explicit TDownload(bool async);
  TDownload(const QUrl& url, bool async);
  TDownload(const QString& url, bool async);
  // A running download is cancelled without OnFinish.
  ~TDownload() override;
  TDownload(const TDownload&) = delete;
  TDownload& operator=(const TDownload&) = delete;

  // Does nothing without TargetStream or when already started. Fires
  // OnStart, then transfers; with Async false returns after OnFinish.
  void Start();
  // Async only: ends the transfer; the bytes written so far stay in the
  // stream, OnFinish follows with status dsStopped.
  void Stop();

  bool Async() const { return FAsync; }
  // Settable only before Start (later changes are ignored).
  QUrl Url() const { return FUrl; }
  void SetUrl(const QUrl& url);
  QString UserName() const { return FUserName; }
  void SetUserName(const QString& userName);
  QString Password() const { return FPassword; }
  void SetPassword(const QString& password);

  TDownloadStatus Status() const { return FStatus; }
  bool Succeeded() const { return FStatus == dsSucceeded; }
  // The HTTP status of the answer; 0 when there was none.
  int HttpStatus() const { return FHttpStatus; }
  // Why the download failed; empty after success.
  QString ErrorMessage() const { return FErrorMessage; }
  // Bytes written to the stream so far.
  qint64 BytesReceived() const { return FBytesReceived; }

  QIODevice* TargetStream = nullptr;
  // Sent as the User-Agent header; empty sends the library's default.
  QString UserAgent;
  TNotifyEvent OnStart;
  // After every block written to the stream.
  TNotifyEvent OnProgress;
  // Once, when the download has ended in any way.
  TNotifyEvent OnFinish;

private:
  struct TImpl;
  void Finish(TDownloadStatus status, const QString& error);
  bool FAsync;
  QUrl FUrl;
  QString FUserName;
  QString FPassword;
  TDownloadStatus FStatus = dsIdle;
  int FHttpStatus = 0;
  QString FErrorMessage;
  qint64 FBytesReceived = 0;
  bool FStarted = false;
  std::unique_ptr<TImpl> FImpl;
};
