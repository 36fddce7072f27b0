/*
 * Small helpers: random numbers from one generator seeded once from std::random_device and shared
 * under a mutex, shuffles built on it, string cutting, SQL date and time literals, and the host
 * name.
 */
#include "FennoriaTools.h"

#include <QMutex>
#include <QSysInfo>
#include <random>

namespace FennoriaTools {

namespace {
QMutex GeneratorLock;

std::mt19937& Generator()
{
  static std::mt19937 gen = [] {
    std::random_device rd;
    std::seed_seq seq{rd(), rd(), rd(), rd(), rd(), rd(), rd(), rd()};
    return std::mt19937(seq);
  }();
  return gen;
}
} // namespace

int Random(int range)
{
  // Range 6 gives 0 to 5; a range of 1 or less always gives 0 without touching the generator.
  if (range <= 1)
    return 0;
  QMutexLocker lock(&GeneratorLock);
  std::uniform_int_distribution<int> dist(0, range - 1);
  return dist(Generator());
}

QList<int> GenerateShuffledArray(int count, int first)
{
  QList<int> a;
  a.reserve(qMax(0, count));
  for (int i = 0; i < count; ++i)
    a << first + i;
  ShuffleArray(a);
  return a;
}

void ShuffleArray(QList<int>& a)
{
  // Fisher–Yates: each position from the end is swapped with a random one at or before it, so
  // lists of 0 or 1 items stay as they are.
  for (qsizetype i = a.size() - 1; i > 0; --i)
    a.swapItemsAt(i, Random(int(i) + 1));
}

QString LimitString(const QString& text, int maxLength)
{
  if (maxLength < 0)
    maxLength = 0;
  return text.size() > maxLength ? text.left(maxLength) : text;
}

QString GetSqlServerDateString(const QDate& d)
{
  return QStringLiteral("DATE '%1'").arg(d.toString(QStringLiteral("yyyy-MM-dd")));
}

QString GetSqlServerTimeString(const QTime& t)
{
  return QStringLiteral("TIME '%1'").arg(t.toString(QStringLiteral("HH:mm:ss.zzz")));
}

QString GetSqlServerDateTimeString(const QDateTime& dt)
{
  return QStringLiteral("TIMESTAMP '%1'").arg(dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
}

QString GetSqlServerSmallDateTimeString(const QDateTime& dt)
{
  // Rounds to the nearest minute: 12:34:30 becomes 12:35, and 12:34:29.999 becomes 12:34.
  return QStringLiteral("date_trunc('minute', %1 + INTERVAL '30 seconds')").arg(GetSqlServerDateTimeString(dt));
}

QString GetComputerName()
{
  return QSysInfo::machineHostName();
}

} // namespace FennoriaTools
