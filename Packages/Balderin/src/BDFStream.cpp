/*
 * Reads and writes BDF data: a 32-byte little-endian file header followed by nested chunks, each
 * with a 12-byte header ("CHNK", id, length including the header) and then little-endian values.
 * When writing, each chunk start is pushed on a stack and its length is patched when the chunk
 * ends. When reading, each entered chunk is pushed so it can be skipped to its end. A created
 * stream writes its body first, and Finish later puts the header in front; an opened stream
 * already has its header, and Finish rewrites only its length. TBDFFile supplies a QFile as the
 * device, and TBDFExtStream adds JPEG images.
 */
#include "BDFStream.h"

#include "AnsiCodec.h"

#include <QBuffer>
#include <QImage>
#include <QtEndian>
#include <cmath>
#include <cstring>

namespace {
// The header holds "BDF1" at offset 0, TotalLength at 4, HeaderVersion at 8, Format at 12 and
// FileFormatVersion at 20; all other bytes are zero.
constexpr qint64 HeaderSize = 32;
// The chunk header holds the magic, the id and, at offset 8, the length that EndSubChunk patches.
constexpr qint32 ChunkHeaderSize = 12;
constexpr quint32 HeaderVersion = 0x00010000;
} // namespace

// The byte order is fixed to little-endian whatever the host.
template <class T>
T TBDFStream::ReadLE()
{
  unsigned char bytes[sizeof(T)];
  ReadBytes(bytes, sizeof(T));
  return qFromLittleEndian<T>(bytes);
}

template <class T>
void TBDFStream::WriteLE(T value)
{
  unsigned char bytes[sizeof(T)];
  qToLittleEndian<T>(value, bytes);
  WriteBytes(bytes, sizeof(T));
}

TBDFStream::TBDFStream(QIODevice* stream, TChunkedStreamStatus status) : TChunkedStream(stream, status)
{
  // An Id of -1 marks that no chunk is open.
  FCurrentChunk.Id = -1;
  switch (status) {
  case cssStreamCreate:
    // A new stream writes body data from offset 0; its header is only inserted by Finish.
    Seek(0);
    CreateHeader(0);
    break;
  case cssStreamOpenRead:
  case cssStreamOpenWrite:
    // Reading the header leaves the position at 32, on the first chunk.
    Seek(0);
    ReadFileHeader();
    break;
  default:
    break;
  }
}

TBDFStream::~TBDFStream()
{
  try {
    Finish();
  } catch (const Exception&) {
    // A destructor cannot report; the stream is left as it is.
  }
}

void TBDFStream::Finish()
{
  // Finish runs only once. TBDFFile's destructor calls it while the file is still open, and this
  // flag makes the later call from the base destructor return at once.
  if (FFinished)
    return;
  FFinished = true;
  QIODevice* s = Stream();
  if (!s)
    return;
  switch (Status()) {
  case cssStreamCreate:
  case cssSimpleStream: {
    // Header in front of everything written.
    FHeader.TotalLength = qint32(s->size() + HeaderSize);
    // A simple stream gets 32 zero bytes with only TotalLength at offset 4, and no magic or
    // versions.
    if (Status() == cssSimpleStream) {
      const qint32 total = FHeader.TotalLength;
      FHeader = TBDFFileHeader();
      FHeader.TotalLength = total;
    }
    s->seek(0);
    const QByteArray content = s->readAll();
    s->seek(0);
    QByteArray all = Status() == cssSimpleStream ? QByteArray(HeaderSize, '\0') : HeaderBytes();
    if (Status() == cssSimpleStream)
      qToLittleEndian<qint32>(FHeader.TotalLength, all.data() + 4);
    all += content;
    WriteBytes(all.constData(), all.size());
    break;
  }
  case cssStreamOpenWrite: {
    // The header already stands in front; only its length changes.
    FHeader.TotalLength = qint32(s->size());
    const qint64 pos = s->pos();
    s->seek(0);
    const QByteArray header = HeaderBytes();
    WriteBytes(header.constData(), header.size());
    s->seek(pos);
    break;
  }
  default:
    break;
  }
}

