/*
 * Opens, locks, writes and closes a file through a descriptor. DoOpen builds the open(2) call from
 * the four virtual parameter methods. It locks the descriptor with flock when a share mode is
 * given, empties a regular file only once the lock is held, and then registers one connection.
 * WriteAll retries partial writes and moves the connector state, and DoClose releases the
 * descriptor and its lock together.
 */
#include "FileConnectors.h"

#include "FileConnectorProperties.h"
#include "Logging.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

MV_DEFINE_CLASS(TFileConnector)
MV_DEFINE_CLASS(TFileOutputConnector)

namespace {
log4cxx::LoggerPtr Logger()
{
  static const auto logger = MvLogger("FileConnector");
  return logger;
}
QString ErrorText(int code) { return QString::fromLocal8Bit(std::strerror(code)); }
} // namespace

TFileConnector::~TFileConnector() { BeforeDestruction(); }

const TPropertiesClass* TFileConnector::GetPropertiesClass() { return TFileConnectorProperties::StaticClass(); }

int TFileConnector::GetAccessMode() const { return O_RDONLY; }

int TFileConnector::GetCreationFlags() const { return 0; }

// When WriteThrough is set, O_DSYNC makes each write(2) return only after the data has reached the
// device.
int TFileConnector::GetFlags() const
{
  return static_cast<TFileConnectorProperties*>(Properties())->WriteThrough() ? O_DSYNC : 0;
}

int TFileConnector::GetShareMode() const { return 0; }

bool TFileConnector::DoOpen()
{
  const auto* props = static_cast<TFileConnectorProperties*>(Properties());
  if (props->FileName().isEmpty())
    return false;
  if (FHandle >= 0)
    return true; // open already, after a failed write: keep the file and what it holds
  const int creation = GetCreationFlags();
  const QByteArray path = QFile::encodeName(props->FileName());
  // For TFileOutputConnector with WriteThrough this opens with O_WRONLY | O_CREAT | O_DSYNC |
  // O_CLOEXEC; O_TRUNC is masked out here and applied by ftruncate below.
  const int fd = ::open(path.constData(), GetAccessMode() | (creation & ~O_TRUNC) | GetFlags() | O_CLOEXEC, 0666);
  if (fd < 0) {
    LOG4CXX_WARN(Logger(), props->ConnectorName() << ": " << props->FileName() << ": " << ErrorText(errno));
    return false;
  }
  // LOCK_NB makes a lock held elsewhere fail at once instead of waiting; the base's share mode 0
  // skips locking.
  if (const int lock = GetShareMode(); lock != 0 && ::flock(fd, lock | LOCK_NB) != 0) {
    LOG4CXX_WARN(Logger(), props->ConnectorName() << ": " << props->FileName() << " is in use by another program");
    ::close(fd);
    return false;
  }
  // Emptied only now that it is ours, so that a refused second writer
  // destroys nothing; devices (a printer port, a pipe) are left as they are.
  struct stat st {};
  if ((creation & O_TRUNC) && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0) {
    LOG4CXX_WARN(Logger(), props->ConnectorName() << ": " << props->FileName() << ": " << ErrorText(errno));
    ::close(fd);
    return false;
  }
  // The descriptor is stored only after every check has passed, so a failed open leaves FHandle at
  // -1 with nothing to close.
  FHandle = fd;
  AddConnection(new TConnection(this));
  SetState(csConnected);
  return true;
}

void TFileConnector::DoClose()
{
  // The base's close runs while the descriptor is still open.
  TConnector::DoClose();
  if (FHandle >= 0) {
    ::close(FHandle); // releases the lock too
    FHandle = -1;
  }
}

bool TFileConnector::WriteAll(const char* data, quint32 size)
{
  quint32 done = 0;
  while (done < size) {
    // write(2) may take fewer bytes than asked, so the loop resumes at data + done until all size
    // bytes are out; EINTR just retries.
    const ssize_t n = ::write(FHandle, data + done, size - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0) {
      // A write that returns 0 sets no errno, so ENOSPC is reported for it.
      const int e = n < 0 ? errno : ENOSPC;
      LOG4CXX_ERROR(Logger(), Properties()->ConnectorName() << ": writing " << size << " bytes failed: " << ErrorText(e));
      SetState(csDisconnected);
      return false;
    }
    done += quint32(n);
  }
  // A success after an earlier failure turns the connector back to csConnected.
  if (State() == csDisconnected)
    SetState(csConnected);
  return true;
}

TFileOutputConnector::~TFileOutputConnector() { BeforeDestruction(); }

int TFileOutputConnector::GetAccessMode() const { return O_WRONLY; }

int TFileOutputConnector::GetCreationFlags() const { return O_CREAT | O_TRUNC; }

int TFileOutputConnector::GetShareMode() const { return LOCK_EX; }

void TFileOutputConnector::DoSendData(TConnection*, const char* data, quint32 size)
{
  // The result is not needed here, because a failure is already logged and shown through the
  // state.
  if (OwningValidHandle() && size > 0)
    WriteAll(data, size);
}
