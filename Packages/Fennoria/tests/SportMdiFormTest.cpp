// Document-window bases: where new windows open, the event-change
// notification, the singleton command, the message log window and the core's
// own menu commands.
#include "EventCodes.h"
#include "EventNotifier.h"
#include "FennoriaGlobals.h"
#include "MenuItemPlugIn.h"
#include "SportEventLog.h"
#include "SportFormSingletonMenuItemPlugin.h"
#include "SportMdiDbFormUnit.h"
#include "SportMenuPlugins.h"
#include "SportMessageLogFormUnit.h"
#include "SportMdiBrowseDatasetFormUnit.h"
#include "FennoriaEventEditorFormUnit.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRegularExpression>
#include <QTreeWidget>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Declares itself event-aware and counts each event change it receives after handing it on to its
// base class.
class TAwareForm : public TSportMdiDbForm {
  MV_CLASS(TAwareForm, TSportMdiDbForm)
public:
  using TSportMdiDbForm::TSportMdiDbForm;
  bool GetIsEventAware() const override { return true; }
  void OnEventChanged(TObject* sender) override
  {
    TSportMdiDbForm::OnEventChanged(sender);
    ++Calls;
  }
  int Calls = 0;
};
MV_DEFINE_CLASS(TAwareForm)

class TPlainForm : public TSportMdiForm {
  MV_CLASS(TPlainForm, TSportMdiForm)
public:
  using TSportMdiForm::TSportMdiForm;
  // Counts calls like TAwareForm but does not override GetIsEventAware; the tests expect this
  // count to stay at zero.
  void OnEventChanged(TObject*) override { ++Calls; }
  int Calls = 0;
};
MV_DEFINE_CLASS(TPlainForm)

class TDerivedAwareForm : public TAwareForm {
  // Inherits awareness from TAwareForm; an open window of this subclass must not satisfy the
  // singleton command for TAwareForm.
  MV_CLASS(TDerivedAwareForm, TAwareForm)
public:
  using TAwareForm::TAwareForm;
};
MV_DEFINE_CLASS(TDerivedAwareForm)

class TOpenAwareCommand : public TSportFormSingletonMenuItemPlugin {
  MV_CLASS(TOpenAwareCommand, TSportFormSingletonMenuItemPlugin)
public:
  // The command opens or activates a window of exactly this class.
  static const TClass* FormClassType() { return TAwareForm::StaticClass(); }
};
MV_DEFINE_CLASS(TOpenAwareCommand)

class SportMdiFormTest : public ::testing::Test {
protected:
  // Each test gets a fresh notifier, log and MDI area, and new windows open as MDI children unless
  // a test changes the switch.
  void SetUp() override
  {
    AppEventNotifier = new TEventNotifier(true, 1); // never activated: nothing leaves the process
    AppEventLog = new TSportEventLog(true);
    Area = new QMdiArea();
    SetSportMdiArea(Area);
    NewFormsAsMDIChilds = true;
  }
  // Windows are deleted before the log and notifier, so their destructors still find the notifier
  // they unregister from; the globals are nulled so no later test sees a freed object.
  void TearDown() override
  {
    for (TSportMdiForm* form : TSportMdiForm::OpenForms())
      delete form;
    delete Area;
    SetSportMdiArea(nullptr);
    NewFormsAsMDIChilds = true;
    delete AppEventLog;
    AppEventLog = nullptr;
    delete AppEventNotifier;
    AppEventNotifier = nullptr;
  }
  QMdiArea* Area = nullptr;
};

TEST_F(SportMdiFormTest, NewWindowsOpenInTheMdiAreaOrOnTheirOwnAsTheSwitchStoodAtCreation)
{
  auto* inside = new TPlainForm();
  ShowSportForm(inside);
  NewFormsAsMDIChilds = false;
  auto* outside = new TPlainForm();
  ShowSportForm(outside);
  NewFormsAsMDIChilds = true; // toggling later does not move existing windows

  // Only the window created while the switch was true got an MDI frame; the other became a visible
  // top-level window.
  ASSERT_EQ(Area->subWindowList().size(), 1);
  EXPECT_EQ(Area->subWindowList().first()->widget(), inside);
  EXPECT_TRUE(inside->IsMdiChild());
  EXPECT_EQ(outside->SubWindow(), nullptr);
  EXPECT_TRUE(outside->isWindow());
  EXPECT_TRUE(outside->isVisible());
  // The list holds both windows in creation order, framed or not.
  EXPECT_EQ(TSportMdiForm::OpenForms(), (QList<TSportMdiForm*>{inside, outside}));
}

