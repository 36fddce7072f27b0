/*
 * Base protocol behaviour: received bytes go unframed to OnDataReceive, and SendData builds one
 * frame in a reused send buffer and passes it to the connection in one raw send. PrepareSendBuffer
 * fills that frame. The destructor clears the shared alive token, so a scan holding a copy can
 * tell the instance is gone.
 */
#include "Protocol.h"

#include "AnsiCodec.h"
#include "Connection.h"

#include <cstring>
#include <new>

MV_DEFINE_CLASS(TProtocol)

TProtocol::TProtocol(TProtocolProperties* properties) : FProperties(properties), FAlive(std::make_shared<bool>(true)) {}

TProtocol::~TProtocol() { *FAlive = false; }

void TProtocol::SetConnection(TConnection* connection)
{
  FConnection = connection;
  if (connection)
    OnConnectionEstablished();
}

void TProtocol::ResetBuffers() {}

void TProtocol::ProcessData(const char* data, quint32 size)
{
  if (FOnDataReceive)
    FOnDataReceive(data, size);
}

void TProtocol::SendData(const char* data, quint32 size)
{
  if (!FConnection)
    return;
  // Frame length is payload plus frame overhead plus checksum length, e.g. 10 + 2 + 2 = 14 bytes;
  // the buffer grows only when that total is not below its current size.
  const qint64 total = qint64(size) + FFrameOverhead + FChecksumLength;
  if (total >= FSendBuffer.size()) {
    try {
      FSendBuffer.resize(qsizetype(total));
    } catch (const std::bad_alloc&) {
      throw EOutOfMemory(QStringLiteral("Protocol buffer exhaused %1").arg(total));
    }
  }
  PrepareSendBuffer(data, FSendBuffer.data(), size);
  SendRawData(FSendBuffer.constData(), quint32(total));
}

void TProtocol::SendString(const QString& text) { SendData(AnsiEncode(text)); }

void TProtocol::SendRawData(const char* data, quint32 size)
{
  if (FConnection)
    FConnection->SendData(data, size);
}

void TProtocol::ComputeChecksum(const char*, quint32, char*) {}

void TProtocol::PrepareSendBuffer(const char* data, char* buffer, quint32 size)
{
  Q_ASSERT(buffer);
  if (size > 0)
    std::memcpy(buffer, data, size);
}

void TProtocol::OnConnectionEstablished() {}
