#pragma once
// A small table of texts: named columns and rows of text values. Rows may
// have different lengths; reading outside a row or the table gives empty
// text.
#include "Classes.h"
#include "ListErrors.h"

#include <QList>
#include <QStringList>

// "Feldbezeichner (<name>) bereits definiert."
class EStringTableError : public EStringListError {
public:
  explicit EStringTableError(const QString& fieldName);
};

class TStringTable : public TPersistent {
  MV_CLASS(TStringTable, TPersistent)
public:
  TStringTable() = default;
  ~TStringTable() override;

  // Appends a column name; a name already present (case ignored) raises
  // EStringTableError.
  void AddFieldName(const QString& name);
  // Renames column Index; a name already present raises EStringTableError.
  void SetFieldName(int index, const QString& name);
  // Replaces all column names (no duplicate check).
  void AssignFieldNames(const QStringList& names);
  // Raises EListError for an index out of range.
  QString GetFieldName(int index) const;
  int GetFieldCount() const { return int(FFieldNames.size()); }
  const QStringList& FieldNames() const { return FFieldNames; }
  // The first column whose name equals Name with ASCII letters compared
  // without case; -1 when none does.
  int GetFieldColumn(const QString& name) const;

  // Appends a row holding Values; the column names are not touched. Returns
  // the new row's index.
  int AddRowValues(const QStringList& values);
  // Appends a row holding Strings; a row longer than the column names gets
  // numbered names for the missing columns ("3", "4", ...).
  int AddRow(const QStringList& strings);
  // Inserts an empty row; raises EListError unless 0 <= Index <= row count.
  void InsertRow(int index);
  // Removes a row; an index out of range is ignored.
  void DeleteRow(int index);
  // Removes all rows; the column names stay.
  void Clear();
  int GetRowCount() const { return int(FRows.size()); }
  const QStringList& Row(int index) const { return FRows.at(index); }

  // Empty outside the table or the row.
  QString GetField(int row, int column) const;
  QString GetField(int row, const QString& fieldName) const;
  // Ignored for a row out of range or a negative column. A column beyond the
  // row lengthens it; beyond the column names, numbered names are added.
  void SetField(int row, int column, const QString& value);
  // A name that no column has changes nothing.
  void SetField(int row, const QString& fieldName, const QString& value);
  // The row's values joined by Separator; raises EListError for an invalid
  // row.
  QString GetRowStr(int row, QChar separator) const;

  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate()
  {
    if (FUpdateCount > 0)
      --FUpdateCount;
  }
  bool GetUpdateing() const { return FUpdateCount > 0; }

protected:
  // Into another string table: its column names become a copy of ours and a
  // copy of every row of ours is appended to its rows.
  void AssignTo(TPersistent* dest) const override;

private:
  void AddNumberedFieldNames(int columnCount);

  int FUpdateCount = 0;
  QList<QStringList> FRows;
  QStringList FFieldNames;
};
