/*
 * Tests the chunked streams in their text form and their binary BDF form, the JPEG pictures of the
 * extended BDF stream, and the 16-bit length-prefixed strings of StreamTools. WriteSample and
 * CheckSample write and read one value of every kind inside a chunk that holds a nested chunk.
 * Chunks are named or carry a number depending on the stream. The other tests pin down the exact
 * bytes, the stream positions after a chunk is read, skipped or missed, and the behaviour on
 * cut-off or invalid input.
 */
#include "BDFStream.h"
#include "SimpleStringConfigStream.h"
#include "StreamTools.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QImage>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {
// Writes one value of every kind, with a nested chunk, and reads it back.
template <class TStream>
void WriteSample(TStream& s, bool named)
{
  // The text stream is used with a named chunk and the BDF stream with a numbered one.
  if (named)
    s.BeginSubChunk(QString("Person"));
  else
    s.BeginSubChunk(3);
  s.WriteString(QString::fromUtf8("Hans Müller"));
  s.WriteInteger(-42);
  s.BeginSubChunk(7);
  s.WriteBool(true);
  s.WriteByte(200);
  s.WriteWord(65000);
  s.WriteCardinal(4000000000u);
  s.WriteInt64(-9000000000LL);
  s.EndSubChunk();
  s.WriteCurrency(1234.5678);
  s.WriteDouble(0.1);
  s.WriteSingle(2.5f);
  s.WriteReal(-1e20);
  s.WriteExtended(1.0L / 3);
  s.WriteDateTime(EncodeDateTime(2026, 12, 13, 10, 30, 0, 0));
  s.WriteGuid(QUuid("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"));
  s.EndSubChunk();
}

template <class TStream>
void CheckSample(TStream& s, bool named, double extendedTolerance)
{
  if (named)
    ASSERT_TRUE(s.BeginReadSubChunk(QString("Person"), false));
  else
    ASSERT_TRUE(s.BeginReadSubChunk(3, false));
  EXPECT_EQ(s.ReadString(), QString::fromUtf8("Hans Müller"));
  EXPECT_EQ(s.ReadInteger(), -42);
  ASSERT_TRUE(s.BeginReadSubChunk(7, false));
  EXPECT_TRUE(s.ReadBool());
  EXPECT_EQ(s.ReadByte(), 200);
  EXPECT_EQ(s.ReadWord(), 65000);
  EXPECT_EQ(s.ReadCardinal(), 4000000000u);
  EXPECT_EQ(s.ReadInt64(), -9000000000LL);
  // The values of the inner chunk have all been read, so skipping only leaves that chunk before
  // the outer values follow.
  s.SkipSubChunk();
  EXPECT_DOUBLE_EQ(s.ReadCurrency(), 1234.5678);
  EXPECT_EQ(s.ReadDouble(), 0.1);
  EXPECT_EQ(s.ReadSingle(), 2.5f);
  EXPECT_EQ(s.ReadReal(), -1e20);
  // The text form keeps about 16 digits, hence 1e-15 there; the binary form must return the value
  // exactly (tolerance 0).
  EXPECT_NEAR(double(s.ReadExtended()), 1.0 / 3, extendedTolerance);
  EXPECT_EQ(s.ReadDateTime(), EncodeDateTime(2026, 12, 13, 10, 30, 0, 0));
  EXPECT_EQ(s.ReadGuid(), QUuid("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"));
  s.SkipSubChunk();
}
} // namespace

TEST(SimpleStringConfigStream, RoundTripAndText)
{
  QBuffer buffer;
  buffer.open(QIODevice::ReadWrite);
  {
    // The scope closes the stream before the bytes are checked.
    TSimpleStringConfigStream s(&buffer, cssStreamCreate);
    WriteSample(s, true);
  }
  // Values end with ';' and use a comma as decimal mark. A numbered chunk is written as "CHNK7", ü
  // is a single byte, and the fraction .4375 of the date is 10:30 as 10.5/24 of a day.
  EXPECT_EQ(buffer.data(), QByteArray("{Person|Hans M\xFCller;-42;{CHNK7|True;200;65000;4000000000;-9000000000}"
                                      "1234,5678;0,1;2,5;-1E+20;0,3333333333333333;46369,4375;"
                                      "6F9619FF-8B86-D011-B42D-00C04FC964FF}"));
  buffer.seek(0);
  TSimpleStringConfigStream s(&buffer, cssStreamOpenRead);
  CheckSample(s, true, 1e-15);
  EXPECT_TRUE(s.Eof());
}

