#pragma once
// Helpers of the connector tests: a connector that records what is sent
// through it (for the protocol framing, which needs no transport), line
// protocols that record their lines, and waiting on the event loop.
#include "Connector.h"
#include "ConnectorProperties.h"
#include "LineProtocol.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QStringList>
#include <QThread>
#include <functional>

// Sends go to Sent; Open makes one connection at once.
class TRecordingConnector : public TConnector {
  MV_CLASS(TRecordingConnector, TConnector)
public:
  TRecordingConnector() = default;
  ~TRecordingConnector() override
  {
    BeforeDestruction();
    ++Destroyed;
  }
  static inline int Destroyed = 0;
  static QString Caption() { return QStringLiteral("Recording"); }
  static const TPropertiesClass* GetPropertiesClass() { return TConnectorProperties::StaticClass(); }

  QByteArray Sent;
  int Opens = 0;
  bool OpenResult = true;
  TConnectorState StateAfterOpen = csConnected;

protected:
  bool DoOpen() override
  {
    ++Opens;
    if (!OpenResult) {
      SetState(StateAfterOpen);
      return false;
    }
    if (GetConnectionCount() == 0)
      AddConnection(new TConnection(this));
    SetState(StateAfterOpen);
    return true;
  }
  void DoSendData(TConnection*, const char* data, quint32 size) override { Sent.append(data, size); }
};

// Records every line it receives.
class TRecordingLineBreakProtocol : public TCustomLineBreakLineProtocol {
  MV_CLASS(TRecordingLineBreakProtocol, TCustomLineBreakLineProtocol)
public:
  explicit TRecordingLineBreakProtocol(TProtocolProperties* properties = nullptr)
    : TCustomLineBreakLineProtocol(properties)
  {
  }
  static QString Caption() { return QStringLiteral("Test lines"); }
  QList<QByteArray> Lines;
  int Greetings = 0;
  std::function<void(const QByteArray&)> OnLineHook;

protected:
  void ProcessLine(const char* line) override
  {
    Lines.append(QByteArray(line));
    TCustomLineBreakLineProtocol::ProcessLine(line);
    if (OnLineHook)
      OnLineHook(QByteArray(line));
  }
  void OnConnectionEstablished() override { ++Greetings; }
};

class TRecordingStxEtxProtocol : public TCustomEnclosedLineProtocol {
  MV_CLASS(TRecordingStxEtxProtocol, TCustomEnclosedLineProtocol)
public:
  explicit TRecordingStxEtxProtocol(TProtocolProperties* properties = nullptr)
    : TCustomEnclosedLineProtocol(properties)
  {
    SetStartChar('\x02');
    SetEndChar('\x03');
  }
  static QString Caption() { return QStringLiteral("Test STX/ETX"); }
  QList<QByteArray> Lines;

protected:
  void ProcessLine(const char* line) override { Lines.append(QByteArray(line)); }
};

// Pumps the event loop until Condition holds or Ms pass; true when it held.
inline bool WaitFor(const std::function<bool()>& condition, int ms = 5000)
{
  QDeadlineTimer deadline(ms);
  while (!condition()) {
    if (deadline.hasExpired())
      return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(2);
  }
  return true;
}
