# The window bases of the document windows, the dataset they work on, the
# core's own menu commands and the message log window.
target_sources(Fennoria PRIVATE
  src/SportMdiFormUnit.cpp
  src/SportMdiDbFormUnit.cpp
  src/SportFormSingletonMenuItemPlugin.cpp
  src/SportMessageLogFormUnit.cpp
  src/SportDialogs.cpp
  src/SportDataset.cpp
  src/SportMdiBrowseDatasetFormUnit.cpp
  src/FennoriaEventEditorFormUnit.cpp
  src/SportEventSelectFormUnit.cpp
  src/SportQuickSearchFormUnit.cpp
  src/SportImportBaseFormUnit.cpp)

merovane_add_test(FennoriaWindowTests
  SOURCES tests/SportMdiFormTest.cpp
  DEPENDS Fennoria Qt6::Test)

merovane_add_test(FennoriaWindowDbTests
  SOURCES tests/DbTestFixture.cpp tests/SportBrowseFormTest.cpp tests/SportQuickSearchImportTest.cpp
  DEPENDS Fennoria Qt6::Test
  FIXTURES pg)
