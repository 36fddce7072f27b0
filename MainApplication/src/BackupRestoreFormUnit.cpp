/*
 * Lays out the backup and restore dialog under the admin connection group: a database name, a
 * browser over folders of this workstation, a file name and the Sichern and Wiederherst. buttons.
 * Connecting lists the folder stored in the ini "Restore" section and disconnecting clears the
 * list. FFolder holds the browsed folder, and TargetFile joins it with the typed name. Backup and
 * restore go through DbMaintenance with AdminParams for the typed database; on success the folder
 * and database are written back to the ini file. Restore closes the main data module's connection
 * around the restore and reopens it with its previous settings.
 */
#include "BackupRestoreFormUnit.h"

#include "DatabaseMaintenance.h"
#include "FennoriaGlobals.h"
#include "MemIniFile.h"
#include "SportDataModuleUnit.h"
#include "SportDialogs.h"

#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSysInfo>
#include <QVBoxLayout>

namespace {
QString IniString(const QString& key, const QString& def = QString())
{
  // Without an ini file the default is returned; WriteIni then does nothing.
  return AppIniFile ? AppIniFile->ReadString(RestoreIni::Section, key, def) : def;
}
void WriteIni(const QString& key, const QString& value)
{
  if (AppIniFile)
    AppIniFile->WriteString(RestoreIni::Section, key, value);
}
} // namespace

TBackupRestoreForm::TBackupRestoreForm(QWidget* parent)
  : TAdminConnectionDialog(QStringLiteral("MerovaneBackup"), true, parent)
{
  setObjectName(QStringLiteral("BackupRestoreForm"));
  setWindowTitle(QStringLiteral("Datenbank sichern und wiederherstellen"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(gbConnection);

  auto* group = new QGroupBox(QStringLiteral("Dateisuche auf dem Arbeitsplatz"), this);
  group->setObjectName(QStringLiteral("gbFiles"));
  auto* grid = new QGridLayout(group);
  edDatabase = new QLineEdit(group);
  edDatabase->setObjectName(QStringLiteral("edDatabase"));
  grid->addWidget(new QLabel(QStringLiteral("Datenbank"), group), 0, 0);
  grid->addWidget(edDatabase, 0, 1, 1, 2);
  lblPath = new QLabel(group);
  lblPath->setObjectName(QStringLiteral("lblPath"));
  auto* refresh = new QPushButton(QStringLiteral("Aktualisieren"), group);
  refresh->setObjectName(QStringLiteral("btnRefresh"));
  grid->addWidget(new QLabel(QStringLiteral("Pfad"), group), 1, 0);
  grid->addWidget(lblPath, 1, 1);
  grid->addWidget(refresh, 1, 2);
  lbSrvFiles = new QListWidget(group);
  lbSrvFiles->setObjectName(QStringLiteral("lbSrvFiles"));
  grid->addWidget(new QLabel(QStringLiteral("Datei-Suche"), group), 2, 0);
  grid->addWidget(lbSrvFiles, 2, 1, 1, 2);
  edFileName = new QLineEdit(group);
  edFileName->setObjectName(QStringLiteral("edFileName"));
  auto* propose = new QPushButton(QStringLiteral("..."), group);
  propose->setObjectName(QStringLiteral("btnProposeName"));
  grid->addWidget(new QLabel(QStringLiteral("Dateiname"), group), 3, 0);
  grid->addWidget(edFileName, 3, 1);
  grid->addWidget(propose, 3, 2);
  auto* buttons = new QHBoxLayout();
  btnBackup = new QPushButton(QStringLiteral("Sichern"), group);
  btnBackup->setObjectName(QStringLiteral("btnBackup"));
  btnRestore = new QPushButton(QStringLiteral("Wiederherst."), group);
  btnRestore->setObjectName(QStringLiteral("btnRestore"));
  buttons->addStretch();
  buttons->addWidget(btnBackup);
  buttons->addWidget(btnRestore);
  grid->addLayout(buttons, 4, 0, 1, 3);
  layout->addWidget(group);

  // Relists the current folder so files created meanwhile appear.
  connect(refresh, &QPushButton::clicked, this, [this] { ListFolder(FFolder); });
  connect(propose, &QPushButton::clicked, this, &TBackupRestoreForm::ProposeName);
  connect(btnBackup, &QPushButton::clicked, this, &TBackupRestoreForm::btnBackupClick);
  connect(btnRestore, &QPushButton::clicked, this, &TBackupRestoreForm::btnRestoreClick);
  // Activation (double click or Enter) either changes folder or takes the entry as file name;
  // ActivateItem decides which.
  connect(lbSrvFiles, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) { ActivateItem(item->text()); });

  // The stored user wins over the default admin user; AfterConnectAttempt stores the field again
  // after each attempt.
  edUser->setText(IniString(RestoreIni::KeyUser, DefaultAdminUser()));
  edFileName->setText(IniString(RestoreIni::KeyBackupName));
  if (SportDataModule && SportDataModule->Connected()) {
    const TDbConnectionParams main = SportDataModule->ConnectionParams();
    // The port is appended only when it differs from the default TDbConnectionParams port, in the
    // "host:port" form AdminParams splits again; e.g. port 5433 gives "host:5433".
    edServer->setText(main.Port == TDbConnectionParams().Port ? main.Server : main.Server + u':' + QString::number(main.Port));
    edDatabase->setText(main.Database);
  }
}

// A missing path reads as empty, which ListFolder turns into "/".
void TBackupRestoreForm::OnConnected() { ListFolder(IniString(RestoreIni::KeyPath)); }

void TBackupRestoreForm::OnDisconnected() { lbSrvFiles->clear(); }

void TBackupRestoreForm::AfterConnectAttempt() { WriteIni(RestoreIni::KeyUser, edUser->text()); }

void TBackupRestoreForm::ListFolder(const QString& folder)
{
  FFolder = folder.isEmpty() ? QStringLiteral("/") : folder;
  // Elided in the middle to the label width, but at least 100 pixels since the label may be narrow
  // before the dialog is laid out; the tooltip keeps the full path.
  lblPath->setText(fontMetrics().elidedText(FFolder, Qt::ElideMiddle, qMax(100, lblPath->width())));
  lblPath->setToolTip(FFolder);
  lbSrvFiles->clear();
  // DbMaintenance::ListFolder reads the local file system, so the list shows this workstation's
  // files, not the server's.
  lbSrvFiles->addItems(DbMaintenance::ListFolder(FFolder));
}

void TBackupRestoreForm::ActivateItem(const QString& item)
{
  // An empty result means the item is a file.
  const QString folder = DbMaintenance::FolderOfItem(FFolder, item);
  if (!folder.isEmpty())
    ListFolder(folder);
  else
    edFileName->setText(item);
}

// The proposed name carries date and time and ends in "_" for the user to complete.
void TBackupRestoreForm::ProposeName() { edFileName->setText(DbMaintenance::ProposeBackupName(QDateTime::currentDateTime())); }

// Both checks run even when the first fails, so both messages can appear.
bool TBackupRestoreForm::Validate()
{
  bool ok = true;
  if (edDatabase->text().trimmed().isEmpty()) {
    SportShowMessage(this, smkError, QStringLiteral("Keine Datenbank angegeben"));
    ok = false;
  }
  if (edFileName->text().trimmed().isEmpty()) {
    SportShowMessage(this, smkError, QStringLiteral("Keine Datei angebeben."));
    ok = false;
  }
  return ok;
}

// QDir::filePath leaves an absolute file name unchanged, so a typed full path overrides the
// browsed folder.
QString TBackupRestoreForm::TargetFile() const { return QDir(FFolder).filePath(edFileName->text().trimmed()); }

void TBackupRestoreForm::btnBackupClick()
{
  if (!Validate())
    return;
  const QString file = TargetFile();
  const QString database = edDatabase->text().trimmed();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    // Backup works from the field values alone; it does not require the dialog's own connection to
    // be open.
    DbMaintenance::Backup(AdminParams(database), database, file);
    QApplication::restoreOverrideCursor();
    SportShowMessage(this, smkInfo,
                     QStringLiteral("Backup erfolgreich erzeugt und unter %1 auf dem Arbeitsplatz %2 gespeichert.")
                       .arg(file, QSysInfo::machineHostName()));
    WriteIni(RestoreIni::KeyPath, FFolder);
    WriteIni(RestoreIni::KeyDatabase, database);
    // Relisted so the new backup file shows up.
    ListFolder(FFolder);
  } catch (const Exception& e) {
    QApplication::restoreOverrideCursor();
    SportShowMessage(this, smkError, QStringLiteral("Backup konnte nicht erstellt werden. Grund: %1").arg(e.Message()));
  }
}

