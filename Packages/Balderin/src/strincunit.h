#pragma once
// Counting up texts with a changeable set of "digits".
#include "CharSet.h"

#include <QString>

namespace strincunit {
// What counts as a digit for IncStr; initially '0'..'9'. Process-wide.
TCharSet& NumChars();
// As StrTools' IncStr, with "digit" meaning a member of NumChars (the value
// of a run is read from its ASCII digits; other members count as 0).
void IncStr(QString& s, int delta = 1);
} // namespace strincunit
