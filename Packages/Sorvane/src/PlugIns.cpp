/*
 * Implements version text, the reference-counted plug-in base and the plug-in class registries.
 * TPlugIns keeps an ordered list of class descriptors and mirrors each registration into the
 * process-wide class registry, recording an undo step when a package context is current.
 * TPlugInRegistrations remembers every registry and class it registered, so a package can undo
 * exactly those in reverse order.
 */
#include "PlugIns.h"

#include "PackageContext.h"

#ifndef MEROVANE_COPYRIGHT
#define MEROVANE_COPYRIGHT "Copyright (c) Merovane"
#endif

QString PlugInVersionToStr(const TPlugInVersion& version)
{
  // Example: {"2","10"} gives "2.10"; {"","3"} gives empty text, and the minor part is then
  // ignored.
  if (version.Major.isEmpty())
    return {};
  return QStringLiteral("%1.%2").arg(version.Major, version.Minor);
}

MV_DEFINE_CLASS(TPlugIn)

QString TPlugIn::Copyright() { return QStringLiteral(MEROVANE_COPYRIGHT); }

EIntfRefCount::EIntfRefCount() : Exception(QStringLiteral("Fehler im Referenzzählvorgang")) {}

MV_DEFINE_CLASS(TInterfacedPlugIn)

TInterfacedPlugIn::TInterfacedPlugIn() = default;

TInterfacedPlugIn::~TInterfacedPlugIn() = default;

int TInterfacedPlugIn::_AddRef() { return ++FRefCount; }

// Only counts down; reaching zero frees nothing, Destroy does that.
int TInterfacedPlugIn::_Release() { return --FRefCount; }

void TInterfacedPlugIn::Destroy(TInterfacedPlugIn* obj)
{
  if (!obj)
    return;
  // Checked before delete, so a throw leaves the object alive.
  if (obj->FRefCount.load() != 0)
    throw EIntfRefCount();
  delete obj;
}

// --- TPlugIns ---

TPlugIns::~TPlugIns() { TPackageContext::ForgetTarget(this); }

void TPlugIns::RegisterPlugInAndClass(const TPlugInClass* cls)
{
  if (!cls || FItems.contains(cls))
    return;
  ClassRegistry::RegisterClass(cls);
  FItems.append(cls);
  // With a current package context, undoing that context unregisters the class again.
  if (TPackageContext* ctx = TPackageContext::Current())
    ctx->RecordUndo(this, [this, cls] { UnRegisterPlugIn(cls); });
}

void TPlugIns::UnRegisterPlugIn(const TPlugInClass* cls)
{
  if (!cls)
    return;
  ClassRegistry::UnRegisterClass(cls);
  const qsizetype i = FItems.indexOf(cls);
  if (i >= 0)
    FItems.removeAt(i);
}

std::unique_ptr<TPlugIns> TPlugIns::GetPlugIns(const TClass* base) const
{
  auto result = std::make_unique<TPlugIns>();
  for (const TPlugInClass* cls : FItems)
    if (cls && cls->InheritsFrom(base))
      result->Append(cls);
  return result;
}

void TPlugIns::UnRegisterDescendants(const TClass* base, bool includeBase)
{
  for (auto& cls : FItems) {
    if (!cls || !cls->InheritsFrom(base))
      continue;
    if (cls == base && !includeBase)
      continue;
    ClassRegistry::UnRegisterClass(cls);
    // The slot is nulled, not removed, so the other classes keep their indexes.
    cls = nullptr;
  }
}

void TPlugIns::SetItems(int index, const TPlugInClass* cls)
{
  if (index >= 0 && index < FItems.size())
    FItems[index] = cls;
}

// --- TPlugInRegistrations ---

void TPlugInRegistrations::Register(TPlugIns* registry, const TPlugInClass* cls)
{
  registry->RegisterPlugInAndClass(cls);
  FItems.append({registry, cls});
}

void TPlugInRegistrations::UnRegisterAll()
{
  while (!FItems.isEmpty()) {
    // Taking from the end undoes registrations in reverse order; each pair leaves the list before
    // its class is unregistered.
    const auto [registry, cls] = FItems.takeLast();
    registry->UnRegisterPlugIn(cls);
  }
}
