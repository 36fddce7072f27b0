// The main window in the test process (no database module: as after a
// start without connection), its pure helpers, the intercom monitor, the
// plug-in manager's scan, and the update check against an HTTP server on
// loopback.
#include "ConnectorList.h"
#include "DbAccess.h"
#include "EventCodes.h"
#include "EventNotifier.h"
#include "FennoriaGlobals.h"
#include "IpcStatusFormUnit.h"
#include "MainAboutFormUnit.h"
#include "MainFormTools.h"
#include "MainFormUnit.h"
#include "MainPluginManagerFormUnit.h"
#include "MemIniFile.h"
#include "MenuItemPlugIn.h"
#include "NeighborListFormUnit.h"
#include "PackageLoader.h"
#include "PlugIns.h"
#include "SportMdiDbFormUnit.h"
#include "TestSupport.h"
#include "VersionTools.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QTest>
#include "ConnectorListStatusCtrl.h"
#include <QCoreApplication>
#include <QEventLoop>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <functional>

namespace {

// Folder holding the built test packages; LoadMenuCommands and the plug-in tests load or copy
// `TestMenuCommands.so` from it.
const QString PackageDir = QStringLiteral(MEROVANE_MAIN_TEST_PACKAGE_DIR);

// Pumps the event loop in 20 ms slices until the condition holds or `ms` has passed. It then
// returns the condition checked once more, so a result that arrives during the last slice still
// counts. With a condition that is always false, it becomes an event-processing pause of exactly
// `ms`, as used after the update checks.
bool WaitFor(const std::function<bool()>& condition, int ms = 5000)
{
  QElapsedTimer t;
  t.start();
  while (!condition() && t.elapsed() < ms)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return condition();
}

// Answers every request with one fixed HTTP response, on 127.0.0.1.
class TFixedHttpServer : public QObject {
public:
  // Listening on port 0 lets the system pick a free port, which Url reads back. Bytes from every
  // connection are appended to the one Request buffer. As soon as it holds the blank line that
  // ends the headers, the fixed response is written and the socket is closed; no request body is
  // awaited.
  explicit TFixedHttpServer(QByteArray response) : FResponse(std::move(response))
  {
    FServer.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&FServer, &QTcpServer::newConnection, this, [this] {
      // One newConnection signal can stand for several queued connections, so all pending ones are
      // taken in a loop.
      while (QTcpSocket* s = FServer.nextPendingConnection()) {
        // Using the socket as the context object ties the lambda's lifetime to it, so the handler
        // goes away with the socket.
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
          Request += s->readAll();
          if (Request.contains("\r\n\r\n")) {
            s->write(FResponse);
            s->disconnectFromHost();
          }
        });
      }
    });
  }
  // The path is arbitrary, because the server answers every request the same way; only the port
  // comes from the listening socket.
  QString Url() const { return QStringLiteral("http://127.0.0.1:%1/version.txt").arg(FServer.serverPort()); }
  // Public so tests can wait for a complete request and check the User-Agent header the form sent.
  QByteArray Request;

private:
  QTcpServer FServer;
  QByteArray FResponse;
};

