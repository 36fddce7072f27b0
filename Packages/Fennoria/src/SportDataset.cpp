/*
 * Keeps the rows of one table, or of a select over it, in memory with a current row, and lets one
 * row at a time be edited. Open checks the table and key names against the database, reads the
 * table's column record into FLayout and loads the rows. Append or Edit fill FBuffer,
 * SetFieldValue records each changed column in FChanged, and Post writes only those columns, reads
 * the stored row back and puts it into FRows. Append, Edit and Delete need browse state; Post and
 * Cancel return to it. The SQL built here takes table and column names only from the checked names
 * or the table's record, and passes values as bound values.
 */
#include "SportDataset.h"

#include "DbAccess.h"
#include "SportDataModuleUnit.h"

#include <QSqlDriver>
#include <QSqlField>

MV_DEFINE_CLASS(TSportDataset)

TSportDataset::TSportDataset(QString table, QString keyField, QString selectSql, QVariantList selectValues)
  : FTable(std::move(table)), FKeyField(std::move(keyField)), FSelect(std::move(selectSql)),
    FSelectValues(std::move(selectValues))
{
}

TSportDataset::~TSportDataset() = default;

// A connection set by SetConnection wins; without it the database module's connection is used, or
// an invalid QSqlDatabase when there is no module.
QSqlDatabase TSportDataset::Connection() const
{
  if (FHasDb)
    return FDb;
  return SportDataModule ? SportDataModule->DBConnection() : QSqlDatabase();
}

// The order matters: the table name must be checked before its record can be read, and that record
// gives the column list the key is checked against. The default select is built only from the
// checked names.
void TSportDataset::Open()
{
  if (Active())
    return;
  const QSqlDatabase db = Connection();
  // Table and key go into SQL text: they must be the database's own names.
  QStringList tables;
  for (const QString& t : db.tables(QSql::Tables))
    tables << t;
  FTable = Db::CheckedIdentifier(FTable, tables);
  FLayout = db.record(FTable);
  QStringList columns;
  for (int i = 0; i < FLayout.count(); ++i)
    columns << FLayout.fieldName(i);
  FKeyField = Db::CheckedIdentifier(FKeyField, columns);
  if (FSelect.isEmpty())
    FSelect = QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(FTable, FKeyField);
  // Rows are loaded before the state turns to browse, so a failing load leaves the dataset
  // inactive.
  Load();
  FState = dsBrowse;
  First();
}

void TSportDataset::Close()
{
  FRows.clear();
  FRow = -1;
  FEof = true;
  FState = dsInactive;
}

// The rows are collected in a local list and only then assigned, so FRows keeps the old rows until
// the whole result has been read.
void TSportDataset::Load()
{
  QSqlQuery q = Db::Exec(Connection(), TSqlStatement(FSelect, FSelectValues));
  QList<QSqlRecord> rows;
  while (q.next())
    rows << q.record();
  FRows = rows;
}

// Example: current row 5 with key 42 and 6 rows; after the reload key 42 is at position 2, so FRow
// becomes 2. If key 42 is gone and 4 rows are left, qBound gives row 3. If there was no current
// row (-1) and rows now exist, qBound gives row 0.
void TSportDataset::Requery()
{
  if (!Active())
    return Open();
  // An edit or insert in progress is dropped before the reload; its buffer would no longer match
  // the rows.
  if (FState != dsBrowse)
    Cancel();
  const QVariant key = FRow >= 0 ? FRows[FRow].value(FKeyField) : QVariant();
  const int oldRow = FRow;
  Load();
  const int found = key.isValid() ? IndexOfKey(key) : -1;
  FRow = found >= 0 ? found : (FRows.isEmpty() ? -1 : qBound(0, oldRow, int(FRows.size()) - 1));
  FEof = FRows.isEmpty();
}

void TSportDataset::First()
{
  FRow = FRows.isEmpty() ? -1 : 0;
  FEof = FRows.isEmpty();
}