void TBDFStream::ReadFileHeader()
{
  unsigned char h[HeaderSize];
  ReadBytes(h, HeaderSize);
  // Only the magic is checked. Format and FileFormatVersion are taken as stored, and the word at
  // offset 8 is not read.
  if (std::memcmp(h, "BDF1", 4) != 0)
    throw EReadError(QStringLiteral("Keine BDF-Datei (Kennung fehlt)"));
  FHeader.TotalLength = qFromLittleEndian<qint32>(h + 4);
  FHeader.Format = qFromLittleEndian<qint32>(h + 12);
  FHeader.FileFormatVersion = qFromLittleEndian<qint32>(h + 20);
}

QByteArray TBDFStream::HeaderBytes() const
{
  QByteArray h(HeaderSize, '\0');
  std::memcpy(h.data(), "BDF1", 4);
  qToLittleEndian<qint32>(FHeader.TotalLength, h.data() + 4);
  qToLittleEndian<quint32>(HeaderVersion, h.data() + 8);
  qToLittleEndian<qint32>(FHeader.Format, h.data() + 12);
  qToLittleEndian<qint32>(FHeader.FileFormatVersion, h.data() + 20);
  return h;
}

void TBDFStream::CreateHeader(qint32 format)
{
  FHeader = TBDFFileHeader();
  FHeader.Format = format;
}

void TBDFStream::SetFormat(qint32 format)
{
  FHeader.Format = format;
}

void TBDFStream::SetFileFormatVersion(qint32 version)
{
  FHeader.FileFormatVersion = version;
}

void TBDFStream::WriteHeader()
{
  const QByteArray h = HeaderBytes();
  WriteBytes(h.constData(), h.size());
}

bool TBDFStream::BeginReadSubChunk()
{
  if (Eof())
    return false;
  const qint64 pos = GetStreamPosition();
  // With fewer than 12 bytes left there is no further chunk, and the position is unchanged.
  if (StreamSize() - pos < ChunkHeaderSize)
    return false;
  TBDFChunkHeader h;
  ReadBytes(h.Magic, 4);
  h.Id = ReadLE<qint32>();
  h.Length = ReadLE<qint32>();
  // A bad magic, or a length shorter than its own header, rewinds to the start so the caller can
  // read those bytes another way.
  if (std::memcmp(h.Magic, "CHNK", 4) != 0 || h.Length < ChunkHeaderSize) {
    Seek(pos);
    return false;
  }
  // The entry is pushed for SkipSubChunk, which jumps to Position + Length.
  FReadStack.push_back({pos, h.Length});
  FCurrentChunk = h;
  return true;
}

bool TBDFStream::BeginReadSubChunk(int id, bool skipIfNot)
{
  if (!BeginReadSubChunk())
    return false;
  if (FCurrentChunk.Id == id)
    return true;
  const TSubChunkItem item = FReadStack.back();
  FReadStack.pop_back();
  // On a wrong id the chunk is popped again. With skipIfNot the position moves past the chunk;
  // otherwise it returns to the chunk's header so the chunk can be read again.
  SetStreamPosition(skipIfNot ? item.Position + item.Length : item.Position);
  return false;
}

void TBDFStream::SkipSubChunk()
{
  if (FReadStack.empty())
    return;
  const TSubChunkItem item = FReadStack.back();
  FReadStack.pop_back();
  SetStreamPosition(item.Position + item.Length);
}

void TBDFStream::BeginSubChunk(int id)
{
  const qint64 pos = GetStreamPosition();
  FWriteStack.push_back({pos, 0});
  std::memcpy(FCurrentChunk.Magic, "CHNK", 4);
  FCurrentChunk.Id = id;
  FCurrentChunk.Length = 0;
  WriteBytes("CHNK", 4);
  WriteLE<qint32>(id);
  // This is a length placeholder until EndSubChunk.
  WriteLE<qint32>(0);
}

