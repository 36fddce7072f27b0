/*
 * Loads package libraries from a folder, runs each one's init, and later runs its fini and unloads
 * it. LoadPlugIns picks the files. For each one, LoadFile loads the library, checks descriptor and
 * ABI, and recurses on same-folder files to load the required packages first. It then runs Init
 * inside a TPackageScope and keeps the package. AllLoaded is shared by every manager, and a
 * package must leave it before its library is unloaded. ReleasePackages works in reverse load
 * order.
 */
#include "PackageLoader.h"

#include "FileTools.h"
#include "Logging.h"
#include "PackageContext.h"
#include "PackageDescriptor.h"

#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <algorithm>

namespace {

const auto& Logger()
{
  static const auto logger = MvLogger("PackageLoader");
  return logger;
}

// Every package loaded by any loader of the process, in load order: a package
// may require one that another loader brought in.
std::vector<TPlugInPackage*>& AllLoaded()
{
  // Holds raw pointers owned by the managers' package lists. An entry lives exactly as long as its
  // package is loaded.
  static std::vector<TPlugInPackage*> v;
  return v;
}

// Compares descriptor names, case ignored. Callers pass a file's base name, so a file counts as
// loaded when its base name equals a loaded package's name.
TPlugInPackage* FindLoaded(const QString& name)
{
  for (TPlugInPackage* p : AllLoaded())
    if (p->Name().compare(name, Qt::CaseInsensitive) == 0)
      return p;
  return nullptr;
}

QString BaseName(const QString& path) { return QFileInfo(path).completeBaseName(); }

} // namespace

bool ReadPackageInfo(const QString& fileName, TPackageInfo& info)
{
  QFile f(fileName);
  if (!f.open(QIODevice::ReadOnly))
    return false;
  const QByteArray bytes = f.readAll();
  // The whole file is searched for the marker. At most 4096 bytes after it are read as
  // NUL-separated name, description and version.
  static const QByteArray marker(MEROVANE_PACKAGE_INFO_MARKER);
  const qsizetype at = bytes.indexOf(marker);
  if (at < 0)
    return false;
  const QList<QByteArray> parts = bytes.mid(at + marker.size(), 4096).split('\0');
  // Fewer than three parts means fewer than two NULs after the marker, and an empty name counts as
  // no information.
  if (parts.size() < 3 || parts[0].isEmpty())
    return false;
  info.Name = QString::fromUtf8(parts[0]);
  info.Description = QString::fromUtf8(parts[1]);
  info.Version = QString::fromUtf8(parts[2]);
  return true;
}

// --- TPlugInPackage ---

TPlugInPackage::TPlugInPackage(QString fileName, std::unique_ptr<QLibrary> library, const TPackageDescriptor* descriptor)
  : FFileName(std::move(fileName)), FLibrary(std::move(library)), FDescriptor(descriptor),
    FContext(std::make_unique<TPackageContext>(QString::fromUtf8(descriptor->Name), FFileName))
{
}

// Defined here, where TPackageContext and QLibrary are complete types, as the unique_ptr members
// need for deletion. FContext is destroyed before FLibrary, in reverse member order.
TPlugInPackage::~TPlugInPackage() = default;

QString TPlugInPackage::Name() const { return QString::fromUtf8(FDescriptor->Name); }

QStringList TPlugInPackage::Requires() const
{
  QStringList out;
  for (const char* const* r = FDescriptor->Requires; r && *r; ++r)
    out << QString::fromUtf8(*r);
  return out;
}

// --- TPlugInPackageList ---

bool TPlugInPackageList::IsFileLoaded(const QString& fileName) const
{
  // A match on the file name alone counts too, so a file of the same name in another folder is
  // reported as loaded.
  const QString name = QFileInfo(fileName).fileName();
  for (const auto& p : FItems) {
    if (p->FileName() == fileName)
      return true;
    if (QFileInfo(p->FileName()).fileName().compare(name, Qt::CaseInsensitive) == 0)
      return true;
  }
  return false;
}

