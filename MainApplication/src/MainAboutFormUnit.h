#pragma once
// The about box "Informationen": program and schema version, the versions
// of the loaded packages, and the project's links.
#include <QDialog>
#include <QStringList>

class QLabel;
class QTreeWidget;

class TMainAboutForm : public QDialog {
  Q_OBJECT
public:
  TMainAboutForm(bool updateAvailable, QWidget* parent = nullptr);

  // "file name=version" per loaded package (plug-ins, then modules), sorted.
  static QStringList PackageVersionLines();
  // True when the session runs on a remote display (SSH, remote desktop).
  static bool IsRemoteSession();

private:
  QLabel* NewLink(const char* name, const QString& text, const QString& url);
};
