/*
 * Checks how command plug-in classes become menu actions. A small registry holds test command
 * classes; CreatePlugInActions turns the command classes among them into actions in sort order,
 * and CreatePlugInMenuItems places those actions in a menu bar shaped like the main window's,
 * right below the entry whose object name equals the class's anchor. Every counting test command
 * updates the shared Living counter and Executed log, so the tests can see how many command
 * instances exist and which commands ran. The Living checks assume each earlier test has freed its
 * actions again.
 */
#include "MenuItemPlugIn.h"

#include <QMenu>
#include <QMenuBar>
#include <gtest/gtest.h>

namespace {

// Counts living command instances and executions across all test commands.
int Living = 0;
// Class names of the commands whose Execute ran, in call order; cleared before each check.
QStringList Executed;

// Base of the counting commands: constructor and destructor keep Living equal to the number of
// live instances, and Execute logs the most derived class name.
class TCountingCommand : public TMenuItemPlugIn {
public:
  TCountingCommand() { ++Living; }
  ~TCountingCommand() override { --Living; }
  void Execute() override { Executed << ClassName(); }
};

// Declares and defines a counting command whose caption is its own class name, so an action's text
// and the Names helper both show the class name.
#define TEST_COMMAND(Name, Anchor, Order)                                                           \
  class Name : public TCountingCommand {                                                     \
    MV_CLASS(Name, TMenuItemPlugIn)                                                                \
  public:                                                                                          \
    static QString Caption() { return #Name; }                                                     \
    static QString AnchorName() { return Anchor; }                                                 \
    static int GetSortOrder() { return Order; }                                                    \
  };                                                                                               \
  MV_DEFINE_CLASS(Name)

// Orders 5, 1 and 3 under one anchor test sorting; three ties test registration order; "MIEVENT"
// differs from a real anchor only by case; "miNirgendwo" names no entry; one anchor holds a "/",
// one is empty and one sits inside a submenu.
TEST_COMMAND(TCmdFive, "miEvent", 5)
TEST_COMMAND(TCmdOne, "miEvent", 1)
TEST_COMMAND(TCmdThree, "miEvent", 3)
TEST_COMMAND(TCmdTieA, "miHelpMenu", 2)
TEST_COMMAND(TCmdTieB, "miHelpMenu", 2)
TEST_COMMAND(TCmdTieC, "miHelpMenu", 2)
TEST_COMMAND(TCmdWrongCase, "MIEVENT", 0)
TEST_COMMAND(TCmdMissing1, "miNirgendwo", 1)
TEST_COMMAND(TCmdMissing2, "miNirgendwo", 2)
TEST_COMMAND(TCmdSlash, "miAdminExtra/Klassen", 0)
TEST_COMMAND(TCmdEmpty, "", 0)
TEST_COMMAND(TCmdNested, "miAdminExtra", 0)

class TCmdDisabled : public TCountingCommand {
  // Supplies description, shortcut and a GetEnabled of false, so the action's properties and a
  // disabled execution can be checked.
  MV_CLASS(TCmdDisabled, TMenuItemPlugIn)
public:
  static QString Caption() { return "Gesperrt"; }
  static QString Description() { return "Hinweistext"; }
  static QString AnchorName() { return "miExtras"; }
  static QKeySequence ShortCut() { return QKeySequence(Qt::CTRL | Qt::Key_F5); }
  bool GetEnabled() override { return false; }
};
MV_DEFINE_CLASS(TCmdDisabled)

class TCmdFailing : public TMenuItemPlugIn {
  // Derives straight from TMenuItemPlugIn, so it never changes Living; its Execute throws to show
  // the error reaches the caller of ExecutePlugIn.
  MV_CLASS(TCmdFailing, TMenuItemPlugIn)
public:
  void Execute() override { throw Exception("Befehl fehlgeschlagen"); }
};
MV_DEFINE_CLASS(TCmdFailing)

// Not a command: must not show up among the command classes.
class TNoCommand : public TPlugIn {
  // A plain plug-in, used to show that non-command classes get no action.
  MV_CLASS(TNoCommand, TPlugIn)
};
MV_DEFINE_CLASS(TNoCommand)

// The main window's menu as far as anchors go (names as objectName).
struct TMainMenu {
  QMenuBar Bar;
  QMenu* File;
  QMenu* Admin;
  QMenu* Event;
  QMenu* Help;
  TMainMenu()
  {
    // Anchors are separator actions found by object name; the visible flag lets both hidden and
    // visible anchors occur.
    auto separator = [](QMenu* menu, const QString& name, bool visible) {
      QAction* a = menu->addSeparator();
      a->setObjectName(name);
      a->setVisible(visible);
      return a;
    };
    // Four top-level menus; the Classes submenu holds two anchors and nothing else, and miEvent is
    // followed by acAfterEvent, so insertion right after an anchor is visible.
    File = Bar.addMenu("&Datei");
    File->setObjectName("mFile");
    separator(File, "miFileMenu", false);
    File->addAction("Beenden")->setObjectName("acExit");
    Admin = Bar.addMenu("&Verwaltung");
    separator(Admin, "miAdministration", false);
    QMenu* classes = Admin->addMenu("Klassen");
    classes->setObjectName("mClasses");
    separator(classes, "miAdminClasses", true);
    separator(classes, "miAdminExtra", true);
    Event = Bar.addMenu("&Regatta");
    separator(Event, "miEvent", false);
    Event->addAction("Danach")->setObjectName("acAfterEvent");
    Help = Bar.addMenu("&Hilfe");
    separator(Help, "miHelpMenu", false);
  }
};

// Object name when set, else the text; ordinary entries such as the menus show by their captions.
QStringList Names(const QList<QAction*>& actions)
{
  QStringList out;
  for (const QAction* a : actions)
    out << (a->objectName().isEmpty() ? a->text() : a->objectName());
  return out;
}

// Registers the given classes in order and, on scope exit, unregisters from the last entry down
// until none is left, so no test leaves its classes registered for the next one.
struct TRegistered {
  TPlugIns Registry;
  explicit TRegistered(std::initializer_list<const TPlugInClass*> classes)
  {
    for (const TPlugInClass* c : classes)
      Registry.RegisterPlugInAndClass(c);
  }
  ~TRegistered()
  {
    while (Registry.Count() > 0)
      Registry.UnRegisterPlugIn(Registry.Items(Registry.Count() - 1));
  }
};

} // namespace

TEST(MenuItemPlugIn, CommandsGoBelowTheirAnchorInSortOrder)
{
  TRegistered reg{TCmdFive::StaticClass(), TNoCommand::StaticClass(), TCmdOne::StaticClass(),
                  TCmdThree::StaticClass(), TCmdSlash::StaticClass()};
  TMainMenu menu;
  QObject owner;
  const QList<QAction*> actions = CreatePlugInActions(reg.Registry, &owner);
  // Sort orders 0, 1, 3 and 5 give Slash, One, Three, Five; TNoCommand is left out.
  EXPECT_EQ(Names(actions), QStringList({"TCmdSlash", "TCmdOne", "TCmdThree", "TCmdFive"}));
  CreatePlugInMenuItems(actions, &menu.Bar);

  // Placed right after the anchor in ascending order, ahead of the entry that followed the anchor.
  EXPECT_EQ(Names(menu.Event->actions()), QStringList({"miEvent", "TCmdOne", "TCmdThree", "TCmdFive", "acAfterEvent"}));
  // The anchor's name holds a "/": the full name is searched (and not found),
  // the part before it is the category.
  auto* slash = qobject_cast<TMenuItemPlugInAction*>(actions.at(0));
  ASSERT_TRUE(slash);
  EXPECT_EQ(slash->GetCategory(), "miAdminExtra");
  EXPECT_EQ(slash->GetAnchor(), "miAdminExtra/Klassen");
  // Its anchor was not found, so the action lands on the bar itself, and the Classes submenu keeps
  // only its two separators.
  EXPECT_TRUE(menu.Bar.actions().contains(slash));
  EXPECT_EQ(menu.Bar.findChild<QMenu*>("mClasses")->actions().size(), 2);
  // One kept instance per action.
  EXPECT_EQ(Living, 4);
  // Freeing the actions frees their kept instances, bringing Living back to 0 for later tests.
  qDeleteAll(actions);
  EXPECT_EQ(Living, 0);
}

// The anchor miAdminExtra is found inside a submenu; as it is the last entry of its menu, the
// command becomes the new last entry there, as in the Help menu.
TEST(MenuItemPlugIn, NestedAnchorAndLastItemOfItsMenu)
{
  TRegistered reg{TCmdNested::StaticClass(), TCmdTieA::StaticClass()};
  TMainMenu menu;
  QObject owner;
  CreatePlugInMenuItems(CreatePlugInActions(reg.Registry, &owner), &menu.Bar);
  EXPECT_EQ(Names(menu.Bar.findChild<QMenu*>("mClasses")->actions()),
            QStringList({"miAdminClasses", "miAdminExtra", "TCmdNested"}));
  EXPECT_EQ(Names(menu.Help->actions()), QStringList({"miHelpMenu", "TCmdTieA"}));
}

TEST(MenuItemPlugIn, EqualSortOrdersKeepRegistrationOrder)
{
  // Registered in an order that differs from the names' order.
  TRegistered reg{TCmdTieC::StaticClass(), TCmdTieA::StaticClass(), TCmdTieB::StaticClass()};
  // Three runs with fresh menus show that equal sort orders keep the order of registration (C, A,
  // B), not the order of the names.
  for (int run = 0; run < 3; ++run) {
    TMainMenu menu;
    QObject owner;
    CreatePlugInMenuItems(CreatePlugInActions(reg.Registry, &owner), &menu.Bar);
    EXPECT_EQ(Names(menu.Help->actions()), QStringList({"miHelpMenu", "TCmdTieC", "TCmdTieA", "TCmdTieB"}))
        << Names(menu.Bar.actions()).join(",").toStdString();
  }
}

TEST(MenuItemPlugIn, MissingAnchorsGoToTheTopLevel)
{
  // Registered as Missing1, WrongCase, Missing2, Empty with orders 1, 0, 2, 0; sorted, ties kept:
  // WrongCase, Empty, Missing1, Missing2.
  TRegistered reg{TCmdMissing1::StaticClass(), TCmdWrongCase::StaticClass(), TCmdMissing2::StaticClass(),
                  TCmdEmpty::StaticClass()};
  TMainMenu menu;
  QObject owner;
  const QList<QAction*> actions = CreatePlugInActions(reg.Registry, &owner);
  // Ordinary actions in the list get no menu item.
  QAction plain("Gewöhnlich");
  plain.setObjectName("acPlain");
  QList<QAction*> mixed = actions;
  // A plain QAction among the command actions must be skipped.
  mixed.insert(1, &plain);
  CreatePlugInMenuItems(mixed, &menu.Bar);
  CreatePlugInMenuItems(mixed, nullptr); // no menu: nothing happens

  const QStringList top = Names(menu.Bar.actions());
  // Four menus plus the four commands whose anchors match nothing; the case-differing "MIEVENT" is
  // among them, so anchor names are compared by case.
  ASSERT_EQ(top.size(), 8);
  // Walked backwards and each appended: descending sort order at the end.
  EXPECT_EQ(top.mid(4), QStringList({"TCmdMissing2", "TCmdMissing1", "TCmdEmpty", "TCmdWrongCase"}));
  EXPECT_FALSE(top.contains("acPlain"));
  EXPECT_EQ(Names(menu.Event->actions()), QStringList({"miEvent", "acAfterEvent"}));
}

TEST(MenuItemPlugIn, EachClickRunsOnAFreshInstance)
{
  TMainMenu menu;
  QObject owner;
  TMenuItemPlugInAction action(&owner, TCmdOne::StaticClass());
  // Making the action already creates one instance, which the action keeps.
  EXPECT_EQ(action.text(), "TCmdOne");
  EXPECT_EQ(Living, 1); // the kept instance
  Executed.clear();
  action.trigger();
  action.trigger();
  EXPECT_EQ(Executed, QStringList({"TCmdOne", "TCmdOne"}));
  // Both runs executed, yet only the kept instance is left: each run's instance is freed
  // afterwards.
  EXPECT_EQ(Living, 1);

  TMenuItemPlugInAction disabled(&owner, TCmdDisabled::StaticClass());
  EXPECT_EQ(disabled.text(), "Gesperrt");
  EXPECT_EQ(disabled.statusTip(), "Hinweistext");
  EXPECT_EQ(disabled.shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F5));
  // The whole anchor is the category when it holds no "/".
  EXPECT_EQ(disabled.GetCategory(), "miExtras");
  EXPECT_EQ(Living, 2);
  Executed.clear();
  disabled.trigger();
  EXPECT_TRUE(Executed.isEmpty());
  EXPECT_EQ(Living, 2); // no instance left behind
  // GetEnabled stops the execution only; it is not copied into the action's own enabled state.
  EXPECT_TRUE(disabled.isEnabled()); // the action itself stays enabled

