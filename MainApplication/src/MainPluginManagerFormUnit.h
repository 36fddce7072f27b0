#pragma once
// The plug-in manager "Plugins verwalten": every package file below the
// plug-ins folder and every report folder there, each with a check box for
// the plug-ins whitelist; loaded packages in bold. OK replaces the whitelist
// in memory; the settings file receives it at the end, the loader applies it
// at the next start. Packages are described from the metadata in their
// files, never by loading them.
#include "SportMdiFormUnit.h"

#include <QList>

class QTreeWidget;
class TExternalPlugInManager;

struct TPluginInfo {
  bool Loaded = false;
  bool Whitelisted = false;
  QString InternalName;
  QString Description;
  QString FileName; // relative to the plug-ins folder; the whitelist entry
};

// The rows for Directory: package files (recursive, in scan order), then
// report folders (a folder with "Reporting/config.xml" that holds no listed
// package). A package file without metadata is listed under its file name,
// so that its whitelist entry is kept.
QList<TPluginInfo> ScanPluginInfos(const QString& directory, const TExternalPlugInManager& manager);
// The whitelist for the checked rows, in row order.
QStringList WhitelistFromRows(const QList<TPluginInfo>& rows);

class TMainPluginFormManagerForm : public TSportMdiForm {
  Q_OBJECT
  MV_CLASS(TMainPluginFormManagerForm, TSportMdiForm)
public:
  explicit TMainPluginFormManagerForm(QWidget* parent = nullptr);
  static bool AllowMultipleInstances() { return false; }
  const QList<TPluginInfo>& Rows() const { return FRows; }

  void OkClick();

private:
  QTreeWidget* vtPlugins;
  QList<TPluginInfo> FRows;
};
