#pragma once
// An owning list of named tables, kept sorted by name (ASCII letters compared
// without case), with lookups by table and column name and the sectioned
// text format (see CPTable.h). The report engine builds its report data in
// such a list.
#include "CPTable.h"
#include "StreamErrors.h"

#include <QList>

class QIODevice;

class TCPTableList : public TObject {
  MV_CLASS(TCPTableList, TObject)
public:
  TCPTableList() = default;
  // Frees all tables.
  ~TCPTableList() override;
  TCPTableList(const TCPTableList&) = delete;
  TCPTableList& operator=(const TCPTableList&) = delete;

  // Inserts Table at its sorted position and takes it over. When a table of
  // exactly the same name (same spelling) is listed, nothing is added, the
  // table stays with the caller, and the answer is false. Names that differ
  // only in case are both kept, next to each other.
  bool Add(TCPTable* table);
  // Removes and frees Table; nothing for nullptr or a table not listed.
  void Delete(TCPTable* table);
  TCPTable* GetItem(int index) const { return FTables.value(index, nullptr); }
  int GetTableCount() const { return int(FTables.size()); }

  // Binary search: true when a table of that name (case ignored) is listed;
  // Index receives the leftmost such table, or the insert position.
  bool GetIndex(const QString& name, int& index) const;
  TCPTable* GetTable(const QString& name) const;
  bool TableExists(const QString& name) const { return GetTable(name) != nullptr; }
  // The field of the table's cursor row; empty without such a table.
  QString GetTableField(const QString& tableName, const QString& fieldName) const;
  // Over all rows of the table: for each row whose KeyField holds Value
  // exactly, Result becomes its ResultField (the last matching row wins).
  // False, Result untouched, without the table or a matching row. The
  // table's cursor stays where it was.
  bool LookupValue(const QString& value, const QString& tableName, const QString& keyField,
                   const QString& resultField, QString& result) const;
  // Removes the rows of every table; tables and column names stay.
  void ClearTables();
  void Clear();

  // Reads the file as Windows-1252 lines when it exists; a missing file
  // changes nothing. Loading adds to what is listed.
  void LoadFromFile(const QString& fileName);
  void LoadFromStrings(const QStringList& strings);
  // The whole list in the sectioned format (Windows-1252, CR LF); false when
  // writing failed.
  bool SaveToStream(QIODevice* stream) const;
  // Replaces the file as a whole (the old content stays when writing fails:
  // false). A file that cannot be created raises EFCreateError.
  bool SaveToFile(const QString& fileName) const;

  auto begin() const { return FTables.begin(); }
  auto end() const { return FTables.end(); }

private:
  QList<TCPTable*> FTables;
};

// Compares the names with ASCII letters taken as upper case (the list order).
int CompareTableNames(const QString& a, const QString& b);
