/*
 * Builds the plug-in manager's rows from a scan of the plug-ins folder and turns the checked rows
 * back into a whitelist. ScanPluginInfos lists package files first, described from
 * ReadPackageInfo, then report folders that hold no listed package; each row's Whitelisted flag
 * comes from matching its relative file name against the manager's whitelist. The form shows FRows
 * in a tree in the same order, so an item's top-level index is its row index, and the itemChanged
 * handler keeps Whitelisted in step with the check box. OkClick hands WhitelistFromRows(FRows) to
 * the manager and closes the form or its MDI sub-window.
 */
#include "MainPluginManagerFormUnit.h"

#include "FennoriaGlobals.h"
#include "FileTools.h"
#include "PackageLoader.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSet>
#include <QTreeWidget>
#include <QVBoxLayout>

MV_DEFINE_CLASS(TMainPluginFormManagerForm)

namespace {
// True when an entry equals the file name with case ignored, or when the manager's
// WhitelistEntryMatches accepts the pair; an empty whitelist always gives false.
bool InWhitelist(const QStringList& whitelist, const QString& fileName)
{
  for (const QString& entry : whitelist)
    if (entry.compare(fileName, Qt::CaseInsensitive) == 0 || TExternalPlugInManager::WhitelistEntryMatches(entry, fileName))
      return true;
  return false;
}
} // namespace

QList<TPluginInfo> ScanPluginInfos(const QString& directory, const TExternalPlugInManager& manager)
{
  QList<TPluginInfo> rows;
  const QDir dir(directory);
  QSet<QString> packageFolders;
  // Each package file found recursively becomes one row; its folder is remembered in lower case so
  // that the report pass below skips folders that already hold a package.
  for (const QString& path : ScanDirectory(directory, TExternalPlugInManager::PackageFileMask(), true)) {
    TPluginInfo row;
    row.FileName = QDir::fromNativeSeparators(dir.relativeFilePath(path));
    TPackageInfo info;
    if (ReadPackageInfo(path, info)) {
      row.InternalName = info.Name;
      row.Description = info.Description;
    } else {
      // completeBaseName drops only the last suffix, e.g. "a.b.ext" gives "a.b".
      row.InternalName = QFileInfo(path).completeBaseName();
    }
    // Loaded is looked up by absolute path, while Whitelisted below is matched by the relative
    // name.
    row.Loaded = manager.Packages().IsFileLoaded(QFileInfo(path).absoluteFilePath());
    row.Whitelisted = InWhitelist(manager.Whitelist(), row.FileName);
    rows << row;
    packageFolders << QFileInfo(path).absolutePath().toLower();
  }
  // Only direct subfolders are checked, sorted by name with case ignored; the comparison with
  // packageFolders is case-insensitive too, since both sides are lower-cased.
  for (const QString& sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase)) {
    const QString folder = dir.absoluteFilePath(sub);
    if (!QFileInfo::exists(folder + QStringLiteral("/Reporting/config.xml")) || packageFolders.contains(folder.toLower()))
      continue;
    TPluginInfo row;
    row.FileName = row.InternalName = sub;
    row.Description = QStringLiteral("Reports in ") + sub;
    // A report folder has no load state of its own, so it counts as loaded exactly when it is
    // whitelisted, and is then shown in bold.
    row.Whitelisted = row.Loaded = InWhitelist(manager.Whitelist(), sub);
    rows << row;
  }
  return rows;
}

// Row order is kept, so the whitelist comes out in scan order; no checked rows give an empty list.
QStringList WhitelistFromRows(const QList<TPluginInfo>& rows)
{
  QStringList list;
  for (const TPluginInfo& row : rows)
    if (row.Whitelisted)
      list << row.FileName;
  return list;
}

TMainPluginFormManagerForm::TMainPluginFormManagerForm(QWidget* parent) : TSportMdiForm(parent)
{
  setObjectName(QStringLiteral("MainPluginFormManagerForm"));
  setWindowTitle(QStringLiteral("Plugins verwalten"));
  auto* layout = new QVBoxLayout(this);
  auto* note = new QLabel(QStringLiteral("Zu ladende Plugins können hier eingestellt werden. Bereits geladene Plugins sind "
                                         "fett dargestellt. Die Einstellungen werden nach einem Neustart von Merovane wirksam"),
                          this);
  note->setWordWrap(true);
  layout->addWidget(note);
  vtPlugins = new QTreeWidget(this);
  vtPlugins->setObjectName(QStringLiteral("vtPlugins"));
  vtPlugins->setRootIsDecorated(false);
  vtPlugins->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Beschreibung"), QStringLiteral("Daitename")});
  vtPlugins->header()->resizeSection(0, 100);
  vtPlugins->header()->resizeSection(1, 150);
  vtPlugins->header()->resizeSection(2, 84);
  layout->addWidget(vtPlugins);

  // The wait cursor covers only the scan, which reads the metadata of each package file; without a
  // plug-ins manager FRows stays empty and the tree has no rows.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  if (ExternalPlugInsManager)
    FRows = ScanPluginInfos(AppPlugInsDirectory, *ExternalPlugInsManager);
  QApplication::restoreOverrideCursor();
  for (const TPluginInfo& row : FRows) {
    // Items are added in FRows order; the itemChanged handler relies on this to map a top-level
    // index back to its row.
    auto* item = new QTreeWidgetItem({row.InternalName, row.Description, row.FileName});
    item->setCheckState(0, row.Whitelisted ? Qt::Checked : Qt::Unchecked);
    // Bold on all three columns marks a package already loaded in this run.
    if (row.Loaded)
      for (int c = 0; c < 3; ++c) {
        QFont f = item->font(c);
        f.setBold(true);
        item->setFont(c, f);
      }
    vtPlugins->addTopLevelItem(item);
  }
  // Connected after the tree is filled, so setting the initial check states writes nothing back;
  // changes to other columns and items outside the row range are ignored.
  connect(vtPlugins, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
    const int i = vtPlugins->indexOfTopLevelItem(item);
    if (column == 0 && i >= 0 && i < FRows.size())
      FRows[i].Whitelisted = item->checkState(0) == Qt::Checked;
  });

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  ok->setObjectName(QStringLiteral("btnOK"));
  QPushButton* cancel = buttons->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
  cancel->setObjectName(QStringLiteral("btnCancel"));
  cancel->setShortcut(Qt::Key_Escape);
  connect(ok, &QPushButton::clicked, this, &TMainPluginFormManagerForm::OkClick);
  // When the form lives in an MDI sub-window, the sub-window is closed instead of the bare widget.
  connect(cancel, &QPushButton::clicked, this, [this] { SubWindow() ? SubWindow()->close() : close(); });
  layout->addWidget(buttons);
}

void TMainPluginFormManagerForm::OkClick()
{
  // Only the in-memory whitelist is replaced; nothing is loaded or unloaded here.
  if (ExternalPlugInsManager)
    ExternalPlugInsManager->Whitelist() = WhitelistFromRows(FRows);
  if (SubWindow())
    SubWindow()->close();
  else
    close();
}