void TBDFStream::EndSubChunk()
{
  if (FWriteStack.empty())
    return;
  const TSubChunkItem item = FWriteStack.back();
  FWriteStack.pop_back();
  const qint64 end = GetStreamPosition();
  Seek(item.Position + 8);
  // The length counts from the chunk's magic. For example, a chunk begun at 32 with 20 bytes of
  // payload ends at 64, so the stored length is 32.
  WriteLE<qint32>(qint32(end - item.Position));
  // FCurrentChunk is reloaded from the enclosing chunk's header, with Length 0 because that chunk
  // is still open. With no chunk open, Id goes back to -1.
  if (FWriteStack.empty()) {
    FCurrentChunk = TBDFChunkHeader();
    FCurrentChunk.Id = -1;
  } else {
    Seek(FWriteStack.back().Position);
    ReadBytes(FCurrentChunk.Magic, 4);
    FCurrentChunk.Id = ReadLE<qint32>();
    FCurrentChunk.Length = 0;
  }
  // Writing continues after the closed chunk.
  Seek(end);
}

void TBDFStream::ReadBool(bool& value)
{
  value = ReadLE<quint8>() != 0;
}

void TBDFStream::ReadByte(quint8& value)
{
  value = ReadLE<quint8>();
}

void TBDFStream::ReadWord(quint16& value)
{
  value = ReadLE<quint16>();
}

void TBDFStream::ReadCardinal(quint32& value)
{
  value = ReadLE<quint32>();
}

void TBDFStream::ReadInteger(qint32& value)
{
  value = ReadLE<qint32>();
}

void TBDFStream::ReadInt64(qint64& value)
{
  value = ReadLE<qint64>();
}

void TBDFStream::ReadCurrency(double& value)
{
  // The value is fixed-point with four decimals, so a stored 123450 reads as 12.345.
  value = double(ReadLE<qint64>()) / 10000.0;
}

void TBDFStream::ReadData(void* buffer, qint64 count)
{
  ReadBytes(buffer, count);
}

void TBDFStream::ReadDateTime(TDateTime& value)
{
  value = TDateTime(ReadLE<double>());
}

void TBDFStream::ReadDouble(double& value)
{
  value = ReadLE<double>();
}

void TBDFStream::ReadReal(double& value)
{
  value = ReadLE<double>();
}

void TBDFStream::ReadSingle(float& value)
{
  value = ReadLE<float>();
}

void TBDFStream::ReadExtended(long double& value)
{
  unsigned char bytes[10];
  ReadBytes(bytes, 10);
  value = BytesToExtended(bytes);
}

void TBDFStream::ReadString(QString& value)
{
  const qint32 count = ReadLE<qint32>();
  // The count is clamped to the bytes left. A negative count reads nothing, and a count of 10 with
  // 4 bytes left reads 4.
  const qint64 take = std::clamp<qint64>(count, 0, StreamSize() - GetStreamPosition());
  QByteArray bytes(take, '\0');
  ReadBytes(bytes.data(), take);
  // The text ends at the first zero byte, but all counted bytes are still consumed.
  const qsizetype zero = bytes.indexOf('\0');
  if (zero >= 0)
    bytes.truncate(zero);
  value = AnsiDecode(bytes);
}

void TBDFStream::ReadWidestring(QString& value)
{
  const qint32 count = ReadLE<qint32>();
  // The count is in UTF-16 units of two bytes each, clamped to the whole units left.
  const qint64 take = std::clamp<qint64>(count, 0, (StreamSize() - GetStreamPosition()) / 2);
  QByteArray bytes(take * 2, '\0');
  ReadBytes(bytes.data(), bytes.size());
  value.resize(take);
  for (qint64 i = 0; i < take; ++i)
    value[i] = QChar(qFromLittleEndian<quint16>(bytes.constData() + 2 * i));
}

void TBDFStream::WriteBool(bool value)
{
  WriteLE<quint8>(value ? 1 : 0);
}

void TBDFStream::WriteByte(quint8 value)
{
  WriteLE<quint8>(value);
}

void TBDFStream::WriteWord(quint16 value)
{
  WriteLE<quint16>(value);
}

void TBDFStream::WriteCardinal(quint32 value)
{
  WriteLE<quint32>(value);
}

void TBDFStream::WriteInteger(qint32 value)
{
  WriteLE<qint32>(value);
}

void TBDFStream::WriteInt64(qint64 value)
{
  WriteLE<qint64>(value);
}

void TBDFStream::WriteCurrency(double value)
{
  // The value is rounded to the nearest 1/10000, so 1.23456 is stored as 12346 and reads back as
  // 1.2346.
  WriteLE<qint64>(std::llround(value * 10000.0));
}

