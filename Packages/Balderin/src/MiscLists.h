#pragma once
// Small typed lists: integers and fonts.
#include "Classes.h"

#include <QFont>
#include <QList>
#include <memory>
#include <vector>

// An index outside a list: "Listenindex überschreitet das Maximum (<index>)".
class EListIndexError : public Exception {
public:
  using Exception::Exception;
  static EListIndexError IndexError(qsizetype index);
};

class TIntegerList {
public:
  // Appends and returns the index.
  int Add(int value);
  // EListIndexError for an index outside the list.
  int GetItem(int index) const;
  void SetItem(int index, int value);
  void Insert(int index, int value);
  void Delete(int index);
  // The first index holding Value; -1 when none.
  int IndexOf(int value) const;
  void Clear();
  int Count() const { return int(FItems.size()); }
  int operator[](int index) const { return GetItem(index); }
  const QList<int>& Items() const { return FItems; }

private:
  void Check(int index) const;
  QList<int> FItems;
};

// Owns its fonts.
class TFontList {
public:
  int Add(std::unique_ptr<QFont> font);
  QFont* GetItem(int index) const;
  // Replaces (and frees) the font at Index.
  void SetItem(int index, std::unique_ptr<QFont> font);
  void Delete(int index);
  void Clear() { FItems.clear(); }
  int Count() const { return int(FItems.size()); }

private:
  void Check(int index) const;
  std::vector<std::unique_ptr<QFont>> FItems;
};