// Status 200 gets the reason "OK" and every other status gets "Not Found". Content-Length is the
// body's byte count: for example, "99.1\r\n" gives 6.
QByteArray HttpResponse(int status, const QByteArray& body)
{
  return QByteArray("HTTP/1.1 ") + QByteArray::number(status) + (status == 200 ? " OK" : " Not Found") +
         "\r\nContent-Type: text/plain\r\nContent-Length: " + QByteArray::number(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

// Builds the global objects the main form reads (settings, event bus, plug-in registry,
// connectors, package manager) and destroys them in TearDown in reverse order.
class MainFormTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    // The settings live in the fixture's temporary folder, so a test's writes never reach real
    // settings.
    AppIniFile = new TMemIniFile(Tmp.FilePath("Merovane.ini"));
    AppEventNotifier = new TEventNotifier(true, 1); // never activated: nothing leaves the process
    AppPlugIns = new TPlugIns();
    AppConnectors = new TConnectorList();
    // The manager is built on AppPlugIns, so it is created after the registry and deleted before
    // it.
    ExternalPlugInsManager = new TExternalPlugInManager(AppPlugIns);
    // Reset here and in TearDown because WindowsOpenCloseAndTileInTheMdiArea toggles this global
    // through the form's action.
    NewFormsAsMDIChilds = true;
  }
  void TearDown() override
  {
    // The form goes first, while the globals its handlers and child windows use still exist.
    Form.reset();
    // Packages loaded by LoadMenuCommands are released before the manager that loaded them is
    // deleted.
    ExternalPlugInsManager->ReleasePackages();
    delete ExternalPlugInsManager;
    ExternalPlugInsManager = nullptr;
    delete AppConnectors;
    AppConnectors = nullptr;
    delete AppPlugIns;
    AppPlugIns = nullptr;
    delete AppEventNotifier;
    AppEventNotifier = nullptr;
    delete AppIniFile;
    AppIniFile = nullptr;
    // Filled by the update check; cleared so the next test starts with no remote version.
    AppRemoteVersionStr.clear();
    NewFormsAsMDIChilds = true;
  }
  void LoadMenuCommands()
  {
    // The whitelist limits loading to the one menu-command package in PackageDir.
    ExternalPlugInsManager->Whitelist() = QStringList{"TestMenuCommands"};
    ExternalPlugInsManager->LoadPlugIns(PackageDir, TExternalPlugInManager::PackageFileMask(), true);
    // This ASSERT only returns from the helper, not from the calling test.
    ASSERT_EQ(ExternalPlugInsManager->Packages().Count(), 1);
  }
  // A fixed size makes the tiling geometry predictable. Showing the form is needed for the
  // visibility checks and for MDI activation.
  void CreateForm()
  {
    Form = std::make_unique<TMainForm>();
    Form->resize(1000, 700);
    Form->show();
  }
  // Looks up by object name; returns nullptr when no action of that name exists.
  QAction* Action(const char* name) const { return Form->findChild<QAction*>(QLatin1String(name)); }
  QMenu* Menu(const char* name) const { return Form->findChild<QMenu*>(QLatin1String(name)); }
  // Visible captions of a menu, separators as "-".
  static QStringList Captions(const QMenu* menu)
  {
    QStringList list;
    for (QAction* a : menu->actions())
      if (a->isVisible())
        list << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return list;
  }
  // Unlike Captions, this keeps hidden entries too, giving the bar's full order.
  QStringList BarCaptions() const
  {
    QStringList list;
    for (QAction* a : Form->menuBar()->actions())
      list << a->text();
    return list;
  }

  // Declared before Form, so the form is destroyed first and the folder outlives it.
  TestSupport::TKeptTempDir Tmp;
  std::unique_ptr<TMainForm> Form;
};

// Plug-in commands appear behind the menu anchors they name. A command with no anchor gets its own
// entry at the end of the bar.
TEST_F(MainFormTest, MenuHasItsAnchorsAndPlugInCommandsFollowThem)
{
  LoadMenuCommands();
  CreateForm();
  EXPECT_EQ(BarCaptions(), QStringList({"&Datei", "&Verwaltung", "&Regatta", "&Extras", "&Fenster", "&Hilfe",
                                        "Testbefehl ohne Anker"}));
  // Each anchor must exist as a hidden separator, so it marks a position without being seen.
  for (const QString& anchor : {MenuAnchors::miFileMenu, MenuAnchors::miAdministration, MenuAnchors::miEvent,
                                MenuAnchors::miExtras, MenuAnchors::miHelpMenu}) {
    auto* a = Form->findChild<QAction*>(anchor);
    ASSERT_NE(a, nullptr) << anchor.toStdString();
    EXPECT_TRUE(a->isSeparator());
    EXPECT_FALSE(a->isVisible()) << anchor.toStdString();
  }
  // These two admin anchors, unlike the five above, stay visible.
  EXPECT_TRUE(Form->findChild<QAction*>(MenuAnchors::miAdminClasses)->isVisible());
  EXPECT_TRUE(Form->findChild<QAction*>(MenuAnchors::miAdminExtra)->isVisible());

  // The event menu shows only the plug-in command, because its anchor is hidden.
  EXPECT_EQ(Captions(Menu("mnuEvent")), QStringList({"Testbefehl Regatta"}));
  EXPECT_EQ(Captions(Menu("mnuHelp")), QStringList({"Testbefehl Hilfe 1", "Testbefehl Hilfe 2",
                                                    "DB-Verbindungsinformationen", "Nutzungsbedingungen",
                                                    "Über Merovane"}));
  // Plug-in commands added to the file menu must not push the exit entry from its last place.
  EXPECT_EQ(Captions(Menu("mnuFile")).last(), "&Beenden");
  EXPECT_EQ(Captions(Menu("mnuExtras")), QStringList({"Plugins verwalten..."}));
}

