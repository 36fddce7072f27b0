#pragma once
// Init and fini of the foundation tools; main() runs them first and last.
void BalderinPackageInit();
void BalderinPackageFini();