// At the last row FRow stays there and only Eof turns true, so a loop "while (!Eof()) { ...;
// Next(); }" visits every row once.
void TSportDataset::Next()
{
  if (FRow + 1 < FRows.size())
    ++FRow;
  else
    FEof = true;
}

bool TSportDataset::MoveTo(int index)
{
  if (index < 0 || index >= FRows.size())
    return false;
  FRow = index;
  FEof = false;
  return true;
}

// A linear search that returns the first row whose key compares equal as a QVariant.
int TSportDataset::IndexOfKey(const QVariant& key) const
{
  for (int i = 0; i < FRows.size(); ++i)
    if (FRows[i].value(FKeyField) == key)
      return i;
  return -1;
}

bool TSportDataset::Locate(const QVariant& key) { return MoveTo(IndexOfKey(key)); }

bool TSportDataset::HasField(const QString& name) const { return FLayout.indexOf(name) >= 0 || (!FRows.isEmpty() && FRows[0].indexOf(name) >= 0); }

QStringList TSportDataset::FieldNames() const
{
  QStringList names;
  // With rows, the names come from the select's layout, which may hold joined or computed columns.
  // Without rows, they come from the table's layout.
  const QSqlRecord& r = FRows.isEmpty() ? FLayout : FRows[0];
  for (int i = 0; i < r.count(); ++i)
    names << r.fieldName(i);
  return names;
}

QVariant TSportDataset::FieldByName(const QString& name) const
{
  // In edit state the buffer has the select's layout, copied from the current row. In insert state
  // it has the table's layout, copied from FLayout.
  if (FState == dsEdit || FState == dsInsert) {
    const int i = FBuffer.indexOf(name);
    if (i < 0)
      throw EDatabaseError(QStringLiteral("Feld '%1' nicht gefunden").arg(name));
    return FBuffer.value(i);
  }
  if (!HasField(name))
    throw EDatabaseError(QStringLiteral("Feld '%1' nicht gefunden").arg(name));
  if (FRow < 0)
    return QVariant();
  return FRows[FRow].value(name);
}

void TSportDataset::SetFieldValue(const QString& name, const QVariant& value)
{
  if (FState != dsEdit && FState != dsInsert)
    throw EDatabaseError(QStringLiteral("Datensatz ist nicht im Bearbeitungsmodus"));
  const int i = FBuffer.indexOf(name);
  // The field must also be a table column, so computed columns of the select cannot be set.
  // QSqlRecord matches names without regard to case, so the column taken from FLayout is the
  // table's own spelling, and FChanged holds only such names for the SQL text.
  if (i < 0 || FLayout.indexOf(name) < 0)
    throw EDatabaseError(QStringLiteral("Feld '%1' nicht gefunden").arg(name));
  FBuffer.setValue(i, value);
  const QString column = FLayout.fieldName(FLayout.indexOf(name));
  if (!FChanged.contains(column))
    FChanged << column;
}

void TSportDataset::RequireBrowse(const char* operation) const
{
  if (FState != dsBrowse)
    throw EDatabaseError(QStringLiteral("%1: Datensatz ist nicht im Anzeigemodus").arg(QLatin1String(operation)));
}

void TSportDataset::Append()
{
  RequireBrowse("Append");
  // The buffer starts as the table's columns, all null. The position before the insert is kept so
  // that Cancel can return to it.
  FBuffer = FLayout;
  for (int i = 0; i < FBuffer.count(); ++i)
    FBuffer.setNull(i);
  FChanged.clear();
  FRowBeforeInsert = FRow;
  FState = dsInsert;
}

void TSportDataset::Edit()
{
  RequireBrowse("Edit");
  if (FRow < 0)
    throw EDatabaseError(QStringLiteral("Kein Datensatz zum Bearbeiten"));
  FBuffer = FRows[FRow];
  FChanged.clear();
  FState = dsEdit;
}

