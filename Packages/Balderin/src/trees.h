#pragma once
// An unbalanced binary search tree of items ordered by a compare method.
#include "Classes.h"

#include <functional>

class EBinaryTreeNoCompareMethod : public Exception {
public:
  EBinaryTreeNoCompareMethod()
    : Exception(QStringLiteral("keine Vergleichsroutine für Einträge im Binärbaum definiert"))
  {
  }
};
class EBinaryTreeDuplicateError : public Exception {
public:
  EBinaryTreeDuplicateError() : Exception(QStringLiteral("doppelte Einträge in binären Baum verboten")) {}
};
class EBinaryTreeInternalError : public Exception {
public:
  EBinaryTreeInternalError() : Exception(QStringLiteral("interner Fehler")) {}
};

class TTreeItem : public TObject {
  MV_CLASS(TTreeItem, TObject)
public:
  TTreeItem* Left = nullptr;
  TTreeItem* Right = nullptr;
  int GetChildCount() const { return (Left ? 1 : 0) + (Right ? 1 : 0); }
  bool HasChildren() const { return Left || Right; }
};

// Negative when Item1 sorts before Item2, 0 when they are equal.
using TTreeCompareEvent = std::function<int(const TTreeItem* item1, const TTreeItem* item2)>;

class TBinaryTree {
public:
  TBinaryTree() = default;
  // Forgets the items without freeing them; an owner calls Clear first.
  ~TBinaryTree() = default;
  TBinaryTree(const TBinaryTree&) = delete;
  TBinaryTree& operator=(const TBinaryTree&) = delete;

  TTreeItem* Root = nullptr;
  TTreeCompareEvent OnCompare;

  // Hangs Item at its place; the tree owns it from then on.
  // EBinaryTreeNoCompareMethod without OnCompare, EBinaryTreeDuplicateError
  // (tree unchanged) when an equal item is there.
  void Add(TTreeItem* item);
  // Frees the node that compares equal to Item when it is a leaf or has one
  // child (that child takes its place). A node with two children, and a root
  // that is not a leaf, stay. True when a node was freed.
  bool Delete(const TTreeItem* item);
  // The node that compares equal to Item; nullptr when none.
  TTreeItem* Find(const TTreeItem* item) const;
  // Frees every item (children before their parent) and empties the tree.
  void Clear();
  int Count() const;
};
