# The window bases of the document windows, the core's own menu commands and
# the message log window.
target_sources(Fennoria PRIVATE
  src/SportMdiFormUnit.cpp
  src/SportMdiDbFormUnit.cpp
  src/SportFormSingletonMenuItemPlugin.cpp
  src/SportMessageLogFormUnit.cpp)

merovane_add_test(FennoriaWindowTests
  SOURCES tests/SportMdiFormTest.cpp
  DEPENDS Fennoria)
