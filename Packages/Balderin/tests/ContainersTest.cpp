/*
 * Exercises the package's containers and small helpers: an index-checked integer list, a font list
 * holding owned fonts, comparison, bit and boolean helpers, associative lists that look entries up
 * by a case-insensitive key, and a binary tree ordered by a compare callback. Each test builds its
 * containers locally, so no state passes between tests. The tree test needs UseNumbers to install
 * the compare callback before items can be added.
 */
#include "AssociativeStringList.h"
#include "MiscLists.h"
#include "MiscTools.h"
#include "trees.h"

#include <QStringList>
#include <cstring>
#include <gtest/gtest.h>

TEST(MiscLists, IntegerList)
{
  TIntegerList list;
  // Add returns the index of the new item, 0 for the first.
  EXPECT_EQ(list.Add(5), 0);
  list.Add(6);
  list.Add(8);
  list.SetItem(2, 7);
  EXPECT_EQ(list.GetItem(2), 7);
  EXPECT_EQ(list.IndexOf(6), 1);
  EXPECT_EQ(list.IndexOf(99), -1);
  EXPECT_EQ(list.Count(), 3);
  // Valid indexes run from 0 to Count()-1. With three items, 3 is one past the end and -1 is below
  // the range.
  EXPECT_THROW(list.GetItem(3), EListIndexError);
  EXPECT_THROW(list.SetItem(-1, 0), EListIndexError);
  try {
    list.GetItem(3);
  } catch (const EListIndexError& e) {
    // The message carries 3, which here is both the index asked for and the item count.
    EXPECT_EQ(e.Message(), QString::fromUtf8("Listenindex überschreitet das Maximum (3)"));
  }
  list.Clear();
  EXPECT_EQ(list.Count(), 0);

  TFontList fonts;
  fonts.Add(std::make_unique<QFont>("Arial", 10));
  // SetItem replaces the font at an existing index; point size 12 shows the Courier font took its
  // place.
  fonts.SetItem(0, std::make_unique<QFont>("Courier", 12));
  EXPECT_EQ(fonts.GetItem(0)->pointSize(), 12);
  EXPECT_THROW(fonts.GetItem(1), EListIndexError);
}

TEST(MiscTools, ComparisonsBitsAndBooleans)
{
  EXPECT_EQ(CompareFloat(1.0, 1.0), 0);
  EXPECT_EQ(CompareFloat(2, 1), 1);
  EXPECT_EQ(CompareFloat(-2, 1), -1);
  EXPECT_EQ(CompareInteger(3, 4), -1);
  EXPECT_EQ(CompareBool(false, true), -1);
  EXPECT_EQ(CompareBool(true, true), 0);
  int a = 1, b = 2;
  SwapInt(a, b);
  // 21 means a became 2 and b became 1.
  EXPECT_EQ(a * 10 + b, 21);
  EXPECT_EQ(GETBIT(3, 8), 1);
  // 35 mod 32 is 3, and bit 3 of 8 (binary 1000) is set.
  EXPECT_EQ(GETBIT(35, 8), 1); // modulo 32
  EXPECT_EQ(GETBIT(31, 0x80000000u), 1);
  // 63 mod 32 is 31, so only the top bit of 0 gets set.
  EXPECT_EQ(SETBIT(63, 0, true), 0x80000000u);
  // Clearing bit 3 of 0xFF removes 8, giving 0xF7.
  EXPECT_EQ(SETBIT(3, 0xFF, false), 0xF7u);
  EXPECT_EQ(BoolToStr(true), "True");
  EXPECT_EQ(BoolToStr(false, {"nein", "ja"}), "nein");
  // Surrounding blanks are ignored, but "yes" is not taken as true.
  EXPECT_TRUE(StrToBool(" true "));
  EXPECT_FALSE(StrToBool("yes"));
  EXPECT_FALSE(StrToBool(""));
  TIntegerContainer ic(42);
  TFloatContainer fc(1.5L);
  EXPECT_EQ(ic.Value, 42);
  EXPECT_EQ(ic.ClassName(), "TIntegerContainer");
  EXPECT_EQ(fc.Value, 1.5L);
}

