/*
 * Implements the text table: column names in one list, rows as lists of texts. AddRow and SetField
 * add numbered names for columns beyond the named ones. GetField and SetField take a column by
 * index or by name, the name looked up with ASCII case folding, while the duplicate check on
 * adding or renaming names uses a locale-aware lower-case comparison.
 */
#include "StringTable.h"

EStringTableError::EStringTableError(const QString& fieldName)
  : EStringListError(QStringLiteral("Feldbezeichner (%1) bereits definiert.").arg(fieldName))
{
}

MV_DEFINE_CLASS(TStringTable)

TStringTable::~TStringTable() = default;

namespace {

bool ContainsIgnoringCase(const QStringList& names, const QString& name)
{
  const QString key = name.toLower();
  for (const QString& n : names)
    if (QString::localeAwareCompare(n.toLower(), key) == 0)
      return true;
  return false;
}

QString AsciiUpper(const QString& text)
{
  QString result = text;
  for (QChar& c : result)
    if (c >= u'a' && c <= u'z')
      c = QChar(c.unicode() - 32);
  return result;
}

} // namespace

void TStringTable::AddFieldName(const QString& name)
{
  if (ContainsIgnoringCase(FFieldNames, name))
    throw EStringTableError(name);
  FFieldNames.append(name);
}

void TStringTable::SetFieldName(int index, const QString& name)
{
  if (index < 0 || index >= FFieldNames.size())
    throw EListError::IndexError(index);
  if (ContainsIgnoringCase(FFieldNames, name))
    throw EStringTableError(name);
  FFieldNames[index] = name;
}

void TStringTable::AssignFieldNames(const QStringList& names) { FFieldNames = names; }

QString TStringTable::GetFieldName(int index) const
{
  if (index < 0 || index >= FFieldNames.size())
    throw EListError::IndexError(index);
  return FFieldNames.at(index);
}

int TStringTable::GetFieldColumn(const QString& name) const
{
  const QString key = AsciiUpper(name);
  for (int i = 0; i < FFieldNames.size(); ++i)
    if (AsciiUpper(FFieldNames.at(i)) == key)
      return i;
  return -1;
}

void TStringTable::AddNumberedFieldNames(int columnCount)
{
  // Names are 1-based positions: with two names and ColumnCount 4, "3" and "4" are appended; a
  // count not above the name count adds nothing.
  while (FFieldNames.size() < columnCount)
    FFieldNames.append(QString::number(FFieldNames.size() + 1));
}

int TStringTable::AddRowValues(const QStringList& values)
{
  FRows.append(values);
  return int(FRows.size()) - 1;
}

int TStringTable::AddRow(const QStringList& strings)
{
  FRows.append(strings);
  AddNumberedFieldNames(int(strings.size()));
  return int(FRows.size()) - 1;
}

void TStringTable::InsertRow(int index)
{
  // An index equal to the row count appends.
  if (index < 0 || index > FRows.size())
    throw EListError::IndexError(index);
  FRows.insert(index, QStringList());
}

void TStringTable::DeleteRow(int index)
{
  if (index >= 0 && index < FRows.size())
    FRows.removeAt(index);
}

void TStringTable::Clear() { FRows.clear(); }

QString TStringTable::GetField(int row, int column) const
{
  if (row < 0 || row >= FRows.size() || column < 0)
    return {};
  // An unknown field name arrives here as column -1 and gives empty text; a column past the row's
  // end also gives empty text.
  return FRows.at(row).value(column);
}

QString TStringTable::GetField(int row, const QString& fieldName) const
{
  return GetField(row, GetFieldColumn(fieldName));
}

void TStringTable::SetField(int row, int column, const QString& value)
{
  if (row < 0 || row >= FRows.size() || column < 0)
    return;
  QStringList& values = FRows[row];
  // Example: a row of 2 values and column 4 gets 3 empty values, then the value at index 4, and
  // the names grow to 5.
  while (values.size() <= column)
    values.append(QString());
  AddNumberedFieldNames(column + 1);
  values[column] = value;
}

void TStringTable::SetField(int row, const QString& fieldName, const QString& value)
{
  const int column = GetFieldColumn(fieldName);
  if (column >= 0)
    SetField(row, column, value);
}

QString TStringTable::GetRowStr(int row, QChar separator) const
{
  if (row < 0 || row >= FRows.size())
    throw EListError::IndexError(row);
  return FRows.at(row).join(separator);
}

void TStringTable::AssignTo(TPersistent* dest) const
{
  auto* target = dynamic_cast<TStringTable*>(dest);
  if (!target) {
    TPersistent::AssignTo(dest);
    return;
  }
  // Copy first: the source may be the destination itself.
  const QStringList names = FFieldNames;
  const QList<QStringList> rows = FRows;
  target->BeginUpdate();
  target->FFieldNames = names;
  // Rows are appended after the target's own, so assigning a table to itself doubles its rows;
  // BeginUpdate and EndUpdate only move the counter.
  target->FRows.append(rows);
  target->EndUpdate();
}