TEST(SimpleStringConfigStream, ChunkLayoutAndSkipping)
{
  QBuffer buffer;
  buffer.open(QIODevice::ReadWrite);
  TSimpleStringConfigStream s(&buffer, cssStreamCreate);
  s.BeginSubChunk(QString("Person"));
  s.WriteString("Hans");
  s.WriteInteger(42);
  s.BeginSubChunk(7);
  s.WriteBool(true);
  s.EndSubChunk();
  s.EndSubChunk();
  s.BeginSubChunk(QString("Name"));
  s.EndSubChunk();
  s.WriteInteger(9);
  // The empty chunk "{Name|}" writes no value, and a value outside any chunk still ends with ';'.
  EXPECT_EQ(buffer.data(), "{Person|Hans;42;{CHNK7|True}}{Name|}9;");

  // Another name with skipping: False, and the stream after Person's "}".
  s.Seek(0);
  EXPECT_FALSE(s.BeginReadSubChunk(QString("Other"), true));
  // 29 is just past Person's closing '}': "{Person|" takes 8 characters, "Hans;42;" 8 more and
  // "{CHNK7|True}" 12 more, and its own '}' the last one.
  EXPECT_EQ(s.GetStreamPosition(), 29);
  // Without skipping: False, the stream right after the name's "|".
  s.Seek(0);
  EXPECT_FALSE(s.BeginReadSubChunk(QString("Other"), false));
  // Position 8 is just after "{Person|", where the chunk's first value starts.
  EXPECT_EQ(s.GetStreamPosition(), 8);
  EXPECT_EQ(s.ReadString(), "Hans");
  // Skipping from inside leaves the chunk, nested ones included.
  s.SkipSubChunk();
  // Skipping from inside reads past the nested "{CHNK7|True}" to the matching '}'.
  EXPECT_EQ(s.GetStreamPosition(), 29);
  // An empty chunk: the value read after "|" is empty and "}" stays.
  ASSERT_TRUE(s.BeginReadSubChunk(QString("Name"), false));
  EXPECT_EQ(s.ReadString(), "");
  s.SkipSubChunk();
  EXPECT_EQ(s.ReadInteger(), 9);
  // No "{" ahead: False, nothing consumed.
  s.Seek(5);
  // Position 5 lies inside "Person", so the next character is not '{'.
  EXPECT_FALSE(s.BeginReadSubChunk(QString("Hans"), true));
  EXPECT_EQ(s.GetStreamPosition(), 5);
  // Bad numbers raise; a value cut off by the end ends there.
  s.Seek(8);
  // Position 8 starts "Hans", which is not a number.
  EXPECT_THROW(s.ReadInteger(), EConvertError);
  buffer.buffer() = "{G|nicht-guid;12";
  s.Seek(3);
  EXPECT_THROW(s.ReadGuid(), EConvertError);
  // The failed GUID still consumed its value up to ';', so the next read finds 12, and the end of
  // the data closes that value.
  EXPECT_EQ(s.ReadInteger(), 12);
  EXPECT_TRUE(s.Eof());
}

