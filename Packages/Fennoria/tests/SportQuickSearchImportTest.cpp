// The quick search picker and the import dialog base on a real database.
#include "DbTestFixture.h"
#include "FennoriaGlobals.h"
#include "MemIniFile.h"
#include "SportDataset.h"
#include "SportDialogs.h"
#include "SportImportBaseFormUnit.h"
#include "SportQuickSearchFormUnit.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTextStream>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace DbTest;

namespace {

// A connected module with the age class table emptied, so each test sees only the rows it adds.
class TPickerDbTest : public TConnectedModuleTest {
protected:
  void SetUp() override
  {
    TConnectedModuleTest::SetUp();
    Db::ExecRowsAffected(Conn(), "DELETE FROM AgeClass");
  }
  QSqlDatabase Conn() const { return SportDataModule->DBConnection(); }
  void AddRow(const QString& abbr, const QString& caption)
  {
    Db::ExecRowsAffected(Conn(), TSqlStatement("INSERT INTO AgeClass (AgeClass_Abbr, AgeClass_Caption) VALUES (?, ?)", {abbr, caption}));
  }
};

// Returns column 0 of each top-level row that is not hidden, in tree order; the fuzzy filter hides
// rows instead of removing them.
QStringList VisibleMasters(QTreeWidget* tree)
{
  QStringList list;
  for (int i = 0; i < tree->topLevelItemCount(); ++i)
    if (!tree->topLevelItem(i)->isHidden())
      list << tree->topLevelItem(i)->text(0);
  return list;
}

TEST_F(TPickerDbTest, PrefixAndFuzzySearchOverMasterAndDetail)
{
  AddRow("JM", "Junioren");
  AddRow("MM", "Masters Männer");
  AddRow("SM", "Senioren Männer");
  AddRow("SF", "Senioren Frauen");
  TSportDataset ds("AgeClass", "AgeClass_ID");
  TSportQuickSearchForm picker;
  picker.RecordIDField = "AgeClass_ID";
  picker.MasterField = "AgeClass_Abbr";
  picker.DetailField = "AgeClass_Caption";
  picker.SetDataset(&ds);
  auto* edit = picker.findChild<QLineEdit*>("edSearchValue");
  auto* tree = picker.findChild<QTreeWidget*>("vtSearchList");
  auto* unsharp = picker.findChild<QCheckBox*>("cbUnsharpSearch");
  auto* ok = picker.findChild<QPushButton*>("btnOK");
  // A detail field adds a second column; OK stays disabled until an entry is selected.
  EXPECT_EQ(tree->columnCount(), 2);
  EXPECT_FALSE(ok->isEnabled());

  edit->setText("S"); // prefix: the first entry beginning so
  EXPECT_EQ(picker.GetSelectedFieldValue(true), "SM");
  EXPECT_TRUE(ok->isEnabled());
  edit->setText("SF, SEN"); // master, comma, blank, beginning of the detail
  EXPECT_EQ(picker.GetSelectedFieldValue(true), "SF");
  EXPECT_EQ(picker.GetSelectedFieldValue(false), "Senioren Frauen");
  edit->setText("XX"); // no match: the selection stays
  EXPECT_EQ(picker.GetSelectedFieldValue(true), "SF");
  // Prefix search only moves the selection; it hides no row.
  EXPECT_EQ(VisibleMasters(tree).size(), 4);

  unsharp->click(); // fuzzy: entries containing the value anywhere remain
  // The match ignores case, umlauts included, so "MÄNNER" keeps MM and SM, and the first visible
  // one is selected.
  edit->setText("MÄNNER");
  EXPECT_EQ(VisibleMasters(tree), QStringList({"MM", "SM"}));
  EXPECT_EQ(picker.GetSelectedFieldValue(true), "MM");
  edit->setText("   "); // blanks show every entry again
  EXPECT_EQ(VisibleMasters(tree).size(), 4);

  // Up and Down move among the visible entries only; Enter closes with OK.
  edit->setText("MÄNNER");
  // Down moves from MM to SM, the next visible entry.
  QTest::keyClick(edit, Qt::Key_Down);
  EXPECT_EQ(picker.GetSelectedFieldValue(true), "SM");
  QTest::keyClick(edit, Qt::Key_Down); // the last visible one stays
  EXPECT_EQ(picker.GetSelectedFieldValue(true), "SM");
  QTest::keyClick(edit, Qt::Key_Up);
  EXPECT_EQ(picker.GetSelectedFieldValue(true), "MM");
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(picker.result(), QDialog::Accepted);

  const int sf = Db::SelectValue(Conn(), "SELECT AgeClass_ID FROM AgeClass WHERE AgeClass_Abbr = 'SF'").toInt();
  // Preselecting by record ID selects that row and writes its master text into the search field.
  picker.SetPreselection(sf);
  EXPECT_EQ(picker.GetSelectedRecordID(), sf);
  EXPECT_EQ(edit->text(), "SF");
}

TEST_F(TPickerDbTest, MissingFieldsEmptyDatasetAndTheRememberedFuzzySetting)
{
  TSportDataset ds("AgeClass", "AgeClass_ID");
  {
    TSportQuickSearchForm picker;
    picker.RecordIDField = "AgeClass_ID";
    picker.MasterField = "GibtEsNicht";
    // A master field or a record ID field missing from the dataset makes SetDataset throw
    // EInvalidOperation.
    EXPECT_THROW(picker.SetDataset(&ds), EInvalidOperation);
    picker.RecordIDField = "Nope";
    picker.MasterField = "AgeClass_Abbr";
    EXPECT_THROW(picker.SetDataset(&ds), EInvalidOperation);

    picker.RecordIDField = "AgeClass_ID";
    picker.SetDataset(&ds); // empty, no detail field: one wide column, no header
    // An empty dataset produces exactly one user message.
    EXPECT_EQ(Messages, QStringList({"Es sind keine Datensätze für eine Suche verfügbar."}));
    auto* tree = picker.findChild<QTreeWidget*>("vtSearchList");
    EXPECT_EQ(tree->columnCount(), 1);
    EXPECT_TRUE(tree->isHeaderHidden());
    // With nothing selected the record ID is -1 and the field value empty.
    EXPECT_EQ(picker.GetSelectedRecordID(), -1);
    EXPECT_EQ(picker.GetSelectedFieldValue(true), "");
    picker.findChild<QCheckBox*>("cbUnsharpSearch")->setChecked(true);
  }
  // The fuzzy setting checked in the destroyed picker is found in the ini file, and the next
  // picker starts with it checked.
  EXPECT_TRUE(AppIniFile->ReadBool(QuickSearchIni::Section, QuickSearchIni::KeyUnsharp, false));
  TSportQuickSearchForm next;
  EXPECT_TRUE(next.findChild<QCheckBox*>("cbUnsharpSearch")->isChecked());
}

// An import that copies a CSV file into a temporary table, then into the
// age classes; it fails on a line without a caption.
class TAgeClassImport : public TSportImportBaseForm {
public:
  // Counts its calls; with FailCreate set the invalid statement raises before the real table is
  // made.
  bool CreateTempTable() override
  {
    ++Creates;
    if (FailCreate)
      Db::Exec(Connection(), "CREATE TEMP TABLE ImportAgeClass (GibtEs Nicht)"); // raises
    Db::Exec(Connection(), "CREATE TEMP TABLE ImportAgeClass (Abbr text, Caption text)");
    return true;
  }
  void DropTempTable() override { Db::Exec(Connection(), "DROP TABLE IF EXISTS ImportAgeClass"); }
  // Each line is split at ';', and a line without one gives a null caption; all rows then go on
  // into AgeClass, and the result is ReturnValue, so a false answer can follow a copy that worked.
  bool DoImport() override
  {
    QFile f(FileName());
    f.open(QIODevice::ReadOnly | QIODevice::Text);
    QTextStream in(&f);
    while (!in.atEnd()) {
      const QStringList parts = in.readLine().split(';');
      Db::Exec(Connection(), TSqlStatement("INSERT INTO ImportAgeClass VALUES (?, ?)", {parts.value(0), parts.size() > 1 ? parts[1] : QVariant()}));
    }
    Db::Exec(Connection(), "INSERT INTO AgeClass (AgeClass_Abbr, AgeClass_Caption) SELECT Abbr, Caption FROM ImportAgeClass");
    return ReturnValue;
  }
  bool TempTableExists() const
  {
    // to_regclass yields NULL when no such table is in the session's temporary schema; the name is
    // lower case because PostgreSQL folds unquoted names.
    return !Db::SelectValue(Connection(), "SELECT to_regclass('pg_temp.importageclass')::text").isNull();
  }
  void SetFile(const QString& name) { edFileName->setText(name); }
  bool FailCreate = false;
  bool ReturnValue = true;
  int Creates = 0;
};

TEST_F(TPickerDbTest, ImportDropsItsTemporaryTableAfterAFailureAndCanBeRetried)
{
  TestSupport::TKeptTempDir tmp;
  const QString csv = tmp.FilePath("klassen.csv");
  auto write = [&](const QByteArray& text) {
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  };
  TAgeClassImport dialog;
  auto* go = dialog.findChild<QPushButton*>("btnGo");

  dialog.SetFile(tmp.FilePath("fehlt.csv"));
  go->click();
  EXPECT_EQ(Messages, QStringList({ImportTexts::FileMissing}));
  // A missing file is reported before the temporary table is created.
  EXPECT_EQ(dialog.Creates, 0);
  Messages.clear();

  write("JM;Junioren\nSF\n"); // the second line has no caption: the insert fails
  dialog.SetFile(csv);
  go->click();
  ASSERT_EQ(Messages.size(), 1);
  // After the failure the temporary table is gone, the button is usable again with its caption
  // "Import", the progress bar is hidden and no age class was added.
  EXPECT_FALSE(dialog.TempTableExists());
  EXPECT_TRUE(go->isEnabled());
  EXPECT_EQ(go->text(), "Import");
  EXPECT_FALSE(dialog.findChild<QProgressBar*>("pgbImport")->isVisible());
  EXPECT_EQ(Db::SelectValue(Conn(), "SELECT count(*) FROM AgeClass").toInt(), 0);

  // A failing creation leaves the button usable too.
  Messages.clear();
  dialog.FailCreate = true;
  // The creation raises on its first statement; exactly one message follows and the button stays
  // usable.
  go->click();
  EXPECT_EQ(Messages.size(), 1);
  EXPECT_TRUE(go->isEnabled());
  dialog.FailCreate = false;

  // An import that answers False can be retried.
  write("JM;Junioren\nSF;Senioren Frauen\n");
  dialog.ReturnValue = false;
  go->click();
  // After the false answer the dialog is not done and the button still reads "Import".
  EXPECT_EQ(go->text(), "Import");
  EXPECT_FALSE(dialog.Done());
  dialog.ReturnValue = true;
  // The run that answered false already copied its rows; removing them lets the check below see
  // only this run's JM and SF.
  Db::ExecRowsAffected(Conn(), "DELETE FROM AgeClass");
  go->click();
  EXPECT_TRUE(dialog.Done());
  // Success turns the button into "Beenden", shows the result label and drops the temporary table.
  EXPECT_EQ(go->text(), "Beenden");
  EXPECT_FALSE(dialog.findChild<QLabel*>("lblResult")->isHidden());
  EXPECT_FALSE(dialog.TempTableExists());
  EXPECT_EQ(Db::SelectColumn(Conn(), "SELECT AgeClass_Abbr FROM AgeClass ORDER BY 1"), QStringList({"JM", "SF"}));
  go->click(); // "Beenden" closes with OK
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

} // namespace
