/*
 * Runs the program's main MDI window. The constructor creates the actions first, then the menus
 * that look them up by object name, then the status bar panels. It connects to the database unless
 * the noconnect switch is given, adds the plug-in commands and records the bar's items with their
 * group indexes, then starts the update check and a one-second timer. Connection events go through
 * UpdateConnectionState, which sets the actions, panels and caption and opens or closes the
 * connectors. Activating a subwindow rebuilds the menu bar from the recorded items plus the
 * child's merge menus.
 */
#include "MainFormUnit.h"

#include "ArgParse.h"
#include "BackupRestoreFormUnit.h"
#include "Connector.h"
#include "ConnectorList.h"
#include "Download.h"
#include "EventCodes.h"
#include "EventNotifier.h"
#include "FennoriaGlobals.h"
#include "IpcStatusFormUnit.h"
#include "MainAboutFormUnit.h"
#include "MainFormTools.h"
#include "MainMaintenanceFormUnit.h"
#include "MainPluginManagerFormUnit.h"
#include "MemIniFile.h"
#include "MenuItemPlugIn.h"
#include "NeighborListFormUnit.h"
#include "PlugIns.h"
#include "SportDataModuleUnit.h"
#include "SportDialogs.h"
#include "SportMessageDlgFormUnit.h"
#include "SportEventLog.h"
#include "SportMdiDbFormUnit.h"
#include "TermsOfUse.h"
#include "VersionTools.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QStatusBar>
#include <QSysInfo>
#include <QTime>
#include <QTimer>

namespace {
// Commands that name no anchor go to the end of the menu bar.
constexpr int TrailingGroupIndex = 1000;
// Dynamic property set on each status bar label. eventFilter uses its presence to tell the panels
// apart from other watched objects.
const char* const PanelIndexProperty = "PanelIndex";
} // namespace

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent)
{
  setObjectName(QStringLiteral("MainForm"));
  setWindowTitle(MainTexts::ProductName);
  resize(1024, 720);
  FMdiArea = new QMdiArea(this);
  FMdiArea->setObjectName(QStringLiteral("MdiArea"));
  FMdiArea->setBackground(palette().brush(QPalette::Dark));
  setCentralWidget(FMdiArea);
  SetSportMdiArea(FMdiArea);
  // subWindowActivated also fires with nullptr when no subwindow is active. MergeChildMenus then
  // restores the main items alone.
  connect(FMdiArea, &QMdiArea::subWindowActivated, this, &TMainForm::MergeChildMenus);

  // CreateActions must run before CreateMenu, because CreateMenu fetches every action with
  // findChild by name and uses the result unchecked.
  CreateActions();
  CreateMenu();
  CreateStatusBar();
  // Fills the neighbor panel and its tooltip once, before any notification arrives.
  OnNeighborsChanged(nullptr);

  if (AppEventNotifier) {
    AppEventNotifier->RegisterHandler(APP_NEIGHBORS_CHANGED, TNotifyEvent(this, &TMainForm::OnNeighborsChanged), this);
    AppEventNotifier->RegisterHandler(APP_EVENT_CHANGED, TNotifyEvent(this, &TMainForm::OnEventChanged), this);
    AppEventNotifier->RegisterHandler(APP_DB_CONNECTED, TNotifyEvent(this, &TMainForm::OnConnectionChanged), this);
    AppEventNotifier->RegisterHandler(APP_DB_DISCONNECTED, TNotifyEvent(this, &TMainForm::OnConnectionChanged), this);
    AppEventNotifier->RegisterHandler(APP_DB_CONNECTION_LOST, TNotifyEvent(this, &TMainForm::OnConnectionChanged), this);
    // In expert mode the message log records every global event.
    if (AppExpertMode && AppEventLog)
      AppEventNotifier->RegisterGlobalHandler(APP_ANY_EVENT, TGlobalEventNotifyEvent(AppEventLog, &TSportEventLog::OnGlobalEvent),
                                              this);
  }

  // The toggled handler sets NewFormsAsMDIChilds to !checked, so checking from its current value
  // keeps the flag unchanged.
  findChild<QAction*>(QStringLiteral("actCreateExternalWindows"))->setChecked(!NewFormsAsMDIChilds);

  bool noConnect = false;
  if (AppArguments) {
    // The switch is registered before Parse so the parser accepts it. A second construction finds
    // it already present and does not add it again.
    if (!AppArguments->GetArgument(MainFormNames::SwitchNoConnect))
      AppArguments->AddArgument(MainFormNames::SwitchNoConnect, saBool);
    try {
      AppArguments->Parse();
      noConnect = AppArguments->ParseResult() && AppArguments->ParseResult()->GetBoolValue(MainFormNames::SwitchNoConnect);
    } catch (const Exception& e) {
      qWarning("%s", qPrintable(e.Message()));
    }
  }
  if (SportDataModule) {
    if (noConnect)
      SportDataModule->HideSplashWindow();
    else if (!SportDataModule->Connected() && SportDataModule->Connect(false) == crCancel)
      FTerminateRequested = true;
  }

  // One tick by hand so the clock, memory and connector panels have text before the timer first
  // fires.
  TimeTimerTimer();
  // false: at start the state is only displayed; connectors are opened or closed only by the later
  // connection events.
  UpdateConnectionState(false);
  // Runs after CreateMenu so the anchors exist. The recorded bar items then include the plug-in
  // menus.
  CreatePlugInCommands();
  FNeighborMonitor = new TNeighborListForm(this);
  StartUpdateCheck();

  TimeTimer = new QTimer(this);
  TimeTimer->setObjectName(QStringLiteral("TimeTimer"));
  TimeTimer->setInterval(1000);
  connect(TimeTimer, &QTimer::timeout, this, &TMainForm::TimeTimerTimer);
  TimeTimer->start();
}