TEST_F(MainFormTest, StatusBarShowsTheStateWithoutConnection)
{
  CreateForm();
  // With no database module, the panels show the not-connected defaults. The clock is only checked
  // for being non-empty, because its text depends on the time.
  EXPECT_EQ(Form->PanelText(TMainForm::spServer), "nicht verbunden");
  EXPECT_EQ(Form->PanelText(TMainForm::spDatabase), "");
  EXPECT_EQ(Form->PanelText(TMainForm::spNeighbors), "0 NBA");
  EXPECT_EQ(Form->PanelText(TMainForm::spConnectors), "0/0");
  EXPECT_FALSE(Form->PanelText(TMainForm::spClock).isEmpty());
  EXPECT_EQ(Form->PanelText(TMainForm::spUpdate), "");
  EXPECT_EQ(Form->windowTitle(), "Merovane");
  EXPECT_FALSE(Action("acDBDisconnect")->isEnabled());
  auto* progress = Form->findChild<QWidget*>("pbStatusProgress");
  ASSERT_NE(progress, nullptr);
  EXPECT_FALSE(progress->isVisible());

  // The handlers of the connection events run without a database module.
  AppEventNotifier->RaiseEvent(APP_DB_DISCONNECTED, nullptr);
  // Raising the events must not crash even though there is no module; the server panel stays
  // unchanged.
  AppEventNotifier->RaiseEvent(APP_NEIGHBORS_CHANGED, nullptr);
  EXPECT_EQ(Form->PanelText(TMainForm::spServer), "nicht verbunden");

  // Double clicks: connectors open the status window once; neighbours only with Ctrl.
  Form->PanelDoubleClicked(TMainForm::spNeighbors, false);
  // A plain double click on the neighbour panel does nothing; only the Ctrl variant shows the
  // monitor.
  EXPECT_FALSE(Form->NeighborMonitor()->isVisible());
  Form->PanelDoubleClicked(TMainForm::spNeighbors, true);
  EXPECT_TRUE(Form->NeighborMonitor()->isVisible());
  Form->PanelDoubleClicked(TMainForm::spConnectors, false);
  // The status window exists after the first double click; the second must return that same
  // instance.
  TIpcStatusForm* ipc = Form->IpcStatusForm();
  ASSERT_NE(ipc, nullptr);
  Form->PanelDoubleClicked(TMainForm::spConnectors, false);
  EXPECT_EQ(Form->IpcStatusForm(), ipc);
  EXPECT_EQ(ipc->StatusCtrl()->List(), AppConnectors);
  ipc->close(); // only hides
  EXPECT_FALSE(ipc->isVisible());
  // After close the window is still owned by the form and is reused.
  EXPECT_EQ(Form->IpcStatusForm(), ipc);
}