TPlugInPackage* TPlugInPackageList::FindByName(const QString& name) const
{
  for (const auto& p : FItems)
    if (p->Name().compare(name, Qt::CaseInsensitive) == 0)
      return p.get();
  return nullptr;
}

// --- TExternalPlugInManager ---

TExternalPlugInManager::TExternalPlugInManager(TPlugIns* plugIns) : FPlugIns(plugIns) {}

TExternalPlugInManager::~TExternalPlugInManager() { ReleasePackages(); }

QString TExternalPlugInManager::PackageFileMask()
{
#if defined(Q_OS_WIN)
  return QStringLiteral("*.dll");
#elif defined(Q_OS_MACOS)
  return QStringLiteral("*.dylib");
#else
  return QStringLiteral("*.so");
#endif
}

bool TExternalPlugInManager::WhitelistEntryMatches(const QString& entry, const QString& fileName)
{
  const QString e = entry.trimmed();
  // A blank entry matches nothing. "Core" and "core.so" both match "/pkgs/Core.so", by complete
  // base name and by file name.
  if (e.isEmpty())
    return false;
  const QFileInfo fi(fileName);
  return e.compare(fi.fileName(), Qt::CaseInsensitive) == 0 || e.compare(fi.completeBaseName(), Qt::CaseInsensitive) == 0;
}

bool TExternalPlugInManager::IsWhitelisted(const QString& fileName) const
{
  return std::any_of(FWhitelist.begin(), FWhitelist.end(),
                     [&](const QString& e) { return WhitelistEntryMatches(e, fileName); });
}

void TExternalPlugInManager::LoadPlugIns(const QString& directory, const QString& mask, bool useWhitelist)
{
  const QStringList files = ScanDirectory(directory, mask, false);
  for (const QString& file : files) {
    // Checked before the whitelist, so a package pulled in as a requirement is neither reloaded
    // nor logged as refused.
    if (FindLoaded(BaseName(file)))
      continue; // loaded already, as a requirement of an earlier package
    if (useWhitelist && !IsWhitelisted(file)) {
      LOG4CXX_DEBUG(Logger(), "Paket " << file << " steht nicht in der Whitelist und wird nicht geladen");
      continue;
    }
    QStringList inProgress;
    LoadFile(file, directory, mask, useWhitelist, inProgress);
  }
}

