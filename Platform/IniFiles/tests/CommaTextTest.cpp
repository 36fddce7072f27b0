/*
 * Table-checks that CommaTextToList reads separators, blanks, quotes and empty items as listed. It
 * also checks that reading back the output of ListToCommaText gives the same list, including an
 * empty list and empty items.
 */
#include "CommaText.h"

#include <gtest/gtest.h>

TEST(CommaText, ReadsTheRuntimeFormat)
{
  struct {
    QString text;
    QStringList items;
  } cases[] = {
    {"", {}},
    {"Kestrune", {"Kestrune"}},
    {"a,b,c", {"a", "b", "c"}},
    {"a,,b", {"a", "", "b"}},
    {"a,", {"a", ""}},
    {"a b", {"a", "b"}},                          // an unquoted blank separates
    {"  a , b  ", {"a", "b"}},
    {"\"Mit Blank\",x", {"Mit Blank", "x"}},
    {"\"Komma, drin\"", {"Komma, drin"}},
    {"\"sagt \"\"hallo\"\"\"", {"sagt \"hallo\""}},
    {"\"\"", {""}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CommaTextToList(c.text), c.items) << c.text.toStdString();
}

TEST(CommaText, WritesWhatItReads)
{
  const QList<QStringList> lists = {
    {},
    {""},
    {"Kestrune", "Halvoreth"},
    {"Mit Blank", "Komma,drin", "Quote\"drin", "", "Ende"},
    {QString::fromUtf8("Ärger")},
  };
  for (const auto& l : lists)
    EXPECT_EQ(CommaTextToList(ListToCommaText(l)), l) << ListToCommaText(l).toStdString();
  // Only items that need quotes get them, and the empty item is written as "".
  EXPECT_EQ(ListToCommaText({"a", "b c", ""}), "a,\"b c\",\"\"");
}
