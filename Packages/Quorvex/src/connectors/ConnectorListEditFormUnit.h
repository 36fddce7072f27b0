#pragma once
// The connection settings dialog ("Verbindungs-Einstellungen"): add,
// delete, enable and configure the connectors of a connector list and pick
// each one's protocol with its settings. Everything is edited on copies and
// applied at once ("OK", "Anwenden"); then every connector is reopened.
#include <QDialog>
#include <QList>
#include <memory>

class QAction;
class QGroupBox;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QVBoxLayout;
class TConnector;
class TConnectorClass;
class TConnectorList;
class TConnectorProperties;
class TConnectorPropertiesEditorFrame;
class TPropertyEditorFrame;

// The working copy of one connector.
struct TConnectorEditItem {
  TConnectorEditItem() = default;
  ~TConnectorEditItem();
  TConnectorEditItem(const TConnectorEditItem&) = delete;
  TConnectorEditItem& operator=(const TConnectorEditItem&) = delete;

  TConnector* Connector = nullptr; // the edited connector; none for a new one
  const TConnectorClass* ConnectorClass = nullptr;
  bool Enabled = true;
  std::unique_ptr<TConnectorProperties> Properties; // a copy without owner
  TConnectorPropertiesEditorFrame* ConnectorFrame = nullptr;
  TPropertyEditorFrame* ProtocolFrame = nullptr;
};

class TConnectorListEditForm : public QDialog {
  Q_OBJECT
public:
  explicit TConnectorListEditForm(QWidget* parent = nullptr);
  ~TConnectorListEditForm() override;

  void SetList(TConnectorList* list);
  // Applies every copy to the list and reopens all connectors; false (with
  // an error box, nothing in the list changed) when a frame's settings are
  // invalid.
  bool ApplyChanges();

  int ItemCount() const { return int(FItems.size()); }
  TConnectorEditItem* Item(int index) const { return FItems.value(index, nullptr); }
  int SelectedIndex() const;
  // Selects Row (-1: none) as a click on it does.
  void SelectRow(int row);
  // The three lines a row shows.
  QString RowText(int row) const;

  // "Neue Verbindung" entry of the connector class at position Tag.
  void OnCreateNewConnector(int tag);
  void DeleteConnectorExecute();
  void acToggleEnabledExecute();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void CreateMenuItems();
  void ConnectorListBoxClick();
  void RefreshList();
  void ApplyButtonClick(bool closeAfter);
  TConnectorEditItem* MakeItem(TConnector* connector, const TConnectorClass* cls);
  void BuildConnectorFrame(TConnectorEditItem* item);
  void BuildProtocolFrame(TConnectorEditItem* item);
  void SetConnectorFrame(QWidget* frame);
  void SetProtocolFrame(QWidget* frame);

  TConnectorList* FList = nullptr;
  QList<const TConnectorClass*> FConnectorClasses;
  QList<TConnectorEditItem*> FItems;
  QListWidget* FListBox;
  QWidget* FConnectorArea;
  QVBoxLayout* FConnectorLayout;
  QWidget* FProtocolArea;
  QVBoxLayout* FProtocolLayout;
  QLabel* FNotAvailable;
  QMenu* FPopupMenu;
  QMenu* FNewMenu;
  QAction* FDeleteConnector;
  QAction* FToggleEnabled;
  QWidget* FShownConnectorFrame = nullptr;
  QWidget* FShownProtocolFrame = nullptr;
};
