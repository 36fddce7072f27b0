/*
 * Keeps a per-thread current package context and a mutex-guarded list of every living context, so
 * that a registry being destroyed can purge its journal entries from all of them. TPackageScope
 * sets the current context and restores the previous one when it ends, and UndoAll replays the
 * journal newest first.
 */
#include "PackageContext.h"

#include <QMutex>
#include <algorithm>

namespace {
// Per thread, so a package init on one thread does not make another thread's registrations record
// into it.
thread_local TPackageContext* CurrentContext = nullptr;

QMutex& LivingLock()
{
  static QMutex m;
  return m;
}
std::vector<TPackageContext*>& Living()
{
  static std::vector<TPackageContext*> v;
  return v;
}
} // namespace

TPackageContext::TPackageContext(QString name, QString fileName) : FName(std::move(name)), FFileName(std::move(fileName))
{
  QMutexLocker lock(&LivingLock());
  Living().push_back(this);
}

TPackageContext::~TPackageContext()
{
  QMutexLocker lock(&LivingLock());
  auto& v = Living();
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

TPackageContext* TPackageContext::Current() { return CurrentContext; }

void TPackageContext::RecordUndo(const void* target, std::function<void()> undo)
{
  FUndo.push_back({target, std::move(undo)});
}

void TPackageContext::UndoAll()
{
  // Undo actions may record nothing new: run without a current context.
  TPackageScope none(nullptr);
  while (!FUndo.empty()) {
    // The entry leaves the journal before it runs, so an action that leads to ForgetTarget cannot
    // erase the entry while it is running.
    auto undo = std::move(FUndo.back());
    FUndo.pop_back();
    undo.Action();
  }
}

void TPackageContext::ForgetTarget(const void* target)
{
  if (!target)
    return;
  QMutexLocker lock(&LivingLock());
  for (TPackageContext* ctx : Living()) {
    auto& u = ctx->FUndo;
    u.erase(std::remove_if(u.begin(), u.end(), [target](const TUndo& e) { return e.Target == target; }), u.end());
  }
}

TPackageScope::TPackageScope(TPackageContext* context) : FPrevious(CurrentContext) { CurrentContext = context; }

TPackageScope::~TPackageScope() { CurrentContext = FPrevious; }
