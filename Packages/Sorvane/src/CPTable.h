#pragma once
// A named string table with a row cursor, and its section of the sectioned
// table-list text format:
//
//   [Definition]
//   <table>=<column>;<column>;...      one line per table
//                                      (empty line)
//   [<table>]
//   <value>;<value>;...                one line per row
//                                      (empty line)
//
// Values and names are written as they are: a value holding ";" comes back
// as two values.
#include "StringTable.h"

class QIODevice;

inline constexpr char16_t CPFieldSeparator = u';';
inline constexpr char16_t CPTableBracketL = u'[';
inline constexpr char16_t CPTableBracketR = u']';
// The section that lists the tables and their columns.
inline const QString CPDefinitionSection = QStringLiteral("Definition");

class TCPTable : public TStringTable {
  MV_CLASS(TCPTable, TStringTable)
public:
  explicit TCPTable(const QString& name = QString());
  // A copy of Table: column names, rows and name.
  explicit TCPTable(const TCPTable& table);

  const QString& Name() const { return FName; }
  void SetName(const QString& name) { FName = name; }

  int Cursor() const { return FCursor; }
  void ResetCursor() { FCursor = 0; }
  // True (and the cursor moved) when 0 <= Index < row count.
  bool SetCursor(int index);
  // Moves the cursor one row on; true while it is still on a row.
  bool ForwardCursor();

  // Reads the table's section (and its columns from the definition section)
  // out of the lines of a table-list text. Nothing is cleared first.
  void LoadFromStrings(const QStringList& strings);
  void LoadFromStrings(const QStringList& strings, const QString& name);
  // Replaces the column names by those of the definition line "<Name>=...";
  // without such a line they stay.
  void LoadFieldNamesFromStrings(const QStringList& strings);
  // A section line: first character "[", last "]".
  static bool IsNewSection(const QString& line);
  // Writes "[" + name + "]", the rows and an empty line (Windows-1252, CR LF).
  // False when writing failed.
  bool SaveToStream(QIODevice* stream) const;

private:
  QString FName;
  int FCursor = 0;
};

// Splits a row line at every ";" (no quoting); a ";" at the very end adds no
// further value.
QStringList SplitCPRowLine(const QString& line);
// Splits a column list at ";" and line breaks, dropping empty parts; a part
// in single or double quotes may hold ";" (the quotes stay in the name).
QStringList SplitCPFieldNames(const QString& text);
// Writes Text + CR LF in Windows-1252; false when the device refused.
bool WriteCPLine(QIODevice* stream, const QString& text);