  // An error of the command reaches the direct caller.
  TMenuItemPlugInAction failing(&owner, TCmdFailing::StaticClass());
  // Called directly rather than through trigger, so the exception can be caught here.
  EXPECT_THROW(failing.ExecutePlugIn(), Exception);

  // No command class, or a class that is no command: an inert action.
  TMenuItemPlugInAction none(&owner, nullptr);
  TMenuItemPlugInAction other(&owner, TNoCommand::StaticClass());
  EXPECT_EQ(none.CommandClass(), nullptr);
  EXPECT_EQ(other.CommandClass(), nullptr);
  EXPECT_EQ(other.GetAnchor(), "");
  EXPECT_NO_THROW(none.ExecutePlugIn());
  EXPECT_NO_THROW(other.trigger());
}

TEST(MenuItemPlugIn, ClassFunctionsAndGlyph)
{
  const TMenuItemPlugInClass* base = TMenuItemPlugIn::StaticClass();
  // Defaults of the base class: sort order 0, no glyph, no anchor and no shortcut.
  EXPECT_EQ(base->GetSortOrder(), 0);
  EXPECT_FALSE(base->UseGlyph());
  EXPECT_EQ(base->AnchorName(), "");
  EXPECT_TRUE(base->ShortCut().isEmpty());
  // Negative, positive or zero as the first sort order is below, above or equal to the second; 1
  // against 3 is negative.
  EXPECT_LT(CompareMenuItemPlugBySortOrder(TCmdOne::StaticClass(), TCmdThree::StaticClass()), 0);
  EXPECT_GT(CompareMenuItemPlugBySortOrder(TCmdFive::StaticClass(), TCmdThree::StaticClass()), 0);
  EXPECT_EQ(CompareMenuItemPlugBySortOrder(TCmdTieA::StaticClass(), TCmdTieB::StaticClass()), 0);

  const QImage glyph = TCmdOne::StaticClass()->GetGlyph();
  EXPECT_EQ(glyph.size(), QSize(16, 16));
  // The default glyph is 16 by 16 and fully transparent in the centre.
  EXPECT_EQ(qAlpha(glyph.pixel(8, 8)), 0); // shows nothing
}
