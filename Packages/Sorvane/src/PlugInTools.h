#pragma once
#include <QStringList>

class TPlugIns;

// Clears Strings, then appends the Caption of every class of PlugIns in order.
void AssignPlugInItemsToStringList(const TPlugIns& plugIns, QStringList& strings);
