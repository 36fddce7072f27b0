#include "BalderinPackage.h"

void BalderinPackageInit() {}

void BalderinPackageFini() {}
