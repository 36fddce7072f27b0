#pragma once
// "Datenbank sichern und wiederherstellen": a full backup of a database into
// a file of this workstation, and the restore of such a file over the
// existing database (refused while other workstations are connected).
#include "AdminConnectionDialog.h"

class QLabel;
class QListWidget;
class QListWidgetItem;

namespace BackupTexts {
inline const QString RestoreQuestion = QStringLiteral(
  "Möchten Sie das Backup wirklich wiederherstellen? Dadurch werden alle Daten in der Datenbank durch das Backup "
  "überschrieben.");
}

class TBackupRestoreForm : public TAdminConnectionDialog {
  Q_OBJECT
public:
  explicit TBackupRestoreForm(QWidget* parent = nullptr);

  void ListFolder(const QString& folder);
  void ActivateItem(const QString& item);
  QString CurrentFolder() const { return FFolder; }
  void ProposeName();
  void btnBackupClick();
  void btnRestoreClick();

protected:
  void OnConnected() override;
  void OnDisconnected() override;
  void AfterConnectAttempt() override;

private:
  bool Validate();
  QString TargetFile() const;
  QLineEdit* edDatabase;
  QLabel* lblPath;
  QListWidget* lbSrvFiles;
  QLineEdit* edFileName;
  QPushButton* btnBackup;
  QPushButton* btnRestore;
  QString FFolder;
};
