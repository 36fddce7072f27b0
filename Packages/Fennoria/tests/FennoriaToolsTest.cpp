// Shuffles, text limits and the date literals.
#include "FennoriaTools.h"

#include <QMap>
#include <algorithm>
#include <gtest/gtest.h>

using namespace FennoriaTools;

TEST(FennoriaToolsTest, GenerateShuffledArrayIsAPermutation)
{
  EXPECT_TRUE(GenerateShuffledArray(0, 5).isEmpty());
  QList<int> a = GenerateShuffledArray(3, 5);
  std::sort(a.begin(), a.end());
  EXPECT_EQ(a, QList<int>({5, 6, 7}));
}

TEST(FennoriaToolsTest, ShuffleListIsUniform)
{
  // Every one of the 6 orders of three items comes up about equally often,
  // including those in which an item keeps its place (a draw that never
  // leaves a boat on its lane would not be fair).
  QMap<QString, int> seen;
  const int runs = 60000;
  for (int i = 0; i < runs; ++i) {
    QList<QChar> l = {u'a', u'b', u'c'};
    ShuffleList(l);
    seen[QString(l.data(), l.size())]++;
  }
  ASSERT_EQ(seen.size(), 6);
  for (auto it = seen.cbegin(); it != seen.cend(); ++it)
    EXPECT_NEAR(it.value(), runs / 6, runs / 6 * 0.08) << it.key().toStdString();
  QList<int> one = {7};
  ShuffleList(one);
  EXPECT_EQ(one, QList<int>({7}));
}

TEST(FennoriaToolsTest, LimitString)
{
  EXPECT_EQ(LimitString("Regatta", 3), "Reg");
  EXPECT_EQ(LimitString("Regatta", 30), "Regatta");
  EXPECT_EQ(LimitString("Regatta", 0), "");
}

TEST(FennoriaToolsTest, DateLiteralsHaveThreeDigitMilliseconds)
{
  const QDateTime dt(QDate(2024, 6, 1), QTime(9, 5, 7, 5));
  EXPECT_EQ(GetSqlServerDateTimeString(dt), "TIMESTAMP '2024-06-01 09:05:07.005'");
  EXPECT_EQ(GetSqlServerDateString(QDate(2024, 6, 1)), "DATE '2024-06-01'");
  EXPECT_EQ(GetSqlServerTimeString(QTime(23, 59, 1, 120)), "TIME '23:59:01.120'");
  EXPECT_FALSE(GetComputerName().isEmpty());
}
