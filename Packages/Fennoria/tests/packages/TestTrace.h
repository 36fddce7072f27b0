#pragma once
// The test packages write what happens to them, one line at a time, into the
// file named by MEROVANE_TEST_TRACE, so that a test can check the order.
#include <QFile>
#include <QString>

inline void Trace(const QString& line)
{
  const QString path = qEnvironmentVariable("MEROVANE_TEST_TRACE");
  if (path.isEmpty())
    return;
  QFile f(path);
  if (f.open(QIODevice::Append))
    f.write(line.toUtf8() + '\n');
}
