#pragma once
// XML plug-ins (plug-in classes bound to an XML element name, and their
// registry with lookup by element name) and the XML document wrapper.
#include "DateTimeTools.h"
#include "PlugIns.h"

#include <QByteArray>
#include <QList>

class TInterfacedXMLPlugInClass : public TPlugInClass {
public:
  using TPlugInClass::TPlugInClass;
  virtual QString GetXMLNodeName() const = 0;
};

class TInterfacedXMLPlugIn : public TInterfacedPlugIn {
public:
  using Class = TInterfacedXMLPlugInClass;
  template <class T, class Base = TInterfacedXMLPlugInClass>
  class MetaFor : public TInterfacedPlugIn::MetaFor<T, Base> {
  public:
    using TInterfacedPlugIn::template MetaFor<T, Base>::MetaFor;
    QString GetXMLNodeName() const override { return T::GetXMLNodeName(); }
  };
  MV_CLASS(TInterfacedXMLPlugIn, TInterfacedPlugIn)
public:
  static QString GetXMLNodeName() { return {}; }
};

class TXMLPlugIns : public TPlugIns {
public:
  // The first class, in registration order, whose element name equals Name
  // ignoring case; nullptr when none does.
  virtual const TInterfacedXMLPlugInClass* GetClassOfElementName(const QString& name) const;
  const TInterfacedXMLPlugInClass* Items(int index) const;
};

// --- XML document wrapper ---------------------------------------------------
//
// TXMLDocument wraps a DOM document (libxml2) with a stack of current nodes:
// reads and writes are relative to the node on top of the stack, selecting a
// node pushes it, releasing pops it. Callers follow one protocol: every
// successful load or DefineRootNode pushes the root; every SelectNode pushes
// exactly one entry, found or not, and is matched by one ReleaseNode; an
// element is written as CreateNewNode, fill it, AddNode.
//
// Parsing never loads anything from outside the document: no external DTD,
// no external entity, nothing from the network. Documents are saved indented
// under the header '<?xml version="1.0" encoding="ISO-8859-1" ?>'; characters
// outside Latin-1 are written as numeric character references.

struct _xmlNode;
struct _xmlDoc;

class EXMLError : public Exception {
public:
  using Exception::Exception;
};

// The text is not well-formed XML (or could not be read).
class EXMLParseError : public EXMLError {
public:
  EXMLParseError(const QString& fileName, int line, int column, const QString& reason, int code);
  const QString& FileName() const { return FFileName; }
  int Line() const { return FLine; }
  int Column() const { return FColumn; }
  const QString& Reason() const { return FReason; }
  int Code() const { return FCode; }

private:
  QString FFileName;
  int FLine;
  int FColumn;
  QString FReason;
  int FCode;
};

// Declared for failed selections, which are reported by result instead.
class EXMLInvalidArgument : public EXMLError {
public:
  using EXMLError::EXMLError;
};

// One node of a document (usually an element); a null node when empty. It
// does not own the node: it stays valid as long as its document lives.
class TXMLDOMNode {
public:
  TXMLDOMNode() = default;
  explicit TXMLDOMNode(_xmlNode* node) : FNode(node) {}

  bool IsNull() const { return FNode == nullptr; }
  explicit operator bool() const { return FNode != nullptr; }
  bool IsElement() const;
  _xmlNode* Handle() const { return FNode; }
  bool operator==(const TXMLDOMNode& other) const { return FNode == other.FNode; }

  // The element's or attribute's name, "#text", "#comment", "#cdata-section"
  // or "#document".
  QString NodeName() const;
  // The text content (of the node and everything below it).
  QString Text() const;
  // Replaces the node's content by the text (taken literally, not as markup).
  void SetText(const QString& text) const;
  TXMLDOMNode ParentNode() const;
  // All child nodes in document order (elements, texts, comments ...).
  QList<TXMLDOMNode> ChildNodes() const;
  // The first node, or all nodes, that the XPath expression selects relative
  // to this node; null / empty when none (also for an invalid expression).
  TXMLDOMNode SelectSingleNode(const QString& xpath) const;
  QList<TXMLDOMNode> SelectNodes(const QString& xpath) const;
  // The node serialised as XML (without formatting).
  QString Xml() const;

  bool HasAttribute(const QString& name) const;
  QString Attribute(const QString& name) const;
  // False when the node is no element.
  bool SetAttribute(const QString& name, const QString& value) const;

private:
  _xmlNode* FNode = nullptr;
};

// An entry of the node stack: a name and the wrapped element. The
// placeholder of a failed selection is named "NIL" and has no element.
class TXMLNode : public TObject {
  MV_CLASS(TXMLNode, TObject)
public:
  explicit TXMLNode(const QString& name = QString()) : FName(name) {}

  const QString& Name() const { return FName; }
  const TXMLDOMNode& Element() const { return FElement; }
  void SetElement(const TXMLDOMNode& element) { FElement = element; }

  // Empty when the element has no such attribute.
  QString GetAttribute(const QString& name) const;
  // Whether the attribute equals "true" ignoring case.
  bool GetBoolAttribute(const QString& name) const;
  // Default for an empty or missing attribute.
  bool GetBoolAttribute(const QString& name, bool defaultValue) const;
  // Default when the attribute is no integer.
  int GetIntAttribute(const QString& name, int defaultValue) const;
  // In the number format of the locale; Default when it does not convert.
  double GetFloatAttribute(const QString& name, double defaultValue) const;
  // The element's inner markup: its XML without the start tag and without
  // "</" + Name + ">".
  QString GetStrBetweenBrackets() const;

