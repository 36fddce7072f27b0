/*
 * Keeps an owning list of tables sorted by CompareTableNames and finds tables by binary search.
 * Loading reads the table names from the definition section, creates one table per name and lets
 * each table load its own columns and section. Saving writes the definition section with each
 * table's columns, then each table's section; SaveToFile goes through QSaveFile, so the target is
 * only replaced on commit. Field lookups read either the table's cursor row or scan all rows.
 */
#include "CPTableList.h"

#include "AnsiCodec.h"

#include <QFile>
#include <QSaveFile>

#include <memory>
#include <utility>

MV_DEFINE_CLASS(TCPTableList)

int CompareTableNames(const QString& a, const QString& b)
{
  // Only a to z are shifted by 32 to upper case; any other character, including non-ASCII letters,
  // is compared by its raw UTF-16 value.
  auto upper = [](QChar c) { return (c >= u'a' && c <= u'z') ? char16_t(c.unicode() - 32) : c.unicode(); };
  const qsizetype n = qMin(a.size(), b.size());
  for (qsizetype i = 0; i < n; ++i) {
    const char16_t ca = upper(a.at(i));
    const char16_t cb = upper(b.at(i));
    if (ca != cb)
      return ca < cb ? -1 : 1;
  }
  // When one name is a prefix of the other, the shorter one sorts first: "AB" before "ABC".
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

TCPTableList::~TCPTableList() { Clear(); }

void TCPTableList::Clear()
{
  // FTables is emptied before the tables are deleted, so during the deletes the list no longer
  // holds the pointers being freed.
  const QList<TCPTable*> tables = std::exchange(FTables, {});
  qDeleteAll(tables);
}

bool TCPTableList::GetIndex(const QString& name, int& index) const
{
  int low = 0;
  int high = int(FTables.size()) - 1;
  bool found = false;
  // On a match the search keeps going left, so low ends on the leftmost equal name. Example: with
  // names A, B, b, C and the name "b", middle 1 ("B") compares equal, high becomes 0 and low 1,
  // the loop ends, and index is 1 with true.
  while (low <= high) {
    const int middle = (low + high) / 2;
    const int c = CompareTableNames(FTables.at(middle)->Name(), name);
    if (c < 0) {
      low = middle + 1;
    } else {
      high = middle - 1;
      if (c == 0) {
        found = true;
        low = middle;
      }
    }
  }
  index = low;
  return found;
}

bool TCPTableList::Add(TCPTable* table)
{
  if (!table || FTables.contains(table))
    return false;
  int index = 0;
  // GetIndex gives the leftmost name equal when case is ignored, and the loop then checks only
  // that group of names for the exact same spelling.
  GetIndex(table->Name(), index);
  for (int i = index; i < FTables.size() && CompareTableNames(FTables.at(i)->Name(), table->Name()) == 0; ++i)
    if (FTables.at(i)->Name() == table->Name())
      return false;
  // A new case variant goes in front of its group, since index is the group's leftmost position.
  FTables.insert(index, table);
  return true;
}

void TCPTableList::Delete(TCPTable* table)
{
  if (!table)
    return;
  // A table is only freed when it was listed, so a table that is not listed stays with the caller.
  if (FTables.removeOne(table))
    delete table;
}

TCPTable* TCPTableList::GetTable(const QString& name) const
{
  int index = 0;
  return GetIndex(name, index) ? FTables.at(index) : nullptr;
}

QString TCPTableList::GetTableField(const QString& tableName, const QString& fieldName) const
{
  const TCPTable* table = GetTable(tableName);
  // The cursor row is read, so the answer depends on where the table's cursor was last set.
  return table ? table->GetField(table->Cursor(), fieldName) : QString();
}

bool TCPTableList::LookupValue(const QString& value, const QString& tableName, const QString& keyField,
                               const QString& resultField, QString& result) const
{
  const TCPTable* table = GetTable(tableName);
  if (!table)
    return false;
  bool found = false;
  // There is no early exit: every row is checked, so with several matches the last one is left in
  // result.
  for (int row = 0; row < table->GetRowCount(); ++row) {
    if (table->GetField(row, keyField) == value) {
      result = table->GetField(row, resultField);
      found = true;
    }
  }
  return found;
}

void TCPTableList::ClearTables()
{
  for (TCPTable* table : FTables)
    table->Clear();
}

void TCPTableList::LoadFromFile(const QString& fileName)
{
  QFile file(fileName);
  // A file that is missing or cannot be opened is skipped without an error, unlike SaveToFile,
  // which throws.
  if (!file.exists() || !file.open(QIODevice::ReadOnly))
    return;
  const QString text = AnsiDecode(file.readAll());
  // Splitting at LF and then chopping a trailing CR reads both CR LF and LF line ends.
  QStringList lines = text.split(QStringLiteral("\n"));
  for (QString& line : lines)
    if (line.endsWith(u'\r'))
      line.chop(1);
  // A final line break ends the last line; it does not start another.
  if (!lines.isEmpty() && lines.last().isEmpty() && text.endsWith(u'\n'))
    lines.removeLast();
  LoadFromStrings(lines);
}

void TCPTableList::LoadFromStrings(const QStringList& strings)
{
  const QString header = QChar(CPTableBracketL) + CPDefinitionSection + QChar(CPTableBracketR);
  qsizetype definition = -1;
  // Only the first definition header is used, and case is ignored when looking for it.
  for (qsizetype i = 0; i < strings.size() && definition < 0; ++i)
    if (strings.at(i).compare(header, Qt::CaseInsensitive) == 0)
      definition = i;
  if (definition < 0)
    return;
  QStringList names;
  for (qsizetype i = definition + 1; i < strings.size(); ++i) {
    const QString& line = strings.at(i);
    // The list of table names ends at the first empty line or the next line starting with "[".
    if (line.isEmpty() || line.startsWith(QChar(CPTableBracketL)))
      break;
    const qsizetype eq = line.indexOf(u'=');
    // A line without "=" is taken whole as a table name.
    names.append(eq < 0 ? line : line.left(eq));
  }
  for (const QString& name : names) {
    auto table = std::make_unique<TCPTable>(name);
    table->LoadFromStrings(strings);
    // The table loads before Add; when Add refuses it because a table of the same spelling is
    // listed, the unique_ptr frees it, and otherwise the list takes it over.
    if (Add(table.get()))
      table.release();
  }
}

bool TCPTableList::SaveToStream(QIODevice* stream) const
{
  if (!WriteCPLine(stream, QChar(CPTableBracketL) + CPDefinitionSection + QChar(CPTableBracketR)))
    return false;
  for (const TCPTable* table : FTables)
    if (!WriteCPLine(stream, table->Name() + u'=' + table->FieldNames().join(QChar(CPFieldSeparator))))
      return false;
  if (!WriteCPLine(stream, QString()))
    return false;
  for (const TCPTable* table : FTables)
    if (!table->SaveToStream(stream))
      return false;
  return true;
}

bool TCPTableList::SaveToFile(const QString& fileName) const
{
  QSaveFile file(fileName);
  if (!file.open(QIODevice::WriteOnly))
    throw EFCreateError::ForFile(fileName);
  if (!SaveToStream(&file)) {
    // Dropping the write leaves the existing file as it was.
    file.cancelWriting();
    return false;
  }
  return file.commit();
}
