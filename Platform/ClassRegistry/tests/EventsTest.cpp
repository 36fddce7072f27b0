/*
 * Checks that a handler calls its method, that handlers compare equal only for the same object and
 * method, and that each FromFunction wrapper has an identity of its own.
 */
#include "Classes.h"
#include "Events.h"

#include <gtest/gtest.h>

namespace {
struct TListener {
  int Calls = 0;
  TObject* Last = nullptr;
  void OnNotify(TObject* sender)
  {
    ++Calls;
    Last = sender;
  }
  void OnOther(TObject*) { Calls += 100; }
};
} // namespace

TEST(Events, MethodPointersCompareByObjectAndMethod)
{
  TListener a, b;
  TObject sender;
  const TNotifyEvent ha(&a, &TListener::OnNotify);
  const TNotifyEvent hb(&b, &TListener::OnNotify);
  const TNotifyEvent ha2(&a, &TListener::OnOther);
  ha(&sender);
  EXPECT_EQ(a.Calls, 1);
  EXPECT_EQ(a.Last, &sender);
  EXPECT_TRUE(ha == TNotifyEvent(&a, &TListener::OnNotify));
  // Same method, different object: unequal, yet SameMethod holds.
  EXPECT_FALSE(ha == hb);
  EXPECT_TRUE(ha.SameMethod(hb));
  EXPECT_FALSE(ha == ha2);
  EXPECT_FALSE(ha.SameMethod(ha2));
  EXPECT_FALSE(bool(TNotifyEvent()));

  int n = 0;
  const auto f = TNotifyEvent::FromFunction([&](TObject*) { ++n; });
  const auto g = TNotifyEvent::FromFunction([&](TObject*) { ++n; });
  f(nullptr);
  EXPECT_EQ(n, 1);
  EXPECT_TRUE(f == f);
  // Two identical lambdas still get different ids from FromFunction.
  EXPECT_FALSE(f == g);
}
