#pragma once
#include <QStringList>
// Start-up and shut-down of the application core after its globals exist:
// expert mode, the database module, and the loading of the module and
// plug-in packages with the events around them.

// The names a fresh installation's plug-ins whitelist starts with: every
// package file of the plug-ins folder (by name without extension) and every
// report folder below it (a folder holding "Reporting/config.xml").
QStringList DiscoverPlugInsWhitelist(const QString& plugInsDirectory);

void RegisterFennoriaInit();
void RegisterFennoriaFini();
