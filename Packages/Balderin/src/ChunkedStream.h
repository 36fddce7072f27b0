#pragma once
// Typed values in a byte stream, optionally grouped into nested sub-chunks
// that a reader recognises by name or number and can skip. The stream
// belongs to the caller and must allow seeking (a file or a buffer).
//
// The base class does nothing; TSimpleStringConfigStream writes readable
// text, TBDFStream a binary file (see there).
#include "Classes.h"
#include "DateTimeTools.h"

#include <QIODevice>
#include <QString>
#include <QUuid>

// Raised when a read finds fewer bytes than the value needs, and when a
// stream cannot be written.
class EReadError : public Exception {
public:
  using Exception::Exception;
};
class EWriteStreamError : public Exception {
public:
  using Exception::Exception;
};

enum TChunkedStreamStatus {
  cssNoStream,
  cssStreamCreate,    // a new stream is being written
  cssStreamOpenRead,
  cssStreamOpenWrite,
  cssSimpleStream,
};

class TChunkedStream : public TObject {
public:
  TChunkedStream(QIODevice* stream, TChunkedStreamStatus status);
  ~TChunkedStream() override;

  TChunkedStreamStatus Status() const { return FStatus; }
  QIODevice* Stream() const { return FStream; }

  virtual bool BeginReadSubChunk();
  virtual bool BeginReadSubChunk(int id, bool skipIfNot);
  virtual bool BeginReadSubChunk(const QString& name, bool skipIfNot);
  virtual void BeginSubChunk(int id);
  virtual void BeginSubChunk(const QString& name);
  virtual void EndSubChunk();
  virtual void SkipSubChunk();

  virtual void ReadBool(bool& value);
  virtual void ReadByte(quint8& value);
  virtual void ReadCardinal(quint32& value);
  // Money with four decimals.
  virtual void ReadCurrency(double& value);
  virtual void ReadData(void* buffer, qint64 count);
  virtual void ReadDateTime(TDateTime& value);
  virtual void ReadDouble(double& value);
  virtual void ReadExtended(long double& value);
  virtual void ReadInteger(qint32& value);
  virtual void ReadInt64(qint64& value);
  virtual void ReadReal(double& value);
  virtual void ReadGuid(QUuid& value);
  virtual void ReadSingle(float& value);
  // Single-byte text (Windows-1252).
  virtual void ReadString(QString& value);
  // Unicode text.
  virtual void ReadWidestring(QString& value);
  virtual void ReadWord(quint16& value);

  virtual void WriteBool(bool value);
  virtual void WriteByte(quint8 value);
  virtual void WriteHeader();
  virtual void WriteInteger(qint32 value);
  virtual void WriteInt64(qint64 value);
  virtual void WriteGuid(const QUuid& value);
  virtual void WriteWord(quint16 value);
  virtual void WriteCardinal(quint32 value);
  virtual void WriteCurrency(double value);
  virtual void WriteData(const void* buffer, qint64 count);
  virtual void WriteSingle(float value);
  virtual void WriteDateTime(TDateTime value);
  virtual void WriteDouble(double value);
  virtual void WriteExtended(long double value);
  virtual void WriteReal(double value);
  virtual void WriteString(const QString& value);
  virtual void WriteWidestring(const QString& value);

  // Function forms of the readers.
  bool ReadBool();
  quint8 ReadByte();
  quint32 ReadCardinal();
  double ReadCurrency();
  TDateTime ReadDateTime();
  double ReadDouble();
  long double ReadExtended();
  qint32 ReadInteger();
  qint64 ReadInt64();
  double ReadReal();
  QUuid ReadGuid();
  float ReadSingle();
  QString ReadString();
  QString ReadWidestring();
  quint16 ReadWord();

  // Position 0, size 0.
  void Clear();
  // End of the stream (EOF is taken by the C library).
  bool Eof() const;
  qint64 GetStreamPosition() const;
  // The distance between the current position and FromPos.
  qint64 GetLength(qint64 fromPos) const;
  void Seek(qint64 pos);
  // A position beyond the end is set to the end.
  void SetStreamPosition(qint64 pos);
  void Skip(qint64 count);
  void GotoEnd();

protected:
  // Exactly Count bytes or EReadError / EWriteStreamError.
  void ReadBytes(void* buffer, qint64 count);
  void WriteBytes(const void* buffer, qint64 count);
  qint64 StreamSize() const;

private:
  QIODevice* FStream;
  TChunkedStreamStatus FStatus;
};

// The readers and writers of the base, visible beside a derived class's overrides.
#define MV_CHUNKED_STREAM_USING                                                                                     \
  using TChunkedStream::BeginReadSubChunk;                                                                          \
  using TChunkedStream::BeginSubChunk;                                                                              \
  using TChunkedStream::ReadBool;                                                                                   \
  using TChunkedStream::ReadByte;                                                                                   \
  using TChunkedStream::ReadCardinal;                                                                               \
  using TChunkedStream::ReadCurrency;                                                                               \
  using TChunkedStream::ReadDateTime;                                                                               \
  using TChunkedStream::ReadDouble;                                                                                 \
  using TChunkedStream::ReadExtended;                                                                               \
  using TChunkedStream::ReadInteger;                                                                                \
  using TChunkedStream::ReadInt64;                                                                                  \
  using TChunkedStream::ReadReal;                                                                                   \
  using TChunkedStream::ReadGuid;                                                                                   \
  using TChunkedStream::ReadSingle;                                                                                 \
  using TChunkedStream::ReadString;                                                                                 \
  using TChunkedStream::ReadWidestring;                                                                             \
  using TChunkedStream::ReadWord;

// 80-bit extended floating point (sign, 15-bit exponent, 64-bit mantissa with
// explicit integer bit), little-endian, to and from the platform's long double.
void ExtendedToBytes(long double value, unsigned char out[10]);
long double BytesToExtended(const unsigned char in[10]);
