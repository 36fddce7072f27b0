/*
 * Builds the administrator login group (server, user, password and an optional encryption box) and
 * a button that opens or closes a Qt SQL connection registered under a name unique to this dialog
 * instance. btnConnectClick drives the field colours through SetFieldState and calls the virtual
 * hooks ConnectDatabase, AfterConnectAttempt, OnConnected, OnConnectFailed and OnDisconnected, so
 * derived dialogs add behaviour without changing the connect flow. Connected and Master look the
 * connection up by name on each call, and the destructor hands the name to Db::RemoveConnection.
 */
#include "AdminConnectionDialog.h"

#include "ManagedLocalDatabase.h"
#include "SportDataModuleUnit.h"
#include "SportDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

TAdminConnectionDialog::TAdminConnectionDialog(const QString& connectionName, bool withEncryption, QWidget* parent)
  : QDialog(parent), FConnectionName(connectionName + QStringLiteral("-%1").arg(quintptr(this), 0, 16))
{
  gbConnection = new QGroupBox(QStringLiteral("Datenbankverbindung"), this);
  gbConnection->setObjectName(QStringLiteral("gbConnection"));
  auto* grid = new QGridLayout(gbConnection);
  auto newEdit = [this](const char* name) {
    auto* e = new QLineEdit(gbConnection);
    e->setObjectName(QLatin1String(name));
    return e;
  };
  edServer = newEdit("edServer");
  edUser = newEdit("edUser");
  // Only a preset; derived dialogs may overwrite it, as the backup form does with the user stored
  // in the ini file.
  edUser->setText(DefaultAdminUser());
  edPassword = newEdit("edPassword");
  edPassword->setEchoMode(QLineEdit::Password);
  grid->addWidget(new QLabel(QStringLiteral("DB-Server"), gbConnection), 0, 0);
  grid->addWidget(edServer, 0, 1);
  grid->addWidget(new QLabel(QStringLiteral("Username"), gbConnection), 1, 0);
  grid->addWidget(edUser, 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("Passwort"), gbConnection), 2, 0);
  grid->addWidget(edPassword, 2, 1);
  btnConnect = new QPushButton(QStringLiteral("Verbinden"), gbConnection);
  btnConnect->setObjectName(QStringLiteral("btnConnect"));
  grid->addWidget(btnConnect, 0, 2);
  // Without encryption cbEncrypt stays nullptr, which AdminParams checks before reading it.
  if (withEncryption) {
    cbEncrypt = new QCheckBox(QStringLiteral("Verschlüsseln"), gbConnection);
    cbEncrypt->setObjectName(QStringLiteral("cbEncrypt"));
    grid->addWidget(cbEncrypt, 1, 2);
  }
  auto* note = new QLabel(QStringLiteral("Die Verbindung muss mit einem Administrator-Konto (üblicherweise 'postgres') "
                                         "hergestellt werden"),
                          gbConnection);
  note->setWordWrap(true);
  grid->addWidget(note, 3, 0, 1, 3);
  connect(btnConnect, &QPushButton::clicked, this, &TAdminConnectionDialog::btnConnectClick);
}

TAdminConnectionDialog::~TAdminConnectionDialog() { Db::RemoveConnection(FConnectionName); }

QString TAdminConnectionDialog::DefaultAdminUser()
{
  // The managed local superuser is proposed only when the main data module exists, is connected
  // and runs on the managed local database; every other case falls back to "postgres".
  if (SportDataModule && SportDataModule->Connected() && SportDataModule->IsManagedLocal())
    return TManagedLocalDatabase::SuperUser();
  return RestoreIni::DefaultUser;
}

bool TAdminConnectionDialog::Connected() const
{
  // contains() is checked first because QSqlDatabase::database() with an unknown name returns an
  // invalid connection and prints a warning; open=false keeps the lookup from reopening it.
  return QSqlDatabase::contains(FConnectionName) && QSqlDatabase::database(FConnectionName, false).isOpen();
}

// open=false: a closed connection is returned as is, not reopened.
QSqlDatabase TAdminConnectionDialog::Master() const { return QSqlDatabase::database(FConnectionName, false); }

TDbConnectionParams TAdminConnectionDialog::AdminParams(const QString& database) const
{
  TDbConnectionParams p;
  QString server = edServer->text().trimmed();
  // Splits a trailing ":digits" off as the port: "db.local:5433" gives Server "db.local" and Port
  // 5433, while "db.local" or a socket folder such as "/run/postgresql" does not match and keeps
  // the default port. Six or more digits do not match, so the whole text stays the server.
  static const QRegularExpression withPort(QStringLiteral("^(.*):(\\d{1,5})$"));
  const QRegularExpressionMatch m = withPort.match(server);
  if (m.hasMatch()) {
    server = m.captured(1);
    p.Port = m.captured(2).toInt();
  }
  p.Server = server;
  p.User = edUser->text().trimmed();
  // The password is not trimmed, since leading or trailing spaces may belong to it.
  p.Password = edPassword->text();
  p.Database = database;
  p.Encrypted = cbEncrypt && cbEncrypt->isChecked();
  p.ConnectTimeout = 10;
  return p;
}

void TAdminConnectionDialog::SetFieldState(TFieldState state)
{
  FFieldState = state;
  QString style;
  switch (state) {
  case fsConnecting:
    style = QStringLiteral("background: rgb(255,255,188); color: gray");
    break;
  case fsFailed:
    style = QStringLiteral("background: rgb(255,224,224)");
    break;
  case fsConnected:
    style = QStringLiteral("background: rgb(224,255,224); color: gray");
    break;
  case fsNormal:
    break;
  }
  // Fields are read-only while connecting or connected, so the shown login stays the one the open
  // connection used; fsNormal and fsFailed make them editable again, and fsNormal clears the style
  // with an empty sheet.
  const bool readOnly = state == fsConnecting || state == fsConnected;
  for (QLineEdit* e : {edServer, edUser, edPassword}) {
    e->setStyleSheet(style);
    e->setReadOnly(readOnly);
    // Painted at once because the connect call that follows blocks the event loop under the wait
    // cursor.
    e->repaint();
  }
}

void TAdminConnectionDialog::OnConnectFailed(const QString& message) { SportShowMessage(this, smkError, message); }

void TAdminConnectionDialog::btnConnectClick()
{
  // The button toggles: while connected a click disconnects. OnDisconnected runs while the
  // connection is still registered, before it is removed.
  if (Connected()) {
    btnConnect->setText(QStringLiteral("Verbinden"));
    OnDisconnected();
    Db::RemoveConnection(FConnectionName);
    SetFieldState(fsNormal);
    return;
  }
  // Disabled so a second click cannot start another attempt during the blocking connect.
  btnConnect->setEnabled(false);
  SetFieldState(fsConnecting);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    Db::OpenConnection(AdminParams(ConnectDatabase()), FConnectionName);
    QApplication::restoreOverrideCursor();
    SetFieldState(fsConnected);
    btnConnect->setEnabled(true);
    btnConnect->setText(QStringLiteral("Trennen"));
    // AfterConnectAttempt runs on both paths and always before OnConnected or OnConnectFailed.
    AfterConnectAttempt();
    OnConnected();
  } catch (const Exception& e) {
    QApplication::restoreOverrideCursor();
    // The failed registration is removed so Connected() stays false and the next click tries
    // afresh.
    Db::RemoveConnection(FConnectionName);
    btnConnect->setEnabled(true);
    SetFieldState(fsFailed);
    AfterConnectAttempt();
    OnConnectFailed(e.Message());
  }
}
