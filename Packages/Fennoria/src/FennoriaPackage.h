#pragma once
// Init and fini of the application core: its globals, then the database
// module and the packages of the modules and plugins folders.
void FennoriaPackageInit();
void FennoriaPackageFini();