TEST_F(MainFormTest, WindowsOpenCloseAndTileInTheMdiArea)
{
  CreateForm();
  QMdiArea* area = Form->MdiArea();
  // QPointer turns null when a form is deleted, which lets the test detect deferred deletion.
  QList<QPointer<TSportMdiForm>> forms;
  for (int i = 0; i < 3; ++i) {
    forms << new TSportMdiDbForm();
    // While NewFormsAsMDIChilds is true, each form becomes a subwindow of the MDI area.
    ShowSportForm(forms.last());
  }
  ASSERT_EQ(area->subWindowList().size(), 3);
  // Tiling divides the viewport, not the whole area, so its size is the reference for the expected
  // geometry.
  const QSize client = area->viewport()->size();

  // Rows of full width, each a third high: with a height of 600, the tops are 0, 200 and 400.
  Form->TileHorizontal();
  for (int i = 0; i < 3; ++i) {
    const QRect g = forms[i]->SubWindow()->geometry();
    EXPECT_EQ(g.width(), client.width());
    EXPECT_EQ(g.top(), client.height() * i / 3);
  }
  // The same split in columns: each window has full height and its left edge at width*i/3.
  Form->TileVertical();
  for (int i = 0; i < 3; ++i) {
    const QRect g = forms[i]->SubWindow()->geometry();
    EXPECT_EQ(g.height(), client.height());
    EXPECT_EQ(g.left(), client.width() * i / 3);
  }
  Form->MinimizeAll();
  for (auto& f : forms)
    EXPECT_TRUE(f->SubWindow()->isMinimized());
  Form->ArrangeAll();
  // QRect::bottom is top+height-1, so a window touching the lower edge has its bottom at height-1.
  int bottom = 0;
  for (auto& f : forms)
    bottom = std::max(bottom, f->SubWindow()->geometry().bottom());
  EXPECT_EQ(bottom, client.height() - 1); // lined up along the bottom edge

  forms[1]->SubWindow()->close();
  // Closing only schedules deletion; flushing DeferredDelete makes the QPointer turn null now.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(forms[1].isNull());
  EXPECT_EQ(area->subWindowList().size(), 2);

  // "neue Fenster separat öffnen": later windows open on their own.
  Action("actCreateExternalWindows")->setChecked(true);
  // The checkable action writes its state straight into the global.
  EXPECT_FALSE(NewFormsAsMDIChilds);
  auto* outside = new TSportMdiForm();
  ShowSportForm(outside);
  // A form opened while the flag is off gets no subwindow and leaves the MDI count unchanged.
  EXPECT_EQ(outside->SubWindow(), nullptr);
  EXPECT_EQ(area->subWindowList().size(), 2);
  Action("actCreateExternalWindows")->setChecked(false);
  EXPECT_TRUE(NewFormsAsMDIChilds);

  Form.reset(); // frees the window of its own as well
  // The registry of open forms must be empty once the main form has destroyed its children.
  EXPECT_TRUE(TSportMdiForm::OpenForms().isEmpty());
}

class TMenuChild : public TSportMdiForm {
public:
  // A child form offering one menu with a given group index, which decides where the menu merges
  // into the main bar.
  TMenuChild(int group)
  {
    FMenu = new QMenu(QStringLiteral("&Kind"), this);
    SetMenuGroupIndex(FMenu, group);
  }
  // The main form merges these menus into its bar while this child is active.
  QList<QMenu*> GetMergeMenus() const override { return {FMenu}; }
  QMenu* FMenu;
};

TEST_F(MainFormTest, ActiveChildMenusMergeByGroupIndex)
{
  CreateForm();
  const QStringList main = BarCaptions();
  // Group 15 falls between the groups of &Datei and &Verwaltung and is inserted there.
  auto* between = new TMenuChild(15);
  ShowSportForm(between);
  EXPECT_EQ(BarCaptions(), QStringList({"&Datei", "&Kind", "&Verwaltung", "&Regatta", "&Extras", "&Fenster", "&Hilfe"}));

  auto* replacing = new TMenuChild(30); // replaces both menus of group 30
  ShowSportForm(replacing);
  // According to this expectation, &Regatta and &Extras share group 30, and the child menu takes
  // the place of both.
  EXPECT_EQ(BarCaptions(), QStringList({"&Datei", "&Verwaltung", "&Kind", "&Fenster", "&Hilfe"}));

  auto* plain = new TSportMdiForm();
  ShowSportForm(plain);
  // A form without merge menus restores the main bar exactly.
  EXPECT_EQ(BarCaptions(), main);

  // The merging child is made active before it is closed, so its removal must restore the main
  // menus.
  Form->MdiArea()->setActiveSubWindow(replacing->SubWindow());
  replacing->SubWindow()->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
  // The bar must never show the child menu while &Regatta is still missing.
  EXPECT_FALSE(BarCaptions().contains("&Kind") && !BarCaptions().contains("&Regatta"));
  EXPECT_TRUE(BarCaptions().contains("&Regatta"));
}