TMainForm::~TMainForm()
{
  disconnect(FMdiArea, nullptr, this, nullptr); // windows going away must not merge menus any more
  FDownload.reset(); // a running check ends without its finish handler
  if (SportDataModule && SportDataModule->Connected())
    SportDataModule->Disconnect();
  delete FNeighborMonitor;
  FNeighborMonitor = nullptr;
  delete FIpcStatusForm;
  FIpcStatusForm = nullptr;
  if (AppEventNotifier) {
    // The same five codes the constructor registered, removed for this receiver.
    for (quint32 code : {APP_NEIGHBORS_CHANGED, APP_EVENT_CHANGED, APP_DB_CONNECTED, APP_DB_DISCONNECTED, APP_DB_CONNECTION_LOST})
      AppEventNotifier->UnRegisterHandler(code, this);
    if (AppEventLog)
      AppEventNotifier->UnRegisterGlobalHandler(APP_ANY_EVENT, TGlobalEventNotifyEvent(AppEventLog, &TSportEventLog::OnGlobalEvent),
                                                this);
  }
  // The form keeps the list of plug-in actions and deletes them itself here.
  qDeleteAll(FPlugInActions);
  FPlugInActions.clear();
  for (TSportMdiForm* form : TSportMdiForm::OpenForms())
    if (!form->IsMdiChild() || !form->SubWindow())
      delete form; // windows of their own end with the program
  SetSportMdiArea(nullptr);
}

QAction* TMainForm::NewAction(const char* name, const QString& caption, const QString& category)
{
  // Parented to the form so the findChild lookups by object name can find it. The Category
  // property keeps the action's group name.
  auto* action = new QAction(caption, this);
  action->setObjectName(QLatin1String(name));
  action->setProperty("Category", category);
  return action;
}

