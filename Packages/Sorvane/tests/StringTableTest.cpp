/*
 * Checks the string-table classes. TStringTable holds rows of strings under column names matched
 * ignoring case, and TCPTable adds a table name and a row cursor. TCPTableList keeps named tables
 * sorted, answers lookups across them, and reads and writes a sectioned text format. In that
 * format a [Definition] section maps each table name to its columns, and a section per table holds
 * ';'-separated rows. Files are CRLF text in Windows-1252, and reading widens a table's column
 * names when a row has more values than there are columns.
 */
#include "CPTableList.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Splitting keeps the empty string after a final newline, so the reader also sees a last empty
// line.
QStringList Lines(const char* text) { return QString::fromUtf8(text).split(u'\n'); }

// Names in list order, which shows the sorting.
QStringList Names(const TCPTableList& list)
{
  QStringList out;
  for (const TCPTable* t : list)
    out << t->Name();
  return out;
}

} // namespace

TEST(StringTable, ColumnsRowsAndFields)
{
  TStringTable t;
  t.AddFieldName("Comp_ID");
  t.AddFieldName("Name");
  try {
    // Duplicate names are compared ignoring case, so "NAME" is refused with a message quoting the
    // rejected spelling.
    t.AddFieldName("NAME");
    FAIL() << "duplicate accepted";
  } catch (const EStringTableError& e) {
    EXPECT_EQ(e.Message(), "Feldbezeichner (NAME) bereits definiert.");
  }
  EXPECT_THROW(t.AddFieldName(QString::fromUtf8("name")), EStringTableError);
  // Renaming column 0 to the name of column 1 is refused as well.
  EXPECT_THROW(t.SetFieldName(0, "name"), EStringTableError);
  // GetFieldName throws EListError out of range, while GetField returns "" for a bad row or
  // column.
  EXPECT_THROW(t.GetFieldName(2), EListError);
  EXPECT_EQ(t.GetFieldColumn("comp_id"), 0);
  EXPECT_EQ(t.GetFieldColumn("Fehlt"), -1);

  // A row of four values in a table of two columns numbers the rest.
  EXPECT_EQ(t.AddRow({"1", "Achter", "x", "y"}), 0);
  EXPECT_EQ(t.FieldNames(), QStringList({"Comp_ID", "Name", "3", "4"}));
  // The array form leaves the names alone.
  EXPECT_EQ(t.AddRowValues({"2", "Vierer", "a", "b", "c"}), 1);
  EXPECT_EQ(t.GetFieldCount(), 4);
  EXPECT_EQ(t.GetField(1, 4), "c");
  EXPECT_EQ(t.GetField(0, "NAME"), "Achter");
  EXPECT_EQ(t.GetField(5, 0), "");
  EXPECT_EQ(t.GetField(0, -1), "");
  EXPECT_EQ(t.GetField(0, 9), "");

  t.InsertRow(0); // an empty row
  EXPECT_EQ(t.GetRowCount(), 3);
  EXPECT_EQ(t.GetRowStr(0, ';'), "");
  // Rows run 0 to 2 here, so inserting at 9 or reading row 3 throws.
  EXPECT_THROW(t.InsertRow(9), EListError);
  EXPECT_THROW(t.GetRowStr(3, ';'), EListError);
  t.SetField(0, 5, "neu"); // lengthens the row and numbers the columns
  // Five separators: the row is padded to six values. Column names grow to six, numbered from 1,
  // so column 5 is "6".
  EXPECT_EQ(t.GetRowStr(0, ';'), ";;;;;neu");
  EXPECT_EQ(t.GetFieldName(5), "6");
  t.SetField(0, "name", "Einer");
  // An unknown column name or row index is ignored without an error.
  t.SetField(0, "Fehlt", "nichts");
  t.SetField(7, 0, "nichts");
  EXPECT_EQ(t.GetField(0, 1), "Einer");
  // An out-of-range delete is ignored. Deleting row 0 removes the inserted row, so row 0 is the
  // first added row again.
  t.DeleteRow(99);
  t.DeleteRow(0);
  EXPECT_EQ(t.GetField(0, "Name"), "Achter");

  // Assign appends rows and replaces the names.
  TStringTable copy;
  copy.AddRow({"alt"});
  copy.Assign(&t);
  // One existing row plus the two from t gives 3. Clear then drops the rows but keeps all six
  // names.
  EXPECT_EQ(copy.GetRowCount(), 3);
  EXPECT_EQ(copy.FieldNames(), t.FieldNames());
  EXPECT_EQ(copy.GetField(1, 1), "Achter");
  EXPECT_FALSE(copy.GetUpdateing());
  copy.Clear();
  EXPECT_EQ(copy.GetRowCount(), 0);
  EXPECT_EQ(copy.GetFieldCount(), 6);
}

