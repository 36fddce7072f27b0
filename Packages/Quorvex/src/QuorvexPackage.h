#pragma once
// Init and fini of the connector package.
void QuorvexPackageInit();
void QuorvexPackageFini();