// Below 1024 bytes, the fallback text comes back unchanged. Otherwise the largest unit not above
// the value is used and the count is truncated: 1536 KiB gives "1 MB", and 2^20-1 bytes gives
// "1023 KB".
TEST(MainFormTools, MemoryPanelUnits)
{
  struct {
    qint64 bytes;
    QString text;
  } cases[] = {
    {1023, "vorher"}, {1024, "1 KB"}, {1536 * 1024, "1 MB"}, {(qint64(1) << 20) - 1, "1023 KB"},
    {qint64(3) << 30, "3 GB"}, {(qint64(1) << 30) - 1, "1023 MB"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FormatMemoryPanel(c.bytes, "vorher"), c.text) << c.bytes;
}

// The password appears only masked. The lines come back already sorted case-insensitively.
TEST(MainFormTools, ConnectionInfoMasksThePasswordAndIsSorted)
{
  TDbConnectionParams p;
  p.Server = "db.example";
  p.Database = "Rudern";
  p.User = "merovane";
  p.Password = "geheim";
  // The second argument is passed as the server version string.
  const QStringList lines = ConnectionInfoLines(p, "15.4");
  EXPECT_FALSE(lines.join('\n').contains("geheim"));
  EXPECT_TRUE(lines.contains("Password: ********"));
  EXPECT_TRUE(lines.contains("Server Name: db.example"));
  EXPECT_TRUE(lines.contains("Current Catalog: Rudern"));
  QStringList sorted = lines;
  sorted.sort(Qt::CaseInsensitive);
  EXPECT_EQ(lines, sorted);
}

TEST(MainFormTools, UpdateVerdictAndUserAgent)
{
  EXPECT_TRUE(IsRemoteVersionNewer("3.25", "3.24.0.0"));
  EXPECT_TRUE(IsRemoteVersionNewer(" 3.24.0.1\n", "3.24.0.0"));
  EXPECT_FALSE(IsRemoteVersionNewer("3.24.0.0", "3.24.0.0"));
  EXPECT_FALSE(IsRemoteVersionNewer("3.23.9", "3.24.0.0"));
  EXPECT_FALSE(IsRemoteVersionNewer("", "3.24.0.0"));
  EXPECT_FALSE(IsRemoteVersionNewer("keine Version", "3.24.0.0"));
  EXPECT_EQ(UpdateCheckUserAgent("6.1.0", "Debian GNU/Linux 12 (bookworm)", "15.4", "3.24.0.1"),
            "Merovane (linux:6.1.0[Debian GNU/Linux 12 (bookworm)]; sql:15.4; rv:3.24.0.1)");
}

// Traced result: child group 5 precedes main group 10 (c1). Main groups 10 and 20 stay (m0, m1).
// Child group 30 replaces both main entries of group 30 (c0). Main group 99 stays (m4). Child
// group 100 replaces main group 100 (c2). With no child menus, every main menu is kept.
TEST(MainFormTools, MergeOrderInsertsAndReplacesByGroup)
{
  const QList<int> main = {10, 20, 30, 30, 99, 100};
  auto order = MergeMenuOrder(main, {30, 5, 100});
  QStringList got;
  for (const auto& i : order)
    got << QStringLiteral("%1%2").arg(i.FromChild ? "c" : "m").arg(i.Index);
  EXPECT_EQ(got, QStringList({"c1", "m0", "m1", "c0", "m4", "c2"}));
  EXPECT_EQ(MergeMenuOrder(main, {}).size(), main.size());
}

class UpdateCheckTest : public MainFormTest {
protected:
  // The URL is written before the form exists, because the check starts with the form.
  void Check(const QString& url)
  {
    AppIniFile->WriteString(MainIni::SectionUpdate, MainIni::KeyCheckUrl, url);
    CreateForm();
  }
};

TEST_F(UpdateCheckTest, NewerVersionIsShownInTheStatusBarAndTheAboutBox)
{
  // The body carries a line break. The panel shows the trimmed version, while AppRemoteVersionStr
  // keeps the raw text.
  TFixedHttpServer server(HttpResponse(200, "99.1\r\n"));
  Check(server.Url());
  // The check runs asynchronously, so the test waits until the panel is filled.
  ASSERT_TRUE(WaitFor([&] { return !Form->PanelText(TMainForm::spUpdate).isEmpty(); }));
  EXPECT_EQ(Form->PanelText(TMainForm::spUpdate), "Update verfügbar (99.1)");
  EXPECT_EQ(AppRemoteVersionStr, "99.1\r\n");
  EXPECT_TRUE(Form->NewerVersionAvailable());
  EXPECT_TRUE(server.Request.contains("User-Agent: Merovane (linux:"));
  // "sql:" is empty because no database is connected.
  EXPECT_TRUE(server.Request.contains("; sql:; rv:" + GetAppVersionStr(vifShort).toUtf8() + ")"));

  TMainAboutForm about(Form->NewerVersionAvailable(), Form.get());
  EXPECT_FALSE(about.findChild<QLabel*>("lblUpdateAvailable")->isHidden());
  EXPECT_FALSE(about.findChild<QLabel*>("lblRelaseDownload")->isHidden());
  EXPECT_EQ(about.findChild<QLabel*>("lblDbVersion")->text(), "nicht verbunden");
  EXPECT_EQ(about.findChild<QLabel*>("lblVersion")->text(), "Version " + GetAppVersionStr(vifBuildWord));
}

TEST_F(UpdateCheckTest, EqualEmptyAndErrorAnswersChangeNothing)
{
  const QByteArray local = GetAppVersionStr(vifShort).toUtf8();
  // Three answers: the local version itself, an empty body, and a 404 with a higher version in its
  // body.
  for (const QByteArray& response : {HttpResponse(200, local), HttpResponse(200, ""), HttpResponse(404, "999.0")}) {
    TFixedHttpServer server(response);
    Check(server.Url());
    // Waits for the full request, then pumps events for another 300 ms so the reply has been
    // handled before checking that nothing changed.
    ASSERT_TRUE(WaitFor([&] { return server.Request.contains("\r\n\r\n"); })) << response.constData();
    QCoreApplication::processEvents();
    WaitFor([] { return false; }, 300);
    EXPECT_EQ(Form->PanelText(TMainForm::spUpdate), "") << response.constData();
    EXPECT_FALSE(Form->NewerVersionAvailable());
    {
      TMainAboutForm about(Form->NewerVersionAvailable(), Form.get());
      EXPECT_TRUE(about.findChild<QLabel*>("lblUpdateAvailable")->isHidden());
    }
    // Each answer gets a fresh form, which starts its own check against the new server.
    Form.reset();
  }
}

TEST_F(UpdateCheckTest, UnreachableServerOrNoAddressChangesNothing)
{
  quint16 port;
  {
    // The server closes when this scope ends, so the port was free a moment ago and nothing
    // listens on it any more.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    port = closed.serverPort();
  }
  Check(QStringLiteral("http://127.0.0.1:%1/version.txt").arg(port));
  // There is nothing to wait for, so the pause gives the failed connection time to be handled.
  WaitFor([] { return false; }, 500);
  EXPECT_EQ(Form->PanelText(TMainForm::spUpdate), "");
  Form.reset();
  Check(QString()); // the default: no check at all
  EXPECT_EQ(Form->PanelText(TMainForm::spUpdate), "");
}

// Message-type names are loaded only in expert mode. A line is the time as hh:mm:ss,zzz, the code
// as eight hex digits, the name after a colon when known, then each parameter after " | ".
TEST(IntercomLog, LineFormatAndMessageTypeNamesOnlyInExpertMode)
{
  TestSupport::TKeptTempDir tmp;
  QFile f(tmp.FilePath("MessageTypes.txt"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("80000803=Ergebnis geändert\n");
  f.close();
  EXPECT_TRUE(TIntercomLog::LoadMessageTypeNames(f.fileName(), false).isEmpty());
  const auto names = TIntercomLog::LoadMessageTypeNames(f.fileName(), true);
  EXPECT_EQ(TIntercomLog::FormatLine(QTime(9, 5, 7, 42), 0x80000803, {"17", "64"}, names),
            "09:05:07,042: 80000803:Ergebnis geändert | 17 | 64");
  // An unknown code with no parameters is still padded to eight digits, with no name and no
  // separators.
  EXPECT_EQ(TIntercomLog::FormatLine(QTime(9, 5, 7, 42), 0x1001, {}, names), "09:05:07,042: 00001001");
}

// An inactive entry gets one colour whatever its age. An active one changes colour at 31 and at
// 93, and the values just below each threshold keep the earlier colour.
TEST(IntercomLog, AgeColours)
{
  EXPECT_EQ(TIntercomLog::AgeColor(false, 0), QColor(224, 224, 255));
  EXPECT_EQ(TIntercomLog::AgeColor(true, 30.9), QColor(224, 255, 224));
  EXPECT_EQ(TIntercomLog::AgeColor(true, 31), QColor(255, 255, 188));
  EXPECT_EQ(TIntercomLog::AgeColor(true, 92.9), QColor(255, 255, 188));
  EXPECT_EQ(TIntercomLog::AgeColor(true, 93), QColor(255, 224, 224));
}

TEST_F(MainFormTest, IntercomMonitorKeepsTheNewestHundredLines)
{
  // The bus stays inactive; events are fed straight into the monitor's handler.
  AppEventNotifier->SetActive(false);
  TNeighborListForm monitor;
  for (int i = 1; i <= 101; ++i)
    monitor.OnGlobalEvent(0x2000, {QString::number(i)});
  auto* list = monitor.findChild<QListWidget*>("lbMessages");
  ASSERT_EQ(list->count(), 100);
  EXPECT_TRUE(list->item(0)->text().endsWith("00002000 | 101"));
  EXPECT_TRUE(list->item(99)->text().endsWith("00002000 | 2"));

  // A double click on the log copies every line, newest first.
  monitor.show();
  // The point (5,5) lies on the first row; the double click copies all 100 lines in list order.
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
  const QStringList copied = QApplication::clipboard()->text().split('\n');
  ASSERT_EQ(copied.size(), 100);
  EXPECT_EQ(copied.first(), list->item(0)->text());
}

TEST_F(MainFormTest, IntercomMonitorLogsOwnGlobalEventsDeliveredLocallyOnly)
{
  // An active bus in TCP mode towards a closed loopback port: nothing leaves.
  delete AppEventNotifier;
  // Port 9 on loopback: the bus is active, but nothing answers there.
  AppIniFile->WriteString(FennoriaIni::SectionEventNotifier, "Server", "127.0.0.1");
  AppIniFile->WriteInteger(FennoriaIni::SectionEventNotifier, "Port", 9);
  AppEventNotifier = new TEventNotifier(true, 0);
  AppEventNotifier->SetActive(true);
  TNeighborListForm monitor;
  auto* list = monitor.findChild<QListWidget*>("lbMessages");
  // Only the first event must reach the local log; the one raised with 2 is only sent.
  AppEventNotifier->RaiseGlobalEvent(0x2000, {"a"}, 0, nullptr);
  AppEventNotifier->RaiseGlobalEvent(0x2001, {"b"}, 2, nullptr); // sent only
  ASSERT_EQ(list->count(), 1);
  EXPECT_TRUE(list->item(0)->text().endsWith(": 00002000 | a"));
  AppEventNotifier->SetActive(false);
}

TEST_F(MainFormTest, PlugInManagerListsPackagesWithoutLoadingThemAndKeepsUnknownFiles)
{
  // The layout covers a package at the top, a package inside a subfolder, two report folders with
  // config.xml, and a file with a package name but no package content.
  const QString dir = Tmp.FilePath("plugins/");
  ASSERT_TRUE(QDir().mkpath(dir + "Ergebnisse/Reporting"));
  ASSERT_TRUE(QDir().mkpath(dir + "Tief/Reporting"));
  ASSERT_TRUE(QFile::copy(PackageDir + "/TestMenuCommands.so", dir + "TestMenuCommands.so"));
  ASSERT_TRUE(QFile::copy(PackageDir + "/TestMenuCommands.so", dir + "Tief/Verschachtelt.so"));
  for (const QString& f : {dir + "Ergebnisse/Reporting/config.xml", dir + "Tief/Reporting/config.xml", dir + "Fremd.so"}) {
    QFile file(f);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("kein Paket");
  }
  // The whitelist names a file and a report folder, and leaves out the real package.
  ExternalPlugInsManager->Whitelist() = QStringList{"Fremd.so", "Ergebnisse"};
  const int registered = AppPlugIns->Count();

  // The registry count before and after proves that listing reads the metadata without loading
  // anything.
  const QList<TPluginInfo> rows = ScanPluginInfos(dir, *ExternalPlugInsManager);
  EXPECT_EQ(AppPlugIns->Count(), registered); // nothing was loaded to be listed
  QMap<QString, TPluginInfo> byFile;
  QStringList files;
  for (const auto& r : rows) {
    files << r.FileName;
    byFile.insert(r.FileName, r);
  }
  // "Tief" holds a listed package: it appears only through that package;
  // report folders come after the packages.
  files.sort();
  // Sorted only to compare the set of entries; the order is checked on the next line.
  EXPECT_EQ(files, QStringList({"Ergebnisse", "Fremd.so", "TestMenuCommands.so", "Tief/Verschachtelt.so"}));
  EXPECT_EQ(rows.last().FileName, "Ergebnisse");
  const TPluginInfo menu = byFile.value("TestMenuCommands.so");
  EXPECT_EQ(menu.InternalName, "TestMenuCommands");
  EXPECT_EQ(menu.Description, "Testbefehle für das Hauptmenü");
  EXPECT_FALSE(menu.Loaded);
  // False because this test replaced the whitelist without that package.
  EXPECT_FALSE(menu.Whitelisted);
  EXPECT_TRUE(byFile.value("Fremd.so").Whitelisted); // no metadata: listed under its name, not dropped
  EXPECT_EQ(byFile.value("Ergebnisse").Description, "Reports in Ergebnisse");
  // The whitelisted report folder is reported as loaded.
  EXPECT_TRUE(byFile.value("Ergebnisse").Loaded);
  QStringList expected;
  for (const auto& r : rows)
    if (r.FileName == "Fremd.so" || r.FileName == "Ergebnisse")
      expected << r.FileName;
  // WhitelistFromRows keeps the whitelisted rows in row order.
  EXPECT_EQ(WhitelistFromRows(rows), expected);
}

TEST_F(MainFormTest, PlugInManagerOpensOnceAndOkReplacesTheWhitelist)
{
  LoadMenuCommands(); // loaded from the test package folder
  // A global not reset by TearDown, so it is cleared at the end of this test.
  AppPlugInsDirectory = PackageDir + "/";
  CreateForm();
  Action("acManagePlugins")->trigger();
  // The second trigger must reuse the manager window rather than open another.
  Action("acManagePlugins")->trigger();
  auto* manager = Form->MdiArea()->findChild<TMainPluginFormManagerForm*>();
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(Form->MdiArea()->subWindowList().size(), 1);
  auto* tree = manager->findChild<QTreeWidget*>("vtPlugins");
  QTreeWidgetItem* loaded = nullptr;
  for (int i = 0; i < tree->topLevelItemCount(); ++i)
    if (tree->topLevelItem(i)->text(2) == "TestMenuCommands.so")
      loaded = tree->topLevelItem(i);
  ASSERT_NE(loaded, nullptr);
  // A loaded package is shown in bold and starts checked.
  EXPECT_TRUE(loaded->font(0).bold());
  EXPECT_EQ(loaded->checkState(0), Qt::Checked);
  for (int i = 0; i < tree->topLevelItemCount(); ++i)
    tree->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
  // With every row unchecked, OK leaves an empty whitelist.
  manager->OkClick();
  EXPECT_TRUE(ExternalPlugInsManager->Whitelist().isEmpty());

  // The about box lists the loaded package with its version.
  EXPECT_EQ(TMainAboutForm::PackageVersionLines(),
            QStringList({"TestMenuCommands.so=" + GetFileVersionStr(PackageDir + "/TestMenuCommands.so", vifBuildWord)}));
  // Guards against the comparison above passing with two empty version strings.
  EXPECT_FALSE(GetFileVersionStr(PackageDir + "/TestMenuCommands.so", vifBuildWord).isEmpty());
  AppPlugInsDirectory.clear();
}

} // namespace
