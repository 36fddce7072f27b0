/*
 * Reads 8-bit text in chunks, cuts it into lines by the configured line end and hands each line to
 * ProcessLine, which raises the record and field events. FLineNumber counts from 1 and stays the
 * same for all events of one line; it is moved on after each line end.
 */
#include "CSVReader.h"

#include "AnsiCodec.h"
#include "StrTools.h"
#include "StreamErrors.h"

#include <QBuffer>
#include <QFile>

MV_DEFINE_CLASS(TCSVReader)

TCSVReader::TCSVReader() = default;

void TCSVReader::ReadFromFile(const QString& fileName, bool inMemory)
{
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly))
    throw EFOpenError::ForFile(fileName);
  if (inMemory) {
    QByteArray bytes = file.readAll();
    file.close();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    ReadFromStream(&buffer);
  } else {
    ReadFromStream(&file);
  }
}

void TCSVReader::ReadFromStream(QIODevice* stream)
{
  // The line count restarts at 1 on each call, before the null check.
  FLineNumber = 1;
  if (!stream)
    return;
  QByteArray line;
  bool crSeen = false;
  bool pending = false; // characters read since the last line end
  // Each line end resets the CR flag, so a CR only pairs with the LF that comes right after it.
  auto endLine = [&] {
    ProcessLine(line);
    ++FLineNumber;
    line.clear();
    crSeen = false;
    pending = false;
  };
  char buffer[8192];
  for (;;) {
    const qint64 n = stream->read(buffer, sizeof buffer);
    if (n <= 0)
      break;
    for (qint64 k = 0; k < n; ++k) {
      const char c = buffer[k];
      pending = true;
      // Under leCR a CR ends the line at once. In the other modes the CR is not kept; it is only
      // remembered. Example under leCRLF: "a\rb\n" gives the single line "ab", because the CR is
      // dropped and the later LF still finds crSeen set.
      if (c == '\r') {
        crSeen = true;
        if (FLineEnd == leCR)
          endLine();
      } else if (c == '\n') {
        // Under leCR a LF right after a CR finds crSeen already reset and is ignored; under lrNone
        // a LF only ends the line after a CR.
        if (crSeen || FLineEnd == leLF)
          endLine();
      } else {
        line.append(c);
      }
    }
  }
  // A last line without a line end is still processed; after a final line end pending is false, so
  // no empty extra record is raised.
  if (pending)
    ProcessLine(line);
}

void TCSVReader::ProcessLine(const QByteArray& bytes)
{
  bool canProcess = true;
  // When the handler clears canProcess no fields are raised, but OnRecordEnd still follows for
  // that line.
  if (OnRecordBegin)
    OnRecordBegin(this, FLineNumber, canProcess);
  if (canProcess) {
    const QString line = AnsiDecode(bytes);
    const QChar quote = FQuoteType == qtSingle ? QChar(u'\'') : FQuoteType == qtDouble ? QChar(u'"') : QChar();
    int fieldNumber = 0;
    QString field;
    auto endField = [&] {
      // Only a field starting with the quote character is unquoted; with qtNone quote is null and
      // fields pass through as read.
      const QString value = (!quote.isNull() && field.startsWith(quote)) ? UnQuoteStr(field, quote) : field;
      if (OnField)
        OnField(this, value, FLineNumber, fieldNumber);
      ++fieldNumber;
      field.clear();
    };
    for (const QChar c : line) {
      // Every separator ends a field, even one inside quotes, so a quoted value holding the
      // separator arrives as two fields.
      if (c == FFieldSeparator)
        endField();
      else
        field.append(c);
    }
    // A separator at the very end gives no further empty field.
    if (!field.isEmpty())
      endField();
  }
  if (OnRecordEnd)
    OnRecordEnd(this, FLineNumber);
}
