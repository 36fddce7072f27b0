#pragma once
// The rowing data module. Here: the schema's patch level, checked when the
// database connects (local event 16) and brought up to date from the patch
// scripts in <program folder>/Data/SQL, and the optional database features.
//
// Patching is safe with several workstations: it holds an advisory lock,
// reads the level again once it has it, and runs each script in one
// transaction, so a failed script leaves nothing half applied.
#include "Classes.h"
#include "DbAccess.h"

#include <QStringList>
#include <functional>

class TRowingDataModule : public TObject {
public:
  static constexpr int RequiredPatchLevel = 3 * 256 + 24; // 3.24
  static constexpr qint64 PatchLockKey = 0x4D65726F76616E65; // "Merovane"

  TRowingDataModule();
  ~TRowingDataModule() override;
  TRowingDataModule(const TRowingDataModule&) = delete;
  TRowingDataModule& operator=(const TRowingDataModule&) = delete;

  // True when the database is at the required level, after patching when
  // needed. Raises EDatabaseError when the level cannot be read for another
  // reason than a missing MetaData table or 'PatchLevel' row.
  bool CheckDbPatchLevel(bool retried);
  // Applies every patch file whose level is above FromLevel, in name order;
  // stops at the first that fails (False).
  bool ApplyDbPatches(int fromLevel);
  // Runs one script in one transaction; False (after the error box) when the
  // server refuses a statement. A file that cannot be read raises.
  bool ApplyDbPatch(const QString& fileName);
  // Whether the optional feature is installed; installs it from PatchFile
  // when Install is set.
  bool CheckDatabaseFeature(const QString& name, bool install, const QString& patchFile);

  // major * 256 + minor of "major<Separator>minor" (each part modulo 256,
  // unreadable parts 0); 0 when Separator does not occur.
  static quint16 ExtractVersion(const QString& text, QChar separator);
  // The level of a patch file from its name ("patch_3_24_x.sql" -> 3.24).
  static quint16 PatchFileLevel(const QString& fileName);
  // Cuts a script into the batches that are sent one by one: at lines "GO"
  // and at lines ending with ";" outside procedure definitions and outside
  // $$-quoted function bodies; the rest of the file is the last batch.
  static QStringList SplitScript(const QStringList& lines);
  // The level stored in the database (0 when there is none).
  int ReadPatchLevel();

  // The folder of the patch scripts (default: AppDirectory + "Data/SQL/").
  QString PatchDirectory() const;
  void SetPatchDirectory(const QString& dir) { FPatchDirectory = dir; }
  // The connection the checks run on (default: the database module's).
  QSqlDatabase Connection() const;
  void SetConnection(const QSqlDatabase& db) { FConnection = db; }
  // Where error boxes go (default: the database module's user interface).
  std::function<void(const QString&)> OnError;

  // The handler of local event 16.
  void OnDbConnectionOpened(TObject* sender);

private:
  void ShowError(const QString& text);
  void Splash(const QString& text);

  QString FPatchDirectory;
  QSqlDatabase FConnection;
};

extern TRowingDataModule* RowingDataModule;