TEST(BDFStream, FileLayout)
{
  TestSupport::TKeptTempDir tmp;
  const QString f = tmp.Path() + "/eine.bdf";
  {
    TBDFFile s(f, cssStreamCreate);
    s.BeginSubChunk(5);
    s.WriteInteger(7);
    s.EndSubChunk();
  }
  QFile in(f);
  ASSERT_TRUE(in.open(QIODevice::ReadOnly));
  const QByteArray bytes = in.readAll();
  // 32 bytes of file header (the "BDF1" tag and seven 32-bit words) plus a 16-byte chunk.
  ASSERT_EQ(bytes.size(), 48);
  QByteArray expected("BDF1", 4);
  for (quint32 v : {48u, 0x00010000u, 0u, 0u, 0u, 0u, 0u})
    expected += QByteArray(reinterpret_cast<const char*>(&v), 4); // little-endian on this machine
  expected += QByteArray("CHNK", 4);
  // Chunk Id 5, then its length 16, which counts the 12 bytes of "CHNK", Id and length as well as
  // the 4-byte value.
  for (quint32 v : {5u, 16u, 7u})
    expected += QByteArray(reinterpret_cast<const char*>(&v), 4);
  // Check the byte order independently of the machine.
  EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 4), 48u);
  EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 8), 0x00010000u);
  EXPECT_EQ(bytes.mid(32, 4), "CHNK");
  EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData() + 36), 5);
  EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData() + 40), 16);
  EXPECT_EQ(qFromLittleEndian<qint32>(bytes.constData() + 44), 7);
  EXPECT_EQ(bytes, expected);

  // Reading: another Id without skipping goes back to the header, with
  // skipping to the chunk's end (the end of the file).
  TBDFFile r(f, cssStreamOpenRead);
  EXPECT_EQ(r.FileHeader().TotalLength, 48);
  EXPECT_FALSE(r.BeginReadSubChunk(6, false));
  // The failed read went back to the chunk's start, just past the 32-byte header.
  EXPECT_EQ(r.GetStreamPosition(), 32);
  EXPECT_FALSE(r.BeginReadSubChunk(6, true));
  EXPECT_EQ(r.GetStreamPosition(), 48);
  // At position 48 there is no chunk left to read.
  EXPECT_FALSE(r.BeginReadSubChunk(5, false));
  r.Seek(32);
  ASSERT_TRUE(r.BeginReadSubChunk(5, false));
  EXPECT_EQ(r.GetCurrentChunk().Length, 16);
  EXPECT_EQ(r.ReadInteger(), 7);
}

TEST(BDFStream, RoundTripFormatAndAppending)
{
  QBuffer buffer;
  buffer.open(QIODevice::ReadWrite);
  {
    TBDFStream s(&buffer, cssStreamCreate);
    s.SetFormat(77);
    s.SetFileFormatVersion(3);
    WriteSample(s, false);
    s.WriteWidestring(QString::fromUtf8("Zürich ✓"));
  }
  // The header word at offset 4 holds the total length of the stream.
  EXPECT_EQ(qFromLittleEndian<qint32>(buffer.data().constData() + 4), buffer.size());
  {
    TBDFStream s(&buffer, cssStreamOpenRead);
    EXPECT_EQ(s.FileHeader().Format, 77);
    EXPECT_EQ(s.FileHeader().FileFormatVersion, 3);
    CheckSample(s, false, 0);
  }
  // Opened for writing and appended to: the header's length follows.
  {
    // Opening for writing keeps the existing data; the length in the header is rewritten when this
    // stream closes.
    TBDFStream s(&buffer, cssStreamOpenWrite);
    s.GotoEnd();
    s.WriteInteger(1);
  }
  EXPECT_EQ(qFromLittleEndian<qint32>(buffer.data().constData() + 4), buffer.size());
  TBDFStream s(&buffer, cssStreamOpenRead);
  ASSERT_TRUE(s.BeginReadSubChunk(3, false));
  s.SkipSubChunk();
  EXPECT_EQ(s.ReadWidestring(), QString::fromUtf8("Zürich ✓"));
  EXPECT_EQ(s.ReadInteger(), 1);
  // Reading past the end raises EReadError.
  EXPECT_THROW(s.ReadInteger(), EReadError);
}

