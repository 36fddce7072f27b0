#pragma once
// What a package file exports for the package loader: one C function named
// merovane_package_<Name> returning this descriptor. merovane_add_plugin()
// generates it; the package defines <Name>PackageInit() and <Name>PackageFini().

#define MEROVANE_PACKAGE_ABI 1
// Starts the information block in a package file: name, description and
// version follow, each ended by a zero byte.
#define MEROVANE_PACKAGE_INFO_MARKER "\x01MEROVANE-PACKAGE-INFO\x01"

struct TPackageDescriptor {
  int Abi;                          // MEROVANE_PACKAGE_ABI of the build that made the package
  const char* Name;                 // the package's name, also its file's base name
  const char* const* Requires;      // packages whose init must run first; ends with nullptr
  void (*Init)();                   // registers the package's classes and handlers
  void (*Fini)();                   // unregisters them
};
