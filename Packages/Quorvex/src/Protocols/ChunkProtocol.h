#pragma once
// Framing of fixed or computed chunks: the received bytes are kept, and the
// descendant is asked again and again how large the next chunk is; each
// complete chunk goes to ProcessChunk and leaves the buffer. Sending is
// unframed. The receive buffer is capped like that of the line protocols.
#include "Protocol.h"

class TCustomChunkBasedProtocol : public TProtocol {
  MV_CLASS(TCustomChunkBasedProtocol, TProtocol)
public:
  static constexpr int MaxReceiveBufferSize = 64 * 1024;

  explicit TCustomChunkBasedProtocol(TProtocolProperties* properties = nullptr);

  void ProcessData(const char* data, quint32 size) override;
  void ResetBuffers() override;

  const QByteArray& ReceiveBuffer() const { return FBuffer; }

protected:
  // The size of the chunk at Buffer (Available bytes there, possibly 0).
  // Complete only with a size of at least 1; the size may exceed Available
  // (processing then waits). Data that can never form a chunk must be
  // reported incomplete or skipped by the descendant itself.
  virtual quint32 GetChunkSize(const char* buffer, qint64 available, bool& complete) = 0;
  // One complete chunk; may send, must not reset the buffers.
  virtual void ProcessChunk(const char* buffer, quint32 size) = 0;

private:
  QByteArray FBuffer;
  quint64 FResetCount = 0;
  bool FScanning = false;
  bool FMoreInput = false;
};
