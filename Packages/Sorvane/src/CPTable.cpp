/*
 * Reads and writes one named table's section of the sectioned text format and keeps a row cursor
 * over the table's rows. LoadFromStrings finds the "[name]" header, first takes the column names
 * from the "name=" line after the definition header, then adds each following row line until the
 * next section header. SaveToStream writes the header, the rows and an empty line, each through
 * WriteCPLine. The splitting and writing helpers are free functions that the table list uses too.
 */
#include "CPTable.h"

#include "AnsiCodec.h"

#include <QIODevice>

MV_DEFINE_CLASS(TCPTable)

TCPTable::TCPTable(const QString& name) : FName(name) {}

// The base part starts empty, and Assign then copies the column names and rows of table; only
// FName is copied here, and the cursor starts at 0.
TCPTable::TCPTable(const TCPTable& table) : TStringTable(), FName(table.FName)
{
  Assign(&table);
}

bool TCPTable::SetCursor(int index)
{
  // An index out of range leaves FCursor where it was, so a failed call never moves the cursor.
  if (index < 0 || index >= GetRowCount())
    return false;
  FCursor = index;
  return true;
}

bool TCPTable::ForwardCursor()
{
  // The cursor is moved even past the last row: with 3 rows and the cursor at 2 it becomes 3 and
  // the answer is false, and it stays at 3 until ResetCursor or SetCursor.
  ++FCursor;
  return FCursor < GetRowCount();
}

bool TCPTable::IsNewSection(const QString& line)
{
  // The isEmpty check must come first, because front and back need at least one character; a line
  // of just "[]" also counts as a section.
  return !line.isEmpty() && line.front() == QChar(CPTableBracketL) && line.back() == QChar(CPTableBracketR);
}

namespace {

QString SectionLine(const QString& name)
{
  return QChar(CPTableBracketL) + name + QChar(CPTableBracketR);
}

// Index of the first line equal to Text ignoring case; -1 when none is.
qsizetype FindLine(const QStringList& strings, const QString& text, qsizetype from = 0)
{
  // Case is ignored, so a header written as "[definition]" still matches "[Definition]".
  for (qsizetype i = from; i < strings.size(); ++i)
    if (strings.at(i).compare(text, Qt::CaseInsensitive) == 0)
      return i;
  return -1;
}

} // namespace

QStringList SplitCPRowLine(const QString& line)
{
  QStringList values;
  QString current;
  for (const QChar c : line) {
    if (c == QChar(CPFieldSeparator)) {
      values.append(current);
      current.clear();
    } else {
      current.append(c);
    }
  }
  // Only a non-empty rest is appended: "a;b;" gives [a, b], "a;;b" keeps the inner empty value as
  // [a, "", b], and an empty line gives no value at all.
  if (!current.isEmpty())
    values.append(current);
  return values;
}

QStringList SplitCPFieldNames(const QString& text)
{
  QStringList names;
  QString current;
  QChar quote;
  for (const QChar c : text) {
    // Inside a quote every character is kept, separators included, until the same quote character
    // comes again: "'a;b';c" gives ["'a;b'", "c"].
    if (!quote.isNull()) {
      current.append(c);
      if (c == quote)
        quote = QChar();
      continue;
    }
    // Empty parts are dropped here, unlike row lines: "a;;b" gives [a, b].
    if (c == QChar(CPFieldSeparator) || c == u'\r' || c == u'\n') {
      if (!current.isEmpty())
        names.append(current);
      current.clear();
      continue;
    }
    // A quote only opens at the start of a name; a quote in the middle of a name is kept as an
    // ordinary character.
    if (current.isEmpty() && (c == u'"' || c == u'\''))
      quote = c;
    current.append(c);
  }
  if (!current.isEmpty())
    names.append(current);
  return names;
}

bool WriteCPLine(QIODevice* stream, const QString& text)
{
  const QByteArray bytes = AnsiEncode(text) + "\r\n";
  // A null stream gives false, and so does a write of fewer bytes than the encoded line plus CR
  // LF.
  return stream && stream->write(bytes) == bytes.size();
}

void TCPTable::LoadFromStrings(const QStringList& strings) { LoadFromStrings(strings, FName); }

void TCPTable::LoadFromStrings(const QStringList& strings, const QString& name)
{
  // Without the header nothing is read, not even the column names.
  const qsizetype header = FindLine(strings, SectionLine(name));
  if (header < 0)
    return;
  // The column names are assigned before any row is added, so the rows are added under the columns
  // from the definition line.
  LoadFieldNamesFromStrings(strings);
  for (qsizetype i = header + 1; i < strings.size(); ++i) {
    const QString& line = strings.at(i);
    if (IsNewSection(line))
      break;
    // Empty lines and "//" lines are skipped rather than ending the section; only the next section
    // header or the end of the lines stops the loop.
    if (line.isEmpty() || line.startsWith(QStringLiteral("//")))
      continue;
    AddRow(SplitCPRowLine(line));
  }
}

void TCPTable::LoadFieldNamesFromStrings(const QStringList& strings)
{
  const qsizetype definition = FindLine(strings, SectionLine(CPDefinitionSection));
  if (definition < 0)
    return;
  const QString prefix = FName + u'=';
  // Searched up to the end of the text, not only within the section.
  for (qsizetype i = definition + 1; i < strings.size(); ++i) {
    const QString& line = strings.at(i);
    if (line.startsWith(prefix)) {
      AssignFieldNames(SplitCPFieldNames(line.mid(prefix.size())));
      return;
    }
  }
}

bool TCPTable::SaveToStream(QIODevice* stream) const
{
  if (!WriteCPLine(stream, SectionLine(FName)))
    return false;
  for (int row = 0; row < GetRowCount(); ++row)
    if (!WriteCPLine(stream, GetRowStr(row, QChar(CPFieldSeparator))))
      return false;
  // The closing empty line separates this section from the next one when the table list writes
  // several tables in a row.
  return WriteCPLine(stream, QString());
}
