#pragma once
// "Datenbankwartung": runs the statements of an SQL file one by one (each in
// its own transaction, so that VACUUM and the like may run) with an
// administrator login, and shows the rows of the last statement that
// returned any.
#include "AdminConnectionDialog.h"

class QLabel;
class QTableView;
class QStandardItemModel;

class TMainMaintenanceForm : public TAdminConnectionDialog {
  Q_OBJECT
public:
  explicit TMainMaintenanceForm(QWidget* parent = nullptr);

  void btnExecQryClick();
  // The rows shown; nullptr before a statement returned rows.
  QStandardItemModel* Result() const { return FModel; }

protected:
  // The regatta database of the main connection when there is one.
  QString ConnectDatabase() const override;
  void OnConnected() override { UpdateExecEnabled(); }
  void OnDisconnected() override;

private:
  void UpdateExecEnabled();
  QLineEdit* edSQLFileName;
  QPushButton* btnExecQry;
  QLabel* lblDBResult;
  QTableView* dgResult;
  QStandardItemModel* FModel = nullptr;
  QString FDatabase;
};
