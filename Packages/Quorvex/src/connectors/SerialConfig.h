#pragma once
// The settings record of a serial port and its fixed-width text form
// ("QSV1", 95 characters, with a checksum), for keeping a port's complete
// settings in one text.
#include "Serial.h"

struct TSerialConfig {
  bool Valid = false;
  int COMPort = 0;
  int Baudrate = 9600;
  quint8 DataBits = db_8;
  quint8 ParityBit = 0;
  quint8 StopBits = sb_1;
  int BufSizeTrm = 16384;
  int BufSizeRec = 16384;
  bool HandshakeRtsCts = false, HandshakeDtrDsr = false, HandshakeXOnXOff = false, RTSActive = false, DTRActive = false;
  quint8 XOnChar = 17, XOffChar = 19;
  int XOffLimit = 8192;
  int XOnLimit = 512;
  quint8 ErrorChar = 63, EofChar = 26, EventChar = 13;
  bool ContinueOnXOff = false, UseErrorChar = false, EliminateNullChar = false, AbortOnError = false;
  int RecTimeOut = 0;
  int TrmTimeOut = 0;

  bool operator==(const TSerialConfig&) const = default;
};

namespace SerialConfigText {
inline constexpr int Length = 95;
// The text of a valid record; empty for an invalid one.
QString ConfigToStr(const TSerialConfig& config);
// Reads Text into a copy of Start (its flag cleared): valid only when the
// signature, the checksum and every field are right. Fields read before a
// failure keep their new values.
TSerialConfig StrToConfig(const QString& text, TSerialConfig start);
} // namespace SerialConfigText
