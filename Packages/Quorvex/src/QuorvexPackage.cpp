#include "QuorvexPackage.h"

#include "QuorvexGlobals.h"

void QuorvexPackageInit() { QuorvexGlobals::Initialize(); }

void QuorvexPackageFini() { QuorvexGlobals::Finalize(); }
