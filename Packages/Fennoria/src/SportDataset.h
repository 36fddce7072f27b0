#pragma once
// The dataset the window bases work on: the rows of one table (or of a
// select over it) held in memory, a current row, and editing of one row at a
// time as the windows expect it: Append or Edit put the dataset into insert
// or edit state, field values go into a buffer, Post stores the buffer
// (INSERT ... RETURNING the key, or UPDATE by key, with bound values) and
// Cancel drops it. Requery reloads the rows and stays on the row with the
// same key. Delete removes the current row by key.
//
// Rows are found by their key (KeyField), never by their position, because
// other workstations insert and delete rows meanwhile.
#include "Classes.h"
#include "NotifyLists.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

enum TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert };

class TSportDataset : public TObject {
  MV_CLASS(TSportDataset, TObject)
public:
  // Table and KeyField name the stored table (checked against the
  // database's tables and columns when opening). SelectSql: the rows shown
  // (default: the whole table ordered by its key); it must return the key
  // and may take bound values.
  TSportDataset(QString table, QString keyField, QString selectSql = QString(), QVariantList selectValues = {});
  ~TSportDataset() override;
  TSportDataset() : TSportDataset(QString(), QString()) {}

  // The connection (default: the database module's connection of the caller's thread).
  void SetConnection(const QSqlDatabase& db) { FDb = db; FHasDb = true; }
  QSqlDatabase Connection() const;

  const QString& TableName() const { return FTable; }
  const QString& KeyField() const { return FKeyField; }

  // Raises EDatabaseError.
  void Open();
  void Close();
  bool Active() const { return FState != dsInactive; }
  TDataSetState State() const { return FState; }
  // Reloads the rows (cancelling an edit); the current row stays the one
  // with the same key, or the same position when that row is gone.
  void Requery();

  int RecordCount() const { return int(FRows.size()); }
  // 0-based position of the current row; -1 without rows.
  int RecNo() const { return FRow; }
  bool IsEmpty() const { return FRows.isEmpty(); }
  bool Eof() const { return FEof; }
  void First();
  void Next();
  // False for a position outside the rows (the current row stays).
  bool MoveTo(int index);
  // Moves to the row with that key; False when there is none.
  bool Locate(const QVariant& key);
  // The position of the row with that key; -1 when none.
  int IndexOfKey(const QVariant& key) const;

  bool HasField(const QString& name) const;
  QStringList FieldNames() const;
  // The field of the current row (in edit or insert state: the buffer).
  // Raises EDatabaseError for an unknown field.
  QVariant FieldByName(const QString& name) const;
  // Edit and insert state only.
  void SetFieldValue(const QString& name, const QVariant& value);
  QVariant Key() const { return FieldByName(FKeyField); }
  // The key of the row stored last by Post (the new key after an insert).
  QVariant LastPostedKey() const { return FLastPostedKey; }

  void Append();
  void Edit();
  // Stores the buffer; the dataset is in browse state on the stored row
  // afterwards. On an error it stays in its state with the buffer, and the
  // error passes on.
  void Post();
  void Cancel();
  // Deletes the current row in the database; the current position stays
  // (or moves to the new last row). Raises EDatabaseError (for example when
  // other rows still refer to it).
  void Delete();

  // Told after every successful post and delete (Sender: the dataset).
  TNotifyEventList AfterPost;
  TNotifyEventList AfterDelete;

private:
  void RequireBrowse(const char* operation) const;
  void Load();
  QSqlRecord FetchRow(const QVariant& key) const;
  QString FTable;
  QString FKeyField;
  QString FSelect;
  QVariantList FSelectValues;
  QSqlDatabase FDb;
  bool FHasDb = false;
  TDataSetState FState = dsInactive;
  QList<QSqlRecord> FRows;
  QSqlRecord FLayout;
  QSqlRecord FBuffer;
  QStringList FChanged;
  int FRow = -1;
  int FRowBeforeInsert = -1;
  bool FEof = true;
  QVariant FLastPostedKey;
};
