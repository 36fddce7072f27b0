/*
 * Provides helpers without state for the main window: status panel texts, the caption, the
 * connection info lines, the update check user agent, the version comparison and the merge order
 * of menu groups.
 */
#include "MainFormTools.h"

#include "DbAccess.h"
#include "VersionTools.h"

#include <QSet>
#include <algorithm>

QString FormatMemoryPanel(qint64 bytes, const QString& previous)
{
  // Shifts truncate: 1.5 GiB shows "1 GB" and 3,000,000 bytes shows "2 MB"; below 1024 bytes the
  // previous panel text is kept.
  if (bytes >= (qint64(1) << 30))
    return QStringLiteral("%1 GB").arg(bytes >> 30);
  if (bytes >= (qint64(1) << 20))
    return QStringLiteral("%1 MB").arg(bytes >> 20);
  if (bytes >= 1024)
    return QStringLiteral("%1 KB").arg(bytes >> 10);
  return previous;
}

QString FormatConnectorPanel(int connected, int all) { return QStringLiteral("%1/%2").arg(connected).arg(all); }

QString FormatNeighborPanel(int count) { return QStringLiteral("%1 NBA").arg(count); }

QString MainCaption(bool connected, const QString& eventTitle)
{
  return connected ? MainTexts::ProductName + QStringLiteral(" - ") + eventTitle : MainTexts::ProductName;
}

QStringList ConnectionInfoLines(const TDbConnectionParams& params, const QString& serverVersion)
{
  QStringList lines = {
    QStringLiteral("Current Catalog: ") + params.Database,
    QStringLiteral("Encrypted: ") + (params.Encrypted ? QStringLiteral("True") : QStringLiteral("False")),
    QStringLiteral("Password: ") + QString(params.Password.isEmpty() ? 0 : 8, u'*'),
    QStringLiteral("Port: ") + QString::number(params.Port),
    QStringLiteral("Server Name: ") + params.Server,
    QStringLiteral("Server Version: ") + serverVersion,
    QStringLiteral("User ID: ") + params.User,
    QStringLiteral("Connect Timeout: ") + QString::number(params.ConnectTimeout),
  };
  if (!params.CAFile.isEmpty())
    lines << QStringLiteral("CA File: ") + params.CAFile;
  // After sorting the lines are alphabetical, and the CA file line lands among them.
  lines.sort(Qt::CaseInsensitive);
  return lines;
}

QString UpdateCheckUserAgent(const QString& kernel, const QString& distribution, const QString& sqlVersion,
                             const QString& appVersion)
{
  return QStringLiteral("%1 (linux:%2[%3]; sql:%4; rv:%5)")
    .arg(MainTexts::ProductName, kernel, distribution, sqlVersion, appVersion);
}

bool IsRemoteVersionNewer(const QString& remoteText, const QString& localVersion)
{
  // A negative comparison means local is older than the trimmed remote text.
  return CompareVersions(StrToVersion(localVersion), StrToVersion(remoteText.trimmed())) < 0;
}

QList<TMergeItem> MergeMenuOrder(const QList<int>& mainGroups, const QList<int>& childGroups)
{
  // A main group whose index a child also has is dropped in favour of the child's. Example: main
  // [1,2,3], child [2,5] gives 1, child 2, 3, child 5. The stable sort keeps equal indexes in
  // insertion order, and the last field is the position in its own list.
  const QSet<int> replaced(childGroups.begin(), childGroups.end());
  QList<TMergeItem> items;
  for (int i = 0; i < mainGroups.size(); ++i)
    if (!replaced.contains(mainGroups[i]))
      items.append({mainGroups[i], false, i});
  for (int i = 0; i < childGroups.size(); ++i)
    items.append({childGroups[i], true, i});
  std::stable_sort(items.begin(), items.end(),
                   [](const TMergeItem& a, const TMergeItem& b) { return a.GroupIndex < b.GroupIndex; });
  return items;
}