void TMainForm::CreateActions()
{
  const QString db = QStringLiteral("Datebase");
  const QString win = QStringLiteral("Fenster");
  connect(NewAction("acDBConnect", QStringLiteral("Datenbankverbindung herstellen..."), db), &QAction::triggered, this,
          &TMainForm::DBConnect);
  connect(NewAction("acDBDisconnect", QStringLiteral("Datenbankverbindung trennen"), db), &QAction::triggered, this,
          &TMainForm::DBDisconnect);
  // In a Qt caption "&&" shows a literal ampersand instead of marking a mnemonic.
  connect(NewAction("acBackupRestore", QStringLiteral("Sichern && Wiederherstellen"), db), &QAction::triggered, this, [this] {
    // Modal dialog on the stack, destroyed when exec returns.
    TBackupRestoreForm dialog(this);
    dialog.exec();
  });
  connect(NewAction("acMaintenance", QStringLiteral("Datenbankwartung"), db), &QAction::triggered, this, [this] {
    TMainMaintenanceForm dialog(this);
    dialog.exec();
  });
  QAction* exit = NewAction("actExit", QStringLiteral("&Beenden"), QStringLiteral("Datei"));
  exit->setToolTip(QStringLiteral("Beenden"));
  exit->setStatusTip(QStringLiteral("Das Programm beenden"));
  connect(exit, &QAction::triggered, this, &QWidget::close);

  QAction* external = NewAction("actCreateExternalWindows", QStringLiteral("neue Fenster separat öffnen"), win);
  external->setCheckable(true);
  // Checked means "open separately", so the global flag holds the inverse.
  connect(external, &QAction::toggled, this, [](bool checked) { NewFormsAsMDIChilds = !checked; });
  connect(NewAction("actWindowCascade", QStringLiteral("Ü&berlappend"), win), &QAction::triggered, FMdiArea,
          &QMdiArea::cascadeSubWindows);
  connect(NewAction("actWindowTileHorizontal", QStringLiteral("Hori&zontal anordnen"), win), &QAction::triggered, this,
          &TMainForm::TileHorizontal);
  connect(NewAction("actWindowTileVertical", QStringLiteral("&Vertikal anordnen"), win), &QAction::triggered, this,
          &TMainForm::TileVertical);
  connect(NewAction("actWindowArrangeAll", QStringLiteral("Alle an&ordnen"), win), &QAction::triggered, this,
          &TMainForm::ArrangeAll);
  connect(NewAction("actWindowMinimizeAll", QStringLiteral("&Alle verkleinern"), win), &QAction::triggered, this,
          &TMainForm::MinimizeAll);
  connect(NewAction("acManagePlugins", QStringLiteral("Plugins verwalten..."), QStringLiteral("Plugins")),
          &QAction::triggered, this, &TMainForm::ManagePlugins);
  connect(NewAction("miConnectionInfo", QStringLiteral("DB-Verbindungsinformationen"), QString()), &QAction::triggered,
          this, &TMainForm::ShowConnectionInfo);
  connect(NewAction("miTermsOfUse", QStringLiteral("Nutzungsbedingungen"), QString()), &QAction::triggered, this,
          &TMainForm::ShowTermsOfUse);
  connect(NewAction("miAbout", QStringLiteral("Über Merovane"), QString()), &QAction::triggered, this,
          &TMainForm::ShowAbout);
}

QAction* TMainForm::AddAnchor(QMenu* menu, const QString& name, bool visible)
{
  // A separator named after the anchor. Hidden anchors only mark a position in the menu; visible
  // ones also draw a line.
  QAction* anchor = menu->addSeparator();
  anchor->setObjectName(name);
  anchor->setVisible(visible);
  return anchor;
}

void TMainForm::CreateMenu()
{
  QMenuBar* bar = menuBar();
  bar->setObjectName(QStringLiteral("MainMenu"));
  auto action = [this](const char* name) { return findChild<QAction*>(QLatin1String(name)); };
  // The group index stored here is read back in CreatePlugInCommands and decides where a child's
  // menus are merged.
  auto addMenu = [&](const char* name, const QString& caption, int group) {
    QMenu* menu = bar->addMenu(caption);
    menu->setObjectName(QLatin1String(name));
    SetMenuGroupIndex(menu, group);
    return menu;
  };

  QMenu* file = addMenu("mnuFile", QStringLiteral("&Datei"), 10);
  AddAnchor(file, MenuAnchors::miFileMenu, false);
  file->addSeparator();
  file->addAction(action("acDBConnect"));
  file->addAction(action("acDBDisconnect"));
  file->addSeparator();
  file->addAction(action("acBackupRestore"));
  file->addAction(action("acMaintenance"));
  file->addSeparator();
  file->addAction(action("actExit"));

  QMenu* admin = addMenu("mnuAdministration", QStringLiteral("&Verwaltung"), 20);
  AddAnchor(admin, MenuAnchors::miAdministration, false);
  AddAnchor(admin, MenuAnchors::miAdminClasses, true);
  AddAnchor(admin, MenuAnchors::miAdminExtra, true);

  QMenu* event = addMenu("mnuEvent", QStringLiteral("&Regatta"), 30);
  AddAnchor(event, MenuAnchors::miEvent, false);

  // Same group as the Regatta menu. A child menu with group 30 therefore replaces both while its
  // window is active.
  QMenu* extras = addMenu("mnuExtras", QStringLiteral("&Extras"), 30);
  AddAnchor(extras, MenuAnchors::miExtras, false);
  extras->addAction(action("acManagePlugins"));

  // Kept in a member because FillWindowList appends the list of open windows to it each time the
  // menu is about to show.
  FWindowMenu = addMenu("mnuWindow", QStringLiteral("&Fenster"), 99);
  FWindowMenu->addAction(action("actCreateExternalWindows"));
  FWindowMenu->addSeparator();
  FWindowMenu->addAction(action("actWindowCascade"));
  FWindowMenu->addAction(action("actWindowTileHorizontal"));
  FWindowMenu->addAction(action("actWindowTileVertical"));
  FWindowMenu->addSeparator();
  FWindowMenu->addAction(action("actWindowArrangeAll"));
  FWindowMenu->addAction(action("actWindowMinimizeAll"));
  connect(FWindowMenu, &QMenu::aboutToShow, this, &TMainForm::FillWindowList);

  QMenu* help = addMenu("mnuHelp", QStringLiteral("&Hilfe"), 100);
  AddAnchor(help, MenuAnchors::miHelpMenu, false);
  help->addAction(action("miConnectionInfo"));
  help->addAction(action("miTermsOfUse"));
  help->addAction(action("miAbout"));
}

