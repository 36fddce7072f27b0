// The log of received global events.
#include "SportEventLog.h"

#include <gtest/gtest.h>

TEST(SportEventLogTest, EntryTextIsEachArgumentFollowedByAComma)
{
  TSportEventLog log(true);
  int added = 0;
  TObject* lastSender = nullptr;
  // Counts every OnAdded notification and keeps its sender; the test expects that sender to be the
  // entry just added.
  auto handler = TNotifyEvent::FromFunction([&](TObject* s) {
    ++added;
    lastSender = s;
  });
  log.OnAdded.RegisterListener(handler);
  const QDateTime before = QDateTime::currentDateTime();
  log.OnGlobalEvent(0x80000803, {"a", "b"});
  // With no arguments the text stays empty, since each argument adds itself and one comma:
  // {"a","b"} gives "a,b,".
  log.OnGlobalEvent(1024, {});
  ASSERT_EQ(log.Count(), 2);
  EXPECT_EQ(log.Items(0)->Code, 0x80000803u);
  EXPECT_EQ(log.Items(0)->Text, "a,b,");
  EXPECT_TRUE(log.Items(0)->Category.isEmpty());
  EXPECT_GE(log.Items(0)->Time, before);
  EXPECT_EQ(log.Items(1)->Text, "");
  EXPECT_EQ(added, 2);
  EXPECT_EQ(lastSender, log.Items(1));
  log.OnAdded.UnRegisterListener(handler);
}
