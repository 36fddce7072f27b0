/*
 * Base of the chunked stream: each typed reader, writer and sub-chunk call is a no-op, so a
 * derived format overrides only what it stores. The GUID methods and the function-form readers
 * call the virtual ones and so reach those overrides. Positioning helpers accept a null device.
 * ReadBytes and WriteBytes give derived classes exact-count I/O that throws on shortfall, and two
 * free functions convert long double to and from the 10-byte extended layout.
 */
#include "ChunkedStream.h"

#include <QBuffer>
#include <algorithm>
#include <QFile>
#include <cmath>
#include <cstring>

TChunkedStream::TChunkedStream(QIODevice* stream, TChunkedStreamStatus status) : FStream(stream), FStatus(status) {}

TChunkedStream::~TChunkedStream() = default;

// The begin-read calls report success, so code written against the base carries on as if the chunk
// were found.
bool TChunkedStream::BeginReadSubChunk() { return true; }
bool TChunkedStream::BeginReadSubChunk(int, bool) { return true; }
bool TChunkedStream::BeginReadSubChunk(const QString&, bool) { return true; }
void TChunkedStream::BeginSubChunk(int) {}
void TChunkedStream::BeginSubChunk(const QString&) {}
void TChunkedStream::EndSubChunk() {}
void TChunkedStream::SkipSubChunk() {}

void TChunkedStream::ReadBool(bool&) {}
void TChunkedStream::ReadByte(quint8&) {}
void TChunkedStream::ReadCardinal(quint32&) {}
void TChunkedStream::ReadCurrency(double&) {}
void TChunkedStream::ReadData(void*, qint64) {}
void TChunkedStream::ReadDateTime(TDateTime&) {}
void TChunkedStream::ReadDouble(double&) {}
void TChunkedStream::ReadExtended(long double&) {}
void TChunkedStream::ReadInteger(qint32&) {}
void TChunkedStream::ReadInt64(qint64&) {}
void TChunkedStream::ReadReal(double&) {}
void TChunkedStream::ReadSingle(float&) {}
void TChunkedStream::ReadString(QString&) {}
void TChunkedStream::ReadWidestring(QString&) {}
void TChunkedStream::ReadWord(quint16&) {}

void TChunkedStream::ReadGuid(QUuid& value)
{
  QString text;
  ReadString(text);
  const QUuid id(text);
  // A null QUuid comes both from unparsable text and from the null GUID's own text; only the first
  // throws.
  if (id.isNull() && text != QUuid().toString(QUuid::WithBraces))
    throw EConvertError(QStringLiteral("'%1' ist keine gültige GUID").arg(text));
  value = id;
}

void TChunkedStream::WriteBool(bool) {}
void TChunkedStream::WriteByte(quint8) {}
void TChunkedStream::WriteHeader() {}
void TChunkedStream::WriteInteger(qint32) {}
void TChunkedStream::WriteInt64(qint64) {}
void TChunkedStream::WriteWord(quint16) {}
void TChunkedStream::WriteCardinal(quint32) {}
void TChunkedStream::WriteCurrency(double) {}
void TChunkedStream::WriteData(const void*, qint64) {}
void TChunkedStream::WriteSingle(float) {}
void TChunkedStream::WriteDateTime(TDateTime) {}
void TChunkedStream::WriteDouble(double) {}
void TChunkedStream::WriteExtended(long double) {}
void TChunkedStream::WriteReal(double) {}
void TChunkedStream::WriteString(const QString&) {}
void TChunkedStream::WriteWidestring(const QString&) {}

void TChunkedStream::WriteGuid(const QUuid& value)
{
  // Braced upper-case text; the QUuid parser in ReadGuid accepts either case.
  WriteString(value.toString(QUuid::WithBraces).toUpper());
}

// Value-initialised, so an override that does nothing, as in the base, yields 0, false or an empty
// value.
#define MV_FUNCTION_FORM(Type, Name)                                                                                 \
  Type TChunkedStream::Name()                                                                                        \
  {                                                                                                                  \
    Type v{};                                                                                                        \
    Name(v);                                                                                                         \
    return v;                                                                                                        \
  }
MV_FUNCTION_FORM(bool, ReadBool)
MV_FUNCTION_FORM(quint8, ReadByte)
MV_FUNCTION_FORM(quint32, ReadCardinal)
MV_FUNCTION_FORM(double, ReadCurrency)
MV_FUNCTION_FORM(TDateTime, ReadDateTime)
MV_FUNCTION_FORM(double, ReadDouble)
MV_FUNCTION_FORM(long double, ReadExtended)
MV_FUNCTION_FORM(qint32, ReadInteger)
MV_FUNCTION_FORM(qint64, ReadInt64)
MV_FUNCTION_FORM(double, ReadReal)
MV_FUNCTION_FORM(QUuid, ReadGuid)
MV_FUNCTION_FORM(float, ReadSingle)
MV_FUNCTION_FORM(QString, ReadString)
MV_FUNCTION_FORM(QString, ReadWidestring)
MV_FUNCTION_FORM(quint16, ReadWord)
#undef MV_FUNCTION_FORM

void TChunkedStream::Clear()
{
  if (!FStream)
    return;
  // A buffer and a file are truncated; any other device is only rewound and keeps its content.
  if (auto* buffer = qobject_cast<QBuffer*>(FStream)) {
    buffer->seek(0);
    buffer->buffer().clear();
  } else if (auto* file = qobject_cast<QFileDevice*>(FStream)) {
    file->seek(0);
    file->resize(0);
  }
  FStream->seek(0);
}