QSqlRecord TSportDataset::FetchRow(const QVariant& key) const
{
  // The row as the select shows it when the select is the plain table,
  // otherwise the table's row (the select may join or compute).
  return Db::SelectRow(Connection(), TSqlStatement(QStringLiteral("SELECT * FROM %1 WHERE %2 = ?").arg(FTable, FKeyField), {key}));
}

void TSportDataset::Post()
{
  if (FState != dsEdit && FState != dsInsert)
    return;
  QStringList columns, marks;
  QVariantList values;
  for (const QString& c : FChanged) {
    // Example: A and B changed on insert with B still null gives "INSERT INTO T (A) VALUES (?)
    // RETURNING key". If no column is left, DEFAULT VALUES is used.
    if (FState == dsInsert && FBuffer.value(c).isNull())
      continue; // the column keeps its default
    columns << c;
    values << FBuffer.value(c);
  }
  const QSqlDatabase db = Connection();
  QVariant key;
  if (FState == dsInsert) {
    for (qsizetype i = 0; i < columns.size(); ++i)
      marks << QStringLiteral("?");
    const QString sql = columns.isEmpty()
                          ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES RETURNING %2").arg(FTable, FKeyField)
                          : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING %4")
                              .arg(FTable, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")), FKeyField);
    key = Db::SelectValue(db, TSqlStatement(sql, values));
  } else {
    key = FRows[FRow].value(FKeyField);
    if (!columns.isEmpty()) {
      QStringList sets;
      for (const QString& c : columns)
        sets << c + QStringLiteral(" = ?");
      // The key is the last bound value, matching the "?" of the WHERE clause after the SET list.
      values << key;
      Db::ExecRowsAffected(db, TSqlStatement(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                                               .arg(FTable, sets.join(QStringLiteral(", ")), FKeyField),
                                             values));
    }
  }
  // If the stored row cannot be read back, the buffer stands in for it.
  QSqlRecord stored = FetchRow(key);
  if (stored.isEmpty())
    stored = FBuffer;
  // Keep the select's column layout for the row.
  QSqlRecord row = FRows.isEmpty() ? stored : FRows[0];
  // Each column of the select's layout takes the stored value when the table has that column, and
  // null otherwise, so joined or computed columns stay empty until Requery.
  for (int i = 0; i < row.count(); ++i)
    row.setValue(i, stored.indexOf(row.fieldName(i)) >= 0 ? stored.value(row.fieldName(i)) : QVariant());
  // A new row is appended at the end whatever the select's order is; Requery puts it in place.
  if (FState == dsInsert) {
    FRows << row;
    FRow = int(FRows.size()) - 1;
  } else {
    FRows[FRow] = row;
  }
  // State, key and FChanged change only once every statement has succeeded, so an exception above
  // leaves the edit and its buffer as they were. AfterPost is triggered last, when the dataset is
  // already in browse state.
  FEof = false;
  FLastPostedKey = key;
  FState = dsBrowse;
  FChanged.clear();
  AfterPost.Trigger(this);
}

void TSportDataset::Cancel()
{
  if (FState == dsInsert)
    FRow = FRowBeforeInsert;
  if (FState == dsEdit || FState == dsInsert)
    FState = dsBrowse;
  FChanged.clear();
}

void TSportDataset::Delete()
{
  RequireBrowse("Delete");
  if (FRow < 0)
    throw EDatabaseError(QStringLiteral("Kein Datensatz zum Löschen"));
  Db::ExecRowsAffected(Connection(), TSqlStatement(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(FTable, FKeyField),
                                                   {FRows[FRow].value(FKeyField)}));
  // The position stays, so the following row moves onto it. After deleting the last row FRow moves
  // to the new last row, or to -1 when no rows are left.
  FRows.removeAt(FRow);
  if (FRow >= FRows.size())
    FRow = int(FRows.size()) - 1;
  FEof = FRows.isEmpty();
  AfterDelete.Trigger(this);
}
