/*
 * Runs the statements of an SQL file over the dialog's administrative connection and shows the
 * rows of the last result set in a read-only table. The constructor fills in the server, adding
 * the port when it is not the default, and the database from the main connection when one is open.
 * The run button is enabled only for an existing file while connected. Each run replaces the
 * table's model, and OnDisconnected detaches and deletes it.
 */
#include "MainMaintenanceFormUnit.h"

#include "DatabaseMaintenance.h"
#include "SportDataModuleUnit.h"
#include "SportDialogs.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QTableView>
#include <QTextStream>
#include <QVBoxLayout>

TMainMaintenanceForm::TMainMaintenanceForm(QWidget* parent)
  : TAdminConnectionDialog(QStringLiteral("MerovaneMaintenance"), false, parent)
{
  setObjectName(QStringLiteral("MainMaintenanceForm"));
  setWindowTitle(QStringLiteral("Datenbankwartung"));
  resize(640, 480);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(gbConnection);
  auto* group = new QGroupBox(QStringLiteral("SQL-Abfrage"), this);
  auto* grid = new QGridLayout(group);
  edSQLFileName = new QLineEdit(group);
  edSQLFileName->setObjectName(QStringLiteral("edSQLFileName"));
  auto* open = new QPushButton(QStringLiteral("Öffnen"), group);
  open->setObjectName(QStringLiteral("btnOpen"));
  btnExecQry = new QPushButton(QStringLiteral("Ausführen"), group);
  btnExecQry->setObjectName(QStringLiteral("btnExecQry"));
  btnExecQry->setEnabled(false);
  grid->addWidget(new QLabel(QStringLiteral("SQL-Datei"), group), 0, 0);
  grid->addWidget(edSQLFileName, 0, 1);
  grid->addWidget(open, 0, 2);
  grid->addWidget(btnExecQry, 0, 3);
  lblDBResult = new QLabel(group);
  lblDBResult->setObjectName(QStringLiteral("lblDBResult"));
  lblDBResult->setVisible(false);
  grid->addWidget(lblDBResult, 1, 0, 1, 4);
  dgResult = new QTableView(group);
  dgResult->setObjectName(QStringLiteral("dgResult"));
  dgResult->setEditTriggers(QAbstractItemView::NoEditTriggers);
  dgResult->setVisible(false);
  grid->addWidget(dgResult, 2, 0, 1, 4);
  layout->addWidget(group, 1);

  connect(open, &QPushButton::clicked, this, [this] {
    const QString file = QFileDialog::getOpenFileName(this, QString(), edSQLFileName->text(),
                                                      QStringLiteral("SQL-Dateien (*.sql *.qry);;Alle Dateien (*)"));
    if (!file.isEmpty())
      edSQLFileName->setText(file);
  });
  connect(edSQLFileName, &QLineEdit::textChanged, this, &TMainMaintenanceForm::UpdateExecEnabled);
  connect(btnExecQry, &QPushButton::clicked, this, &TMainMaintenanceForm::btnExecQryClick);

  if (SportDataModule && SportDataModule->Connected()) {
    const TDbConnectionParams main = SportDataModule->ConnectionParams();
    // The port is added only if it differs from a default-constructed TDbConnectionParams, e.g.
    // "host:5433".
    edServer->setText(main.Port == TDbConnectionParams().Port ? main.Server : main.Server + u':' + QString::number(main.Port));
    FDatabase = main.Database;
  }
}

QString TMainMaintenanceForm::ConnectDatabase() const
{
  // Without a known database the connection goes to "postgres".
  return FDatabase.isEmpty() ? QStringLiteral("postgres") : FDatabase;
}

void TMainMaintenanceForm::OnDisconnected()
{
  // The view is detached before the model is deleted, so it never points at freed memory.
  dgResult->setModel(nullptr);
  delete FModel;
  FModel = nullptr;
  UpdateExecEnabled();
}

void TMainMaintenanceForm::UpdateExecEnabled()
{
  // Connected() is still true while disconnecting: the button follows the
  // next change of the file name then.
  btnExecQry->setEnabled(QFileInfo(edSQLFileName->text()).isFile() && Connected());
}

void TMainMaintenanceForm::btnExecQryClick()
{
  QFile file(edSQLFileName->text());
  // An unreadable file ends the click without any message.
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
    return;
  const QString script = QTextStream(&file).readAll();
  // The view is detached before the run. On an error it stays empty, and the previous model is not
  // shown again.
  dgResult->setModel(nullptr);
  try {
    // The rows of the last statement that returned a result set.
    QList<QStringList> rows;
    QStringList header;
    bool hadResult = false;
    // Statements run in order and those without a result set are skipped. Each result set replaces
    // the one before, so "SELECT a; UPDATE ...; SELECT b" shows the rows of b. An exception stops
    // the remaining statements, and the earlier ones have already run.
    for (const QString& statement : DbMaintenance::SplitSqlStatements(script)) {
      QSqlQuery q = Db::Exec(Master(), TSqlStatement(statement));
      if (!q.isSelect())
        continue;
      hadResult = true;
      rows.clear();
      header.clear();
      const QSqlRecord rec = q.record();
      for (int c = 0; c < rec.count(); ++c)
        header << rec.fieldName(c);
      while (q.next()) {
        QStringList row;
        for (int c = 0; c < rec.count(); ++c)
          row << q.value(c).toString();
        rows << row;
      }
    }
    // A query whose last result set has no rows is reported the same way as one with no result
    // set.
    if (!hadResult || rows.isEmpty()) {
      dgResult->setVisible(false);
      lblDBResult->setVisible(false);
      SportShowMessage(this, smkInfo, QStringLiteral("Abfrage erfolgreich ausgeführt."));
      return;
    }
    delete FModel;
    FModel = new QStandardItemModel(int(rows.size()), int(header.size()), this);
    FModel->setHorizontalHeaderLabels(header);
    for (int r = 0; r < rows.size(); ++r)
      for (int c = 0; c < header.size(); ++c)
        FModel->setItem(r, c, new QStandardItem(rows[r].value(c)));
    dgResult->setModel(FModel);
    dgResult->setVisible(true);
    lblDBResult->setText(QStringLiteral("%1 Ergebniszeilen").arg(FModel->rowCount()));
    lblDBResult->setVisible(true);
  } catch (const Exception& e) {
    SportShowMessage(this, smkError, e.Message());
  }
}
