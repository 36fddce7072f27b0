/*
 * Builds the about dialog entirely in its constructor: the product name, the application version,
 * and the schema patch level read from MetaData over the main connection. It adds the homepage and
 * update links from the ini Update section, a remote session hint, and a table of package
 * versions. PackageVersionLines and IsRemoteSession are static, so they work without a dialog.
 */
#include "MainAboutFormUnit.h"

#include "FennoriaGlobals.h"
#include "MainFormTools.h"
#include "MemIniFile.h"
#include "PackageLoader.h"
#include "SportDataModuleUnit.h"
#include "VersionTools.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {
QString DeploymentAddress(const QString& key)
{
  // Empty when there is no ini file or no such key.
  return AppIniFile ? AppIniFile->ReadString(MainIni::SectionUpdate, key, QString()) : QString();
}
} // namespace

QStringList TMainAboutForm::PackageVersionLines()
{
  QStringList lines;
  // Plug-ins and modules are both read, and a manager that is null is skipped.
  for (TExternalPlugInManager* manager : {ExternalPlugInsManager, ModuleManager}) {
    if (!manager)
      continue;
    const TPlugInPackageList& packages = manager->Packages();
    for (int i = 0; i < packages.Count(); ++i) {
      const QString file = packages.GetItem(i)->FileName();
      // Each line is the bare file name, "=", and the version string from GetFileVersionStr; the
      // table splits it again at the first "=".
      lines << QFileInfo(file).fileName() + u'=' + GetFileVersionStr(file, vifBuildWord);
    }
  }
  // The case-insensitive sort mixes plug-ins and modules by file name.
  lines.sort(Qt::CaseInsensitive);
  return lines;
}

bool TMainAboutForm::IsRemoteSession()
{
  // Checks variables set by SSH and xrdp sessions.
  return qEnvironmentVariableIsSet("SSH_CONNECTION") || qEnvironmentVariableIsSet("XRDP_SESSION");
}

QLabel* TMainAboutForm::NewLink(const char* name, const QString& text, const QString& url)
{
  auto* label = new QLabel(this);
  label->setObjectName(QLatin1String(name));
  // Text and URL are HTML-escaped so characters such as "<" or "\"" cannot break the markup.
  label->setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(url.toHtmlEscaped(), text.toHtmlEscaped()));
  label->setTextFormat(Qt::RichText);
  // Links are opened by the handler below, which ignores an empty link, e.g. an update link with
  // no address in the ini file.
  label->setOpenExternalLinks(false);
  connect(label, &QLabel::linkActivated, this, [](const QString& link) {
    if (!link.isEmpty())
      QDesktopServices::openUrl(QUrl(link));
  });
  return label;
}

TMainAboutForm::TMainAboutForm(bool updateAvailable, QWidget* parent) : QDialog(parent)
{
  setObjectName(QStringLiteral("MainAboutForm"));
  setWindowTitle(QStringLiteral("Informationen"));
  auto* layout = new QVBoxLayout(this);
  auto* product = new QLabel(QStringLiteral("Merovane Vrk"), this);
  QFont bold = product->font();
  bold.setBold(true);
  bold.setPointSize(bold.pointSize() + 4);
  product->setFont(bold);
  layout->addWidget(product);
  layout->addWidget(new QLabel(QStringLiteral("Programm zur Verwaltung von Ruder-Regatten"), this));

  auto* lblVersion = new QLabel(QStringLiteral("Version ") + GetAppVersionStr(vifBuildWord), this);
  lblVersion->setObjectName(QStringLiteral("lblVersion"));
  layout->addWidget(lblVersion);

  // Stays the not-connected text without a connection; a failing query shows "DB-Version ?"
  // instead of propagating.
  QString dbVersion = MainTexts::NotConnected;
  if (SportDataModule && SportDataModule->Connected()) {
    try {
      dbVersion = QStringLiteral("DB-Version ") +
                  SportDataModule
                    ->GetSQLResultField(TSqlStatement(QStringLiteral(
                      "SELECT MetaData_Value FROM MetaData WHERE MetaData_Key = 'PatchLevel'")))
                    .toString();
    } catch (const Exception& e) {
      dbVersion = QStringLiteral("DB-Version ?");
    }
  }
  auto* lblDbVersion = new QLabel(dbVersion, this);
  lblDbVersion->setObjectName(QStringLiteral("lblDbVersion"));
  layout->addWidget(lblDbVersion);

  const QString home = DeploymentAddress(MainIni::KeyHomePage);
  QLabel* lblHomepage = NewLink("lblHomepage", home, home);
  // An empty homepage address hides the label.
  lblHomepage->setVisible(!home.isEmpty());
  layout->addWidget(lblHomepage);

  auto* lblRDSSession = new QLabel(QStringLiteral("RDS/TS Session aktiv"), this);
  lblRDSSession->setObjectName(QStringLiteral("lblRDSSession"));
  lblRDSSession->setVisible(IsRemoteSession());
  layout->addWidget(lblRDSSession);

  QLabel* lblUpdateAvailable = NewLink("lblUpdateAvailable", QStringLiteral("Update verfügbar"),
                                       DeploymentAddress(MainIni::KeyNewsPage));
  QLabel* lblRelaseDownload = NewLink("lblRelaseDownload", QStringLiteral("Download"),
                                      DeploymentAddress(MainIni::KeyDownloadPage));
  // Both update links are shown only when the caller reports an update, even if their addresses
  // are empty.
  lblUpdateAvailable->setVisible(updateAvailable);
  lblRelaseDownload->setVisible(updateAvailable);
  layout->addWidget(lblUpdateAvailable);
  layout->addWidget(lblRelaseDownload);

  auto* vtVersionInfo = new QTreeWidget(this);
  vtVersionInfo->setObjectName(QStringLiteral("vtVersionInfo"));
  vtVersionInfo->setRootIsDecorated(false);
  vtVersionInfo->setHeaderLabels({QStringLiteral("Datei"), QStringLiteral("Version")});
  vtVersionInfo->header()->resizeSection(0, 200);
  vtVersionInfo->header()->resizeSection(1, 100);
  for (const QString& line : PackageVersionLines())
    vtVersionInfo->addTopLevelItem(new QTreeWidgetItem({line.section(u'=', 0, 0), line.section(u'=', 1)}));
  layout->addWidget(vtVersionInfo);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  buttons->setObjectName(QStringLiteral("btnOK"));
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(buttons);
}