  // True, or false when the attribute could not be set.
  bool SetAttribute(const QString& name, const QString& value) const;
  bool SetBoolAttribute(const QString& name, bool value) const; // "True" / "False"
  bool SetIntAttribute(const QString& name, int value) const;
  bool SetFloatAttribute(const QString& name, double value) const;

private:
  QString FName;
  TXMLDOMNode FElement;
};

class TXMLDocument : public TObject {
  MV_CLASS(TXMLDocument, TObject)
public:
  // The header of every document written or defined here.
  static QString Header();

  TXMLDocument();
  ~TXMLDocument() override;
  TXMLDocument(const TXMLDocument&) = delete;
  TXMLDocument& operator=(const TXMLDocument&) = delete;

  // Parses the file; EXMLParseError when it is not well-formed or cannot be
  // read (the stack stays as it was). Pushes the document element.
  bool LoadFromFile(const QString& fileName);
  // The Qt resource ":/<ResType>/<ResName>"; false when there is none, else
  // its text (up to a first zero byte) is loaded like a file.
  bool LoadFromResource(const QString& resName, const QString& resType);
  // The Qt resource at ResourcePath (":/..."); false when there is none.
  bool LoadFromResource(const QString& resourcePath);
  // Empties the document; the node stack is not touched.
  void Clear();
  // A new document holding only the element Name, pushed as current node.
  void DefineRootNode(const QString& name);
  // Writes the document indented under the header; replaces the file as a
  // whole. EFCreateError when the file cannot be written.
  void SaveToFile(const QString& fileName) const;
  // The text SaveToFile writes (Latin-1 bytes, CR LF line ends).
  QByteArray SaveToBytes() const;

  TXMLDOMNode DocumentElement() const;

  // --- node stack ---
  // The top entry; nullptr when the stack is empty.
  TXMLNode* GetCurrentNode() const;
  int StackCount() const { return int(FStack.size()); }
  // Pushes the first node the XPath expression selects relative to the
  // current element; see SelectNode(Node).
  bool SelectNode(const QString& path);
  // Pushes an entry for Node and answers true; for a null node pushes the
  // placeholder "NIL" and answers false.
  bool SelectNode(const TXMLDOMNode& node);
  // Pops the top entry (nothing when the stack is empty).
  void ReleaseNode();
  // A new element (not yet in the tree), pushed.
  void CreateNewNode(const QString& name);
  // Pops the top entry and appends its element as last child of the entry
  // below (nothing when the stack is empty).
  void AddNode();

  // --- element values; paths are XPath expressions relative to the current node ---
  // Value becomes the text of the first selected node; unchanged when none.
  void ReadString(const QString& path, QString& value) const;
  QString ReadString(const QString& path) const;
  void ReadInteger(const QString& path, int& value) const;
  int ReadInteger(const QString& path) const;
  // Non-empty text: whether it equals "true" ignoring case; else unchanged.
  void ReadBoolean(const QString& path, bool& value) const;
  bool ReadBoolean(const QString& path) const;
  // 0 when the element is missing or its text does not convert.
  void ReadCurrency(const QString& path, double& value) const;
  double ReadCurrency(const QString& path) const;
  // Unchanged when the element is missing; 0 when its text does not match.
  void ReadDate(const QString& path, TDateTime& value) const;
  TDateTime ReadDate(const QString& path) const;
  void ReadTime(const QString& path, TDateTime& value) const;
  TDateTime ReadTime(const QString& path) const;
  void ReadDateTime(const QString& path, TDateTime& value) const;
  TDateTime ReadDateTime(const QString& path) const;

  // Appends to the current node a child element Name holding Value.
  void WriteString(const QString& name, const QString& value);
  void WriteInteger(const QString& name, int value);
  void WriteBoolean(const QString& name, bool value);
  void WriteCurrency(const QString& name, double value);
  void WriteDate(const QString& name, TDateTime value);
  void WriteDateTime(const QString& name, TDateTime value);
  void WriteTime(const QString& name, TDateTime value);

private:
  // Parses Bytes as the new document; FileName names it in errors.
  bool LoadBytes(const QByteArray& bytes, const QString& fileName);
  void ReplaceDocument(_xmlDoc* doc);
  void PushRoot();
  TXMLDOMNode SelectFromCurrent(const QString& path) const;

  _xmlDoc* FDocument = nullptr;
  // Documents replaced by a later load: kept until the end, because entries
  // of the stack may still point into them.
  QList<_xmlDoc*> FRetired;
  // Elements made by CreateNewNode; those never added to a tree are freed
  // at the end.
  QList<_xmlNode*> FCreated;
  QList<TXMLNode*> FStack;
};

// "<" + Name + "></" + Name + ">", "<" + Name + ">", "</" + Name + ">".
QString CreateXMLElementStr(const QString& name);
QString CreateXMLOpeningElementStr(const QString& name);
QString CreateXMLClosingElementStr(const QString& name);

// Value texts: date "yyyy-mm-dd", time "hh:nn:ss.zzz", date and time
// "yyyy-mm-ddThh:nn:ss". Reading: a date is exactly 10 characters after
// trimming blanks; a time 8 or 12 (with milliseconds); a date and time 19.
// Anything that does not match reads as 0.
TDateTime GetDateFromXMLPattern(const QString& text);
TDateTime GetTimeFromXMLPattern(const QString& text);
// Date from characters 1-10 plus time from characters 12-19, without a
// length check of the whole.
TDateTime GetDateTimeFromXMLPattern(const QString& text);
QString DateToXMLPattern(TDateTime value);
QString TimeToXMLPattern(TDateTime value);
QString DateTimeToXMLPattern(TDateTime value);

// True when an XML document can be created.
bool CheckMSMXLInstallation();