TEST(AssociativeStringList, PointersAndObjects)
{
  TAssociativePointerList pointers;
  void* block = std::malloc(16);
  std::strcpy(static_cast<char*>(block), "Inhalt");
  pointers.Add("Eins", block);
  pointers.Add("eins", std::malloc(4)); // second line of an equal key: never found
  EXPECT_EQ(pointers.GetPointer("EINS"), block);
  EXPECT_EQ(pointers.GetPointer("zwei"), nullptr);
  // Once the first entry is removed, the second "eins" entry becomes the first match.
  pointers.Delete(0);
  EXPECT_NE(pointers.GetPointer("eins"), nullptr);

  static int destroyed;
  destroyed = 0;
  struct TCounted : TObject {
    ~TCounted() override { ++destroyed; }
  };
  {
    // With true the list owns its objects, so leaving the block deletes both and destroyed reaches
    // 2.
    TAssociativeObjectList owning(true);
    auto* o = new TCounted;
    owning.Add("a", o);
    owning.Add("b", new TCounted);
    EXPECT_EQ(owning.GetObject("A"), o);
    EXPECT_EQ(owning.GetObject("c"), nullptr);
  }
  EXPECT_EQ(destroyed, 2);
  TCounted kept;
  {
    // With false the list only borrows, so destroying it leaves kept alone and destroyed stays at
    // 2.
    TAssociativeObjectList borrowing(false);
    borrowing.Add("k", &kept);
  }
  EXPECT_EQ(destroyed, 2);
}

namespace {
class TNumberItem : public TTreeItem {
public:
  explicit TNumberItem(int n) : N(n) {}
  int N;
};

// Lists values left subtree, node, right subtree, so an ascending result proves the tree is
// ordered; the cast relies on every item here being a TNumberItem.
QStringList InOrder(const TTreeItem* node)
{
  if (!node)
    return {};
  return InOrder(node->Left) + QStringList{QString::number(static_cast<const TNumberItem*>(node)->N)} +
         InOrder(node->Right);
}

void UseNumbers(TBinaryTree& tree)
{
  tree.OnCompare = [](const TTreeItem* a, const TTreeItem* b) {
    // The difference of the numbers is negative, zero or positive; zero counts as a duplicate, as
    // the throw for a second 40 shows.
    return static_cast<const TNumberItem*>(a)->N - static_cast<const TNumberItem*>(b)->N;
  };
}
} // namespace

TEST(Trees, AddFindDelete)
{
  TBinaryTree tree;
  EXPECT_THROW(tree.Add(new TNumberItem(1)), EBinaryTreeNoCompareMethod);
  UseNumbers(tree);
  // Inserted in this order, 50 is the root with 30 and 70 below it, 20 and 40 under 30, and 80
  // under 70.
  for (int n : {50, 30, 70, 20, 40, 80})
    tree.Add(new TNumberItem(n));
  EXPECT_EQ(InOrder(tree.Root), QStringList({"20", "30", "40", "50", "70", "80"}));

  TNumberItem dup(40);
  // The rejected item is not counted, so Count stays 6.
  EXPECT_THROW(tree.Add(&dup), EBinaryTreeDuplicateError);
  EXPECT_EQ(tree.Count(), 6);

  TNumberItem key(40);
  // Find matches through the compare callback, so a separate item with the same number finds the
  // stored node.
  ASSERT_NE(tree.Find(&key), nullptr);
  EXPECT_EQ(static_cast<TNumberItem*>(tree.Find(&key))->N, 40);
  TNumberItem missing(41);
  EXPECT_EQ(tree.Find(&missing), nullptr);

  // A leaf goes; a node with one child is replaced by it; a node with two
  // children and a root with children stay.
  EXPECT_TRUE(tree.Delete(&key));
  TNumberItem seventy(70), thirty(30), fifty(50);
  // 40 was a leaf and goes; 70 has the single child 80, which takes its place.
  EXPECT_TRUE(tree.Delete(&seventy));
  EXPECT_EQ(InOrder(tree.Root), QStringList({"20", "30", "50", "80"}));
  // 50 is the root and still has children, so Delete returns false.
  EXPECT_FALSE(tree.Delete(&fifty));
  EXPECT_EQ(tree.Count(), 4);
  EXPECT_FALSE(tree.Delete(&missing));
  tree.Clear();
  EXPECT_EQ(tree.Root, nullptr);

  // A root with one child stays; a root that is a leaf goes.
  tree.Add(new TNumberItem(1));
  tree.Add(new TNumberItem(2));
  TNumberItem one(1), two(2);
  // 1 is the root with the child 2, so it stays. After 2 goes, 1 is a leaf root and can be
  // removed.
  EXPECT_FALSE(tree.Delete(&one));
  EXPECT_EQ(tree.Count(), 2);
  EXPECT_TRUE(tree.Delete(&two));
  EXPECT_TRUE(tree.Delete(&one));
  EXPECT_EQ(tree.Root, nullptr);
}