void TMainForm::CreatePlugInCommands()
{
  if (AppPlugIns) {
    FPlugInActions = CreatePlugInActions(*AppPlugIns, nullptr);
    CreatePlugInMenuItems(FPlugInActions, menuBar());
  }
  FMainBarItems.clear();
  // Bar entries without a submenu get 1000, so they sort after the help menu's 100 when the bar is
  // merged.
  for (QAction* a : menuBar()->actions())
    FMainBarItems.append({a, a->menu() ? MenuGroupIndex(a->menu()) : TrailingGroupIndex});
}

void TMainForm::CreateStatusBar()
{
  QStatusBar* bar = statusBar();
  bar->setObjectName(QStringLiteral("StatusBar"));
  // Minimum widths in enum order, from spUpdate (50) to spClock (50).
  const int widths[PanelCount] = {50, 125, 36, 50, 50, 70, 70, 50};
  for (int i = 0; i < PanelCount; ++i) {
    auto* label = new QLabel(bar);
    label->setObjectName(QStringLiteral("StatusBarPanel%1").arg(i));
    label->setMinimumWidth(widths[i]);
    label->setProperty(PanelIndexProperty, i);
    label->installEventFilter(this);
    label->setMouseTracking(true);
    if (i == spConnectors)
      label->setAlignment(Qt::AlignCenter);
    else if (i == spNeighbors || i == spMemory)
      label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Only the update panel gets stretch 1, so it takes the spare width of the bar.
    bar->addWidget(label, i == spUpdate ? 1 : 0);
    FPanels[i] = label;
  }
  // The progress bar sits inside the progress label, filling it without margins, and stays hidden
  // until shown.
  auto* layout = new QHBoxLayout(FPanels[spProgress]);
  layout->setContentsMargins(0, 0, 0, 0);
  pbStatusProgress = new QProgressBar(FPanels[spProgress]);
  pbStatusProgress->setObjectName(QStringLiteral("pbStatusProgress"));
  pbStatusProgress->setVisible(false);
  layout->addWidget(pbStatusProgress);
}

QString TMainForm::PanelText(int panel) const
{
  // Out-of-range indexes give an empty text instead of reading past the array.
  return (panel >= 0 && panel < PanelCount) ? FPanels[panel]->text() : QString();
}

// No range check; callers pass TPanel values.
void TMainForm::SetPanel(int panel, const QString& text) { FPanels[panel]->setText(text); }

void TMainForm::TimeTimerTimer()
{
  SetPanel(spClock, QLocale().toString(QTime::currentTime(), QLocale::ShortFormat));
  if (SportDataModule)
    SetPanel(spMemory, FormatMemoryPanel(SportDataModule->PeakMemoryUsage(), PanelText(spMemory)));
  // Counts every connector and the connected ones; 2 of 3 connected gives "2/3". Without a list
  // the panel reads "0/0".
  int connected = 0;
  int all = 0;
  if (AppConnectors)
    for (TConnector* c : *AppConnectors) {
      ++all;
      if (c->State() == csConnected)
        ++connected;
    }
  SetPanel(spConnectors, FormatConnectorPanel(connected, all));
}

