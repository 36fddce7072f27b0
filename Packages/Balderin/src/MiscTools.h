#pragma once
// Comparisons, bits, Booleans as text, and objects that carry one number.
#include "Classes.h"

#include <QString>
#include <array>

class TIntegerContainer : public TObject {
  MV_CLASS(TIntegerContainer, TObject)
public:
  TIntegerContainer() = default;
  explicit TIntegerContainer(int value) : Value(value) {}
  int Value = 0;
};

class TFloatContainer : public TObject {
  MV_CLASS(TFloatContainer, TObject)
public:
  TFloatContainer() = default;
  explicit TFloatContainer(long double value) : Value(value) {}
  long double Value = 0;
};

// Two texts indexed by Boolean: [False, True].
using TBoolStringArray = std::array<QString, 2>;

void SwapInt(int& a, int& b);
// 1 when A > B, -1 when A < B, 0 when equal (False before True).
int CompareInteger(int a, int b);
int CompareBool(bool a, bool b);
int CompareFloat(double a, double b);
// Bit number Bit (modulo 32) of Value, as 0 or 1.
int GETBIT(int bit, quint32 value);
// Value with bit number Bit (modulo 32) set or cleared.
quint32 SETBIT(int bit, quint32 value, bool on);
// "True" or "False".
QString BoolToStr(bool b);
QString BoolToStr(bool b, const TBoolStringArray& names);
// True when S, trimmed, is "True" without regard to case.
bool StrToBool(const QString& s);