void TBackupRestoreForm::btnRestoreClick()
{
  if (!Validate())
    return;
  // Only Yes proceeds; No and Cancel both abort.
  if (SportAskYesNoCancel(this, BackupTexts::RestoreQuestion) != QMessageBox::Yes)
    return;
  const QString file = TargetFile();
  const QString database = edDatabase->text().trimmed();
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Captured before anything changes so the main connection can be reopened with the same settings
  // afterwards.
  const bool wasOpen = SportDataModule && SportDataModule->Connected();
  const TDbConnectionParams mainSettings = SportDataModule ? SportDataModule->Settings() : TDbConnectionParams();
  try {
    // The dialog's own admin connection is needed to count the other sessions.
    if (!Connected())
      throw EDatabaseError(QStringLiteral("Keine Verbindung zum Datenbankserver"));
    // Refused before this instance lets go of the database when another
    // workstation uses it.
    QList<int> own;
    if (wasOpen)
      own << SportDataModule->GetSQLResultField(TSqlStatement(QStringLiteral("SELECT pg_backend_pid()"))).toInt();
    const int others = DbMaintenance::OtherSessions(Master(), database, own);
    if (others > 0)
      throw EDatabaseError(QStringLiteral("Die Datenbank %1 wird noch von %2 anderen Verbindungen genutzt").arg(database).arg(others));
    // Disconnected only after the check passed, so a refused restore leaves the main connection
    // untouched.
    if (wasOpen)
      SportDataModule->Disconnect();
    // DbMaintenance::Restore counts sessions again without exclusions; by now the main module's
    // session is gone.
    DbMaintenance::Restore(AdminParams(database), Master(), database, file);
    // Reconnected with the settings captured before the restore.
    if (wasOpen)
      SportDataModule->TryConnect(mainSettings);
    QApplication::restoreOverrideCursor();
    SportShowMessage(this, smkInfo, QStringLiteral("Backup erfolgreich in Datenbank %1 wiederhergestellt.").arg(database));
    WriteIni(RestoreIni::KeyPath, FFolder);
    WriteIni(RestoreIni::KeyDatabase, database);
  } catch (const Exception& e) {
    QApplication::restoreOverrideCursor();
    SportShowMessage(this, smkError, QStringLiteral("Backup konnte nicht wiederhergestellt werden. Grund: %1").arg(e.Message()));
  }
}
