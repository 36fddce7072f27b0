#pragma once
// The package whose init or fini is running, and the journal of what it
// registered. Registries record an undo action for every registration made
// while a package is current; the package loader replays them when the
// package's init fails or after its fini, so that nothing of a failed or
// released package stays behind (its code is about to be unloaded).
#include <QString>
#include <functional>
#include <vector>

class TPackageContext {
public:
  TPackageContext(QString name, QString fileName);
  ~TPackageContext();
  TPackageContext(const TPackageContext&) = delete;
  TPackageContext& operator=(const TPackageContext&) = delete;

  const QString& Name() const { return FName; }
  const QString& FileName() const { return FFileName; }

  // The context of the package being initialised or finalised on this thread,
  // or nullptr (the program's own code, linked libraries).
  static TPackageContext* Current();

  // Undo actions must be harmless when the registration is already gone.
  // Target names the registry that holds the registration (nullptr for the
  // process-wide class registry), so that a registry that goes away first
  // can drop its entries with ForgetTarget().
  void RecordUndo(const void* target, std::function<void()> undo);
  // Runs every recorded undo action, newest first, and empties the journal.
  void UndoAll();
  int PendingUndoCount() const { return int(FUndo.size()); }

  // Called by a registry when it is destroyed: drops its entries in every
  // living context.
  static void ForgetTarget(const void* target);

private:
  struct TUndo {
    const void* Target;
    std::function<void()> Action;
  };
  QString FName;
  QString FFileName;
  std::vector<TUndo> FUndo;
};

// Makes Context current for the lifetime of the scope (nests).
class TPackageScope {
public:
  explicit TPackageScope(TPackageContext* context);
  ~TPackageScope();
  TPackageScope(const TPackageScope&) = delete;
  TPackageScope& operator=(const TPackageScope&) = delete;

private:
  TPackageContext* FPrevious;
};