bool TExternalPlugInManager::LoadFile(const QString& path, const QString& directory, const QString& mask,
                                      bool useWhitelist, QStringList& inProgress)
{
  const QString baseName = BaseName(path);
  if (FindLoaded(baseName))
    return true;
  // inProgress holds the chain of base names whose requirements are being loaded. Meeting one
  // again, e.g. A requires B requires A, is a cycle.
  if (inProgress.contains(baseName, Qt::CaseInsensitive)) {
    LOG4CXX_ERROR(Logger(), "Paket " << path << " wird nicht geladen: zyklische Abhängigkeit " << inProgress.join(" -> "));
    return false;
  }

  auto library = std::make_unique<QLibrary>(path);
  if (!library->load()) {
    LOG4CXX_ERROR(Logger(), "Paket " << path << " kann nicht geladen werden: " << library->errorString());
    return false;
  }
  using TDescriptorFn = const TPackageDescriptor* (*)();
  // The entry point is named after the file: "/pkgs/Core.so" needs the exported function
  // merovane_package_Core.
  const QByteArray symbol = "merovane_package_" + baseName.toUtf8();
  auto fn = reinterpret_cast<TDescriptorFn>(library->resolve(symbol.constData()));
  const TPackageDescriptor* descriptor = fn ? fn() : nullptr;
  if (!descriptor) {
    LOG4CXX_ERROR(Logger(), "Datei " << path << " ist kein Programmpaket (" << symbol.constData() << " fehlt)");
    library->unload();
    return false;
  }
  if (descriptor->Abi != MEROVANE_PACKAGE_ABI) {
    LOG4CXX_ERROR(Logger(), "Paket " << path << " wurde für eine andere Programmversion gebaut (ABI "
                                     << descriptor->Abi << " statt " << MEROVANE_PACKAGE_ABI << ")");
    library->unload();
    return false;
  }

  // Required packages first.
  inProgress << baseName;
  for (const char* const* r = descriptor->Requires; r && *r; ++r) {
    const QString required = QString::fromUtf8(*r);
    if (FindLoaded(required))
      continue;
    QString candidate;
    for (const QString& f : ScanDirectory(directory, mask, false))
      if (WhitelistEntryMatches(required, f))
        candidate = f;
    QString reason;
    if (candidate.isEmpty())
      reason = QStringLiteral("es benötigt das Paket %1, das nicht geladen ist").arg(required);
    else if (useWhitelist && !IsWhitelisted(candidate))
      reason = QStringLiteral("es benötigt das Paket %1, das nicht in der Whitelist steht").arg(required);
    else if (!LoadFile(candidate, directory, mask, useWhitelist, inProgress))
      reason = QStringLiteral("das benötigte Paket %1 wurde nicht geladen").arg(required);
    if (!reason.isEmpty()) {
      LOG4CXX_ERROR(Logger(), "Paket " << path << " wird nicht geladen: " << reason);
      // The name leaves the chain on failure too, so the caller's chain stays correct for its next
      // requirement.
      inProgress.removeAll(baseName);
      library->unload();
      return false;
    }
  }
  inProgress.removeAll(baseName);

  // The library is already loaded here, but its Init only runs after every requirement's Init.
  auto package = std::make_unique<TPlugInPackage>(path, std::move(library), descriptor);
  QString failure;
  {
    TPackageScope scope(package->Context());
    // Exceptions are caught so a failing init cannot escape into the loader. The scope closes
    // before the failure is handled.
    try {
      descriptor->Init();
    } catch (const std::exception& e) {
      failure = QString::fromUtf8(e.what());
    } catch (...) {
      failure = QStringLiteral("unbekannter Fehler");
    }
  }
  if (!failure.isEmpty()) {
    LOG4CXX_ERROR(Logger(), "Initialisierung des Pakets " << path << " fehlgeschlagen: " << failure);
    package->Context()->UndoAll();
    package->FLibrary->unload();
    return false;
  }
  LOG4CXX_INFO(Logger(), "Paket geladen: " << path);
  AllLoaded().push_back(package.get());
  FPackages.FItems.push_back(std::move(package));
  return true;
}

void TExternalPlugInManager::ReleasePackages()
{
  while (!FPackages.FItems.empty()) {
    // Taken from the back, so packages are finalized in reverse load order and each package's
    // requirements from this manager outlive it.
    std::unique_ptr<TPlugInPackage> package = std::move(FPackages.FItems.back());
    FPackages.FItems.pop_back();
    {
      TPackageScope scope(package->Context());
      try {
        package->FDescriptor->Fini();
      } catch (const std::exception& e) {
        LOG4CXX_ERROR(Logger(), "Finalisierung des Pakets " << package->FileName() << " fehlgeschlagen: " << e.what());
      } catch (...) {
        LOG4CXX_ERROR(Logger(), "Finalisierung des Pakets " << package->FileName() << " fehlgeschlagen");
      }
    }
    // Whatever the fini left registered goes now: the code is about to go.
    if (package->Context()->PendingUndoCount() > 0)
      package->Context()->UndoAll();
    auto& all = AllLoaded();
    // Leaves the shared list before the unload, so no loader's FindLoaded returns a package that
    // is going away.
    all.erase(std::remove(all.begin(), all.end(), package.get()), all.end());
    package->FLibrary->unload();
    LOG4CXX_INFO(Logger(), "Paket freigegeben: " << package->FileName());
  }
}