qint64 TChunkedStream::StreamSize() const
{
  return FStream ? FStream->size() : 0;
}

bool TChunkedStream::Eof() const
{
  // No device counts as being at the end.
  return !FStream || FStream->pos() >= FStream->size();
}

qint64 TChunkedStream::GetStreamPosition() const
{
  return FStream ? FStream->pos() : 0;
}

qint64 TChunkedStream::GetLength(qint64 fromPos) const
{
  // Absolute, so either order works: position 100 and FromPos 130 give 30.
  return std::abs(GetStreamPosition() - fromPos);
}

void TChunkedStream::Seek(qint64 pos)
{
  // Not clamped, unlike SetStreamPosition.
  if (FStream)
    FStream->seek(pos);
}

void TChunkedStream::SetStreamPosition(qint64 pos)
{
  // With size 50, position 80 becomes 50 and -5 becomes 0.
  if (FStream)
    FStream->seek(std::clamp<qint64>(pos, 0, FStream->size()));
}

void TChunkedStream::Skip(qint64 count)
{
  SetStreamPosition(GetStreamPosition() + count);
}

void TChunkedStream::GotoEnd()
{
  if (FStream)
    FStream->seek(FStream->size());
}

void TChunkedStream::ReadBytes(void* buffer, qint64 count)
{
  // Zero and negative counts do nothing, even without a device.
  if (count <= 0)
    return;
  // A short read throws; the message gives the position after the partial read.
  if (!FStream || FStream->read(static_cast<char*>(buffer), count) != count)
    throw EReadError(QStringLiteral("Lesefehler: %1 Bytes erwartet an Position %2").arg(count).arg(GetStreamPosition()));
}

void TChunkedStream::WriteBytes(const void* buffer, qint64 count)
{
  if (count <= 0)
    return;
  if (!FStream || FStream->write(static_cast<const char*>(buffer), count) != count)
    throw EWriteStreamError(QStringLiteral("Fehler beim Schreiben des Datenstroms: %1")
                              .arg(FStream ? FStream->errorString() : QStringLiteral("kein Datenstrom")));
}

// Bytes 0 to 7 hold the mantissa, low byte first; bytes 8 and 9 hold the sign and a 15-bit
// exponent biased by 16383. For 1.0, frexp gives 0.5 and exponent 1, so biased is 0x3FFF and the
// mantissa 0.5 × 2^64 = 0x8000000000000000. The bytes are seven 0x00, then 0x80, 0xFF, 0x3F.
void ExtendedToBytes(long double value, unsigned char out[10])
{
  std::memset(out, 0, 10);
  quint16 signExp = 0;
  quint64 mantissa = 0;
  if (std::signbit(value))
    signExp = 0x8000;
  const long double a = std::fabs(value);
  if (std::isnan(a)) {
    signExp |= 0x7FFF;
    // A NaN is written with the top two mantissa bits set; its payload is not kept.
    mantissa = 0xC000000000000000ULL;
  } else if (std::isinf(a)) {
    signExp |= 0x7FFF;
    mantissa = 0x8000000000000000ULL;
  } else if (a != 0) {
    int exp = 0;
    // frac lies in [0.5, 1), so frac × 2^64 sets the explicit integer bit and still fits in 64
    // bits.
    const long double frac = std::frexp(a, &exp); // a = frac * 2^exp, frac in [0.5, 1)
    int biased = exp - 1 + 16383;
    if (biased <= 0) {
      // Too small for a normal number: a denormal (or 0).
      mantissa = quint64(std::ldexp(a, 16382 + 63));
      biased = 0;
    } else if (biased >= 0x7FFF) {
      biased = 0x7FFF;
      mantissa = 0x8000000000000000ULL;
    } else {
      mantissa = quint64(std::ldexp(frac, 64));
    }
    signExp |= quint16(biased);
  }
  for (int i = 0; i < 8; ++i)
    out[i] = (unsigned char)(mantissa >> (8 * i));
  out[8] = (unsigned char)(signExp & 0xFF);
  out[9] = (unsigned char)(signExp >> 8);
}

long double BytesToExtended(const unsigned char in[10])
{
  quint64 mantissa = 0;
  for (int i = 7; i >= 0; --i)
    mantissa = (mantissa << 8) | in[i];
  const quint16 signExp = quint16(in[8] | (in[9] << 8));
  const bool negative = signExp & 0x8000;
  const int exp = signExp & 0x7FFF;
  long double value;
  // For exponent 0x7FFF the integer bit is shifted out, so a zero fraction is infinity and any
  // other value NaN. Exponent 0 uses the fixed denormal scale; otherwise the mantissa is scaled by
  // 2^(exp − 16383 − 63), so 0x8000000000000000 with 0x3FFF gives 2^63 × 2^−63 = 1.
  if (exp == 0x7FFF)
    value = (mantissa << 1) == 0 ? HUGE_VALL : std::nanl("");
  else if (exp == 0)
    value = std::ldexp((long double)mantissa, -16382 - 63);
  else
    value = std::ldexp((long double)mantissa, exp - 16383 - 63);
  // The sign is applied last, so a stored −0.0 reads back as −0.0.
  return negative ? -value : value;
}
