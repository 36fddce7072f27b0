/*
 * A base dialog for importing a source file: it asks for a file, runs the import with a progress
 * bar, and reports errors as messages. RunImport calls CreateTempTable, DoImport and DropTempTable
 * in that order, and disables the options and the close button while it runs. After a successful
 * import the Import button turns into "Beenden", and the next click closes the dialog with accept.
 */
#include "SportImportBaseFormUnit.h"

#include "FennoriaGlobals.h"
#include "MemIniFile.h"
#include "SportDataModuleUnit.h"
#include "SportDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QCompleter>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

TSportImportBaseForm::TSportImportBaseForm(QWidget* parent) : QDialog(parent)
{
  setObjectName(QStringLiteral("SportImportBaseForm"));
  setWindowTitle(QStringLiteral("[Whatever] importieren"));
  auto* layout = new QVBoxLayout(this);

  auto* top = new QHBoxLayout();
  top->addWidget(new QLabel(QStringLiteral("Datei mit Quelldaten"), this));
  // The portal address comes from the ini file and is HTML-escaped both as target and as link
  // text; without an ini file or entry the link is empty.
  const QString portal = AppIniFile ? AppIniFile->ReadString(ImportIni::Section, ImportIni::KeyPortalUrl, QString()) : QString();
  lblAppLink = new QLabel(this);
  lblAppLink->setObjectName(QStringLiteral("lblAppLink"));
  lblAppLink->setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(portal.toHtmlEscaped(), portal.toHtmlEscaped()));
  lblAppLink->setToolTip(QStringLiteral("Klicken Sie hier um de aktuellen Daten zu erhalten"));
  lblAppLink->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  lblAppLink->setCursor(Qt::PointingHandCursor);
  connect(lblAppLink, &QLabel::linkActivated, this, [](const QString& link) {
    if (!link.isEmpty())
      QDesktopServices::openUrl(QUrl(link));
  });
  top->addWidget(lblAppLink, 1);
  layout->addLayout(top);

  auto* fileRow = new QHBoxLayout();
  edFileName = new QLineEdit(this);
  edFileName->setObjectName(QStringLiteral("edFileName"));
  auto* fsModel = new QFileSystemModel(this);
  // An empty root path lets the completer offer paths from the whole file system.
  fsModel->setRootPath(QString());
  auto* completer = new QCompleter(fsModel, this);
  completer->setCompletionMode(QCompleter::InlineCompletion);
  edFileName->setCompleter(completer);
  btnBrowse = new QPushButton(QStringLiteral("..."), this);
  btnBrowse->setObjectName(QStringLiteral("btnBrowse"));
  connect(btnBrowse, &QPushButton::clicked, this, &TSportImportBaseForm::btnBrowseClick);
  fileRow->addWidget(edFileName, 1);
  fileRow->addWidget(btnBrowse);
  layout->addLayout(fileRow);

  pgbImport = new QProgressBar(this);
  pgbImport->setObjectName(QStringLiteral("pgbImport"));
  pgbImport->setVisible(false);
  layout->addWidget(pgbImport);

  gbOptions = new QGroupBox(QStringLiteral("Optionen"), this);
  gbOptions->setObjectName(QStringLiteral("gbOptions"));
  auto* options = new QVBoxLayout(gbOptions);
  cbSyncOnly = new QCheckBox(QStringLiteral("Daten nur synchronisieren (keine neuen Daten einfügen)"), gbOptions);
  cbSyncOnly->setObjectName(QStringLiteral("cbSyncOnly"));
  options->addWidget(cbSyncOnly);
  layout->addWidget(gbOptions);

  auto* bottom = new QHBoxLayout();
  lblResult = new QLabel(this);
  lblResult->setObjectName(QStringLiteral("lblResult"));
  lblResult->setVisible(false);
  btnGo = new QPushButton(QStringLiteral("Import"), this);
  btnGo->setObjectName(QStringLiteral("btnGo"));
  connect(btnGo, &QPushButton::clicked, this, &TSportImportBaseForm::btnGoClick);
  bottom->addWidget(lblResult, 1);
  bottom->addWidget(btnGo);
  layout->addLayout(bottom);
}

QString TSportImportBaseForm::FileName() const { return edFileName->text(); }
bool TSportImportBaseForm::SyncOnly() const { return cbSyncOnly->isChecked(); }

QSqlDatabase TSportImportBaseForm::Connection() const
{
  return SportDataModule ? SportDataModule->DBConnection() : QSqlDatabase();
}

void TSportImportBaseForm::btnBrowseClick()
{
  const QString chosen = QFileDialog::getOpenFileName(this, QString(), edFileName->text(),
                                                      QStringLiteral("CSV-Dateien (*.csv);;Alle Dateien (*)"));
  if (!chosen.isEmpty())
    edFileName->setText(chosen);
}

void TSportImportBaseForm::btnGoClick()
{
  // The second click after a finished import only closes the dialog.
  if (FDone) {
    accept();
    return;
  }
  const QFileInfo file(edFileName->text());
  if (edFileName->text().trimmed().isEmpty() || !file.exists() || !file.isFile()) {
    SportShowMessage(this, smkInfo, ImportTexts::FileMissing);
    return;
  }
  // Errors end here, at the dialog's edge, with their message.
  try {
    RunImport();
  } catch (const Exception& e) {
    SportShowMessage(this, smkError, e.Message());
  } catch (const std::exception& e) {
    SportShowMessage(this, smkError, QString::fromUtf8(e.what()));
  }
}

void TSportImportBaseForm::RunImport()
{
  btnGo->setEnabled(false);
  bool created = false;
  try {
    created = CreateTempTable();
  } catch (...) {
    btnGo->setEnabled(true); // a failed preparation must not block the next try
    throw;
  }
  // A false result ends the import quietly and lets the user try again.
  if (!created) {
    btnGo->setEnabled(true);
    return;
  }
  const Qt::WindowFlags flags = windowFlags();
  gbOptions->setEnabled(false);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // Removing the close and system-menu hints keeps the user from closing the dialog during the
  // import.
  setWindowFlags((flags & ~Qt::WindowCloseButtonHint & ~Qt::WindowSystemMenuHint) | Qt::CustomizeWindowHint);
  pgbImport->setValue(0);
  pgbImport->setVisible(true);
  if (isHidden() == false)
    show();
  // Lets the progress bar and the changed frame appear before DoImport blocks the event loop.
  QApplication::processEvents();
  auto restore = [&] {
    pgbImport->setVisible(false);
    btnGo->setEnabled(true);
    gbOptions->setEnabled(true);
    // setWindowFlags hides the widget, so the visibility is taken before the call and the dialog
    // is shown again after it.
    const bool visible = isVisible();
    setWindowFlags(flags);
    if (visible)
      show();
    QApplication::restoreOverrideCursor();
  };
  try {
    // A false result leaves the dialog ready for another try, with the button unchanged.
    if (DoImport()) {
      FDone = true;
      lblResult->setVisible(true);
      btnGo->setText(QStringLiteral("Beenden"));
    }
    DropTempTable();
  } catch (...) {
    // The temporary table goes in any case; the import's error is the one shown.
    try {
      DropTempTable();
    } catch (...) {
    }
    // The window and cursor are restored before the error is passed on to btnGoClick; the override
    // cursor must be released on every path.
    restore();
    throw;
  }
  restore();
}
