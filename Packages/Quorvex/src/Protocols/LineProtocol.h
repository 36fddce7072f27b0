#pragma once
// Line framings over the protocol base: lines enclosed by a start and an end
// character, and lines ended by a line break; with an optional checksum per
// line.
//
// Received bytes are appended to a receive buffer that persists across
// receives, so an unfinished line waits for the next bytes. The buffer is
// capped (MaxReceiveBufferSize): an unfinished line that grows beyond it is
// garbage from a device gone wild; it is dropped and logged on
// "LineProtocol", and the connection goes on with the next line.
#include "Protocol.h"

enum TLineChecksumPosition { lcpNone = 0, lcpBeforeTrailer = 1, lcpAfterTrailer = 2 };

// (Sender, Line): Line is a NUL-terminated 8-bit text, valid only during the call.
using TNewLineEvent = TMethodEvent<TProtocol*, const char*>;

class TCustomLineProtocol : public TProtocol {
  MV_CLASS(TCustomLineProtocol, TProtocol)
public:
  static constexpr int MaxReceiveBufferSize = 64 * 1024;

  explicit TCustomLineProtocol(TProtocolProperties* properties = nullptr);

  static QString Caption() { return QStringLiteral("LineProtocol"); }

  void ProcessData(const char* data, quint32 size) override;
  void ResetBuffers() override;

  const TNewLineEvent& OnLine() const { return FOnLine; }
  void SetOnLine(const TNewLineEvent& handler) { FOnLine = handler; }
  TLineChecksumPosition ChecksumPosition() const { return FChecksumPosition; }
  void SetChecksumPosition(TLineChecksumPosition value) { FChecksumPosition = value; }
  TLineChecksumPosition ReceiveChecksumPosition() const { return FReceiveChecksumPosition; }
  void SetReceiveChecksumPosition(TLineChecksumPosition value) { FReceiveChecksumPosition = value; }

  // The bytes kept for the next receive (an unfinished line).
  const QByteArray& ReceiveBuffer() const { return FBuffer; }

  // One complete line (a NUL-terminated copy, freed when the call returns);
  // the base calls OnLine. May send; must not reset the buffers.
  virtual void ProcessLine(const char* line);

protected:
  // Cuts the receive buffer into lines; the base consumes everything.
  virtual void ProcessStream();
  // Write the frame's header and trailer; return the bytes written.
  virtual int StoreHeader(char* buffer);
  virtual int StoreTrailer(char* buffer);
  // Called when the buffer overflowed and was dropped.
  virtual void ReceiveOverflow();

  void PrepareSendBuffer(const char* data, char* buffer, quint32 size) override;

  // Line delivery: checks the receive checksum and hands the line to
  // ProcessLine. False when the instance was freed or its buffers were reset
  // meanwhile: the scan must stop without touching the buffer.
  bool PreprocessLine(const char* line, qsizetype length);
  // ProcessLine, with exceptions logged and swallowed.
  void DeliverLine(const QByteArray& line);
  // Removes the first Count bytes of the buffer (those the scan consumed).
  void Consume(qsizetype count);

  QByteArray FBuffer;

private:
  TNewLineEvent FOnLine;
  TLineChecksumPosition FChecksumPosition = lcpNone;
  TLineChecksumPosition FReceiveChecksumPosition = lcpNone;
  quint64 FResetCount = 0;
  bool FScanning = false;
  bool FMoreInput = false;
};

// Lines between StartChar and EndChar (both NUL until the descendant sets
// them). Bytes outside start..end are dropped; a start character inside a
// line is an ordinary byte. Sending: StartChar, payload, [checksum], EndChar, [checksum].
class TCustomEnclosedLineProtocol : public TCustomLineProtocol {
  MV_CLASS(TCustomEnclosedLineProtocol, TCustomLineProtocol)
public:
  explicit TCustomEnclosedLineProtocol(TProtocolProperties* properties = nullptr);

  char StartChar() const { return FStartChar; }
  void SetStartChar(char value) { FStartChar = value; }
  char EndChar() const { return FEndChar; }
  void SetEndChar(char value) { FEndChar = value; }

protected:
  void ProcessStream() override;
  int StoreHeader(char* buffer) override;
  int StoreTrailer(char* buffer) override;

private:
  char FStartChar = 0;
  char FEndChar = 0;
};

// Lines ended by CR, LF or CR LF; an LF right after a CR belongs to that CR
// even when it arrives with the next receive. Sending appends CR LF. With a
// receive checksum after the trailer, those bytes are skipped, never taken
// into the next line.
class TCustomLineBreakLineProtocol : public TCustomLineProtocol {
  MV_CLASS(TCustomLineBreakLineProtocol, TCustomLineProtocol)
public:
  explicit TCustomLineBreakLineProtocol(TProtocolProperties* properties = nullptr);
  void ResetBuffers() override;

protected:
  void ProcessStream() override;
  int StoreTrailer(char* buffer) override;
  void ReceiveOverflow() override;

private:
  bool FSkipLF = false;      // the last line ended with a CR at the end of a receive
  int FSkipBytes = 0;        // checksum bytes after the trailer still to skip
  bool FDiscarding = false;  // dropping the rest of an over-long line
};
