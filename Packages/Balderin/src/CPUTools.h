#pragma once
// Processor identification and feature flags.
#include <QString>
#include <bitset>

enum TCPUFeature {
  cfFPUOnChip, cfV86Enhancement, cfDebubbingExtenstion, cfPageSizeExtension, cfTimeStampCounter,
  cfMSRInstructions, cfPhysicalAddressExtenstion, cfMachineCheckException, cfCMPXCHG8BInstruction, cfAPICOnChip,
  cfReservedBit10, cfSYSInstructions, cfMemoryTypeRangeRegister, cfPTEGlobalBit, cfMachineCheckArchitecture,
  cfConditionalMoveInstructions, cfPageAttributeTable, cf36BitPageSizeExtension, cfSerialNumber,
  cfCLFLUSHInstruction, cfReservedBit20, cfDebugStore, cfACPIThermalMonitor, cfMMX, cfFXInstructions, cfSSE,
  cfSSE2, cfSelfSnoop, cfHyperThreading, cfThermalMonitor, cfResveredBit32, cfPendingBreakEnable,
  // From the extended feature word.
  cfNoExecutePageProtection, cfAMDMMXExtension, cfLongModeCapable, cf3DNowExtenstion, cf3DNow,
  cfFeatureCount
};
// Indexed by TCPUFeature.
using TCPUFeatures = std::bitset<cfFeatureCount>;

struct TCPUIDResult {
  quint32 EAX = 0, EBX = 0, ECX = 0, EDX = 0;
};

inline const QString SProcessor = QStringLiteral("Prozessor");

// Filled once when the foundation tools start (InitCPUTools).
extern bool CPUSupportsMMX;
extern bool CPUSupportsSSE;
extern bool CPUSupportsSSE2;
extern bool CPUSupports3DNow;
extern bool CPUSupports3DNowExt;
extern bool CPUIsAMD;
// The standard feature word (leaf 1) and, for the last five, the extended one.
extern TCPUFeatures CPUFeatures;
void InitCPUTools();

// The processor identification instruction for Leaf (all zero where the
// processor has none, e.g. on other architectures).
TCPUIDResult CPUID(quint32 leaf);
// The processor's time-stamp counter (a monotonic nanosecond count where
// the processor has none).
quint64 ReadTimeStampCounter();
// The time-stamp rate in Hz, measured over 125 ms with the system's steady
// clock. The scheduling priority is left alone. Blocks the calling thread.
qint64 GetCPUSpeed();
// The processor's name from its maker text and signature: a model name
// where the table knows the combination, else "Prozessor", with the
// maker's prefix ("Intel 80486 DX2", "AMD Prozessor").
QString GetCPUName();
// The same for given values (maker text of leaf 0, EAX and EBX of leaf 1).
QString GetCPUNameFor(const QString& vendor, quint32 signature, quint32 brandWord);
