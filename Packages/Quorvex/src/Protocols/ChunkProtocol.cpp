/*
 * Buffers received bytes and cuts them into chunks whose sizes the descendant's GetChunkSize
 * reports, passing each to ProcessChunk and then removing them. A call that arrives during a scan
 * only appends and flags more input, which the running loop scans next. ResetBuffers bumps a
 * counter that the scan compares, to stop using its stale copy.
 */
#include "ChunkProtocol.h"

#include "Logging.h"

namespace {
log4cxx::LoggerPtr Logger()
{
  static const auto logger = MvLogger("LineProtocol");
  return logger;
}
} // namespace

MV_DEFINE_CLASS(TCustomChunkBasedProtocol)

TCustomChunkBasedProtocol::TCustomChunkBasedProtocol(TProtocolProperties* properties) : TProtocol(properties) {}

void TCustomChunkBasedProtocol::ProcessData(const char* data, quint32 size)
{
  // The token is checked after each callback, because a callback may destroy this object.
  const auto alive = AliveToken();
  TProtocol::ProcessData(data, size);
  if (!*alive || !data || size == 0)
    return;
  FBuffer.append(data, qsizetype(size));
  if (FScanning) {
    FMoreInput = true;
    return;
  }
  FScanning = true;
  const TScanGuard guard{FScanning, alive};
  do {
    FMoreInput = false;
    const quint64 resets = FResetCount;
    // Scan a shared copy; bytes appended meanwhile stay behind it.
    const QByteArray chunkData = FBuffer;
    qint64 position = 0;
    bool complete = false;
    quint32 chunk = GetChunkSize(chunkData.constData(), chunkData.size(), complete);
    if (!*alive)
      return;
    bool processed = false;
    while (complete && chunk > 0 && position + chunk <= chunkData.size()) {
      try {
        ProcessChunk(chunkData.constData() + position, chunk);
      } catch (const std::exception& e) {
        LOG4CXX_ERROR(Logger(), ClassName() << ": chunk dropped: " << e.what());
      } catch (...) {
        LOG4CXX_ERROR(Logger(), ClassName() << ": chunk dropped");
      }
      if (!*alive)
        return;
      if (resets != FResetCount)
        break;
      processed = true;
      position += chunk;
      chunk = GetChunkSize(chunkData.constData() + position, chunkData.size() - position, complete);
      if (!*alive)
        return;
    }
    if (resets != FResetCount)
      FMoreInput = !FBuffer.isEmpty();
    else if (processed)
      FBuffer.remove(0, qsizetype(position));
  } while (FMoreInput);
  // The cap applies only to the leftover without a complete chunk; for example, 70,000 unfinished
  // bytes are all dropped.
  if (FBuffer.size() > MaxReceiveBufferSize) {
    LOG4CXX_WARN(Logger(), "Receive buffer overflow: " << FBuffer.size() << " bytes without a complete chunk dropped");
    FBuffer.clear();
  }
}

void TCustomChunkBasedProtocol::ResetBuffers()
{
  FBuffer.clear();
  ++FResetCount;
}
