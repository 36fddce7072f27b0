#pragma once
// The package loader: loads the package files of a folder (restricted to a
// whitelist), runs their init, lists what it loaded and releases them at the
// end (fini, then unload, in reverse load order).
//
// - Files are found by mask in the folder itself (not in sub-folders), in
//   name order (case ignored), never in the file system's order.
// - A whitelist entry names a package by its file name, with or without
//   extension, case ignored (entries naming report folders match no file).
// - A package that requires other packages (it links them) gets their init
//   first: a required package already loaded (by this loader or another) is
//   fine; one in the same folder is loaded first when the whitelist allows it;
//   otherwise the package is refused with a log line naming what is missing.
// - A file that cannot be loaded, is no package, or whose init throws, is
//   logged with its name; whatever it registered is removed, and loading
//   goes on with the next file.
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class TPlugIns;

// What a package file says about itself, read from the file without loading it.
struct TPackageInfo {
  QString Name;
  QString Description;
  QString Version;
};
// False when the file holds no package information (not a package of this
// program, or one built without it).
bool ReadPackageInfo(const QString& fileName, TPackageInfo& info);
class TPackageContext;
class QLibrary;
struct TPackageDescriptor;

class TPlugInPackage {
public:
  TPlugInPackage(QString fileName, std::unique_ptr<QLibrary> library, const TPackageDescriptor* descriptor);
  ~TPlugInPackage();
  const QString& FileName() const { return FFileName; } // full path
  QString Name() const;                                 // the package's name
  QStringList Requires() const;
  TPackageContext* Context() const { return FContext.get(); }

private:
  friend class TExternalPlugInManager;
  QString FFileName;
  std::unique_ptr<QLibrary> FLibrary;
  const TPackageDescriptor* FDescriptor;
  std::unique_ptr<TPackageContext> FContext;
};

class TPlugInPackageList {
public:
  int Count() const { return int(FItems.size()); }
  TPlugInPackage* GetItem(int index) const { return FItems.at(size_t(index)).get(); }
  // True when a loaded package came from FileName (full path, or file name
  // alone, case ignored).
  bool IsFileLoaded(const QString& fileName) const;
  TPlugInPackage* FindByName(const QString& name) const;

private:
  friend class TExternalPlugInManager;
  std::vector<std::unique_ptr<TPlugInPackage>> FItems;
};

class TExternalPlugInManager {
public:
  // PlugIns is the registry the loaded packages register into (they reach it
  // themselves; the loader only keeps it for its users).
  explicit TExternalPlugInManager(TPlugIns* plugIns);
  ~TExternalPlugInManager(); // releases what is still loaded

  QStringList& Whitelist() { return FWhitelist; }
  const QStringList& Whitelist() const { return FWhitelist; }
  TPlugIns* PlugIns() const { return FPlugIns; }

  void LoadPlugIns(const QString& directory, const QString& mask, bool useWhitelist);
  void ReleasePackages();
  const TPlugInPackageList& Packages() const { return FPackages; }

  // True when Entry names the file (name or name without extension, case ignored).
  static bool WhitelistEntryMatches(const QString& entry, const QString& fileName);
  // The mask of package files on this platform.
  static QString PackageFileMask();

private:
  bool IsWhitelisted(const QString& fileName) const;
  bool LoadFile(const QString& path, const QString& directory, const QString& mask, bool useWhitelist,
                QStringList& inProgress);

  TPlugIns* FPlugIns;
  QStringList FWhitelist;
  TPlugInPackageList FPackages;
};
