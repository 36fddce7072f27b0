#pragma once
// The registry of all connector and protocol classes, and the discarding
// "null" appender of the root logger, so that this package's named loggers
// ("LineProtocol", "ComConnector", "UDPBcast") work before any logging
// configuration exists.
class TPlugIns;

// Connector and protocol classes offered by the connection settings dialog.
// Packages register their protocol classes here in their init (through
// TPlugInRegistrations) and unregister them in their fini.
extern TPlugIns* IpcPlugIns;

namespace QuorvexGlobals {
// Adds the "null" appender to the root logger and creates IpcPlugIns.
void Initialize();
// Frees IpcPlugIns.
void Finalize();
} // namespace QuorvexGlobals
