#pragma once
// A small JSON document model: a tree of TdJSON nodes that the reader builds
// from JSON text (TdJSON::Parse) and that writes itself back, compact or
// indented (AsJSONString). Values are reached by member name, by a
// "|"-separated path of member names, or by position, and converted on access.
//
// Ownership: a node owns its member list or element list, and those own their
// nodes, so deleting the root frees the whole tree. The Create... functions
// only record the parent; the caller appends the new node to the parent's
// member list (Items()->Add) or element list (ListItems()->Add).
//
// Numbers read from text keep their text: writing them again gives the same
// digits, and 64-bit values survive GetString and GetInt64 exactly.
#include "Classes.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <memory>

class TdJSON;

class EJSONParseError : public Exception {
public:
  using Exception::Exception;
};

class EJSONUnknownFieldOrIndex : public Exception {
public:
  using Exception::Exception;
};

// The members of an object: (name, node) pairs in insertion order. Names are
// found ignoring case, the first match wins; a name may occur twice.
class TdJSONItems {
public:
  TdJSONItems() = default;
  ~TdJSONItems();
  TdJSONItems(const TdJSONItems&) = delete;
  TdJSONItems& operator=(const TdJSONItems&) = delete;

  // Appends a member; the list takes ownership of Node.
  void Add(const QString& key, TdJSON* node);
  int GetCount() const { return int(FItems.size()); }
  QString GetKey(int index) const { return FItems.at(index).first; }
  TdJSON* GetByIndex(int index) const { return FItems.at(index).second; }
  bool HasKey(const QString& key) const;
  bool TryGetValue(const QString& key, TdJSON*& node) const;

private:
  QList<QPair<QString, TdJSON*>> FItems;
};

// The elements of an array, in order; owns them.
class TdJSONListItems {
public:
  TdJSONListItems() = default;
  ~TdJSONListItems();
  TdJSONListItems(const TdJSONListItems&) = delete;
  TdJSONListItems& operator=(const TdJSONListItems&) = delete;

  // Appends an element; the list takes ownership of Node.
  void Add(TdJSON* node);
  int Count() const { return int(FItems.size()); }
  TdJSON* Items(int index) const { return FItems.at(index); }

private:
  QList<TdJSON*> FItems;
};

class TdJSON {
public:
  // The kinds of value a scalar node holds. A node that never got a value is
  // jvEmpty; numbers read from text are jvNumber and keep their text.
  enum TValueKind { jvEmpty, jvString, jvNumber, jvInteger, jvBoolean, jvNull };

  explicit TdJSON(TdJSON* parent = nullptr);
  ~TdJSON();
  TdJSON(const TdJSON&) = delete;
  TdJSON& operator=(const TdJSON&) = delete;

  // The tree of Text, owned by the caller; empty when the text holds no "{"
  // or "[" (or its root is a lone scalar). Malformed text, and nesting deeper
  // than MaxDepth, raise EJSONParseError.
  static std::unique_ptr<TdJSON> Parse(const QString& text);
  static constexpr int MaxDepth = 512;

  TdJSON* Parent() const { return FParent; }
  bool IsArray() const { return FIsArray; }
  bool IsObject() const { return FIsDict; }
  bool IsValue() const { return FIsValue; }
  // The element list of an array node (nullptr otherwise).
  TdJSONListItems* ListItems() const { return FListItems.get(); }
  // The member list of an object node (nullptr otherwise).
  TdJSONItems* Items() const { return FItems.get(); }
  TValueKind ValueKind() const { return FKind; }

  // Key: an integer (position in an array or object), a member name, or a
  // "|"-separated path of member names. Raises EJSONUnknownFieldOrIndex.
  TdJSON* GetJSONByNameOrIndex(const QVariant& key) const;
  // True when the node is an object with a member of that name (ignoring case).
  bool HasKey(const QString& name) const;

  QString GetString() const;
  int GetInteger() const;     // EConvertError when the value is no 32-bit integer
  qint64 GetInt64() const;    // EConvertError when the value is no 64-bit integer
  double GetDouble() const;   // decimal point whatever the locale; EConvertError
  bool GetBoolean() const;    // EConvertError
  bool GetIsNull() const { return FKind == jvNull; }
  // 10 characters are a date "yyyy-MM-dd", 8 a time "hh:mm:ss" (on 1899-12-30);
  // anything else raises EJSONParseError.
  QDateTime GetDateTime() const;

  // The node and everything below it as JSON text. Pretty: CR LF after every
  // "{", "[", member and element, Indent repeated per depth, ": " after names.
  QString AsJSONString(bool pretty = false, const QString& indent = QString()) const;

private:
  friend class TJsonReader;
  friend TdJSON* CreateJsonObject(TdJSON* parent);
  friend TdJSON* CreateJsonArray(TdJSON* parent);
  friend TdJSON* CreateJsonFromString(const QString& value, TdJSON* parent);
  friend TdJSON* CreateJsonFromInt(int value, TdJSON* parent);

  void MakeObject();
  void MakeArray();
  void SetScalar(TValueKind kind, const QString& text);
  void WriteTo(QString& out, int depth, bool pretty, const QString& indent) const;
  TdJSON* GetByName(const QString& key) const;

  TdJSON* FParent;
  bool FIsArray = false;
  std::unique_ptr<TdJSONListItems> FListItems;
  bool FIsDict = false;
  std::unique_ptr<TdJSONItems> FItems;
  bool FIsValue = false;
  TValueKind FKind = jvEmpty;
  QString FText; // text of strings and numbers
  int FInt = 0;  // value of jvInteger; 1/0 for jvBoolean
};

// A new object node (Parent may be none for a root).
TdJSON* CreateJsonObject(TdJSON* parent);
// A new array node.
TdJSON* CreateJsonArray(TdJSON* parent);
// A new scalar node holding the text; Parent must be given.
TdJSON* CreateJsonFromString(const QString& value, TdJSON* parent);
// A new scalar node holding the 32-bit integer; Parent must be given.
TdJSON* CreateJsonFromInt(int value, TdJSON* parent);