TEST(BDFStream, StringsCutAtTheEndAndAtZero)
{
  QBuffer buffer;
  buffer.open(QIODevice::ReadWrite);
  const qint32 count = 50;
  // The count claims 50 characters, but only 3 follow.
  buffer.write(reinterpret_cast<const char*>(&count), 4);
  buffer.write("abc");
  buffer.seek(0);
  TBDFStream s(&buffer, cssSimpleStream);
  EXPECT_EQ(s.ReadString(), "abc");
  buffer.buffer() = QByteArray("\x05\0\0\0ab\0cd", 9);
  buffer.seek(0);
  // The count of 5 consumes all five bytes, although the text stops at the zero byte.
  EXPECT_EQ(s.ReadString(), "ab");
  EXPECT_TRUE(s.Eof());
}

TEST(BDFStream, ExtendedBytes)
{
  unsigned char b[10];
  ExtendedToBytes(1.0L, b);
  const unsigned char one[10] = {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F};
  EXPECT_EQ(QByteArray(reinterpret_cast<char*>(b), 10), QByteArray(reinterpret_cast<const char*>(one), 10));
  // Each value goes to ten bytes and back, and must return exactly, 1/3 and the tiny 1e-300
  // included.
  for (long double v : {0.0L, -2.5L, 1e-300L, 6.02214076e23L, 1.0L / 3})
    EXPECT_EQ(BytesToExtended((ExtendedToBytes(v, b), b)), v);
}

TEST(BDFExtStream, JpegPictures)
{
  QBuffer buffer;
  buffer.open(QIODevice::ReadWrite);
  QImage picture(40, 20, QImage::Format_RGB32);
  picture.fill(Qt::blue);
  {
    TBDFExtStream s(&buffer, cssStreamCreate);
    // A missing picture is written as a count of 0.
    s.WriteJPEG(nullptr);
    s.WriteJPEG(&picture);
    s.WriteInteger(99);
  }
  TBDFExtStream s(&buffer, cssStreamOpenRead);
  auto image = std::make_unique<QImage>(5, 5, QImage::Format_RGB32);
  s.ReadJPEG(image, true);
  ASSERT_TRUE(image);
  // The 5×5 image was replaced.
  EXPECT_TRUE(image->isNull()); // count 0: a new, empty picture
  s.ReadJPEG(image, false);
  EXPECT_EQ(image->size(), QSize(40, 20));
  // JPEG loses detail, so the blue channel only has to come within 8 of 255.
  EXPECT_LT(qAbs(qBlue(image->pixel(10, 10)) - 255), 8);
  EXPECT_EQ(s.ReadInteger(), 99);
}

TEST(StreamTools, LengthPrefixedStrings)
{
  QBuffer buffer;
  buffer.open(QIODevice::ReadWrite);
  // 7 bytes: a 16-bit length of 4, "Grün" as single bytes, and a closing zero byte.
  EXPECT_EQ(WriteStringToStream(&buffer, QString::fromUtf8("Grün")), 7);
  EXPECT_EQ(buffer.data(), QByteArray("\x04\0Gr\xFCn\0", 7));
  // An empty string still takes its length and the closing zero byte: 2 + 0 + 1 = 3.
  EXPECT_EQ(WriteStringToStream(&buffer, ""), 3);
  // Too long for the 16-bit length: nothing written, the start position negated.
  EXPECT_EQ(WriteStringToStream(&buffer, QString(70000, 'x')), -10);
  EXPECT_EQ(buffer.size(), 10);

  buffer.seek(0);
  QString s;
  EXPECT_EQ(ReadStringFromStream(&buffer, s), 7);
  EXPECT_EQ(s, QString::fromUtf8("Grün"));
  EXPECT_EQ(ReadStringFromStream(&buffer, s), 3);
  EXPECT_EQ(s, "");
  EXPECT_EQ(ReadStringFromStream(&buffer, s), -10); // nothing more
  buffer.buffer().append(QByteArray("\x09\0ab", 4));
  buffer.seek(10);
  // A length of 9 with only "ab" behind it fails, and the position goes back to the start at 10.
  EXPECT_EQ(ReadStringFromStream(&buffer, s), -10); // cut off
  EXPECT_EQ(buffer.pos(), 10);
}
