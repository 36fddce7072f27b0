/*
 * Reads and writes a record made of a little-endian 16-bit byte count, the Windows-1252 bytes and
 * a zero byte. Failures return the negative start position, so at position 0 a failure also
 * returns 0, just as a null stream does.
 */
#include "StreamTools.h"

#include "AnsiCodec.h"

#include <QIODevice>
#include <QtEndian>

int WriteStringToStream(QIODevice* stream, const QString& s)
{
  if (!stream)
    return 0;
  const qint64 start = stream->pos();
  const QByteArray bytes = AnsiEncode(s);
  // The length field has 16 bits: a longer text would make an unreadable record.
  if (bytes.size() > 0xFFFF)
    return -int(start);
  QByteArray record(2, '\0');
  qToLittleEndian<quint16>(quint16(bytes.size()), record.data());
  record += bytes;
  record += '\0';
  if (stream->write(record) != record.size()) {
    // A short write seeks back to the start, so a partial record can be overwritten.
    stream->seek(start);
    return -int(start);
  }
  return int(record.size());
}

int ReadStringFromStream(QIODevice* stream, QString& s)
{
  if (!stream)
    return 0;
  const qint64 start = stream->pos();
  unsigned char len[2];
  if (stream->read(reinterpret_cast<char*>(len), 2) != 2) {
    stream->seek(start);
    return -int(start);
  }
  const quint16 n = qFromLittleEndian<quint16>(len);
  QByteArray bytes = stream->read(qint64(n) + 1);
  if (bytes.size() != qsizetype(n) + 1) {
    stream->seek(start);
    return -int(start);
  }
  const qsizetype zero = bytes.indexOf('\0');
  if (zero >= 0)
    bytes.truncate(zero);
  s = AnsiDecode(bytes);
  // The result counts only the bytes before the first zero, so with an embedded zero it is less
  // than what was consumed.
  return int(bytes.size()) + 3;
}