void TBDFStream::WriteData(const void* buffer, qint64 count)
{
  WriteBytes(buffer, count);
}

void TBDFStream::WriteSingle(float value)
{
  WriteLE<float>(value);
}

void TBDFStream::WriteDateTime(TDateTime value)
{
  WriteLE<double>(value.Value());
}

void TBDFStream::WriteDouble(double value)
{
  WriteLE<double>(value);
}

void TBDFStream::WriteReal(double value)
{
  WriteLE<double>(value);
}

void TBDFStream::WriteExtended(long double value)
{
  unsigned char bytes[10];
  ExtendedToBytes(value, bytes);
  WriteBytes(bytes, 10);
}

void TBDFStream::WriteString(const QString& value)
{
  const QByteArray bytes = AnsiEncode(value);
  // The length prefix is in bytes, with no terminating zero. Characters outside Windows-1252 are
  // written as "?".
  WriteLE<qint32>(qint32(bytes.size()));
  WriteBytes(bytes.constData(), bytes.size());
}

void TBDFStream::WriteWidestring(const QString& value)
{
  WriteLE<qint32>(qint32(value.size()));
  QByteArray bytes(value.size() * 2, '\0');
  for (qsizetype i = 0; i < value.size(); ++i)
    qToLittleEndian<quint16>(value.at(i).unicode(), bytes.data() + 2 * i);
  WriteBytes(bytes.constData(), bytes.size());
}

QIODevice* TBDFFile::Open(const QString& fileName, TChunkedStreamStatus status)
{
  auto* file = new QFile(fileName);
  QIODevice::OpenMode mode;
  switch (status) {
  case cssStreamOpenRead:
    mode = QIODevice::ReadOnly;
    break;
  case cssStreamOpenWrite:
    mode = QIODevice::ReadWrite;
    break;
  default:
    // Creation and any other status truncate an existing file.
    mode = QIODevice::ReadWrite | QIODevice::Truncate;
    break;
  }
  // On failure the QFile is freed before throwing, and its error text goes into the message.
  if (!file->open(mode)) {
    const QString error = file->errorString();
    delete file;
    throw EReadError(QStringLiteral("Datei %1 kann nicht geöffnet werden: %2").arg(fileName, error));
  }
  return file;
}

TBDFFile::TBDFFile(const QString& fileName, TChunkedStreamStatus status) : TBDFStream(Open(fileName, status), status)
{
  // The base holds the device as well; FFile takes ownership of the same QFile so it is closed and
  // freed with this object.
  FFile.reset(Stream());
}

TBDFFile::~TBDFFile()
{
  try {
    Finish();
  } catch (const Exception&) {
  }
  if (FFile)
    FFile->close();
}

void TBDFExtStream::WriteJPEG(const QImage* image, int quality)
{
  QByteArray jpeg;
  // A null or empty image writes a count of 0 and no data.
  if (image && !image->isNull()) {
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    if (!image->save(&buffer, "JPG", quality))
      throw EWriteStreamError(QStringLiteral("Das Bild kann nicht als JPEG gespeichert werden"));
  }
  WriteInteger(qint32(jpeg.size()));
  WriteData(jpeg.constData(), jpeg.size());
}

void TBDFExtStream::ReadJPEG(std::unique_ptr<QImage>& image, bool freeExisting)
{
  if (freeExisting)
    image.reset();
  // Without freeExisting, an existing image is kept and loaded into; a missing one is created
  // empty.
  if (!image)
    image = std::make_unique<QImage>();
  const qint32 count = ReadInteger();
  // A count of 0 or less leaves the image as it was.
  if (count <= 0)
    return;
  // The count is checked against the bytes left before anything is allocated.
  if (count > StreamSize() - GetStreamPosition())
    throw EReadError(QStringLiteral("Lesefehler: Bild mit %1 Bytes reicht über das Ende hinaus").arg(count));
  QByteArray jpeg(count, '\0');
  ReadData(jpeg.data(), count);
  if (!image->loadFromData(jpeg, "JPG"))
    throw EReadError(QStringLiteral("Das Bild im Datenstrom ist kein lesbares JPEG"));
}