TEST_F(SportMdiFormTest, ClosingFreesTheWindowAndItsMdiFrame)
{
  QPointer<TPlainForm> form = new TPlainForm();
  ShowSportForm(form);
  QPointer<QMdiSubWindow> sub = form->SubWindow();
  ASSERT_TRUE(sub);
  sub->close();
  // Closing only schedules deletion; delivering the deferred-delete events now makes the window
  // and its frame go, so the guarded pointers turn null.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(form.isNull());
  EXPECT_TRUE(sub.isNull());
  EXPECT_TRUE(TSportMdiForm::OpenForms().isEmpty());
  EXPECT_TRUE(Area->subWindowList().isEmpty());
}

TEST_F(SportMdiFormTest, OnlyEventAwareWindowsHearTheCurrentEventChangeUntilTheyAreGone)
{
  auto* aware = new TAwareForm();
  auto* plain = new TPlainForm();
  ShowSportForm(aware);
  ShowSportForm(plain);
  // With two windows open, only the one reporting itself event-aware is called.
  AppEventNotifier->RaiseEvent(APP_EVENT_CHANGED, nullptr);
  EXPECT_EQ(aware->Calls, 1);
  EXPECT_EQ(plain->Calls, 0);

  delete aware; // unregisters: raising again must not reach a freed window
  AppEventNotifier->RaiseEvent(APP_EVENT_CHANGED, nullptr);
  EXPECT_EQ(plain->Calls, 0);
  AppEventNotifier->RaiseEvent(APP_EVENT_MODIFIED, nullptr);
}

TEST_F(SportMdiFormTest, SingletonCommandOpensOneWindowThenBringsItToTheFront)
{
  auto derived = new TDerivedAwareForm(); // a derived class does not count as open
  ShowSportForm(derived);
  auto* other = new TPlainForm();
  ShowSportForm(other);
  // The last shown window is active, so the command's later activation of another window can be
  // seen.
  ASSERT_EQ(Area->activeSubWindow()->widget(), other);

  TMenuItemPlugInAction action(nullptr, TOpenAwareCommand::StaticClass());
  // No window of exactly TAwareForm is open yet, so this run creates one, making three frames in
  // all.
  action.ExecutePlugIn();
  ASSERT_EQ(Area->subWindowList().size(), 3);
  TSportMdiForm* opened = TSportMdiForm::OpenForms().last();
  EXPECT_EQ(opened->ClassType(), TAwareForm::StaticClass());

  Area->setActiveSubWindow(other->SubWindow());
  // The second run finds the open TAwareForm and brings it to the front instead of opening a
  // fourth window.
  action.ExecutePlugIn();
  EXPECT_EQ(Area->subWindowList().size(), 3);
  EXPECT_EQ(Area->activeSubWindow()->widget(), opened);
}

TEST_F(SportMdiFormTest, SingletonRefusesClassesThatAreNoDocumentWindows)
{
  // Null, a class that is no window, and the class above TSportMdiForm are each refused with
  // EClassError.
  EXPECT_THROW(OpenSingletonForm(nullptr), EClassError);
  EXPECT_THROW(OpenSingletonForm(TSportEventLog::StaticClass()), EClassError);
  EXPECT_THROW(OpenSingletonForm(TSportMdiForm::StaticClass()->ClassParent()), EClassError);
}

TEST_F(SportMdiFormTest, CoreMenuCommandsNameTheirAnchorsAndWindows)
{
  const auto* eventLog = TSportEventLogMenuItemPlugin::StaticClass();
  EXPECT_EQ(eventLog->Caption(), "Nachrichten-Protokoll");
  EXPECT_EQ(eventLog->AnchorName(), MenuAnchors::miHelpMenu);
  EXPECT_EQ(eventLog->FormClassType(), TSportMessageLogForm::StaticClass());

  const auto* eventSelect = TSportEventSelectMenuItemPlugin::StaticClass();
  EXPECT_EQ(eventSelect->Caption(), "Veranstaltungen");
  EXPECT_EQ(eventSelect->AnchorName(), MenuAnchors::miFileMenu);
  EXPECT_EQ(eventSelect->GetSortOrder(), 1);
  // No sport package has registered its event list here.
  EXPECT_THROW(eventSelect->FormClassType(), EClassError);
}

