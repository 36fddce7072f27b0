// The dataset stand-in and the list-window bases on a real database (a
// clone of the schema per test): posting, the new key, F5 after another
// workstation inserted a row, deleting with renumbering and refusal, and the
// event list (opening, deleting the current event, the change event after
// the row is stored).
#include "DbTestFixture.h"
#include "EventCodes.h"
#include "EventNotifier.h"
#include "FennoriaEventEditorFormUnit.h"
#include "FennoriaGlobals.h"
#include "SportDataset.h"
#include "SportDialogs.h"
#include "SportEventSelectFormUnit.h"
#include "SportInfo.h"
#include "SportMdiBrowseDatasetFormUnit.h"
#include "SportMenuPlugins.h"

#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace DbTest;

namespace {

// Fixture on a connected module. Other() hands out a second connection named "other" and reuses it
// once it is registered, so reads through it show only what the module's connection has committed,
// as another workstation would see it.
class TBrowseDbTest : public TConnectedModuleTest {
protected:
  // Another workstation's connection.
  QSqlDatabase Other() { return QSqlDatabase::contains("other") ? QSqlDatabase::database("other") : Db::OpenConnection(ServerParams(Name), "other"); }
  // Inserts one age class through the given connection with caption "Klasse " plus the
  // abbreviation, e.g. "C" gives "Klasse C", and returns the key the database generated via
  // RETURNING.
  int AddAgeClass(const QString& abbr, const QSqlDatabase& db)
  {
    return Db::SelectValue(db, TSqlStatement("INSERT INTO AgeClass (AgeClass_Abbr, AgeClass_Caption) VALUES (?, ?) "
                                             "RETURNING AgeClass_ID",
                                             {abbr, "Klasse " + abbr}))
      .toInt();
  }
};

TEST_F(TBrowseDbTest, DatasetPostsInsertsAndEditsWithBoundValuesAndRequeriesByKey)
{
  // Emptying the table first makes the dataset start empty, so the counts below refer only to rows
  // this test adds.
  Db::ExecRowsAffected(SportDataModule->DBConnection(), "DELETE FROM AgeClass");
  TSportDataset ds("AgeClass", "AgeClass_ID");
  ds.Open();
  EXPECT_TRUE(ds.IsEmpty());
  ds.Append();
  EXPECT_EQ(ds.State(), dsInsert);
  // The quote and the semicolon must come back unchanged after the post, which holds only if the
  // values reach the server as bound parameters rather than as SQL text.
  ds.SetFieldValue("AgeClass_Abbr", "J'18");
  ds.SetFieldValue("AgeClass_Caption", "Junioren; DROP TABLE AgeClass");
  ds.Post();
  EXPECT_EQ(ds.State(), dsBrowse);
  // After a post the dataset stays on the new row, so LastPostedKey and Key agree.
  const int key = ds.LastPostedKey().toInt();
  EXPECT_GT(key, 0);
  EXPECT_EQ(ds.Key().toInt(), key);
  // Both this lower-case spelling and the mixed-case one used elsewhere find the same column.
  EXPECT_EQ(ds.FieldByName("ageclass_caption").toString(), "Junioren; DROP TABLE AgeClass");
  // AgeClass_MaxAge was never set; reading 0 shows the row is read back from the database after
  // the post, server defaults included.
  EXPECT_EQ(ds.FieldByName("AgeClass_MaxAge").toInt(), 0); // the column's default

  ds.Edit();
  ds.SetFieldValue("AgeClass_Caption", "Junioren");
  // Cancel throws the edit buffer away, and the stored caption is shown again.
  ds.Cancel();
  EXPECT_EQ(ds.FieldByName("AgeClass_Caption").toString(), "Junioren; DROP TABLE AgeClass");
  ds.Edit();
  ds.SetFieldValue("AgeClass_Caption", "Junioren");
  ds.Post();
  // Reading through the other connection proves the second edit was committed, not only buffered.
  EXPECT_EQ(Db::SelectValue(Other(), TSqlStatement("SELECT AgeClass_Caption FROM AgeClass WHERE AgeClass_ID = ?", {key})).toString(),
            "Junioren");

  // A failing post keeps the state and the buffer.
  ds.Append();
  ds.SetFieldValue("AgeClass_Abbr", "X");
  // Without AgeClass_Caption the insert fails; the dataset must stay in dsInsert with its buffer
  // so the values can still be corrected.
  EXPECT_THROW(ds.Post(), EDatabaseError); // AgeClass_Caption is required
  EXPECT_EQ(ds.State(), dsInsert);
  ds.Cancel();
  // Cancelling the failed insert returns to the row that was current before Append.
  EXPECT_EQ(ds.Key().toInt(), key);

  // Rows inserted elsewhere before ours: the requery stays on our row.
  Db::ExecRowsAffected(Other(), TSqlStatement("INSERT INTO AgeClass (AgeClass_ID, AgeClass_Abbr, AgeClass_Caption) "
                                              "OVERRIDING SYSTEM VALUE VALUES (1, 'A', 'a')"));
  // The row with key 1 now comes before ours. Requery finds our row again by key, so Key is
  // unchanged while RecNo moves to 1 of 2 (zero-based).
  ds.Requery();
  EXPECT_EQ(ds.RecordCount(), 2);
  EXPECT_EQ(ds.Key().toInt(), key);
  EXPECT_EQ(ds.RecNo(), 1);

  // An unknown column throws instead of yielding an empty value.
  EXPECT_THROW(ds.FieldByName("GibtEsNicht"), EDatabaseError);
  // A table name that is not a plain identifier is refused when the dataset opens.
  EXPECT_THROW(TSportDataset("AgeClass; DROP TABLE Event", "AgeClass_ID").Open(), EDatabaseError);
}

// A list of age classes with an editor that fills the fields itself.
class TAgeClassEditor : public QDialog, public TObject {
  MV_CLASS(TAgeClassEditor, TObject)
public:
  // Static state shared by every instance and every test. SetupRecordEditorForm points Dataset at
  // the form's dataset before exec, NextAbbr chooses the row written, and Accept must be set back
  // to true after a test turns it off.
  static inline TSportDataset* Dataset = nullptr;
  static inline QString NextAbbr;
  static inline bool Accept = true;
  // Shows nothing. When Accept is false it returns Rejected and leaves the dataset untouched;
  // otherwise it fills both required columns, e.g. NextAbbr "C" gives "C" and "Klasse C", and
  // returns Accepted.
  int exec() override
  {
    if (!Accept)
      return Rejected;
    Dataset->SetFieldValue("AgeClass_Abbr", NextAbbr);
    Dataset->SetFieldValue("AgeClass_Caption", "Klasse " + NextAbbr);
    return Accepted;
  }
};
MV_DEFINE_CLASS(TAgeClassEditor)

class TAgeClassList : public TSportMdiBrowseDatasetForm {
public:
  // Opens its own dataset before handing it to the base form as the browse dataset.
  TAgeClassList()
  {
    BrowseTree()->setHeaderLabels({"Abk.", "Name"});
    FDataset.Open();
    SetBrowseDataset(&FDataset);
  }
  // Returning nullptr means no editor: the add test shows the edit action disabled and adding
  // storing nothing.
  const TClass* GetRecordEditorFormClass() const override { return WithEditor ? TAgeClassEditor::StaticClass() : nullptr; }
  // The dialog passed in is ignored. The editor reaches the dataset only through the static
  // pointer, so the form set up last decides where the editor writes.
  void SetupRecordEditorForm(QDialog*) override { TAgeClassEditor::Dataset = &FDataset; }
  // Column 0 holds the abbreviation, which Texts, Focused and Focus read back.
  void UpdateNodeData(QTreeWidgetItem* node) override
  {
    node->setText(0, FDataset.FieldByName("AgeClass_Abbr").toString());
    node->setText(1, FDataset.FieldByName("AgeClass_Caption").toString());
  }
  // Abbreviations of the top-level rows in display order.
  QStringList Texts() const
  {
    QStringList list;
    for (int i = 0; i < BrowseTree()->topLevelItemCount(); ++i)
      list << BrowseTree()->topLevelItem(i)->text(0);
    return list;
  }
  // An empty string when no row is current.
  QString Focused() const { return BrowseTree()->currentItem() ? BrowseTree()->currentItem()->text(0) : QString(); }
  // Makes the row with the given abbreviation current. With no match the focus stays where it was;
  // with duplicates the last match wins.
  void Focus(const QString& abbr)
  {
    for (int i = 0; i < BrowseTree()->topLevelItemCount(); ++i)
      if (BrowseTree()->topLevelItem(i)->text(0) == abbr)
        BrowseTree()->setCurrentItem(BrowseTree()->topLevelItem(i));
  }
  // Must be set before the form is shown, since GetRecordEditorFormClass reads it.
  bool WithEditor = true;
  TSportDataset FDataset{"AgeClass", "AgeClass_ID"};
};

TEST_F(TBrowseDbTest, RefreshAfterAnInsertElsewhereKeepsTheSameRecordAndDeleteHitsIt)
{
  Db::ExecRowsAffected(SportDataModule->DBConnection(), "DELETE FROM AgeClass");
  AddAgeClass("C", SportDataModule->DBConnection());
  AddAgeClass("E", SportDataModule->DBConnection());
  auto* list = new TAgeClassList();
  ShowSportForm(list);
  // Both rows inserted here are shown, in the order C, E.
  ASSERT_EQ(list->Texts(), QStringList({"C", "E"}));
  list->Focus("E");

  // Another workstation inserts a row that sorts (by key) before ours.
  Db::ExecRowsAffected(Other(), TSqlStatement("INSERT INTO AgeClass (AgeClass_ID, AgeClass_Abbr, AgeClass_Caption) "
                                              "OVERRIDING SYSTEM VALUE VALUES (1, 'A', 'a')"));
  // E moves from position 1 to 2 yet stays focused, so refresh restores the current row by record,
  // not by position.
  list->findChild<QAction*>("RefreshAction")->trigger();
  EXPECT_EQ(list->Texts(), QStringList({"A", "C", "E"}));
  EXPECT_EQ(list->Focused(), "E");

  // Deleting E must record no message, and the other connection then sees only A and C.
  list->findChild<QAction*>("DeleteRecordAction")->trigger();
  EXPECT_TRUE(Messages.isEmpty()) << Messages.join('\n').toStdString();
  EXPECT_EQ(Db::SelectColumn(Other(), "SELECT AgeClass_Abbr FROM AgeClass ORDER BY 1"), QStringList({"A", "C"}));
  EXPECT_EQ(list->Texts(), QStringList({"A", "C"}));
  EXPECT_EQ(list->Focused(), "C"); // the last row went: the previous one is focused
}

TEST_F(TBrowseDbTest, DeletingTheMiddleRowRenumbersTheNextAndARefusedDeleteChangesNothing)
{
  Db::ExecRowsAffected(SportDataModule->DBConnection(), "DELETE FROM AgeClass");
  for (const char* abbr : {"A", "B", "C"})
    AddAgeClass(abbr, SportDataModule->DBConnection());
  // The event and its offer for A tie A to a race, which is what the later delete of A runs into.
  const int event = Db::SelectValue(SportDataModule->DBConnection(),
                                    "INSERT INTO Event (Event_Title, Event_StartDate, Event_EndDate) VALUES "
                                    "('R', now(), now()) RETURNING Event_ID").toInt();
  Db::ExecRowsAffected(SportDataModule->DBConnection(),
                       TSqlStatement("INSERT INTO Offer (Offer_Event_ID_FK, Offer_AgeClass_ID_FK) SELECT ?, AgeClass_ID "
                                     "FROM AgeClass WHERE AgeClass_Abbr = 'A'", {event}));
  auto* list = new TAgeClassList();
  ShowSportForm(list);
  list->Focus("B");
  // B was at position 1. After the delete, C takes that position and stays focused, which is the
  // renumbering the test name refers to.
  list->findChild<QAction*>("DeleteRecordAction")->trigger();
  EXPECT_EQ(list->Texts(), QStringList({"A", "C"}));
  EXPECT_EQ(list->Focused(), "C");
  EXPECT_EQ(list->GetCurrentRecordNumber(), 1);
  // SelectCurrentRecord moves the dataset to the focused row, checked by reading C back from the
  // dataset.
  ASSERT_TRUE(list->SelectCurrentRecord());
  EXPECT_EQ(list->BrowseDataset()->FieldByName("AgeClass_Abbr").toString(), "C");

  list->Focus("A"); // used by a race
  list->findChild<QAction*>("DeleteRecordAction")->trigger();
  // The refusal yields exactly the DeleteRefused text, and neither the tree nor the dataset loses
  // a row.
  EXPECT_EQ(Messages, QStringList({BrowseTexts::DeleteRefused}));
  EXPECT_EQ(list->Texts(), QStringList({"A", "C"}));
  EXPECT_EQ(list->BrowseDataset()->RecordCount(), 2);
}

TEST_F(TBrowseDbTest, AddPutsTheNewRowSortedAndSelectedWithoutEditorNothingHappens)
{
  Db::ExecRowsAffected(SportDataModule->DBConnection(), "DELETE FROM AgeClass");
  AddAgeClass("B", SportDataModule->DBConnection());
  AddAgeClass("D", SportDataModule->DBConnection());
  auto* list = new TAgeClassList();
  ShowSportForm(list);
  // The editor class is set, so editing is enabled.
  EXPECT_TRUE(list->findChild<QAction*>("EditRecordAction")->isEnabled());
  TAgeClassEditor::NextAbbr = "C";
  // C is added last, yet it appears between B and D and becomes current.
  list->findChild<QAction*>("AddRecordAction")->trigger();
  EXPECT_EQ(list->Texts(), QStringList({"B", "C", "D"}));
  EXPECT_EQ(list->Focused(), "C");
  EXPECT_EQ(list->BrowseDataset()->RecordCount(), 3);

  TAgeClassEditor::Accept = false; // cancelled: nothing stored
  list->findChild<QAction*>("AddRecordAction")->trigger();
  // Reset at once, since Accept is static and shared with the later tests.
  TAgeClassEditor::Accept = true;
  EXPECT_EQ(list->BrowseDataset()->RecordCount(), 3);
  // A rejected editor leaves no pending insert behind.
  EXPECT_EQ(list->BrowseDataset()->State(), dsBrowse);

  // A second form over the same table without an editor: Add does nothing, and the count stays at
  // the three rows stored so far.
  auto* plain = new TAgeClassList();
  plain->WithEditor = false;
  ShowSportForm(plain);
  EXPECT_FALSE(plain->findChild<QAction*>("EditRecordAction")->isEnabled());
  plain->findChild<QAction*>("AddRecordAction")->trigger();
  EXPECT_EQ(plain->BrowseDataset()->RecordCount(), 3);
}

// The sport package's event dialog: sets the title it is told.
class TTestEventEditorForm : public TFennoriaEventEditorForm {
  MV_CLASS(TTestEventEditorForm, TFennoriaEventEditorForm)
public:
  static inline QString NextTitle;
  // Goes through the real dialog path: the form is shown, the title is typed into its dbeTitle
  // field and OK is pressed, so the result is whatever btnOKClick left.
  int exec() override
  {
    show();
    findChild<QLineEdit*>("dbeTitle")->setText(NextTitle);
    btnOKClick();
    return result();
  }
};
MV_DEFINE_CLASS(TTestEventEditorForm)

class TTestSport : public TSportInfo {
public:
  // Test sport; only its internal caption is overridden.
  QString GetInternalCaption() const override { return "Test"; }
};

TEST_F(TBrowseDbTest, EventListOpensEditsAndDeletesTheCurrentEvent)
{
  // Three events with distinct start dates; RefreshEventTable below then loads them into the
  // module.
  Db::ExecRowsAffected(SportDataModule->DBConnection(), "DELETE FROM Event");
  for (const char* row : {"('Frühjahr', '2026-04-01', '2026-04-02')", "('Sommer', '2026-07-01', '2026-07-03')",
                          "('Herbst', '2026-10-01', '2026-10-01')"})
    Db::ExecRowsAffected(SportDataModule->DBConnection(),
                         QString("INSERT INTO Event (Event_Title, Event_StartDate, Event_EndDate) VALUES %1").arg(row));
  SportDataModule->RefreshEventTable();
  TTestSport sport;
  // The module keeps a pointer to this local, which is reset to nullptr at the end before sport
  // goes out of scope.
  SportDataModule->SetSportInfo(&sport);
  // Makes the test editor known to ClassRegistry for the list's add and edit actions; it is
  // removed again at the end.
  ClassRegistry::RegisterClass(TTestEventEditorForm::StaticClass());
  int changed = 0;
  QStringList modified;
  // changed counts APP_EVENT_CHANGED, and modified collects the arguments of every
  // APP_EVENT_MODIFIED global event.
  AppEventNotifier->RegisterHandler(APP_EVENT_CHANGED, TNotifyEvent::FromFunction([&](TObject*) { ++changed; }), this);
  // Kept in a variable because UnRegisterGlobalHandler is given the same handler at the end.
  const auto onModified = TGlobalEventNotifyEvent::FromFunction([&](quint32, const QStringList& a) { modified << a; });
  AppEventNotifier->RegisterGlobalHandler(APP_EVENT_MODIFIED, onModified, this);

  // The core's menu command opens the list registered under the sport's name.
  ClassRegistry::RegisterClass(TSportEventSelectForm::StaticClass());
  // The list's form class is registered only while the plugin runs; opening the form needs it, and
  // the rest of the test does not.
  TMenuItemPlugInAction command(nullptr, TSportEventSelectMenuItemPlugin::StaticClass());
  command.ExecutePlugIn();
  ClassRegistry::UnRegisterClass(TSportEventSelectForm::StaticClass());
  // Exactly one sport MDI form must have been opened.
  ASSERT_EQ(TSportMdiForm::OpenForms().size(), 1);
  auto* list = dynamic_cast<TSportEventSelectForm*>(TSportMdiForm::OpenForms().first());
  ASSERT_NE(list, nullptr);
  QTreeWidget* tree = list->BrowseTree();
  ASSERT_EQ(tree->topLevelItemCount(), 3);
  // Newest first by start date.
  EXPECT_EQ(tree->topLevelItem(0)->text(0), "Herbst");
  EXPECT_EQ(tree->topLevelItem(2)->text(0), "Frühjahr");

  // Opening an event makes it current and bold.
  tree->setCurrentItem(tree->topLevelItem(1));
  // Opening Sommer makes it the module's current event and shows only its row in bold.
  list->findChild<QAction*>("OpenEventAction")->trigger();
  EXPECT_EQ(SportDataModule->CurrentEventValue("Event_Title").toString(), "Sommer");
  EXPECT_TRUE(tree->topLevelItem(1)->font(0).bold());
  EXPECT_FALSE(tree->topLevelItem(0)->font(0).bold());
  // At least one change event is required; the count is kept for comparing.
  const int opened = changed;
  EXPECT_GE(opened, 1);

  // A locked module keeps its event.
  SportDataModule->Locked = true;
  tree->setCurrentItem(tree->topLevelItem(0));
  list->OpenFocusedEvent();
  EXPECT_EQ(SportDataModule->CurrentEventValue("Event_Title").toString(), "Sommer");
  SportDataModule->Locked = false;

  // Editing raises the change event after the row is stored; adding raises nothing.
  tree->setCurrentItem(tree->topLevelItem(1));
  // GetNodeID yields the Event_ID behind a row, used below to find Sommer again.
  const int sommer = list->GetNodeID(tree->currentItem());
  TTestEventEditorForm::NextTitle = "Sommerregatta";
  list->findChild<QAction*>("EditRecordAction")->trigger();
  EXPECT_TRUE(Messages.isEmpty()) << Messages.join('\n').toStdString();
  // Exactly one modified event arrives, carrying the edited ID as text, and the other connection
  // already sees the new title.
  EXPECT_EQ(modified, QStringList({QString::number(sommer)}));
  EXPECT_EQ(Db::SelectValue(Other(), TSqlStatement("SELECT Event_Title FROM Event WHERE Event_ID = ?", {sommer})).toString(),
            "Sommerregatta");
  TTestEventEditorForm::NextTitle = "Winter";
  // Adding Winter raises no modified event, and the new row becomes current.
  list->findChild<QAction*>("AddRecordAction")->trigger();
  EXPECT_EQ(modified.size(), 1);
  EXPECT_EQ(tree->topLevelItemCount(), 4);
  EXPECT_EQ(tree->currentItem()->text(0), "Winter");

  // Deleting the current event makes the event focused afterwards current.
  for (int i = 0; i < tree->topLevelItemCount(); ++i)
    if (list->GetNodeID(tree->topLevelItem(i)) == sommer)
      tree->setCurrentItem(tree->topLevelItem(i));
  const int before = changed;
  // Sommer is still current, since the locked attempt changed nothing. Deleting it raises a change
  // event and makes the event of the now focused row current.
  list->findChild<QAction*>("DeleteRecordAction")->trigger();
  EXPECT_EQ(tree->topLevelItemCount(), 3);
  EXPECT_GT(changed, before);
  EXPECT_EQ(SportDataModule->GetCurrentEventID(), list->GetNodeID(tree->currentItem()));
  EXPECT_NE(SportDataModule->GetCurrentEventID(), sommer);

  // Handlers and the registration are removed so that later tests get no calls into this test's
  // locals.
  AppEventNotifier->UnRegisterHandler(APP_EVENT_CHANGED, this);
  AppEventNotifier->UnRegisterGlobalHandler(APP_EVENT_MODIFIED, onModified, this);
  ClassRegistry::UnRegisterClass(TTestEventEditorForm::StaticClass());
  SportDataModule->SetSportInfo(nullptr);
}

} // namespace
