/*
 * German caption texts shared across the program, kept as inline QString constants so each has a
 * single definition however many files include the header. The values are the plain German words,
 * for example sError holds "Fehler" and sPage holds "Seite".
 */
#pragma once
// Shared captions.
#include <QString>

inline const QString sTitle = QStringLiteral("Titel");
inline const QString sCopyright = QStringLiteral("Copyright");
inline const QString sDescription = QStringLiteral("Beschreibung");
inline const QString sVersion = QStringLiteral("Version");
inline const QString sError = QStringLiteral("Fehler");
inline const QString sErrorOccurred = QStringLiteral("Fehler aufgetreten");
inline const QString sAge = QStringLiteral("Alter");
inline const QString sLicence = QStringLiteral("Lizenz");
inline const QString sSkip = QStringLiteral("Überspringen");
inline const QString sPage = QStringLiteral("Seite");
inline const QString sNoName = QStringLiteral("unbenannt");
inline const QString sHint = QStringLiteral("Hinweis");
inline const QString sNotAvailable = QStringLiteral("nicht verfügbar");
inline const QString sDetails = QStringLiteral("Details");
inline const QString sRemark = QStringLiteral("Bemerkung");
