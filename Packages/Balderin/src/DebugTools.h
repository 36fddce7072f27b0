#pragma once
// Debug output and hex dumps.
#include <QString>

// Kept for callers that trace; writes nothing.
void OutputDebugStringEx(const QString& s);
// Two upper-case hex digits and a blank per byte: 0x00 0xAB gives "00 AB ".
QString CreateHexDump(const void* p, int count);
