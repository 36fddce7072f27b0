/*
 * Registers the package's connector classes into IpcPlugIns and removes them again through one
 * shared registration list.
 */
#include "RegisterQuorvex.h"

#include "ComConnector.h"
#include "FileConnectors.h"
#include "QuorvexGlobals.h"
#include "Serial.h"
#include "TCPClientConnector.h"
#include "TcpServerConnector.h"
#include "UdpBroadcastConnector.h"

namespace {
TPlugInRegistrations& Registrations()
{
  // One list is shared by Initialize and Finalize.
  static TPlugInRegistrations registrations;
  return registrations;
}
} // namespace

namespace RegisterQuorvex {

void Initialize()
{
  for (const TPlugInClass* cls :
       {static_cast<const TPlugInClass*>(TTcpClientConnector::StaticClass()), static_cast<const TPlugInClass*>(TTcpServerConnector::StaticClass()),
        static_cast<const TPlugInClass*>(TUdpBroadcastConnector::StaticClass()), static_cast<const TPlugInClass*>(TComConnector::StaticClass()),
        static_cast<const TPlugInClass*>(TFileOutputConnector::StaticClass())})
    Registrations().Register(IpcPlugIns, cls);
  // Skipped when no COMManager exists; otherwise ports up to COM32 are scanned, on top of the four
  // scanned when the manager is constructed.
  if (COMManager)
    COMManager->CheckPorts(32);
}

void Finalize() { Registrations().UnRegisterAll(); }

} // namespace RegisterQuorvex
