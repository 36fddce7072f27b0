/*
 * Frames received bytes into lines for descendants. ProcessData appends to a buffer and runs the
 * virtual ProcessStream, which finds lines, passes each through PreprocessLine (checksum check and
 * removal) to DeliverLine and ProcessLine, then Consume drops the scanned bytes. Enclosed lines
 * sit between a start and an end character; line-break lines end at CR, LF or CRLF. An alive token
 * and a reset counter let a scan stop when a line handler destroys the object or resets the
 * buffers. Sending writes header, data, checksum and trailer into a buffer that the caller
 * provides.
 */
#include "LineProtocol.h"

#include "Logging.h"

#include <cstring>

namespace {
log4cxx::LoggerPtr Logger()
{
  static const auto logger = MvLogger("LineProtocol");
  return logger;
}
} // namespace

MV_DEFINE_CLASS(TCustomLineProtocol)
MV_DEFINE_CLASS(TCustomEnclosedLineProtocol)
MV_DEFINE_CLASS(TCustomLineBreakLineProtocol)

TCustomLineProtocol::TCustomLineProtocol(TProtocolProperties* properties) : TProtocol(properties) {}

void TCustomLineProtocol::ProcessData(const char* data, quint32 size)
{
  const auto alive = AliveToken();
  TProtocol::ProcessData(data, size);
  if (!*alive || !data || size == 0)
    return;
  FBuffer.append(data, qsizetype(size));
  if (FScanning) {
    // Bytes handed in while a line is being processed (a handler that
    // pumps events): the running scan picks them up.
    FMoreInput = true;
    return;
  }
  FScanning = true;
  const TScanGuard guard{FScanning, alive};
  do {
    FMoreInput = false;
    const quint64 resets = FResetCount;
    ProcessStream();
    if (!*alive)
      return;
    // A reset during the scan leaves only newer bytes, so a rescan runs just when some exist.
    if (resets != FResetCount)
      FMoreInput = !FBuffer.isEmpty();
  } while (FMoreInput);
  // The check comes after scanning, so only a leftover without a complete line can exceed the cap;
  // ReceiveOverflow then lets a descendant skip the rest of the dropped line.
  if (FBuffer.size() > MaxReceiveBufferSize) {
    LOG4CXX_WARN(Logger(), "Receive buffer overflow: " << FBuffer.size() << " bytes without a complete line dropped");
    FBuffer.clear();
    ReceiveOverflow();
  }
}

void TCustomLineProtocol::ResetBuffers()
{
  FBuffer.clear();
  ++FResetCount;
}

void TCustomLineProtocol::ProcessLine(const char* line)
{
  if (FOnLine)
    FOnLine(this, line);
}

// The base has no framing and discards everything received.
void TCustomLineProtocol::ProcessStream() { FBuffer.clear(); }

int TCustomLineProtocol::StoreHeader(char*) { return 0; }

int TCustomLineProtocol::StoreTrailer(char*) { return 0; }

void TCustomLineProtocol::ReceiveOverflow() {}

// The buffer must hold header, size data bytes, the checksum and the trailer. The checksum covers
// only the data. For example, an enclosed line with 5 data bytes and a 2-byte checksum before the
// trailer takes 1 + 5 + 2 + 1 = 9 bytes.
void TCustomLineProtocol::PrepareSendBuffer(const char* data, char* buffer, quint32 size)
{
  Q_ASSERT(buffer);
  char* p = buffer;
  p += StoreHeader(p);
  if (size > 0)
    std::memcpy(p, data, size);
  p += size;
  if (FChecksumPosition == lcpBeforeTrailer) {
    ComputeChecksum(data, size, p);
    p += ChecksumLength();
  }
  p += StoreTrailer(p);
  if (FChecksumPosition == lcpAfterTrailer) {
    ComputeChecksum(data, size, p);
    p += ChecksumLength();
  }
}

// The result tells the scan whether it may go on: false once the object is gone or the buffers
// were reset. A dropped line returns true. A line with length 10 and a 2-byte checksum has an
// 8-byte payload, whose checksum must equal its last 2 bytes. With any other checksum position,
// the whole line is delivered unchecked.
bool TCustomLineProtocol::PreprocessLine(const char* line, qsizetype length)
{
  const auto alive = AliveToken();
  const quint64 resets = FResetCount;
  if (FReceiveChecksumPosition == lcpBeforeTrailer) {
    const int csLength = ReceiveChecksumLength();
    if (length < csLength)
      return true; // too short to carry its checksum
    const qsizetype payload = length - csLength;
    QByteArray scratch(csLength, '\0');
    ComputeChecksum(line, quint32(payload), scratch.data());
    if (csLength > 0 && std::memcmp(scratch.constData(), line + payload, size_t(csLength)) != 0) {
      LOG4CXX_DEBUG(Logger(), "Checksum mismatch.");
      return true;
    }
    DeliverLine(QByteArray(line, payload));
  } else {
    DeliverLine(QByteArray(line, length));
  }
  return *alive && resets == FResetCount;
}

