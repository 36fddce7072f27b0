/*
 * Insertion, removal, lookup, clearing and counting for the binary tree. Every walk starts at Root
 * and follows OnCompare, going left on a negative result and right on a positive one. The tree
 * frees the nodes it removes or clears.
 */
#include "trees.h"

MV_DEFINE_CLASS(TTreeItem)

namespace {
// Post-order, so each child is freed before its parent's links are gone.
void FreeAll(TTreeItem* node)
{
  if (!node)
    return;
  FreeAll(node->Left);
  FreeAll(node->Right);
  delete node;
}

int CountAll(const TTreeItem* node)
{
  return node ? 1 + CountAll(node->Left) + CountAll(node->Right) : 0;
}
} // namespace

void TBinaryTree::Add(TTreeItem* item)
{
  if (!OnCompare)
    throw EBinaryTreeNoCompareMethod();
  if (!item)
    return;
  // The walk holds a pointer to the link itself, so an empty tree and a missing child are filled
  // the same way; an equal item throws before anything changes.
  TTreeItem** place = &Root;
  while (*place) {
    const int c = OnCompare(item, *place);
    if (c == 0)
      throw EBinaryTreeDuplicateError();
    place = c < 0 ? &(*place)->Left : &(*place)->Right;
  }
  // Any old links of the item are dropped, so it always enters as a leaf.
  item->Left = item->Right = nullptr;
  *place = item;
}

bool TBinaryTree::Delete(const TTreeItem* item)
{
  if (!item || !Root)
    return false;
  if (!OnCompare)
    throw EBinaryTreeNoCompareMethod();
  TTreeItem* parent = nullptr;
  TTreeItem* node = Root;
  while (node) {
    const int c = OnCompare(item, node);
    if (c == 0)
      break;
    parent = node;
    node = c < 0 ? node->Left : node->Right;
  }
  if (!node)
    return false;
  // The root has no parent link that a child could take over, so only a leaf root is freed.
  if (node == Root) {
    if (node->HasChildren())
      return false;
    delete node;
    Root = nullptr;
    return true;
  }
  if (node->GetChildCount() == 2)
    return false;
  // At most one child exists here, so this is that child or nullptr for a leaf.
  TTreeItem* child = node->Left ? node->Left : node->Right;
  if (parent->Left == node)
    parent->Left = child;
  else if (parent->Right == node)
    parent->Right = child;
  else
    throw EBinaryTreeInternalError();
  delete node;
  return true;
}

TTreeItem* TBinaryTree::Find(const TTreeItem* item) const
{
  // Unlike Add and Delete, a missing OnCompare gives nullptr here instead of throwing.
  if (!item || !OnCompare)
    return nullptr;
  TTreeItem* node = Root;
  while (node) {
    const int c = OnCompare(item, node);
    if (c == 0)
      return node;
    node = c < 0 ? node->Left : node->Right;
  }
  return nullptr;
}

void TBinaryTree::Clear()
{
  FreeAll(Root);
  Root = nullptr;
}

int TBinaryTree::Count() const
{
  return CountAll(Root);
}
