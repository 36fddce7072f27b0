/*
 * Stores configuration values as ANSI-encoded text: each value ends with ';' and a chunk is
 * written as '{' name '|' values '}'. Reading parses that text back with peek, getChar and seek,
 * and EndSubChunk seeks back before it writes. Numbers use the default locale without group
 * separators; a malformed or out-of-range value raises EConvertError.
 */
#include "SimpleStringConfigStream.h"

#include "AnsiCodec.h"

namespace {
QLocale NumberLocale()
{
  QLocale l = DefaultFormatSettings().Locale;
  // No group separator is written, and one in the input makes the number invalid, so every written
  // number reads back.
  l.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
  return l;
}
} // namespace

int TSimpleStringConfigStream::PeekChar()
{
  if (!Stream() || Eof())
    return -1;
  char c = 0;
  if (!Stream()->peek(&c, 1))
    return -1;
  // The cast to unsigned keeps a byte above 127 from turning negative and being taken for -1, the
  // end marker.
  return (unsigned char)c;
}

void TSimpleStringConfigStream::WriteText(const QString& text)
{
  const QByteArray bytes = AnsiEncode(text);
  WriteBytes(bytes.constData(), bytes.size());
}

QString TSimpleStringConfigStream::ReadValueText()
{
  QByteArray bytes;
  char c = 0;
  while (Stream() && Stream()->getChar(&c)) {
    if (c == ';')
      break;
    // A value therefore ends at its first ';' or '}'. The ';' is consumed, and a value at the
    // stream's end without one simply ends there.
    if (c == '}') {
      Stream()->seek(Stream()->pos() - 1); // the chunk's end stays for SkipSubChunk
      break;
    }
    bytes += c;
  }
  return AnsiDecode(bytes);
}

qint64 TSimpleStringConfigStream::ReadWholeNumber(qint64 min, qint64 max)
{
  const QString text = ReadValueText();
  bool ok = false;
  const qint64 v = NumberLocale().toLongLong(text.trimmed(), &ok);
  // Both a non-number and a value outside [Min, Max] raise; the message quotes the untrimmed text.
  if (!ok || v < min || v > max)
    throw EConvertError(QStringLiteral("'%1' ist kein gültiger Integerwert").arg(text));
  return v;
}

long double TSimpleStringConfigStream::ReadFloat()
{
  const QString text = ReadValueText();
  bool ok = false;
  const double v = NumberLocale().toDouble(text.trimmed(), &ok);
  if (!ok)
    throw EConvertError(QStringLiteral("'%1' ist kein gültiger Gleitkommawert").arg(text));
  return v;
}

bool TSimpleStringConfigStream::BeginReadSubChunk(const QString& name, bool skipIfNot)
{
  if (PeekChar() != '{')
    return false;
  char c = 0;
  Stream()->getChar(&c);
  QByteArray bytes;
  // The name runs up to '|', which is consumed. On a match the stream stands at the chunk's first
  // value; otherwise, without SkipIfNot, the name stays consumed. Nothing is consumed when the
  // next byte is not '{'.
  while (Stream()->getChar(&c) && c != '|')
    bytes += c;
  if (AnsiDecode(bytes) == name)
    return true;
  if (skipIfNot)
    SkipSubChunk();
  return false;
}

bool TSimpleStringConfigStream::BeginReadSubChunk(int id, bool skipIfNot)
{
  // Numbered chunks are named CHNK plus the number, e.g. 3 gives CHNK3.
  return BeginReadSubChunk(QStringLiteral("CHNK%1").arg(id), skipIfNot);
}

bool TSimpleStringConfigStream::BeginReadSubChunk()
{
  return BeginReadSubChunk(0, false);
}

void TSimpleStringConfigStream::BeginSubChunk(int id)
{
  BeginSubChunk(QStringLiteral("CHNK%1").arg(id));
}

void TSimpleStringConfigStream::BeginSubChunk(const QString& name)
{
  WriteText(u'{' + name + u'|');
}

void TSimpleStringConfigStream::EndSubChunk()
{
  if (!Stream())
    return;
  // Example: after '{CHNK1|5;' the '}' overwrites the ';', giving '{CHNK1|5}'; after a nested
  // chunk's '}' it is appended.
  const qint64 pos = Stream()->pos();
  if (pos > 0) {
    Stream()->seek(pos - 1);
    char last = 0;
    Stream()->getChar(&last);
    // The chunk's last value ends with ";": its end takes that place.
    Stream()->seek(last == ';' ? pos - 1 : pos);
  }
  WriteBytes("}", 1);
}

void TSimpleStringConfigStream::SkipSubChunk()
{
  // Starts at depth 1 because BeginReadSubChunk has already read the opening '{'. Nested chunks
  // raise the depth, and the loop also ends at the stream's end.
  int depth = 1;
  char c = 0;
  while (depth > 0 && Stream() && Stream()->getChar(&c)) {
    if (c == '{')
      ++depth;
    else if (c == '}')
      --depth;
  }
}