void TMainForm::OnNeighborsChanged(TObject*)
{
  // Without a data module the panel shows a count of zero and an empty tooltip.
  const QStringList names = SportDataModule ? SportDataModule->NeighborNames() : QStringList();
  SetPanel(spNeighbors, FormatNeighborPanel(int(names.size())));
  QString hint;
  for (const QString& n : names)
    hint += n + u'\n';
  // One name per line; trimmed drops the trailing newline.
  FPanels[spNeighbors]->setToolTip(hint.trimmed());
}

void TMainForm::OnEventChanged(TObject*) { UpdateCaption(); }

void TMainForm::OnConnectionChanged(TObject*) { UpdateConnectionState(true); }

void TMainForm::UpdateCaption()
{
  const bool connected = SportDataModule && SportDataModule->Connected();
  // The event title is read only while connected, so a disconnected window shows the product name
  // alone.
  setWindowTitle(MainCaption(connected, connected ? SportDataModule->CurrentEventValue(QStringLiteral("Event_Title")).toString()
                                                  : QString()));
}

void TMainForm::UpdateConnectionState(bool touchConnectors)
{
  const bool connected = SportDataModule && SportDataModule->Connected();
  // Connect is enabled only when a data module exists and is not connected.
  findChild<QAction*>(QStringLiteral("acDBConnect"))->setEnabled(!connected && SportDataModule);
  findChild<QAction*>(QStringLiteral("acDBDisconnect"))->setEnabled(connected);
  if (connected) {
    const TDbConnectionParams params = SportDataModule->ConnectionParams();
    // A locally managed server shows "lokal" instead of its host name.
    const QString server = SportDataModule->IsManagedLocal() ? QStringLiteral("lokal") : params.Server;
    SetPanel(spServer, MainTexts::ServerPrefix + server);
    SetPanel(spDatabase, params.Database);
  } else {
    SetPanel(spServer, MainTexts::NotConnected);
    SetPanel(spDatabase, QString());
  }
  UpdateCaption();
  // Connectors follow the connection only when a connection event asked for it, not during
  // construction.
  if (touchConnectors && AppConnectors) {
    if (connected)
      AppConnectors->OpenAll();
    else
      AppConnectors->CloseAll();
  }
  FConnectedShown = connected;
}

