#pragma once
// The main window: the MDI frame of the program. It connects to the
// database at start (unless "noconnect"), builds its menu from the menu
// commands of the packages after their anchors, reflects the connection in
// its actions, caption and status bar, and starts the update check.
#include <QBuffer>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <memory>

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QProgressBar;
class QTimer;
class TDownload;
class TIpcStatusForm;
class TNeighborListForm;
class TObject;

namespace MainFormNames {
inline const QString SwitchNoConnect = QStringLiteral("noconnect");
} // namespace MainFormNames

class TMainForm : public QMainWindow {
  Q_OBJECT
public:
  static constexpr int PanelCount = 8;
  enum TPanel { spUpdate, spProgress, spConnectors, spNeighbors, spMemory, spServer, spDatabase, spClock };

  explicit TMainForm(QWidget* parent = nullptr);
  ~TMainForm() override;

  // The login at start was cancelled: the program ends after start-up.
  bool TerminateRequested() const { return FTerminateRequested; }
  QString PanelText(int panel) const;
  QMdiArea* MdiArea() const { return FMdiArea; }
  bool NewerVersionAvailable() const { return FNewerVersionAvailable; }
  TNeighborListForm* NeighborMonitor() const { return FNeighborMonitor; }
  TIpcStatusForm* IpcStatusForm() const { return FIpcStatusForm; }

  // Shows the window and makes it the active one (a second start asked).
  void BringToFront();
  // The clock's work, run every second.
  void TimeTimerTimer();
  // Window arrangements of the "Fenster" menu.
  void TileHorizontal();
  void TileVertical();
  void ArrangeAll();
  void MinimizeAll();
  // Starts the update check at the address of the settings (nothing without one).
  void StartUpdateCheck();

  // Status bar double click on a panel (Control: the Ctrl key was held).
  void PanelDoubleClicked(int panel, bool control);

Q_SIGNALS:
  // The window was closed: the program ends.
  void Closed();

protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void CreateActions();
  void CreateMenu();
  void CreateStatusBar();
  void CreatePlugInCommands();
  QAction* NewAction(const char* name, const QString& caption, const QString& category);
  QAction* AddAnchor(QMenu* menu, const QString& name, bool visible);
  void SetPanel(int panel, const QString& text);
  void UpdateCaption();
  void UpdateConnectionState(bool touchConnectors);
  void MergeChildMenus(QMdiSubWindow* active);
  void FillWindowList();

  void OnNeighborsChanged(TObject* sender);
  void OnEventChanged(TObject* sender);
  void OnConnectionChanged(TObject* sender);
  void OnUpdateCheckFinished(TObject* sender);

  void DBConnect();
  void DBDisconnect();
  void ShowConnectionInfo();
  void ShowTermsOfUse();
  void ShowAbout();
  void ManagePlugins();

  QMdiArea* FMdiArea = nullptr;
  QLabel* FPanels[PanelCount] = {};
  QProgressBar* pbStatusProgress = nullptr;
  QTimer* TimeTimer = nullptr;
  QMenu* FWindowMenu = nullptr;
  QList<QAction*> FWindowListActions;
  // The menu bar's own items with their group indexes, in order.
  QList<QPair<QAction*, int>> FMainBarItems;
  QList<QAction*> FPlugInActions;
  TNeighborListForm* FNeighborMonitor = nullptr;
  TIpcStatusForm* FIpcStatusForm = nullptr;
  std::unique_ptr<TDownload> FDownload;
  QBuffer FDownloadStream;
  bool FNewerVersionAvailable = false;
  bool FTerminateRequested = false;
  bool FConnectedShown = false;
};
