/*
 * Converts a serial port's settings between the TSerialConfig record, a live TSerial and the
 * 95-character text form. ConfigToStr writes the signature, each field as zero-padded decimal
 * digits at a fixed offset, then a three-digit checksum. StrToConfig checks signature and checksum
 * before reading fields at the same offsets, so offsets in both functions must change together.
 * TSerial's GetConfig and SetConfig copy between port fields and record, and its text methods
 * forward here.
 */
#include "SerialConfig.h"

namespace {

// A longer number keeps its leftmost digits: Field(9600, 6) gives "009600", Field(1234567, 6)
// gives "123456".
QString Field(qint64 value, int width)
{
  QString s = QString::number(value);
  if (s.size() > width)
    s = s.left(width); // a longer number is cut to the field width
  return s.rightJustified(width, u'0');
}

// False when the text ends before the field or its characters are not a number.
bool ReadField(const QString& text, int pos, int width, qint64& value)
{
  if (pos + width > text.size())
    return false;
  bool ok = false;
  value = text.mid(pos, width).toLongLong(&ok);
  return ok;
}

// XORs the character codes before the checksum field; for the ASCII text ConfigToStr writes, the
// result stays below 128 and fits three digits.
int Checksum(const QString& text)
{
  int x = 0;
  for (int i = 0; i < 92 && i < text.size(); ++i)
    x ^= text[i].unicode();
  return x;
}

} // namespace

namespace SerialConfigText {

QString ConfigToStr(const TSerialConfig& c)
{
  if (!c.Valid)
    return {};
  QString s = QStringLiteral("QSV1");
  s += Field(c.COMPort, 3);
  s += Field(c.Baudrate, 6);
  s += Field(c.DataBits, 1);
  s += Field(c.ParityBit, 1);
  s += Field(c.StopBits, 1);
  s += Field(c.BufSizeTrm, 8);
  s += Field(c.BufSizeRec, 8);
  for (bool b : {c.HandshakeRtsCts, c.HandshakeDtrDsr, c.HandshakeXOnXOff, c.RTSActive, c.DTRActive})
    s += b ? u'1' : u'0';
  s += Field(c.XOnChar, 3);
  s += Field(c.XOffChar, 3);
  s += Field(c.XOffLimit, 8);
  s += Field(c.XOnLimit, 8);
  s += Field(c.ErrorChar, 3);
  s += Field(c.EofChar, 3);
  s += Field(c.EventChar, 3);
  for (bool b : {c.ContinueOnXOff, c.UseErrorChar, c.EliminateNullChar, c.AbortOnError})
    s += b ? u'1' : u'0';
  s += Field(c.RecTimeOut, 10);
  s += Field(c.TrmTimeOut, 10);
  // Covers positions 0..91 just written, making the text exactly 95 characters.
  s += Field(Checksum(s), 3);
  return s;
}

TSerialConfig StrToConfig(const QString& text, TSerialConfig c)
{
  c.Valid = false;
  if (text.size() <= 4 || !text.startsWith(QStringLiteral("QSV1")))
    return c;
  qint64 v = 0;
  // Checked before any field, so a text shorter than 95 characters or with one changed character
  // among the first 92 is rejected; characters past 95 are never read.
  if (!ReadField(text, 92, 3, v) || v != Checksum(text))
    return c;
  auto intField = [&](int pos, int width, int& out) {
    if (!ReadField(text, pos, width, v))
      return false;
    out = int(v);
    return true;
  };
  // Limit is exclusive: the enum fields accept 0..4 or 0..2, the characters 0..255.
  auto byteField = [&](int pos, int width, quint8& out, int limit) {
    if (!ReadField(text, pos, width, v) || v < 0 || v >= limit)
      return false;
    out = quint8(v);
    return true;
  };
  // Any digit above 0 reads as true.
  auto boolField = [&](int pos, bool& out) {
    if (!ReadField(text, pos, 1, v))
      return false;
    out = v > 0;
    return true;
  };
  if (!intField(4, 3, c.COMPort))
    return c;
  if (!ReadField(text, 7, 6, v) || v < 50 || v > 921600)
    return c;
  c.Baudrate = int(v);
  if (!byteField(13, 1, c.DataBits, 5) || !byteField(14, 1, c.ParityBit, 5) || !byteField(15, 1, c.StopBits, 3))
    return c;
  if (!intField(16, 8, c.BufSizeTrm) || !intField(24, 8, c.BufSizeRec))
    return c;
  if (!boolField(32, c.HandshakeRtsCts) || !boolField(33, c.HandshakeDtrDsr) || !boolField(34, c.HandshakeXOnXOff) ||
      !boolField(35, c.RTSActive) || !boolField(36, c.DTRActive))
    return c;
  if (!byteField(37, 3, c.XOnChar, 256) || !byteField(40, 3, c.XOffChar, 256))
    return c;
  if (!intField(43, 8, c.XOffLimit) || !intField(51, 8, c.XOnLimit))
    return c;
  if (!byteField(59, 3, c.ErrorChar, 256) || !byteField(62, 3, c.EofChar, 256) || !byteField(65, 3, c.EventChar, 256))
    return c;
  if (!boolField(68, c.ContinueOnXOff) || !boolField(69, c.UseErrorChar) || !boolField(70, c.EliminateNullChar) ||
      !boolField(71, c.AbortOnError))
    return c;
  if (!intField(72, 10, c.RecTimeOut) || !intField(82, 10, c.TrmTimeOut))
    return c;
  c.Valid = true;
  return c;
}

} // namespace SerialConfigText