void TCustomLineProtocol::DeliverLine(const QByteArray& line)
{
  // A line a descendant cannot digest is logged and dropped; it never stops
  // the scan or reaches the transport's event handling.
  try {
    ProcessLine(line.constData());
  } catch (const std::exception& e) {
    LOG4CXX_ERROR(Logger(), ClassName() << ": line dropped: " << e.what());
  } catch (...) {
    LOG4CXX_ERROR(Logger(), ClassName() << ": line dropped");
  }
}

// The count is clamped, so consuming more than is buffered just empties it.
void TCustomLineProtocol::Consume(qsizetype count) { FBuffer.remove(0, qMin(count, FBuffer.size())); }

// --- enclosed lines ---

TCustomEnclosedLineProtocol::TCustomEnclosedLineProtocol(TProtocolProperties* properties)
  : TCustomLineProtocol(properties)
{
  // The overhead is the one start and one end character that StoreHeader and StoreTrailer write.
  SetFrameOverhead(2);
}

void TCustomEnclosedLineProtocol::ProcessStream()
{
  // Scan a shared copy: bytes appended while a line is processed do not
  // move what is being scanned.
  const QByteArray data = FBuffer;
  // Bytes before the first start character can never form a line and are dropped by the final
  // Consume. With no start character at all, the whole buffer goes.
  qsizetype start = data.indexOf(FStartChar);
  while (start >= 0) {
    const qsizetype end = data.indexOf(FEndChar, start + 1);
    if (end < 0)
      break; // unfinished line
    if (!PreprocessLine(data.constData() + start + 1, end - start - 1))
      return;
    start = data.indexOf(FStartChar, end + 1);
  }
  // The remainder from an unfinished line's start character is kept. With '<' and '>' as start and
  // end, "xx<ab><c" delivers "ab" and keeps "<c".
  Consume(start < 0 ? data.size() : start);
}

int TCustomEnclosedLineProtocol::StoreHeader(char* buffer)
{
  *buffer = FStartChar;
  return 1;
}

int TCustomEnclosedLineProtocol::StoreTrailer(char* buffer)
{
  *buffer = FEndChar;
  return 1;
}

// --- line-break lines ---

TCustomLineBreakLineProtocol::TCustomLineBreakLineProtocol(TProtocolProperties* properties)
  : TCustomLineProtocol(properties)
{
  SetFrameOverhead(2);
}

void TCustomLineBreakLineProtocol::ResetBuffers()
{
  // The skip and discard state goes too, so none of it eats bytes of the new stream.
  TCustomLineProtocol::ResetBuffers();
  FSkipLF = false;
  FSkipBytes = 0;
  FDiscarding = false;
}

void TCustomLineBreakLineProtocol::ProcessStream()
{
  const QByteArray data = FBuffer;
  const char* d = data.constData();
  const qsizetype n = data.size();
  qsizetype pos = 0;
  // For example, "ab\r" then "\ncd\n": the first call delivers "ab" and sets FSkipLF, and the
  // second skips the LF and delivers "cd". An LF right after a complete line gives an empty line.
  while (pos < n) {
    if (FSkipLF) {
      FSkipLF = false;
      if (d[pos] == '\n') {
        ++pos;
        continue;
      }
    }
    if (FSkipBytes > 0) {
      // An after-trailer checksum may be split across receives; the rest of it is skipped next
      // time.
      const qsizetype skip = qMin<qsizetype>(FSkipBytes, n - pos);
      pos += skip;
      FSkipBytes -= int(skip);
      continue;
    }
    qsizetype end = pos;
    while (end < n && d[end] != '\r' && d[end] != '\n')
      ++end;
    if (end == n)
      break; // unfinished line
    qsizetype next = end + 1;
    if (d[end] == '\r') {
      if (next < n) {
        if (d[next] == '\n')
          ++next;
      } else {
        FSkipLF = true; // its LF may come with the next receive
      }
    }
    // The skip count is set before delivery and covers the checksum that follows this line's
    // terminator.
    FSkipBytes = ReceiveChecksumPosition() == lcpAfterTrailer ? ReceiveChecksumLength() : 0;
    const bool discard = FDiscarding;
    // Only the first line after an overflow is discarded, because it is the tail of the dropped
    // bytes.
    FDiscarding = false;
    const qsizetype lineStart = pos;
    pos = next;
    if (!discard && !PreprocessLine(d + lineStart, end - lineStart))
      return;
  }
  // Everything up to the start of an unfinished line is consumed, including skipped checksum
  // bytes.
  Consume(pos);
}

int TCustomLineBreakLineProtocol::StoreTrailer(char* buffer)
{
  buffer[0] = '\r';
  buffer[1] = '\n';
  // CR LF is two bytes, matching the frame overhead set in the constructor.
  return 2;
}

void TCustomLineBreakLineProtocol::ReceiveOverflow()
{
  // The next terminator ends the dropped line, not a new one.
  FDiscarding = true;
  FSkipLF = false;
  FSkipBytes = 0;
}
