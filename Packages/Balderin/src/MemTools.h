#pragma once
// Raw memory scans for parsers of received bytes.
#include <QtGlobal>
#include <cstring>
#include <type_traits>

namespace MemToolsDetail {
template <class T>
concept Byte = sizeof(T) == 1 && !std::is_same_v<std::remove_cv_t<T>, bool>;
}

// The first byte equal to C among the N bytes from P; nullptr when none, when
// N is 0 or less, or when P is nullptr.
template <MemToolsDetail::Byte T>
T* MemNScan(T* p, unsigned char c, qsizetype n)
{
  if (!p || n <= 0)
    return nullptr;
  return static_cast<T*>(const_cast<void*>(std::memchr(p, c, size_t(n))));
}

// The first byte equal to C from Start up to, not including, Limit; nullptr
// when none or when the range is empty (Limit at or before Start).
template <MemToolsDetail::Byte T>
T* MemLimitScan(T* start, T* limit, unsigned char c)
{
  if (!start || !limit || limit <= start)
    return nullptr;
  return MemNScan(start, c, limit - start);
}

template <MemToolsDetail::Byte T>
void IncPtr(T*& p, qsizetype n = 1)
{
  p += n;
}

template <MemToolsDetail::Byte T>
void DecPtr(T*& p, qsizetype n = 1)
{
  p -= n;
}
