/*
 * Builds the database login dialog in code and makes one connection attempt each time the connect
 * button is pressed. Execute fills the fields from the module's settings, shows the dialog modally
 * and maps the dialog result to a connect result. DoConnect lays the fields over the stored
 * settings, hands them to the module, and closes the dialog only when the attempt reports success;
 * a thrown error is shown in a label instead. Port and encryption stay hidden until the
 * extended-options label is double-clicked, and Return, Enter and Tab move the focus instead of
 * pressing a button.
 */
#include "DBLoginFormUnit.h"

#include "FennoriaConsts.h"
#include "PgPassFile.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TDBLoginForm::TDBLoginForm(TSportDataModule* module, QWidget* parent) : QDialog(parent), FModule(module)
{
  setObjectName(QStringLiteral("DBLoginForm"));
  setWindowTitle(QStringLiteral("Datenbank-Anmeldung"));
  setModal(true);

  auto* header = new QLabel(QStringLiteral("Merovane Vrk"), this);
  header->setObjectName(QStringLiteral("lblHeader"));
  header->setStyleSheet(QStringLiteral("background: #808080; color: white; font-size: 20pt; padding: 8px;"));

  // Each line edit is owned by the dialog and given an object name.
  auto make = [this](const char* name) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    return e;
  };
  edDBServer = make("edDBServer");
  edDBServer->setPlaceholderText(QStringLiteral("leer: lokale Datenbank"));
  edDBName = make("edDBName");
  edDBUser = make("edDBUser");
  edPassword = make("edPassword");
  edPassword->setEchoMode(QLineEdit::Password);
  edPort = make("edPort");
  // Five digits cover every port up to 65535; ParsePort still checks the range.
  edPort->setMaxLength(5);
  lblPort = new QLabel(QStringLiteral("Port:"), this);
  lblPort->setObjectName(QStringLiteral("lblPort"));
  cbSecuredConnection = new QCheckBox(QStringLiteral("Verschlüsselung aktivieren"), this);
  cbSecuredConnection->setObjectName(QStringLiteral("cbSecuredConnection"));

  ConnectionButton = new QPushButton(QStringLiteral("Verbinden"), this);
  ConnectionButton->setObjectName(QStringLiteral("ConnectionButton"));
  // No button becomes the default, so Return reaches keyPressEvent, which moves the focus.
  ConnectionButton->setAutoDefault(false);
  CancelButton = new QPushButton(QStringLiteral("Abbruch"), this);
  CancelButton->setObjectName(QStringLiteral("CancelButton"));
  CancelButton->setAutoDefault(false);
  btnSkip = new QPushButton(QStringLiteral("Überspringen"), this);
  btnSkip->setObjectName(QStringLiteral("btnSkip"));
  btnSkip->setAutoDefault(false);

  lblExtendedOptions = new QLabel(QStringLiteral("Weitere Optionen"), this);
  lblExtendedOptions->setObjectName(QStringLiteral("lblExtendedOptions"));
  lblExtendedOptions->setStyleSheet(QStringLiteral("color: gray;"));
  // Double clicks on this label and on the error label are handled in eventFilter.
  lblExtendedOptions->installEventFilter(this);
  lblGenerealConnectionError = new QLabel(FennoriaConsts::sDBConnectionError, this);
  lblGenerealConnectionError->setObjectName(QStringLiteral("lblGenerealConnectionError"));
  lblGenerealConnectionError->setWordWrap(true);
  lblGenerealConnectionError->setStyleSheet(QStringLiteral("color: #b00000;"));
  lblGenerealConnectionError->installEventFilter(this);
  lblGenerealConnectionError->hide();

  auto* form = new QFormLayout();
  auto* lblServer = new QLabel(QStringLiteral("Datenbank-Server:"), this);
  auto* lblName = new QLabel(QStringLiteral("Datenbank:"), this);
  auto* lblUser = new QLabel(QStringLiteral("Benutzername:"), this);
  auto* lblPassword = new QLabel(QStringLiteral("Passwort:"), this);
  form->addRow(lblServer, edDBServer);
  form->addRow(lblName, edDBName);
  form->addRow(lblUser, edDBUser);
  form->addRow(lblPassword, edPassword);
  form->addRow(lblPort, edPort);
  form->addRow(QString(), cbSecuredConnection);
  form->addRow(QString(), lblExtendedOptions);

  auto* buttons = new QHBoxLayout();
  buttons->addStretch();
  buttons->addWidget(ConnectionButton);
  buttons->addWidget(CancelButton);
  buttons->addWidget(btnSkip);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(header);
  layout->addLayout(form);
  layout->addWidget(lblGenerealConnectionError);
  layout->addLayout(buttons);

  // These widgets are disabled during an attempt; btnSkip, lblExtendedOptions and the error label
  // are not listed and stay usable.
  FInputs = {edDBServer, edDBName, edDBUser, edPassword, edPort, lblServer, lblName, lblUser, lblPassword,
             lblPort, cbSecuredConnection, ConnectionButton, CancelButton};

  lblPort->hide();
  edPort->hide();
  cbSecuredConnection->hide();

  connect(ConnectionButton, &QPushButton::clicked, this, [this] { DoConnect(); });
  connect(CancelButton, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
  // exec returns SkipResult, and ResultFor turns it into crSkip.
  connect(btnSkip, &QPushButton::clicked, this, [this] { done(SkipResult); });
}

