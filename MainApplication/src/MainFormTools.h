#pragma once
// What the main window computes, without widgets: the status bar texts, the
// connection information, the update check's verdict and request, and the
// menu merge order.
#include <QList>
#include <QString>
#include <QStringList>

struct TDbConnectionParams;

namespace MainIni {
// Deployment addresses of the update check and the project's pages; empty
// by default (no update check).
inline const QString SectionUpdate = QStringLiteral("Update");
inline const QString KeyCheckUrl = QStringLiteral("CheckUrl");
inline const QString KeyDownloadPage = QStringLiteral("DownloadPage");
inline const QString KeyNewsPage = QStringLiteral("NewsPage");
inline const QString KeyHomePage = QStringLiteral("HomePage");
} // namespace MainIni

namespace MainTexts {
inline const QString ProductName = QStringLiteral("Merovane");
inline const QString NotConnected = QStringLiteral("nicht verbunden");
inline const QString ServerPrefix = QStringLiteral("DB-Server: ");
inline const QString UpdateAvailable = QStringLiteral("Update verfügbar (%1)");
inline const QString DisconnectQuestion = QStringLiteral(
  "Möchten Sie die Verbindung zur Datenbank wirklich trennen? Alle Datenbankfenster werden bei der Trennung geschlossen");
} // namespace MainTexts

// The memory panel: "n GB", "n MB" or "n KB" (whole units, rounded down);
// below 1024 bytes the previous text stays.
QString FormatMemoryPanel(qint64 bytes, const QString& previous);
// "%d/%d": connected connectors and all connectors.
QString FormatConnectorPanel(int connected, int all);
// "%d NBA".
QString FormatNeighborPanel(int count);
// "Merovane", with " - " and the event title when connected.
QString MainCaption(bool connected, const QString& eventTitle);

// "name: value" per property of the connection, sorted; the password is
// masked whatever it holds.
QStringList ConnectionInfoLines(const TDbConnectionParams& params, const QString& serverVersion);

// "Merovane (linux:<kernel>[<distribution>]; sql:<server version>; rv:<a.b.c.d>)".
QString UpdateCheckUserAgent(const QString& kernel, const QString& distribution, const QString& sqlVersion,
                             const QString& appVersion);
// True when the text names a version newer than Local (a.b.c.d); an empty
// or unreadable text is version 0 and never newer.
bool IsRemoteVersionNewer(const QString& remoteText, const QString& localVersion);

// The order of the menu bar while a child's menus are merged: main menus and
// child menus in ascending group index (main menus first among equals);
// a main menu whose group index one of the child's menus has is left out.
struct TMergeItem {
  int GroupIndex;
  bool FromChild;
  int Index; // position in its own list
};
QList<TMergeItem> MergeMenuOrder(const QList<int>& mainGroups, const QList<int>& childGroups);