TEST(StringTable, CursorAndLookups)
{
  TCPTableList list;
  auto* clubs = new TCPTable("Clubs");
  clubs->AssignFieldNames({"ID", "Name"});
  clubs->AddRow({"1", "Ruderclub Nord"});
  clubs->AddRow({"2", "Ruderverein Süd"});
  clubs->AddRow({"1", "Ruderclub Nord (neu)"});
  ASSERT_TRUE(list.Add(clubs));
  // GetTableField finds the table ignoring case and reads the cursor's row, which starts at 0.
  EXPECT_EQ(list.GetTableField("clubs", "name"), "Ruderclub Nord");
  EXPECT_TRUE(clubs->SetCursor(1));
  // Only 3 rows exist, so cursor 3 is refused and the cursor stays at 1.
  EXPECT_FALSE(clubs->SetCursor(3));
  EXPECT_EQ(list.GetTableField("CLUBS", "Name"), QString::fromUtf8("Ruderverein Süd"));
  EXPECT_EQ(list.GetTableField("Fehlt", "Name"), "");

  QString result = "unverändert";
  EXPECT_TRUE(list.LookupValue("1", "Clubs", "ID", "Name", result));
  // "1" matches rows 0 and 2; the lookup does not move the cursor.
  EXPECT_EQ(result, "Ruderclub Nord (neu)"); // the later row wins
  EXPECT_EQ(clubs->Cursor(), 1);
  result = "unverändert";
  EXPECT_FALSE(list.LookupValue("9", "Clubs", "ID", "Name", result));
  EXPECT_FALSE(list.LookupValue("1", "Fehlt", "ID", "Name", result));
  // A failed lookup leaves result untouched.
  EXPECT_EQ(result, "unverändert");

  clubs->ResetCursor();
  EXPECT_TRUE(clubs->ForwardCursor());
  EXPECT_TRUE(clubs->ForwardCursor());
  // From 0, ForwardCursor moves to 1 and then 2; the move to 3 reports false but still happens.
  EXPECT_FALSE(clubs->ForwardCursor());
  EXPECT_EQ(clubs->Cursor(), 3); // one past the end

  TCPTable copy(*clubs);
  EXPECT_EQ(copy.Name(), "Clubs");
  EXPECT_EQ(copy.GetRowCount(), 3);
  // The copy gets the name and rows, but its cursor starts again at 0.
  EXPECT_EQ(copy.Cursor(), 0);
}

TEST(StringTable, ListStaysSortedAndRefusesExactDuplicates)
{
  TCPTableList list;
  for (const char* name : {"Races", "comps", "Athletes", "Zeta", "ReportInfo"})
    ASSERT_TRUE(list.Add(new TCPTable(name)));
  // The list is sorted by name ignoring case.
  EXPECT_EQ(Names(list), QStringList({"Athletes", "comps", "Races", "ReportInfo", "Zeta"}));

  TCPTable same("Races");
  EXPECT_FALSE(list.Add(&same)); // stays with the caller
  auto* otherCase = new TCPTable("RACES");
  // A name that differs only in case is accepted and sits next to its twin; GetIndex is expected
  // to return the first of the two.
  EXPECT_TRUE(list.Add(otherCase));
  EXPECT_EQ(list.GetTableCount(), 6);
  int index = -1;
  EXPECT_TRUE(list.GetIndex("races", index));
  EXPECT_TRUE(list.GetItem(index)->Name().compare("races", Qt::CaseInsensitive) == 0);
  EXPECT_TRUE(list.GetItem(index + 1)->Name().compare("races", Qt::CaseInsensitive) == 0);
  EXPECT_FALSE(list.GetIndex("Boats", index));
  // When a name is not found, index is set to where the name would go: "Boats" goes between
  // "Athletes" and "comps".
  EXPECT_EQ(index, 1);
  EXPECT_TRUE(list.TableExists("zeta"));

  list.Delete(otherCase);
  list.Delete(nullptr);
  list.Delete(&same); // not listed: not freed
  EXPECT_EQ(list.GetTableCount(), 5);
  EXPECT_EQ(list.GetTable("Comps")->Name(), "comps");
}