void TMainForm::closeEvent(QCloseEvent* event)
{
  // Windows of their own close with the main window.
  for (TSportMdiForm* form : TSportMdiForm::OpenForms())
    if (!form->SubWindow())
      form->close();
  QMainWindow::closeEvent(event);
  // Closed is emitted only if no handler rejected the close.
  if (event->isAccepted())
    Q_EMIT Closed();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
  const QVariant panel = watched->property(PanelIndexProperty);
  // Only double clicks on panels are consumed; every other event goes on to the base class.
  if (panel.isValid() && event->type() == QEvent::MouseButtonDblClick) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    PanelDoubleClicked(panel.toInt(), mouse->modifiers().testFlag(Qt::ControlModifier));
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

void TMainForm::PanelDoubleClicked(int panel, bool control)
{
  // The neighbor monitor opens only with Ctrl held; the connector panel reacts to any double
  // click.
  if (panel == spNeighbors && control) {
    FNeighborMonitor->show();
    FNeighborMonitor->raise();
  } else if (panel == spConnectors) {
    // The IPC status window is created on first use and reused afterwards; the destructor deletes
    // it.
    if (!FIpcStatusForm)
      FIpcStatusForm = new TIpcStatusForm(this);
    FIpcStatusForm->show();
    FIpcStatusForm->raise();
  }
}

void TMainForm::BringToFront()
{
  // A minimized window is restored first, otherwise raise and activate would leave it an icon.
  if (isMinimized())
    showNormal();
  show();
  raise();
  activateWindow();
}

namespace {
// Subwindows in creation order that are visible and whose minimized state equals the flag.
QList<QMdiSubWindow*> VisibleSubWindows(QMdiArea* area, bool minimized)
{
  QList<QMdiSubWindow*> list;
  for (QMdiSubWindow* sub : area->subWindowList(QMdiArea::CreationOrder))
    if (sub->isVisible() && sub->isMinimized() == minimized)
      list << sub;
  return list;
}
} // namespace

void TMainForm::TileHorizontal()
{
  // One window above the other, each as wide as the area.
  const QList<QMdiSubWindow*> subs = VisibleSubWindows(FMdiArea, false);
  const QRect area = FMdiArea->viewport()->rect();
  for (int i = 0; i < subs.size(); ++i) {
    // Edges come from integer division, so the last bottom is exactly the height. For a height of
    // 700 and 3 windows, tops are 0, 233, 466 and heights 233, 233, 234.
    const int top = area.height() * i / int(subs.size());
    const int bottom = area.height() * (i + 1) / int(subs.size());
    // showNormal undoes maximizing, which would otherwise override the geometry set next.
    subs[i]->showNormal();
    subs[i]->setGeometry(0, top, area.width(), bottom - top);
  }
}

void TMainForm::TileVertical()
{
  // Side by side, each as high as the area.
  const QList<QMdiSubWindow*> subs = VisibleSubWindows(FMdiArea, false);
  const QRect area = FMdiArea->viewport()->rect();
  for (int i = 0; i < subs.size(); ++i) {
    const int left = area.width() * i / int(subs.size());
    const int right = area.width() * (i + 1) / int(subs.size());
    subs[i]->showNormal();
    subs[i]->setGeometry(left, 0, right - left, area.height());
  }
}

void TMainForm::ArrangeAll()
{
  // The minimised windows in rows along the bottom edge, left to right.
  const QList<QMdiSubWindow*> subs = VisibleSubWindows(FMdiArea, true);
  const QRect area = FMdiArea->viewport()->rect();
  // Fills rows upward from the bottom edge. In an area 500 wide, windows 200 wide and 30 high go
  // to x 0 and 200; the third (400+200>500) starts a new row 30 higher. A window wider than the
  // area is still placed at x 0.
  int x = 0;
  int y = area.height();
  for (QMdiSubWindow* sub : subs) {
    const QSize size = sub->size();
    if (x > 0 && x + size.width() > area.width()) {
      x = 0;
      y -= size.height();
    }
    sub->move(x, y - size.height());
    x += size.width();
  }
}

void TMainForm::MinimizeAll()
{
  // Every subwindow, including the hidden ones that the arrangements skip.
  for (QMdiSubWindow* sub : FMdiArea->subWindowList())
    sub->showMinimized();
}

void TMainForm::FillWindowList()
{
  // The entries added on the previous opening are deleted, which removes them from the menu,
  // before the list is rebuilt.
  qDeleteAll(FWindowListActions);
  FWindowListActions.clear();
  const QList<QMdiSubWindow*> subs = FMdiArea->subWindowList(QMdiArea::CreationOrder);
  if (subs.isEmpty())
    return;
  FWindowListActions << FWindowMenu->addSeparator();
  int n = 0;
  for (QMdiSubWindow* sub : subs) {
    // The running number becomes the entry's mnemonic, e.g. "&1 <title>".
    QAction* a = FWindowMenu->addAction(QStringLiteral("&%1 %2").arg(++n).arg(sub->windowTitle()));
    a->setCheckable(true);
    a->setChecked(sub == FMdiArea->activeSubWindow());
    // QPointer makes an entry do nothing if its window was closed after the menu was filled.
    connect(a, &QAction::triggered, this, [this, sub = QPointer<QMdiSubWindow>(sub)] {
      if (sub)
        FMdiArea->setActiveSubWindow(sub);
    });
    FWindowListActions << a;
  }
}

// Empties the bar and refills it in the order MergeMenuOrder returns. Main groups 10, 20, 30, 30,
// 99, 100 with a child group 30 give 10, 20, child, 99, 100. A child group 25 gives 10, 20, 25,
// 30, 30, 99, 100.
void TMainForm::MergeChildMenus(QMdiSubWindow* active)
{
  QList<QMenu*> childMenus;
  // Only TSportMdiForm contents provide merge menus; any other widget, or no active window, leaves
  // the main items alone.
  if (active)
    if (auto* form = qobject_cast<TSportMdiForm*>(active->widget()))
      childMenus = form->GetMergeMenus();
  QList<int> mainGroups, childGroups;
  for (const auto& item : FMainBarItems)
    mainGroups << item.second;
  for (QMenu* m : childMenus)
    childGroups << MenuGroupIndex(m);

  QMenuBar* bar = menuBar();
  for (QAction* a : bar->actions())
    bar->removeAction(a);
  for (const TMergeItem& item : MergeMenuOrder(mainGroups, childGroups))
    bar->addAction(item.FromChild ? childMenus[item.Index]->menuAction() : FMainBarItems[item.Index].first);
}

void TMainForm::DBConnect()
{
  if (SportDataModule && !SportDataModule->Connected())
    SportDataModule->Connect(true);
}

void TMainForm::DBDisconnect()
{
  // Database windows are collected first. The question is asked only if there are any, and
  // anything but Yes keeps both windows and connection.
  QList<TSportMdiForm*> dbForms;
  for (TSportMdiForm* form : TSportMdiForm::OpenForms())
    if (form->InheritsFrom(TSportMdiDbForm::StaticClass()))
      dbForms << form;
  if (!dbForms.isEmpty()) {
    if (SportAskYesNoCancel(this, MainTexts::DisconnectQuestion) != QMessageBox::Yes)
      return;
    // The database windows are deleted before the connection goes away.
    for (TSportMdiForm* form : dbForms)
      delete form;
  }
  if (SportDataModule && SportDataModule->Connected())
    SportDataModule->Disconnect();
}

void TMainForm::ShowConnectionInfo()
{
  if (!SportDataModule || !SportDataModule->Connected())
    return;
  QString version;
  // A failed version query leaves the version empty; the other information is still shown.
  try {
    version = SportDataModule->GetServerVersion();
  } catch (const Exception&) {
  }
  ShowMemoMessage(ConnectionInfoLines(SportDataModule->ConnectionParams(), version).join(u'\n'));
}

void TMainForm::ShowTermsOfUse() { ShowMemoMessage(TermsOfUseText(), smdWrap); }

void TMainForm::ShowAbout()
{
  TMainAboutForm about(FNewerVersionAvailable, this);
  about.exec();
}

void TMainForm::ManagePlugins()
{
  // At most one manager window exists. The match is on the exact class, so a subclass does not
  // count.
  for (TSportMdiForm* form : TSportMdiForm::OpenForms())
    if (form->ClassType() == TMainPluginFormManagerForm::StaticClass())
      return;
  ShowSportForm(new TMainPluginFormManagerForm());
}

void TMainForm::StartUpdateCheck()
{
  if (!AppIniFile)
    return;
  // A missing or blank address means no check is made.
  const QString url = AppIniFile->ReadString(MainIni::SectionUpdate, MainIni::KeyCheckUrl, QString()).trimmed();
  if (url.isEmpty())
    return;
  // The buffer is closed, emptied and reopened for writing, so a repeated check starts from empty
  // data.
  FDownloadStream.close();
  FDownloadStream.setData(QByteArray());
  FDownloadStream.open(QIODevice::WriteOnly);
  // Assigning a new download destroys any earlier one, whose finish handler then no longer runs.
  FDownload = std::make_unique<TDownload>(QUrl(url), true);
  QString sqlVersion;
  // The server version is sent only while connected; a failure sends it empty.
  if (SportDataModule && SportDataModule->Connected()) {
    try {
      sqlVersion = SportDataModule->GetServerVersion();
    } catch (const Exception&) {
    }
  }
  FDownload->UserAgent = UpdateCheckUserAgent(QSysInfo::kernelVersion(), QSysInfo::prettyProductName(), sqlVersion,
                                              GetAppVersionStr(vifShort));
  FDownload->TargetStream = &FDownloadStream;
  FDownload->OnFinish = TNotifyEvent(this, &TMainForm::OnUpdateCheckFinished);
  FDownload->Start();
}

void TMainForm::OnUpdateCheckFinished(TObject*)
{
  // An error page (404 and the like) is no version number: only a
  // successful answer counts.
  AppRemoteVersionStr = (FDownload && FDownload->Succeeded()) ? QString::fromUtf8(FDownloadStream.data()) : QString();
  FNewerVersionAvailable = IsRemoteVersionNewer(AppRemoteVersionStr, GetAppVersionStr(vifShort));
  // The panel is written only when a newer version exists; otherwise its earlier text stays.
  if (FNewerVersionAvailable)
    SetPanel(spUpdate, MainTexts::UpdateAvailable.arg(AppRemoteVersionStr.trimmed()));
}
