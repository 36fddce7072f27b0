#pragma once
// The chunked stream as a binary file, all numbers little-endian.
//
// File header (32 bytes): "BDF1", total length of the file (header
// included), 0x00010000, Format, 0, FileFormatVersion, 8 bytes 0.
// Sub-chunk: "CHNK", Id (32 bits), Length of the whole chunk with its
// 12-byte header, then its content (values and further sub-chunks).
// Values: Boolean and Byte 1 byte, Word 2, Integer, Cardinal and Single 4,
// Int64, Double, Real and DateTime 8 (days since 1899-12-30 as a double),
// Currency 8 (amount × 10000 as a 64-bit integer), Extended 10 (80-bit),
// String a 32-bit byte count and single-byte text (Windows-1252), WideString
// a 32-bit count of 16-bit units and the units, GUID a String of its
// 38-character text in braces, Data the bytes unchanged.
//
// A created stream is written from position 0; the header is put in front
// when the object is destroyed. Sub-chunks are recognised by number only.
#include "ChunkedStream.h"

#include <QFile>
#include <memory>
#include <vector>

struct TBDFChunkHeader {
  char Magic[4] = {0, 0, 0, 0};
  qint32 Id = 0;
  qint32 Length = 0;
};

struct TBDFFileHeader {
  qint32 TotalLength = 0;
  qint32 Format = 0;
  qint32 FileFormatVersion = 0;
};

class TBDFStream : public TChunkedStream {
public:
  TBDFStream(QIODevice* stream, TChunkedStreamStatus status);
  // Puts the header in front of a created stream (or updates the length of
  // an opened one); the stream itself stays the caller's.
  ~TBDFStream() override;
  MV_CHUNKED_STREAM_USING

  void CreateHeader(qint32 format);
  void SetFormat(qint32 format);
  void SetFileFormatVersion(qint32 version);
  const TBDFFileHeader& FileHeader() const { return FHeader; }
  const TBDFChunkHeader& GetCurrentChunk() const { return FCurrentChunk; }

  bool BeginReadSubChunk() override;
  bool BeginReadSubChunk(int id, bool skipIfNot) override;
  void BeginSubChunk(int id) override;
  void EndSubChunk() override;
  void SkipSubChunk() override;

  void ReadBool(bool& value) override;
  void ReadByte(quint8& value) override;
  void ReadCardinal(quint32& value) override;
  void ReadCurrency(double& value) override;
  void ReadData(void* buffer, qint64 count) override;
  void ReadDateTime(TDateTime& value) override;
  void ReadDouble(double& value) override;
  void ReadExtended(long double& value) override;
  void ReadInteger(qint32& value) override;
  void ReadInt64(qint64& value) override;
  void ReadReal(double& value) override;
  void ReadSingle(float& value) override;
  void ReadString(QString& value) override;
  void ReadWidestring(QString& value) override;
  void ReadWord(quint16& value) override;

  void WriteBool(bool value) override;
  void WriteByte(quint8 value) override;
  // The 32 header bytes at the current position.
  void WriteHeader() override;
  void WriteInteger(qint32 value) override;
  void WriteInt64(qint64 value) override;
  void WriteWord(quint16 value) override;
  void WriteCardinal(quint32 value) override;
  void WriteCurrency(double value) override;
  void WriteData(const void* buffer, qint64 count) override;
  void WriteSingle(float value) override;
  void WriteDateTime(TDateTime value) override;
  void WriteDouble(double value) override;
  void WriteExtended(long double value) override;
  void WriteReal(double value) override;
  void WriteString(const QString& value) override;
  void WriteWidestring(const QString& value) override;

protected:
  // Finishes the header; a derived destructor that closes its own stream runs it first.
  void Finish();

private:
  struct TSubChunkItem {
    qint64 Position;
    qint32 Length;
  };
  void ReadFileHeader();
  QByteArray HeaderBytes() const;
  template <class T>
  T ReadLE();
  template <class T>
  void WriteLE(T value);
  TBDFChunkHeader FCurrentChunk;
  TBDFFileHeader FHeader;
  std::vector<TSubChunkItem> FReadStack;
  std::vector<TSubChunkItem> FWriteStack;
  bool FFinished = false;
};

// A BDF stream over a file of its own: opened for reading
// (cssStreamOpenRead), for reading and writing (cssStreamOpenWrite), or
// created (any other status). EFOpenError-like EReadError when the file
// cannot be opened.
class TBDFFile : public TBDFStream {
public:
  TBDFFile(const QString& fileName, TChunkedStreamStatus status);
  ~TBDFFile() override;

private:
  static QIODevice* Open(const QString& fileName, TChunkedStreamStatus status);
  std::unique_ptr<QIODevice> FFile;
};

class QImage;

// Adds JPEG pictures: a 32-bit byte count, then the picture in JPEG form
// (count 0 for no picture).
class TBDFExtStream : public TBDFStream {
public:
  using TBDFStream::TBDFStream;
  void WriteJPEG(const QImage* image, int quality = 90);
  // Frees Image when FreeExisting, makes a new one when there is none, and
  // loads it from the stream (left empty for count 0).
  void ReadJPEG(std::unique_ptr<QImage>& image, bool freeExisting);
};
