#pragma once
// The base of the file-import dialogs: the user names a source file, sets
// the options and presses "Import"; the dialog creates the temporary table,
// runs the derived class's import with a progress bar, drops the temporary
// table again (also when the import fails) and, after success, turns its
// button into "Beenden".
#include <QDialog>
#include <QSqlDatabase>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace ImportIni {
// The address of the federation entry portal's export page (a product setting).
inline const QString Section = QStringLiteral("Import");
inline const QString KeyPortalUrl = QStringLiteral("PortalExportUrl");
} // namespace ImportIni

namespace ImportTexts {
inline const QString FileMissing = QStringLiteral("Sie müssen eine existierende Datei für den Import angeben.");
}

class TSportImportBaseForm : public QDialog {
  Q_OBJECT
public:
  explicit TSportImportBaseForm(QWidget* parent = nullptr);

  virtual bool CreateTempTable() { return true; }
  virtual void DropTempTable() {}
  virtual bool DoImport() { return true; }

  void btnGoClick();
  void btnBrowseClick();
  bool Done() const { return FDone; }
  QString FileName() const;
  bool SyncOnly() const;
  // The connection the derived imports run their statements on.
  QSqlDatabase Connection() const;

protected:
  QLabel* lblAppLink;
  QLineEdit* edFileName;
  QPushButton* btnBrowse;
  QProgressBar* pgbImport;
  QGroupBox* gbOptions;
  QCheckBox* cbSyncOnly;
  QLabel* lblResult;
  QPushButton* btnGo;

private:
  void RunImport();
  bool FDone = false;
};
