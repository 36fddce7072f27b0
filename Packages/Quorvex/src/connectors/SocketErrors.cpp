/*
 * Translates Qt's socket errors into the numeric codes of SocketErrors in one switch; an error
 * without a case, such as UnknownSocketError, gives 0.
 */
#include "SocketErrors.h"

namespace SocketErrors {

int FromQt(QAbstractSocket::SocketError error)
{
  switch (error) {
  case QAbstractSocket::ConnectionRefusedError:
    return ConnectionRefused;
  // A peer closing the connection is reported as a reset.
  case QAbstractSocket::RemoteHostClosedError:
    return ConnectionReset;
  case QAbstractSocket::HostNotFoundError:
    return HostNotFound;
  case QAbstractSocket::SocketAccessError:
    return 10013;
  case QAbstractSocket::SocketResourceError:
    return 10055;
  case QAbstractSocket::SocketTimeoutError:
    return TimedOut;
  case QAbstractSocket::DatagramTooLargeError:
    return 10040;
  // Qt's general network error is reported as host unreachable.
  case QAbstractSocket::NetworkError:
    return HostUnreachable;
  case QAbstractSocket::AddressInUseError:
    return AddressInUse;
  case QAbstractSocket::SocketAddressNotAvailableError:
    return AddressNotAvailable;
  case QAbstractSocket::UnsupportedSocketOperationError:
    return 10045;
  case QAbstractSocket::OperationError:
    return NotConnected;
  default:
    return 0;
  }
}

} // namespace SocketErrors
