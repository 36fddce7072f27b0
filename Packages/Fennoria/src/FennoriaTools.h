#pragma once
// Small tools of the application core: shuffles for the lane draw, text
// limiting, date literals for the few places that must write a date into
// SQL text, and the computer name that names this instance to its neighbours.
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>
#include <utility>

namespace FennoriaTools {

// A number in 0 .. Range - 1 (0 when Range <= 1) from the process-wide
// generator, which is seeded once per process from the system's entropy.
int Random(int range);

// The numbers First .. First + Count - 1 in uniformly random order.
QList<int> GenerateShuffledArray(int count, int first);
// Uniform in-place shuffle: from the last index down, element i is exchanged
// with one at a random index 0 .. i.
void ShuffleArray(QList<int>& a);

// Puts the list into a uniformly random order (every order equally likely;
// an item may keep its place).
template <class T>
void ShuffleList(QList<T>& list)
{
  for (qsizetype i = list.size() - 1; i > 0; --i)
    list.swapItemsAt(i, Random(int(i) + 1));
}

// The first MaxLength characters of Text, or Text when it is not longer.
QString LimitString(const QString& text, int maxLength);

// PostgreSQL literals (three-digit milliseconds), for the rare text that
// must carry a date; statements bind dates as values instead.
QString GetSqlServerDateString(const QDate& d);          // DATE '2024-06-01'
QString GetSqlServerTimeString(const QTime& t);          // TIME '09:05:07.005'
QString GetSqlServerDateTimeString(const QDateTime& dt); // TIMESTAMP '2024-06-01 09:05:07.005'
// The timestamp rounded to the minute.
QString GetSqlServerSmallDateTimeString(const QDateTime& dt);

// The name of this computer (empty when it cannot be found out).
QString GetComputerName();

} // namespace FennoriaTools