// Accepted maps to crSuccess and SkipResult to crSkip; every other code, Rejected included, maps
// to crCancel.
TDBConnectResult TDBLoginForm::ResultFor(int dialogCode)
{
  switch (dialogCode) {
  case QDialog::Accepted:
    return crSuccess;
  case SkipResult:
    return crSkip;
  default:
    return crCancel;
  }
}

void TDBLoginForm::FillFromSettings()
{
  const TDbConnectionParams& s = FModule->Settings();
  edDBServer->setText(s.Server);
  edDBName->setText(s.Database);
  edDBUser->setText(s.User);
  QString password = s.Password;
  // The password file is read only when no password is stored and a server is named; with an empty
  // server the field keeps the empty stored password.
  if (password.isEmpty() && !s.Server.isEmpty())
    password = TPgPassFile(s.PassFile).Lookup(s.Server, s.Port, s.Database, s.User);
  edPassword->setText(password);
  // The port is filled in even while its field is hidden.
  edPort->setText(QString::number(s.Port));
  cbSecuredConnection->setChecked(s.Encrypted);
}

TDBConnectResult TDBLoginForm::Execute()
{
  FillFromSettings();
  return ResultFor(exec());
}

int TDBLoginForm::ParsePort(const QString& text)
{
  bool ok = false;
  const int port = text.trimmed().toInt(&ok);
  // Only whole numbers from 1 to 65535 are kept: " 5433 " gives 5433, while "0", "70000" or "abc"
  // give the default port.
  return ok && port > 0 && port < 65536 ? port : DBConnectionIni::DefaultPort;
}

void TDBLoginForm::SetInputsEnabled(bool enabled)
{
  for (QWidget* w : FInputs)
    w->setEnabled(enabled);
}

void TDBLoginForm::ShowExtendedOptions()
{
  lblExtendedOptions->hide();
  lblPort->show();
  edPort->show();
  cbSecuredConnection->show();
}

void TDBLoginForm::DoConnect()
{
  SetInputsEnabled(false);
  // Starting from the stored settings carries over the values the form does not show, such as the
  // CA file, the password file and the timeout.
  TDbConnectionParams p = FModule->Settings();
  p.Server = edDBServer->text().trimmed();
  p.Database = edDBName->text().trimmed();
  p.User = edDBUser->text().trimmed();
  // The password is taken as typed, without trimming.
  p.Password = edPassword->text();
  p.Port = ParsePort(edPort->text());
  p.Encrypted = cbSecuredConnection->isChecked();
  bool connected = false;
  try {
    // Success needs both the callback and the module's Connected state; if either is missing, the
    // dialog stays open.
    FModule->TryConnect(p, [&connected] { connected = true; });
  } catch (const Exception& e) {
    // The tooltip holds the bare message, while the label holds it with the prefix.
    lblGenerealConnectionError->setText(QStringLiteral("%1: %2").arg(FennoriaConsts::sDBConnectionError, e.Message()));
    lblGenerealConnectionError->setToolTip(e.Message());
    lblGenerealConnectionError->show();
  }
  if (connected && FModule->Connected()) {
    done(QDialog::Accepted);
    return;
  }
  // After a failure the fields are enabled again for the next try.
  SetInputsEnabled(true);
}

void TDBLoginForm::showEvent(QShowEvent* event)
{
  QDialog::showEvent(event);
  // Hides an error left over from an earlier showing.
  lblGenerealConnectionError->hide();
  // When a password is already filled in, the focus starts on the connect button.
  if (!edPassword->text().isEmpty())
    ConnectionButton->setFocus();
}

void TDBLoginForm::keyPressEvent(QKeyEvent* event)
{
  const int key = event->key();
  if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab || key == Qt::Key_Backtab) {
    // Backtab, or any of these keys with Shift as the only modifier, moves the focus backwards.
    const bool back = key == Qt::Key_Backtab || event->modifiers() == Qt::ShiftModifier;
    focusNextPrevChild(!back);
    event->accept();
    return;
  }
  // Other keys, Escape among them, go to QDialog.
  QDialog::keyPressEvent(event);
}

bool TDBLoginForm::eventFilter(QObject* watched, QEvent* event)
{
  // Returning true consumes the double click; other events keep their normal handling.
  if (event->type() == QEvent::MouseButtonDblClick) {
    if (watched == lblExtendedOptions) {
      ShowExtendedOptions();
      return true;
    }
    if (watched == lblGenerealConnectionError) {
      // Copies the full error text, prefix included, to the clipboard.
      QApplication::clipboard()->setText(lblGenerealConnectionError->text());
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}
