/*
 * Implements class descriptors and the process-wide class registry. TClass answers InheritsFrom by
 * walking its parent links. TPersistent's Assign hands the work to the source's AssignTo, which
 * raises EConvertError by default. ClassRegistry keeps a mutex-guarded hash from case-folded names
 * to descriptors, and each registration made while a package loads records an undo that
 * unregisters the class again.
 */
#include "Classes.h"

#include "PackageContext.h"

#include <QHash>
#include <QMutex>

TClass::TClass(const char* name, const TClass* parent) : FName(QString::fromLatin1(name)), FParent(parent) {}

TClass::~TClass() = default;

bool TClass::InheritsFrom(const TClass* base) const
{
  if (!base)
    return false;
  // The walk starts at this class, so a class inherits from itself; TSpecialJob walks TSpecialJob
  // → TJob → TObject → null.
  for (const TClass* c = this; c; c = c->FParent)
    if (c == base)
      return true;
  return false;
}

TObject::~TObject() = default;

const TClass* TObject::StaticClass()
{
  // The root descriptor has no parent and is built on the first call.
  static const TObject::MetaFor<TObject> meta("TObject", nullptr);
  return &meta;
}

MV_DEFINE_CLASS(TPersistent)

void TPersistent::Assign(const TPersistent* source)
{
  if (source) {
    // The source's AssignTo decides whether the pair can be copied; a null source raises
    // EConvertError instead.
    source->AssignTo(this);
    return;
  }
  throw EConvertError(QStringLiteral("nil kann nicht zu %1 zugewiesen werden").arg(ClassName()));
}

void TPersistent::AssignTo(TPersistent* dest) const
{
  const QString src = ClassName();
  const QString dst = dest ? dest->ClassName() : QStringLiteral("nil");
  // Always raises, naming both classes, with "nil" when dest is null.
  throw EConvertError(QStringLiteral("%1 kann nicht zu %2 zugewiesen werden").arg(src, dst));
}

namespace ClassRegistry {
namespace {
// Classes are registered on the main thread while packages load, but a lookup
// by name may come from any thread.
QMutex& Lock()
{
  static QMutex m;
  return m;
}
QHash<QString, const TClass*>& Map()
{
  static QHash<QString, const TClass*> m;
  return m;
}
// Case folding makes "TJob" and "tjob" the same key.
QString Key(const QString& name) { return name.toCaseFolded(); }
} // namespace

void RegisterClass(const TClass* cls)
{
  if (!cls)
    return;
  {
    QMutexLocker lock(&Lock());
    auto it = Map().constFind(Key(cls->ClassName()));
    if (it != Map().constEnd()) {
      // The same descriptor again is a no-op; another descriptor under the name raises, naming the
      // package being loaded or the program.
      if (it.value() == cls)
        return;
      const TPackageContext* ctx = TPackageContext::Current();
      throw EClassError(
        QStringLiteral("Klasse \"%1\" ist bereits registriert; %2 darf sie nicht ein zweites Mal registrieren")
          .arg(cls->ClassName(), ctx ? QStringLiteral("Paket \"%1\"").arg(ctx->FileName()) : QStringLiteral("das Programm")));
    }
    Map().insert(Key(cls->ClassName()), cls);
  }
  // The undo is recorded after the lock is released, and only while a package context is current.
  if (TPackageContext* ctx = TPackageContext::Current())
    ctx->RecordUndo(nullptr, [cls] { UnRegisterClass(cls); });
}

void UnRegisterClass(const TClass* cls)
{
  if (!cls)
    return;
  QMutexLocker lock(&Lock());
  auto it = Map().find(Key(cls->ClassName()));
  // Erases only when the entry is this descriptor, so another class of the same name stays
  // registered.
  if (it != Map().end() && it.value() == cls)
    Map().erase(it);
}

const TClass* GetClass(const QString& name)
{
  QMutexLocker lock(&Lock());
  return Map().value(Key(name), nullptr);
}

const TClass* FindClass(const QString& name)
{
  if (const TClass* c = GetClass(name))
    return c;
  throw EClassError(QStringLiteral("Klasse %1 nicht gefunden").arg(name));
}

bool IsRegistered(const TClass* cls)
{
  if (!cls)
    return false;
  // Compares by identity, so a different class of the same name counts as unregistered.
  return GetClass(cls->ClassName()) == cls;
}

int Count()
{
  QMutexLocker lock(&Lock());
  return int(Map().size());
}

} // namespace ClassRegistry
