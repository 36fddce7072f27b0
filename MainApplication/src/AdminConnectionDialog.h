#pragma once
// The connection group of the maintenance and backup dialogs: server, user
// and password of an administrator login and the button that connects with
// them on a connection of the dialog's own (conMaster), with the colours of
// the connection state.
#include "DbAccess.h"

#include <QDialog>
#include <QSqlDatabase>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace RestoreIni {
inline const QString Section = QStringLiteral("Restore");
inline const QString KeyUser = QStringLiteral("User");
inline const QString KeyBackupName = QStringLiteral("BackupName");
inline const QString KeyPath = QStringLiteral("Path");
inline const QString KeyDatabase = QStringLiteral("Database");
inline const QString DefaultUser = QStringLiteral("postgres");
} // namespace RestoreIni

class TAdminConnectionDialog : public QDialog {
  Q_OBJECT
public:
  enum TFieldState { fsNormal, fsConnecting, fsFailed, fsConnected };

  TAdminConnectionDialog(const QString& connectionName, bool withEncryption, QWidget* parent = nullptr);
  ~TAdminConnectionDialog() override;

  // The administrator login proposed: the managed local database's own
  // superuser when the program runs on it, else "postgres".
  static QString DefaultAdminUser();

  bool Connected() const;
  QSqlDatabase Master() const;
  // The login of the fields (server "host", "host:port" or a socket folder).
  TDbConnectionParams AdminParams(const QString& database) const;
  TFieldState FieldState() const { return FFieldState; }
  // The connect / disconnect button's work.
  void btnConnectClick();

protected:
  // The database of the connection (default: the maintenance database).
  virtual QString ConnectDatabase() const { return QStringLiteral("postgres"); }
  virtual void OnConnected() {}
  // After every attempt to connect, successful or not.
  virtual void AfterConnectAttempt() {}
  virtual void OnDisconnected() {}
  // A failed attempt: the message is shown.
  virtual void OnConnectFailed(const QString& message);
  void SetFieldState(TFieldState state);

  QGroupBox* gbConnection;
  QLineEdit* edServer;
  QLineEdit* edUser;
  QLineEdit* edPassword;
  QCheckBox* cbEncrypt = nullptr;
  QPushButton* btnConnect;

private:
  QString FConnectionName;
  TFieldState FFieldState = fsNormal;
};
