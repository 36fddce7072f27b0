#pragma once
// Init and fini of the plug-in and data framework.
void SorvanePackageInit();
void SorvanePackageFini();
