#pragma once
// The socket error numbers that settings, traces and peers know (the
// Windows socket codes), mapped from Qt's socket errors in one place.
#include <QAbstractSocket>

namespace SocketErrors {
inline constexpr int AddressInUse = 10048;
inline constexpr int AddressNotAvailable = 10049;
inline constexpr int NetworkUnreachable = 10051;
inline constexpr int ConnectionReset = 10054;
inline constexpr int NotConnected = 10057;
inline constexpr int Shutdown = 10058;
inline constexpr int TimedOut = 10060;
inline constexpr int ConnectionRefused = 10061;
inline constexpr int HostUnreachable = 10065;
inline constexpr int HostNotFound = 11001;

// The code of Error; 0 when no code stands for it.
int FromQt(QAbstractSocket::SocketError error);
} // namespace SocketErrors
