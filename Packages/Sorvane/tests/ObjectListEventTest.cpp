/*
 * Checks the events of TObjectListEvent, a list of TObject pointers: TRecorder logs each event as
 * it is raised and the tests compare the log after each change. Alive counts live TItem objects,
 * showing when an owning list frees replaced, removed or remaining items and that a non-owning
 * list frees none.
 */
#include "ObjectListEvent.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <utility>

namespace {

int Alive = 0;

class TItem : public TObject {
public:
  explicit TItem(int v = 0) : Value(v) { ++Alive; }
  ~TItem() override { --Alive; }
  int Value;
};

// Records every event of a list as "Name(index)" or "Change".
struct TRecorder {
  // Take hands over the log and empties it, so each check sees only the events since the previous
  // one.
  QStringList Log;
  void Attach(TObjectListEvent& list)
  {
    // Builds an item event logging "Name(index)"; the name is a string literal, so the captured
    // pointer stays valid.
    auto item = [this](const char* name) {
      return TOnItemChangeEvent::FromFunction(
          [this, name](TObject*, int index) { Log << QStringLiteral("%1(%2)").arg(name).arg(index); });
    };
    list.OnInitObject = item("Init");
    list.OnAdded = item("Added");
    list.OnDeleted = item("Deleted");
    list.OnModified = item("Modified");
    list.OnChange = TNotifyEvent::FromFunction([this](TObject*) { Log << "Change"; });
  }
  QStringList Take() { return std::exchange(Log, {}); }
};

} // namespace

TEST(ObjectListEvent, EachChangeRaisesItsEvents)
{
  {
    TRecorder rec; // outlives the list: destruction raises OnChange
    TObjectListEvent list;
    rec.Attach(list);
    auto* a = new TItem(1);
    EXPECT_EQ(list.Add(a), 0);
    EXPECT_EQ(rec.Take(), QStringList({"Init(0)", "Added(0)", "Change"}));
    list.Insert(0, new TItem(2));
    EXPECT_EQ(rec.Take(), QStringList({"Init(0)", "Added(0)", "Change"}));
    list.SetItem(1, new TItem(3)); // frees a
    // Replacing an item raises Init and Modified but no Added or Deleted.
    EXPECT_EQ(rec.Take(), QStringList({"Init(1)", "Modified(1)", "Change"}));
    EXPECT_EQ(Alive, 2);
    EXPECT_EQ(static_cast<TItem*>(list.GetItem(1))->Value, 3);
    list.Exchange(0, 1);
    list.Move(0, 1);
    // Exchange and Move raise only Change.
    EXPECT_EQ(rec.Take(), QStringList({"Change", "Change"}));
    EXPECT_EQ(static_cast<TItem*>(list[0])->Value, 2);

    // Removing an object that is not listed still reports -1.
    TItem stranger;
    EXPECT_EQ(list.Remove(&stranger), -1);
    EXPECT_EQ(rec.Take(), QStringList({"Deleted(-1)", "Change"}));
    EXPECT_EQ(list.Remove(list.GetItem(1)), 1);
    EXPECT_EQ(rec.Take(), QStringList({"Deleted(1)", "Change"}));
    list.Delete(0);
    EXPECT_EQ(rec.Take(), QStringList({"Deleted(0)", "Change"}));
    EXPECT_EQ(Alive, 1); // only the stranger
    // Deleting from an empty list throws EListError.
    EXPECT_THROW(list.Delete(0), EListError);

    list.Add(new TItem);
    rec.Take();
    list.Clear();
    // Clear reports one Change, no Deleted per item.
    EXPECT_EQ(rec.Take(), QStringList({"Change"}));
    list.Add(new TItem);
  } // destruction clears: the last item is freed
  EXPECT_EQ(Alive, 0);
}

TEST(ObjectListEvent, UpdateBracketReportsABatchOnce)
{
  TRecorder rec;
  TObjectListEvent list;
  rec.Attach(list);
  list.BeginUpdate();
  list.BeginUpdate();
  for (int i = 0; i < 10; ++i)
    list.Add(new TItem(i));
  list.Delete(3);
  list.EndUpdate();
  QStringList inits;
  for (int i = 0; i < 10; ++i)
    inits << QStringLiteral("Init(%1)").arg(i);
  // Init still comes at once for each added item, while Added, Deleted and Change wait for the
  // outermost EndUpdate, which then raises one Change.
  EXPECT_EQ(rec.Take(), inits); // inner bracket closed: nothing yet
  EXPECT_TRUE(list.Updating());
  list.EndUpdate();
  EXPECT_EQ(rec.Take(), QStringList({"Change"}));
  // Ten added, one deleted.
  EXPECT_EQ(list.Count(), 9);

  // A bracket without a change raises nothing; a stray EndUpdate changes nothing.
  list.BeginUpdate();
  list.EndUpdate();
  // The extra EndUpdate leaves the list out of update mode, and the next bracket works as usual.
  list.EndUpdate();
  EXPECT_TRUE(rec.Take().isEmpty());
  EXPECT_FALSE(list.Updating());
  list.BeginUpdate();
  list.Exchange(0, 1);
  list.EndUpdate();
  EXPECT_EQ(rec.Take(), QStringList({"Change"}));
}

TEST(ObjectListEvent, ANonOwningListLeavesObjectsAlone)
{
  TItem a(1), b(2);
  {
    // False makes the list non-owning: Delete and SetItem leave a and b alive.
    TObjectListEvent list(false);
    list.Add(&a);
    list.Add(&b);
    list.Delete(0);
    list.SetItem(0, &a);
  }
  EXPECT_EQ(Alive, 2);
  EXPECT_EQ(a.Value + b.Value, 3);
}
