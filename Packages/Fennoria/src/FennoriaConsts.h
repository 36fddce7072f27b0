#pragma once
// Texts of the application core that other packages show.
#include <QString>

namespace FennoriaConsts {
inline const QString sStart = QStringLiteral("Start");
inline const QString sFinish = QStringLiteral("Ziel");
inline const QString sDBConnectionError = QStringLiteral("Fehler beim Verbinden zum SQL Server");
} // namespace FennoriaConsts