// Always marks the record valid, so ConfigToStr of the result is never empty.
TSerialConfig TSerial::GetConfig() const
{
  TSerialConfig c;
  c.Valid = true;
  c.COMPort = FCOMPort;
  c.Baudrate = FBaudrate;
  c.DataBits = FDataBits;
  c.ParityBit = quint8(FParityBit);
  c.StopBits = FStopBits;
  c.BufSizeTrm = FBufSizeTrm;
  c.BufSizeRec = FBufSizeRec;
  c.HandshakeRtsCts = FHandshakeRtsCts;
  c.HandshakeDtrDsr = FHandshakeDtrDsr;
  c.HandshakeXOnXOff = FHandshakeXOnXOff;
  c.RTSActive = FRTSActive;
  c.DTRActive = FDTRActive;
  c.XOnChar = FXOnChar;
  c.XOffChar = FXOffChar;
  c.XOffLimit = FXOffLimit;
  c.XOnLimit = FXOnLimit;
  c.ErrorChar = FErrorChar;
  c.EofChar = FEofChar;
  c.EventChar = FEventChar;
  c.ContinueOnXOff = FContinueOnXOff;
  c.UseErrorChar = FUseErrorChar;
  c.EliminateNullChar = FEliminateNullChar;
  c.AbortOnError = FAbortOnError;
  c.RecTimeOut = FRecTimeOut;
  c.TrmTimeOut = FTrmTimeOut;
  return c;
}

// Goes through the setters so their checks and clamps apply; qMin brings enum values past the last
// ordinal down to it, so DataBits 7 becomes db_8.
void TSerial::SetConfig(const TSerialConfig& c)
{
  if (!c.Valid)
    return;
  SetCOMPort(c.COMPort);
  SetBaudrate(c.Baudrate);
  SetDataBits(TDataBits(qMin<int>(c.DataBits, db_8)));
  SetParityBit(TParityBit(qMin<int>(c.ParityBit, int(TParityBit::space))));
  SetStopBits(TStopBits(qMin<int>(c.StopBits, sb_2)));
  SetBufSizeTrm(c.BufSizeTrm);
  SetBufSizeRec(c.BufSizeRec);
  SetHandshakeRtsCts(c.HandshakeRtsCts);
  SetHandshakeDtrDsr(c.HandshakeDtrDsr);
  SetHandshakeXOnXOff(c.HandshakeXOnXOff);
  SetRTSActive(c.RTSActive);
  SetDTRActive(c.DTRActive);
  SetXOnChar(c.XOnChar);
  SetXOffChar(c.XOffChar);
  SetXOffLimit(c.XOffLimit);
  SetXOnLimit(c.XOnLimit);
  SetErrorChar(c.ErrorChar);
  SetEofChar(c.EofChar);
  SetEventChar(c.EventChar);
  SetContinueOnXOff(c.ContinueOnXOff);
  SetUseErrorChar(c.UseErrorChar);
  SetEliminateNullChar(c.EliminateNullChar);
  SetAbortOnError(c.AbortOnError);
  SetRecTimeOut(c.RecTimeOut);
  SetTrmTimeOut(c.TrmTimeOut);
}

QString TSerial::ConfigToStr(const TSerialConfig& config) const { return SerialConfigText::ConfigToStr(config); }

// Starts from the current settings; a text that fails partway yields an invalid record, which
// SetConfig ignores.
TSerialConfig TSerial::StrToConfig(const QString& text) const { return SerialConfigText::StrToConfig(text, GetConfig()); }
