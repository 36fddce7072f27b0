#pragma once
// The chunked stream as one line of readable single-byte text:
//   {Person|Hans;42;{CHNK7|True}}
// Every value is its text followed by ";"; a sub-chunk is "{" + name + "|",
// its values, "}". Values must not contain ";", "{", "}" or "|" (nothing is
// escaped). Numbers use the German rules (decimal comma); Booleans "True" /
// "False"; GUIDs their 36 characters without braces. Data and wide strings
// are not written in this form.
#include "ChunkedStream.h"

class TSimpleStringConfigStream : public TChunkedStream {
public:
  using TChunkedStream::TChunkedStream;
  MV_CHUNKED_STREAM_USING

  bool BeginReadSubChunk(const QString& name, bool skipIfNot) override;
  bool BeginReadSubChunk(int id, bool skipIfNot) override;
  bool BeginReadSubChunk() override;
  void BeginSubChunk(int id) override;
  void BeginSubChunk(const QString& name) override;
  void EndSubChunk() override;
  void SkipSubChunk() override;

  void ReadBool(bool& value) override;
  void ReadByte(quint8& value) override;
  void ReadCardinal(quint32& value) override;
  void ReadCurrency(double& value) override;
  void ReadDateTime(TDateTime& value) override;
  void ReadDouble(double& value) override;
  void ReadExtended(long double& value) override;
  void ReadInteger(qint32& value) override;
  void ReadInt64(qint64& value) override;
  void ReadReal(double& value) override;
  void ReadGuid(QUuid& value) override;
  void ReadSingle(float& value) override;
  void ReadString(QString& value) override;
  void ReadWord(quint16& value) override;

  void WriteBool(bool value) override;
  void WriteByte(quint8 value) override;
  void WriteInteger(qint32 value) override;
  void WriteInt64(qint64 value) override;
  void WriteGuid(const QUuid& value) override;
  void WriteWord(quint16 value) override;
  void WriteCardinal(quint32 value) override;
  void WriteCurrency(double value) override;
  void WriteSingle(float value) override;
  void WriteDateTime(TDateTime value) override;
  void WriteDouble(double value) override;
  void WriteExtended(long double value) override;
  void WriteReal(double value) override;
  void WriteString(const QString& value) override;

private:
  // The text up to the next ";" (consumed) or "}" (left), or the end.
  QString ReadValueText();
  qint64 ReadWholeNumber(qint64 min, qint64 max);
  long double ReadFloat();
  void WriteText(const QString& text);
  // -1 at the end of the stream.
  int PeekChar();
};
