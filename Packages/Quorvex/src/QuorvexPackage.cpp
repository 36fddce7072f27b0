#include "QuorvexPackage.h"

void QuorvexPackageInit() {}

void QuorvexPackageFini() {}
