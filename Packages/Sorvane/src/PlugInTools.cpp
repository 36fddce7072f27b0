/*
 * Fills a string list with the captions of a registry's plug-in classes.
 */
#include "PlugInTools.h"

#include "PlugIns.h"

void AssignPlugInItemsToStringList(const TPlugIns& plugIns, QStringList& strings)
{
  strings.clear();
  for (const TPlugInClass* cls : plugIns)
    if (cls)
      strings << cls->Caption();
}