void TSimpleStringConfigStream::ReadBool(bool& value)
{
  // Compared case-insensitively with TRUE; any other text, even an empty one, reads as false.
  value = ReadValueText().toUpper() == QStringLiteral("TRUE");
}

void TSimpleStringConfigStream::ReadByte(quint8& value)
{
  // The range admits both signed and unsigned spellings, and the cast wraps, so -1 reads as 255.
  value = quint8(ReadWholeNumber(-128, 255));
}

void TSimpleStringConfigStream::ReadWord(quint16& value)
{
  value = quint16(ReadWholeNumber(-32768, 65535));
}

void TSimpleStringConfigStream::ReadCardinal(quint32& value)
{
  value = quint32(ReadWholeNumber(std::numeric_limits<qint32>::min(), std::numeric_limits<quint32>::max()));
}

void TSimpleStringConfigStream::ReadInteger(qint32& value)
{
  value = qint32(ReadWholeNumber(std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()));
}

void TSimpleStringConfigStream::ReadInt64(qint64& value)
{
  value = ReadWholeNumber(std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
}

void TSimpleStringConfigStream::ReadCurrency(double& value)
{
  value = double(ReadFloat());
}

void TSimpleStringConfigStream::ReadDateTime(TDateTime& value)
{
  value = TDateTime(double(ReadFloat()));
}

void TSimpleStringConfigStream::ReadDouble(double& value)
{
  value = double(ReadFloat());
}

void TSimpleStringConfigStream::ReadExtended(long double& value)
{
  value = ReadFloat();
}

void TSimpleStringConfigStream::ReadReal(double& value)
{
  value = double(ReadFloat());
}

void TSimpleStringConfigStream::ReadSingle(float& value)
{
  value = float(ReadFloat());
}

void TSimpleStringConfigStream::ReadGuid(QUuid& value)
{
  const QString text = ReadValueText();
  const QUuid id(u'{' + text + u'}');
  // A text that QUuid cannot parse gives a null id, so null is an error unless the text is the nil
  // form checked here.
  if (id.isNull() && text != QStringLiteral("00000000-0000-0000-0000-000000000000"))
    throw EConvertError(QStringLiteral("'%1' ist keine gültige GUID").arg(text));
  value = id;
}

void TSimpleStringConfigStream::ReadString(QString& value)
{
  value = ReadValueText();
}

void TSimpleStringConfigStream::WriteBool(bool value)
{
  WriteText(value ? QStringLiteral("True;") : QStringLiteral("False;"));
}

void TSimpleStringConfigStream::WriteByte(quint8 value)
{
  WriteInteger(value);
}

void TSimpleStringConfigStream::WriteWord(quint16 value)
{
  WriteInteger(value);
}

void TSimpleStringConfigStream::WriteCardinal(quint32 value)
{
  // Goes through the 64-bit writer because values above 2147483647 do not fit qint32.
  WriteInt64(value);
}

void TSimpleStringConfigStream::WriteInteger(qint32 value)
{
  WriteText(QString::number(value) + u';');
}

void TSimpleStringConfigStream::WriteInt64(qint64 value)
{
  WriteText(QString::number(value) + u';');
}

void TSimpleStringConfigStream::WriteCurrency(double value)
{
  // Four decimals at most, without trailing zeros ("12,5").
  QString text = NumberLocale().toString(value, 'f', 4);
  // Example with a comma decimal point: 100 gives '100,0000', then '100,' and finally '100'.
  const QString dec = NumberLocale().decimalPoint();
  while (text.contains(dec) && text.endsWith(u'0'))
    text.chop(1);
  if (text.endsWith(dec))
    text.chop(dec.size());
  WriteText(text + u';');
}

void TSimpleStringConfigStream::WriteSingle(float value)
{
  // The shortest text of the single value itself ("0,1", not its double's digits).
  WriteText(NumberLocale().toString(value, 'g', QLocale::FloatingPointShortest) + u';');
}

void TSimpleStringConfigStream::WriteDateTime(TDateTime value)
{
  WriteExtended(value.Value());
}

void TSimpleStringConfigStream::WriteDouble(double value)
{
  WriteExtended(value);
}

void TSimpleStringConfigStream::WriteReal(double value)
{
  WriteExtended(value);
}

void TSimpleStringConfigStream::WriteExtended(long double value)
{
  // The value is narrowed to double first; FloatingPointShortest then gives the shortest text that
  // reads back to that double.
  WriteText(NumberLocale().toString(double(value), 'g', QLocale::FloatingPointShortest) + u';');
}

void TSimpleStringConfigStream::WriteGuid(const QUuid& value)
{
  // Uppercase without braces; ReadGuid adds the braces back before parsing.
  WriteText(value.toString(QUuid::WithoutBraces).toUpper() + u';');
}

void TSimpleStringConfigStream::WriteString(const QString& value)
{
  WriteText(value + u';');
}