TEST(StringTable, SectionedTextReadingRules)
{
  const QStringList text = Lines("// Kopf\n"
                                 "[definition]\n"
                                 "Clubs=ID;Name\n"
                                 "Wide=A;'B;C';\"D\"\n"
                                 "Missing\n"
                                 "crews=X\n"
                                 "\n"
                                 "[CLUBS]\n"
                                 "1;Nord\n"
                                 "// Kommentar\n"
                                 "\n"
                                 "2;;\n"
                                 "3;Süd;x;y\n"
                                 "[Wide]\n"
                                 "a;b;c\n"
                                 "[Crews]\n"
                                 "k;l\n");
  TCPTableList list;
  list.LoadFromStrings(text);
  // A definition line without a section still gives an (empty) table.
  EXPECT_EQ(Names(list), QStringList({"Clubs", "crews", "Missing", "Wide"}));
  // "Missing" has no "=", so it gets a table without columns.
  EXPECT_EQ(list.GetTable("Missing")->GetRowCount(), 0);

  const TCPTable* clubs = list.GetTable("Clubs");
  ASSERT_TRUE(clubs);
  EXPECT_EQ(clubs->GetRowCount(), 3);
  EXPECT_EQ(clubs->Row(1), QStringList({"2", ""})); // "a;;": one empty value, none for the last ";"
  // Row "3;Süd;x;y" widens the names with "3" and "4".
  EXPECT_EQ(clubs->FieldNames(), QStringList({"ID", "Name", "3", "4"}));
  EXPECT_EQ(clubs->GetField(2, "Name"), QString::fromUtf8("Süd"));

  // Quoted column names keep their ";" and their quotes.
  EXPECT_EQ(list.GetTable("Wide")->FieldNames(), QStringList({"A", "'B;C'", "\"D\""}));

  // The section search ignores case, the definition search does not: the
  // definition line "crews=" gives the columns only to a table of that spelling.
  TCPTable crews("Crews");
  crews.LoadFromStrings(text);
  EXPECT_EQ(crews.GetRowCount(), 1);
  EXPECT_EQ(crews.FieldNames(), QStringList({"1", "2"}));
  EXPECT_EQ(list.GetTable("crews")->FieldNames(), QStringList({"X", "2"}));

  // Loading adds; a missing header reads nothing.
  list.LoadFromStrings(text);
  // Loading the same text again leaves the count at 4.
  EXPECT_EQ(list.GetTableCount(), 4);
  TCPTableList empty;
  empty.LoadFromStrings(Lines("[Clubs]\n1;2\n"));
  // Without a [definition] section no table is created.
  EXPECT_EQ(empty.GetTableCount(), 0);
  TCPTable noSection("Boote");
  noSection.LoadFromStrings(text);
  // A table that the text never defines reads no rows.
  EXPECT_EQ(noSection.GetRowCount(), 0);
}

TEST(StringTable, SaveAndLoadRoundTripInWindows1252)
{
  TestSupport::TKeptTempDir dir;
  const QString file = dir.FilePath("tabellen.txt");
  {
    TCPTableList list;
    auto* comps = new TCPTable("Comps");
    comps->AddFieldName("Comp_ID");
    comps->AddFieldName("Titel");
    comps->AddRowValues({"17", QString::fromUtf8("Männer-Achter – Finale")});
    comps->AddRowValues({"18", ""});
    list.Add(comps);
    auto* info = new TCPTable("ReportInfo");
    info->AddFieldName("Key");
    info->AddRowValues({QString::fromUtf8("Größe")});
    list.Add(info);
    list.Add(new TCPTable("Empty"));
    ASSERT_TRUE(list.SaveToFile(file));
  }
  const QByteArray bytes = TestSupport::ReadFileBytes(file);
  // The expected bytes: the definitions come first in sorted order, then one section per table,
  // each followed by an empty line. "Empty=" shows a table without columns, and "18;" keeps the
  // empty second value.
  const QByteArray expected = "[Definition]\r\n"
                              "Comps=Comp_ID;Titel\r\n"
                              "Empty=\r\n"
                              "ReportInfo=Key\r\n"
                              "\r\n"
                              "[Comps]\r\n"
                              "17;M\xe4nner-Achter \x96 Finale\r\n"
                              "18;\r\n"
                              "\r\n"
                              "[Empty]\r\n"
                              "\r\n"
                              "[ReportInfo]\r\n"
                              "Gr\xf6\xdf"
                              "e\r\n"
                              "\r\n";
  EXPECT_EQ(bytes, expected);

  TCPTableList back;
  back.LoadFromFile(file);
  ASSERT_EQ(Names(back), QStringList({"Comps", "Empty", "ReportInfo"}));
  EXPECT_EQ(back.GetTable("Comps")->FieldNames(), QStringList({"Comp_ID", "Titel"}));
  EXPECT_EQ(back.GetTableField("Comps", "Titel"), QString::fromUtf8("Männer-Achter – Finale"));
  EXPECT_EQ(back.GetTable("ReportInfo")->GetField(0, 0), QString::fromUtf8("Größe"));
  // A table saved without columns comes back without columns.
  EXPECT_EQ(back.GetTable("Empty")->GetFieldCount(), 0);

  back.ClearTables();
  // ClearTables keeps the tables and their column names but drops the rows.
  EXPECT_EQ(back.GetTable("Comps")->GetRowCount(), 0);
  EXPECT_EQ(back.GetTable("Comps")->GetFieldCount(), 2);

  // A missing file changes nothing; a file in a missing folder cannot be created.
  back.LoadFromFile(dir.FilePath("fehlt.txt"));
  // A missing file leaves all three tables in place, while saving into a missing folder throws
  // EFCreateError.
  EXPECT_EQ(back.GetTableCount(), 3);
  EXPECT_THROW(back.SaveToFile(dir.FilePath("fehlt/tabellen.txt")), EFCreateError);

  // A device that refuses writing: false.
  QBuffer readOnly;
  readOnly.open(QIODevice::ReadOnly);
  // A device that refuses writing makes SaveToStream return false instead of throwing.
  EXPECT_FALSE(back.SaveToStream(&readOnly));
}