TEST_F(SportMdiFormTest, MessageLogShowsPastAndNewEntriesAndLetsGoWhenClosed)
{
  // Logged before the window exists: the window must list entries already in the log when it
  // opens.
  AppEventLog->OnGlobalEvent(0x80000803, {"17", "64"});
  QPointer<TSportMessageLogForm> form = new TSportMessageLogForm();
  ShowSportForm(form);
  auto* tree = form->findChild<QTreeWidget*>("vtLog");
  ASSERT_NE(tree, nullptr);
  ASSERT_EQ(tree->topLevelItemCount(), 1);
  // The code column shows the code as eight hexadecimal digits in parentheses, so 0x1001 appears
  // as "(00001001)".
  EXPECT_EQ(tree->topLevelItem(0)->text(1), "(80000803)");
  EXPECT_EQ(tree->topLevelItem(0)->text(2), "17,64,");
  // The time column reads hours, minutes and seconds, then a comma and three digits of
  // milliseconds.
  EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d,\\d\\d\\d$").match(tree->topLevelItem(0)->text(0)).hasMatch());

  AppEventLog->OnGlobalEvent(0x1001, {"5"});
  ASSERT_EQ(tree->topLevelItemCount(), 2);
  EXPECT_EQ(tree->topLevelItem(1)->text(1), "(00001001)");

  form->SubWindow()->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(form.isNull());
  AppEventLog->OnGlobalEvent(0x1001, {"6"}); // no window left to tell
  EXPECT_EQ(AppEventLog->Count(), 3);
}

// A browse list filled by hand with two text columns, for testing row order without a dataset.
class TSortOnlyList : public TSportMdiBrowseDatasetForm {
public:
  TSortOnlyList() { BrowseTree()->setHeaderLabels({"A", "B"}); }
  void Add(const QString& a, const QString& b)
  {
    // Rows are built from NewNode items; the test expects ties in the sort column to be broken by
    // the next column.
    QTreeWidgetItem* node = NewNode();
    node->setText(0, a);
    node->setText(1, b);
    BrowseTree()->addTopLevelItem(node);
  }
  QStringList Rows() const
  {
    QStringList rows;
    for (int i = 0; i < BrowseTree()->topLevelItemCount(); ++i)
      rows << BrowseTree()->topLevelItem(i)->text(0) + BrowseTree()->topLevelItem(i)->text(1);
    return rows;
  }
  void Sort(int column) { BrowseTree()->sortItems(column, Qt::AscendingOrder); }
};

TEST_F(SportMdiFormTest, EqualTextsInTheSortColumnAreOrderedByTheNextColumnCaseSensitively)
{
  TSortOnlyList list;
  list.show(); // the first activation fills the (here empty) list
  EXPECT_FALSE(list.findChild<QAction*>("EditRecordAction")->isEnabled());
  list.Add("b", "2");
  list.Add("a", "9");
  list.Add("b", "1");
  // Sorting on column 0 puts a9 first; the two rows tied on "b" are ordered by column 1, so b1
  // comes before b2.
  list.Sort(0);
  EXPECT_EQ(list.Rows(), QStringList({"a9", "b1", "b2"}));
  // On column 1 the values 1, 2 and 9 give b1, b2, a9.
  list.Sort(1);
  EXPECT_EQ(list.Rows(), QStringList({"b1", "b2", "a9"}));
  // Without an editor class adding does nothing.
  list.findChild<QAction*>("AddRecordAction")->trigger();
  EXPECT_EQ(list.Rows().size(), 3);
}

TEST_F(SportMdiFormTest, EnterInTheEventDialogMovesOnInsteadOfClosing)
{
  TFennoriaEventEditorForm dialog;
  dialog.show();
  dialog.activateWindow();
  auto* title = dialog.findChild<QLineEdit*>("dbeTitle");
  title->setFocus();
  // Pending events are processed so the focus change has taken effect before it is checked.
  QCoreApplication::processEvents();
  ASSERT_TRUE(title->hasFocus());
  // Return in the title field must not accept the dialog: it stays visible with result 0 and focus
  // moves on to the subtitle field.
  QTest::keyClick(title, Qt::Key_Return);
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), 0);
  EXPECT_FALSE(title->hasFocus());
  EXPECT_TRUE(dialog.findChild<QLineEdit*>("dbeSubTitle")->hasFocus());
}

} // namespace
