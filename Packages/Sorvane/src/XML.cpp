/*
 * Wraps libxml2 documents behind TXMLDOMNode handles and a TXMLDocument that moves through them
 * with a stack of TXMLNode entries. Loading parses bytes into a new document and pushes its root;
 * SelectNode pushes what an XPath finds from the top entry, and ReleaseNode pops it, so each
 * SelectNode needs a matching ReleaseNode. Writing runs CreateNewNode, then sets content, then
 * AddNode, which attaches the top element to the entry below it. Typed helpers convert numbers
 * with the process decimal separator and dates in fixed digit patterns. External entities are
 * refused during parsing, and replaced documents live until destruction so handles into them stay
 * valid.
 */
#include "XML.h"

#include "StreamErrors.h"

#include <QFile>
#include <QSaveFile>

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>
#include <libxml/xpath.h>

#include <memory>
#include <mutex>

MV_DEFINE_CLASS(TInterfacedXMLPlugIn)

const TInterfacedXMLPlugInClass* TXMLPlugIns::GetClassOfElementName(const QString& name) const
{
  // Scans in registry order and returns the first class whose element name matches
  // case-insensitively; null when none does.
  for (int i = 0; i < Count(); ++i)
    if (const auto* cls = Items(i))
      if (QString::localeAwareCompare(cls->GetXMLNodeName().toLower(), name.toLower()) == 0)
        return cls;
  return nullptr;
}

const TInterfacedXMLPlugInClass* TXMLPlugIns::Items(int index) const
{
  return dynamic_cast<const TInterfacedXMLPlugInClass*>(TPlugIns::Items(index));
}

// --- XML document wrapper ---------------------------------------------------

namespace {

const char* const XmlVersion = "1.0";
const char* const XmlEncoding = "ISO-8859-1";

// Parsing in this unit never loads external resources: while one of our
// parses runs on a thread, the entity loader refuses every request (external
// DTDs, external entities, XInclude). Other users of the library in the
// process keep the loader they had.
thread_local bool tlsRefuseExternal = false;
// The loader that was current before ours; every request on threads outside a parse goes to it.
xmlExternalEntityLoader gPreviousLoader = nullptr;

xmlParserInputPtr RefusingEntityLoader(const char* url, const char* id, xmlParserCtxtPtr ctxt)
{
  // Returning no input makes libxml2 treat the external resource as unavailable.
  if (tlsRefuseExternal)
    return nullptr;
  return gPreviousLoader ? gPreviousLoader(url, id, ctxt) : nullptr;
}

// Puts the refusing loader in front of whatever loader is current (again,
// should another user of the library have replaced it meanwhile).
void InstallEntityLoader()
{
  // The mutex serialises the one-time library initialisation and the swap of the process-wide
  // loader between threads.
  static std::mutex lock;
  const std::lock_guard<std::mutex> guard(lock);
  static bool initialised = false;
  if (!initialised) {
    xmlInitParser();
    initialised = true;
  }
  const xmlExternalEntityLoader current = xmlGetExternalEntityLoader();
  // The refusing loader is not stacked on itself, so gPreviousLoader never points back at it and
  // the chain cannot loop.
  if (current != RefusingEntityLoader) {
    gPreviousLoader = current;
    xmlSetExternalEntityLoader(RefusingEntityLoader);
  }
}

class TRefuseExternalScope {
public:
  // Saves and restores the old flag, so nested scopes on one thread leave it set until the
  // outermost one ends.
  TRefuseExternalScope() : FPrevious(tlsRefuseExternal) { tlsRefuseExternal = true; }
  ~TRefuseExternalScope() { tlsRefuseExternal = FPrevious; }

private:
  bool FPrevious;
};

QString FromXmlChar(const xmlChar* text) { return text ? QString::fromUtf8(reinterpret_cast<const char*>(text)) : QString(); }

struct TXmlFree {
  void operator()(xmlChar* p) const { xmlFree(p); }
};
using TXmlString = std::unique_ptr<xmlChar, TXmlFree>;

// The first error of a parse; libxml2's own printing is kept quiet.
struct TParseErrors {
  // Set by the first error only, so later errors that follow from it do not overwrite its position
  // and message.
  bool HasError = false;
  int Code = 0;
  int Line = 0;
  int Column = 0;
  QString Message;
};

void CollectParseError(void* userData, xmlErrorPtr error)
{
  auto* ctxt = static_cast<xmlParserCtxtPtr>(userData);
  auto* errors = ctxt ? static_cast<TParseErrors*>(ctxt->_private) : nullptr;
  // Warnings are ignored, and the context's _private must point at a TParseErrors, which LoadBytes
  // sets before parsing.
  if (!errors || !error || errors->HasError || error->level < XML_ERR_ERROR)
    return;
  errors->HasError = true;
  errors->Code = error->code;
  errors->Line = error->line;
  // libxml2 reports the column in int2.
  errors->Column = error->int2;
  errors->Message = QString::fromUtf8(error->message ? error->message : "").trimmed();
}

// Silences libxml2's printing of XPath errors; a failed expression just yields no nodes.
void IgnoreXPathError(void*, xmlErrorPtr) {}

// Produces DOM-style names: "prefix:name" for namespaced elements and attributes, "#text" and
// similar for other node kinds.
QString NodeNameOf(xmlNodePtr node)
{
  if (!node)
    return {};
  switch (node->type) {
  case XML_ELEMENT_NODE:
  case XML_ATTRIBUTE_NODE: {
    const QString name = FromXmlChar(node->name);
    if (node->ns && node->ns->prefix)
      return FromXmlChar(node->ns->prefix) + u':' + name;
    return name;
  }
  case XML_TEXT_NODE:
    return QStringLiteral("#text");
  case XML_CDATA_SECTION_NODE:
    return QStringLiteral("#cdata-section");
  case XML_COMMENT_NODE:
    return QStringLiteral("#comment");
  case XML_DOCUMENT_NODE:
    return QStringLiteral("#document");
  default:
    return FromXmlChar(node->name);
  }
}

QByteArray Utf8(const QString& text) { return text.toUtf8(); }
// The pointer is valid only while the QByteArray lives, so callers keep the bytes in a named local
// across the libxml2 call.
const xmlChar* X(const QByteArray& bytes) { return reinterpret_cast<const xmlChar*>(bytes.constData()); }

// The number format of the locale (decimal separator of the process-wide
// format settings).
QString FloatToLocaleStr(double value, int maxDecimals)
{
  // Example: 2.5 with 4 decimals gives "2.5000", then the zeros and the point are trimmed to
  // "2.5", and with a comma separator the result is "2,5".
  QString text = QString::number(value, 'f', maxDecimals);
  if (text.contains(u'.')) {
    while (text.endsWith(u'0'))
      text.chop(1);
    if (text.endsWith(u'.'))
      text.chop(1);
  }
  // A small negative value such as -0.00001 rounds to "-0.0000" and trims to "-0", which is
  // written as "0".
  if (text == QStringLiteral("-0"))
    text = QStringLiteral("0");
  text.replace(u'.', DefaultFormatSettings().DecimalSeparator);
  return text;
}

bool TryLocaleStrToFloat(const QString& text, double& value)
{
  QString t = text.trimmed();
  const QChar separator = DefaultFormatSettings().DecimalSeparator;
  // When the separator is not ".", any "." is rejected, so grouped text like "1.234,5" fails
  // instead of being misread.
  if (t.isEmpty() || (separator != u'.' && t.contains(u'.')))
    return false;
  t.replace(separator, u'.');
  bool ok = false;
  const double v = t.toDouble(&ok);
  if (ok)
    value = v;
  return ok;
}

bool TryDigits(const QString& text, qsizetype from, qsizetype count, int& value)
{
  bool ok = false;
  // A field that is not a number gives false, so the date and time parsers return an empty
  // TDateTime.
  value = text.mid(from, count).toInt(&ok);
  return ok;
}

} // namespace

EXMLParseError::EXMLParseError(const QString& fileName, int line, int column, const QString& reason, int code)
  : EXMLError(QStringLiteral("XML-Parserfehler.\r\nDatei: %1\r\nZeile %2, Spalte %3\r\nFehler: %4 (Code: %5)")
                  .arg(fileName)
                  .arg(line)
                  .arg(column)
                  .arg(reason)
                  .arg(code)),
    FFileName(fileName), FLine(line), FColumn(column), FReason(reason), FCode(code)
{
}

// --- TXMLDOMNode ---

bool TXMLDOMNode::IsElement() const { return FNode && FNode->type == XML_ELEMENT_NODE; }

QString TXMLDOMNode::NodeName() const { return NodeNameOf(FNode); }

QString TXMLDOMNode::Text() const
{
  if (!FNode)
    return {};
  const TXmlString content(xmlNodeGetContent(FNode));
  return FromXmlChar(content.get());
}

void TXMLDOMNode::SetText(const QString& text) const
{
  if (!FNode)
    return;
  if (FNode->type == XML_ELEMENT_NODE) {
    // Literal text: remove the children, then add one text node.
    xmlNodePtr child = FNode->children;
    while (child) {
      xmlNodePtr next = child->next;
      xmlUnlinkNode(child);
      xmlFreeNode(child);
      child = next;
    }
    const QByteArray bytes = Utf8(text);
    if (!bytes.isEmpty())
      xmlNodeAddContentLen(FNode, X(bytes), int(bytes.size()));
  } else {
    const QByteArray bytes = Utf8(text);
    // Other node kinds take content that libxml2 may parse for entity references, so special
    // characters are encoded first.
    const TXmlString escaped(xmlEncodeSpecialChars(FNode->doc, X(bytes)));
    xmlNodeSetContent(FNode, escaped.get());
  }
}

TXMLDOMNode TXMLDOMNode::ParentNode() const { return TXMLDOMNode(FNode ? FNode->parent : nullptr); }

QList<TXMLDOMNode> TXMLDOMNode::ChildNodes() const
{
  QList<TXMLDOMNode> result;
  // Attribute children are their value text nodes, so an attribute handle reports no children.
  if (FNode && FNode->type != XML_ATTRIBUTE_NODE)
    for (xmlNodePtr child = FNode->children; child; child = child->next)
      result.append(TXMLDOMNode(child));
  return result;
}

QList<TXMLDOMNode> TXMLDOMNode::SelectNodes(const QString& xpath) const
{
  QList<TXMLDOMNode> result;
  if (!FNode || !FNode->doc || xpath.isEmpty())
    return result;
  xmlXPathContextPtr context = xmlXPathNewContext(FNode->doc);
  if (!context)
    return result;
  // Relative expressions are evaluated from this node rather than from the document root.
  context->node = FNode;
  context->error = IgnoreXPathError;
  const QByteArray expression = Utf8(xpath);
  xmlXPathObjectPtr found = xmlXPathEvalExpression(X(expression), context);
  // Expressions that yield a number, string or boolean give an empty list; the handles point into
  // the document and stay valid while it lives.
  if (found && found->type == XPATH_NODESET && found->nodesetval)
    for (int i = 0; i < found->nodesetval->nodeNr; ++i)
      result.append(TXMLDOMNode(found->nodesetval->nodeTab[i]));
  xmlXPathFreeObject(found);
  xmlXPathFreeContext(context);
  return result;
}

TXMLDOMNode TXMLDOMNode::SelectSingleNode(const QString& xpath) const
{
  const QList<TXMLDOMNode> nodes = SelectNodes(xpath);
  return nodes.isEmpty() ? TXMLDOMNode() : nodes.first();
}

QString TXMLDOMNode::Xml() const
{
  if (!FNode)
    return {};
  xmlBufferPtr buffer = xmlBufferCreate();
  // Level 0 and no formatting, so the markup matches the tree without added indentation.
  xmlNodeDump(buffer, FNode->doc, FNode, 0, 0);
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(xmlBufferContent(buffer)), xmlBufferLength(buffer));
  xmlBufferFree(buffer);
  return text;
}

bool TXMLDOMNode::HasAttribute(const QString& name) const
{
  const QByteArray n = Utf8(name);
  return IsElement() && xmlHasProp(FNode, X(n)) != nullptr;
}

QString TXMLDOMNode::Attribute(const QString& name) const
{
  if (!IsElement())
    return {};
  const QByteArray n = Utf8(name);
  const TXmlString value(xmlGetProp(FNode, X(n)));
  return FromXmlChar(value.get());
}

bool TXMLDOMNode::SetAttribute(const QString& name, const QString& value) const
{
  if (!IsElement() || name.isEmpty())
    return false;
  const QByteArray n = Utf8(name);
  // Names libxml2 rejects are refused before any attribute is set.
  if (xmlValidateName(X(n), 0) != 0)
    return false;
  const QByteArray v = Utf8(value);
  return xmlSetProp(FNode, X(n), X(v)) != nullptr;
}

// --- TXMLNode ---

MV_DEFINE_CLASS(TXMLNode)

QString TXMLNode::GetAttribute(const QString& name) const { return FElement.Attribute(name); }

bool TXMLNode::GetBoolAttribute(const QString& name) const
{
  // Only "true" in any case counts; a missing attribute gives false.
  return GetAttribute(name).compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;
}

bool TXMLNode::GetBoolAttribute(const QString& name, bool defaultValue) const
{
  const QString value = GetAttribute(name);
  if (value.isEmpty())
    return defaultValue;
  return value.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;
}

int TXMLNode::GetIntAttribute(const QString& name, int defaultValue) const
{
  bool ok = false;
  // Whitespace is trimmed; an empty, missing or non-numeric value gives the default.
  const int value = GetAttribute(name).trimmed().toInt(&ok);
  return ok ? value : defaultValue;
}

double TXMLNode::GetFloatAttribute(const QString& name, double defaultValue) const
{
  double value = defaultValue;
  return TryLocaleStrToFloat(GetAttribute(name), value) ? value : defaultValue;
}

QString TXMLNode::GetStrBetweenBrackets() const
{
  // Takes the node's markup and cuts off the start tag and then the end tag, which is "</" + FName
  // + ">", FName plus 3 characters.
  QString xml = FElement.Xml();
  const qsizetype startEnd = xml.indexOf(u'>');
  xml = startEnd < 0 ? QString() : xml.mid(startEnd + 1);
  // Example: "<a x=\"1\">hi</a>" leaves "hi</a>" after the first ">", and chopping 1 + 3
  // characters leaves "hi"; a self-closing "<a/>" gives an empty string.
  xml.chop(qMin(xml.size(), FName.size() + 3));
  return xml;
}

bool TXMLNode::SetAttribute(const QString& name, const QString& value) const { return FElement.SetAttribute(name, value); }

bool TXMLNode::SetBoolAttribute(const QString& name, bool value) const
{
  // "True" and "False" read back through GetBoolAttribute, which compares case-insensitively.
  return SetAttribute(name, value ? QStringLiteral("True") : QStringLiteral("False"));
}

bool TXMLNode::SetIntAttribute(const QString& name, int value) const { return SetAttribute(name, QString::number(value)); }

bool TXMLNode::SetFloatAttribute(const QString& name, double value) const
{
  // 15 decimals with trailing zeros trimmed, in the process decimal form that GetFloatAttribute
  // reads back.
  return SetAttribute(name, FloatToLocaleStr(value, 15));
}

// --- TXMLDocument ---

MV_DEFINE_CLASS(TXMLDocument)

QString TXMLDocument::Header()
{
  return QStringLiteral("<?xml version=\"%1\" encoding=\"%2\" ?>")
      .arg(QLatin1String(XmlVersion), QLatin1String(XmlEncoding));
}

TXMLDocument::TXMLDocument()
{
  // Installed before any document exists, so the library is initialised and the loader is in place
  // for every later parse.
  InstallEntityLoader();
  FDocument = xmlNewDoc(reinterpret_cast<const xmlChar*>(XmlVersion));
}

TXMLDocument::~TXMLDocument()
{
  // Stack entries go first, then created nodes that were never attached (attached ones belong to a
  // document), then the retired documents and finally the current one.
  qDeleteAll(FStack);
  FStack.clear();
  for (xmlNodePtr node : FCreated)
    if (!node->parent)
      xmlFreeNode(node);
  for (xmlDocPtr doc : FRetired)
    xmlFreeDoc(doc);
  xmlFreeDoc(FDocument);
}

void TXMLDocument::ReplaceDocument(xmlDocPtr doc)
{
  // The old document is retired rather than freed, because stack entries and handles held
  // elsewhere may still point into it.
  if (FDocument)
    FRetired.append(FDocument);
  FDocument = doc;
}

TXMLDOMNode TXMLDocument::DocumentElement() const
{
  return TXMLDOMNode(FDocument ? xmlDocGetRootElement(FDocument) : nullptr);
}

void TXMLDocument::PushRoot()
{
  const TXMLDOMNode root = DocumentElement();
  auto* node = new TXMLNode(root.NodeName());
  node->SetElement(root);
  FStack.append(node);
}

bool TXMLDocument::LoadBytes(const QByteArray& bytes, const QString& fileName)
{
  InstallEntityLoader();
  TParseErrors errors;
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  if (!ctxt)
    throw EXMLParseError(fileName, 0, 0, QStringLiteral("Kein Speicher für den XML-Parser"), XML_ERR_NO_MEMORY);
  // The error collector finds the TParseErrors through the context's _private field.
  ctxt->_private = &errors;
  ctxt->sax->serror = CollectParseError;
  xmlDocPtr doc = nullptr;
  {
    // Entities are substituted, so that a document saved again stands on its
    // own; the refusing loader turns every external one into empty text.
    const TRefuseExternalScope refuse;
    const QByteArray url = QFile::encodeName(fileName);
    // NONET blocks network access, NOENT substitutes entities, and NOWARNING and NOERROR keep
    // libxml2 from printing; an empty file name passes no base URL.
    doc = xmlCtxtReadMemory(ctxt, bytes.constData(), int(bytes.size()), url.isEmpty() ? nullptr : url.constData(),
                            nullptr, XML_PARSE_NONET | XML_PARSE_NOENT | XML_PARSE_NOWARNING | XML_PARSE_NOERROR);
  }
  const bool wellFormed = doc && ctxt->wellFormed;
  // When the handler saw no error, the context's last error is used, and failing that a synthetic
  // "document empty" error.
  if (!wellFormed && !errors.HasError) {
    if (const xmlError* last = xmlCtxtGetLastError(ctxt); last && last->code != 0) {
      errors.Code = last->code;
      errors.Line = last->line;
      errors.Column = last->int2;
      errors.Message = QString::fromUtf8(last->message ? last->message : "").trimmed();
    } else {
      errors.Code = XML_ERR_DOCUMENT_EMPTY;
      errors.Message = QStringLiteral("Das Dokument ist leer oder unvollständig");
    }
  }
  xmlFreeParserCtxt(ctxt);
  // A well-formed document without a root element is rejected too; only a successful parse
  // replaces the current document and pushes its root.
  if (!wellFormed || !xmlDocGetRootElement(doc)) {
    if (doc)
      xmlFreeDoc(doc);
    throw EXMLParseError(fileName, errors.Line, errors.Column, errors.Message, errors.Code);
  }
  ReplaceDocument(doc);
  PushRoot();
  return true;
}

bool TXMLDocument::LoadFromFile(const QString& fileName)
{
  QFile file(fileName);
  if (!file.open(QIODevice::ReadOnly))
    throw EXMLParseError(fileName, 0, 0, QStringLiteral("Die Datei kann nicht gelesen werden: %1").arg(file.errorString()),
                         XML_IO_LOAD_ERROR);
  return LoadBytes(file.readAll(), fileName);
}

bool TXMLDocument::LoadFromResource(const QString& resName, const QString& resType)
{
  return LoadFromResource(QStringLiteral(":/%1/%2").arg(resType, resName));
}

bool TXMLDocument::LoadFromResource(const QString& resourcePath)
{
  QFile resource(resourcePath);
  // Only Qt resource paths (starting with ":") are loaded; an unopenable resource returns false
  // instead of throwing.
  if (!resourcePath.startsWith(u':') || !resource.open(QIODevice::ReadOnly))
    return false;
  QByteArray bytes = resource.readAll();
  // Everything from the first NUL byte on is dropped, so padding after the markup is not parsed.
  const qsizetype zero = bytes.indexOf('\0');
  if (zero >= 0)
    bytes.truncate(zero);
  return LoadBytes(bytes, QString());
}

void TXMLDocument::Clear() { ReplaceDocument(xmlNewDoc(reinterpret_cast<const xmlChar*>(XmlVersion))); }

void TXMLDocument::DefineRootNode(const QString& name)
{
  xmlDocPtr doc = xmlNewDoc(reinterpret_cast<const xmlChar*>(XmlVersion));
  const QByteArray n = Utf8(name);
  xmlNodePtr root = xmlNewDocNode(doc, nullptr, X(n), nullptr);
  xmlDocSetRootElement(doc, root);
  ReplaceDocument(doc);
  PushRoot();
}

QByteArray TXMLDocument::SaveToBytes() const
{
  QByteArray body;
  if (xmlNodePtr root = FDocument ? xmlDocGetRootElement(FDocument) : nullptr) {
    xmlBufferPtr buffer = xmlBufferCreate();
    // Saving in ISO-8859-1 writes characters outside it as numeric
    // character references, so nothing is lost.
    xmlSaveCtxtPtr save = xmlSaveToBuffer(buffer, XmlEncoding, XML_SAVE_FORMAT | XML_SAVE_NO_DECL);
    if (save) {
      xmlSaveTree(save, root);
      xmlSaveClose(save);
    }
    body = QByteArray(reinterpret_cast<const char*>(xmlBufferContent(buffer)), xmlBufferLength(buffer));
    xmlBufferFree(buffer);
  }
  // Line breaks are first collapsed to LF, so the next step turns each into exactly one CR LF and
  // never into CR CR LF.
  body.replace("\r\n", "\n");
  body.replace("\n", "\r\n");
  return Header().toLatin1() + "\r\n" + body;
}

void TXMLDocument::SaveToFile(const QString& fileName) const
{
  // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed save
  // leaves an existing file unchanged.
  QSaveFile file(fileName);
  const QByteArray bytes = SaveToBytes();
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
    throw EFCreateError::ForFile(fileName);
}

TXMLNode* TXMLDocument::GetCurrentNode() const { return FStack.isEmpty() ? nullptr : FStack.last(); }

TXMLDOMNode TXMLDocument::SelectFromCurrent(const QString& path) const
{
  const TXMLNode* current = GetCurrentNode();
  return current ? current->Element().SelectSingleNode(path) : TXMLDOMNode();
}

bool TXMLDocument::SelectNode(const QString& path) { return SelectNode(SelectFromCurrent(path)); }

bool TXMLDocument::SelectNode(const TXMLDOMNode& node)
{
  // A placeholder "NIL" entry is pushed even when nothing is found, so the caller's ReleaseNode
  // still pops the right entry.
  if (node.IsNull()) {
    FStack.append(new TXMLNode(QStringLiteral("NIL")));
    return false;
  }
  auto* entry = new TXMLNode(node.NodeName());
  entry->SetElement(node);
  FStack.append(entry);
  return true;
}

void TXMLDocument::ReleaseNode()
{
  if (!FStack.isEmpty())
    delete FStack.takeLast();
}

void TXMLDocument::CreateNewNode(const QString& name)
{
  const QByteArray n = Utf8(name);
  xmlNodePtr element = xmlNewDocNode(FDocument, nullptr, X(n), nullptr);
  // Recorded so that the destructor can free the node if it is never attached.
  FCreated.append(element);
  auto* entry = new TXMLNode(name);
  entry->SetElement(TXMLDOMNode(element));
  FStack.append(entry);
}

void TXMLDocument::AddNode()
{
  if (FStack.isEmpty())
    return;
  // The top entry is taken off the stack and deleted on return, attached or not; the entry below
  // becomes the parent.
  std::unique_ptr<TXMLNode> top(FStack.takeLast());
  const TXMLNode* parent = GetCurrentNode();
  xmlNodePtr child = top->Element().Handle();
  xmlNodePtr target = parent ? parent->Element().Handle() : nullptr;
  // Refuses a missing node or parent, a node that already has a parent, or a node added to itself.
  if (!child || !target || child->parent || child == target)
    return;
  if (target->doc != child->doc)
    return; // a node of an earlier document cannot move into this one
  xmlAddChild(target, child);
}

// --- element values ---

void TXMLDocument::ReadString(const QString& path, QString& value) const
{
  const TXMLDOMNode node = SelectFromCurrent(path);
  if (!node.IsNull())
    value = node.Text();
}

QString TXMLDocument::ReadString(const QString& path) const
{
  QString value;
  ReadString(path, value);
  return value;
}

void TXMLDocument::ReadInteger(const QString& path, int& value) const
{
  const TXMLDOMNode node = SelectFromCurrent(path);
  if (node.IsNull())
    return;
  bool ok = false;
  // Text that is not a number leaves value unchanged.
  const int v = node.Text().trimmed().toInt(&ok);
  if (ok)
    value = v;
}

int TXMLDocument::ReadInteger(const QString& path) const
{
  int value = 0;
  ReadInteger(path, value);
  return value;
}

void TXMLDocument::ReadBoolean(const QString& path, bool& value) const
{
  const QString text = ReadString(path);
  // Empty or missing text leaves value unchanged; any text other than "true" gives false.
  if (!text.isEmpty())
    value = text.compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0;
}

bool TXMLDocument::ReadBoolean(const QString& path) const
{
  bool value = false;
  ReadBoolean(path, value);
  return value;
}

void TXMLDocument::ReadCurrency(const QString& path, double& value) const
{
  double v = 0;
  // Unlike the other readers, a missing or unreadable value sets 0 rather than leaving value as it
  // was.
  value = TryLocaleStrToFloat(ReadString(path), v) ? v : 0.0;
}

double TXMLDocument::ReadCurrency(const QString& path) const
{
  double value = 0;
  ReadCurrency(path, value);
  return value;
}

void TXMLDocument::ReadDate(const QString& path, TDateTime& value) const
{
  const TXMLDOMNode node = SelectFromCurrent(path);
  if (!node.IsNull())
    value = GetDateFromXMLPattern(node.Text());
}

TDateTime TXMLDocument::ReadDate(const QString& path) const
{
  TDateTime value;
  ReadDate(path, value);
  return value;
}

void TXMLDocument::ReadTime(const QString& path, TDateTime& value) const
{
  const TXMLDOMNode node = SelectFromCurrent(path);
  if (!node.IsNull())
    value = GetTimeFromXMLPattern(node.Text());
}

TDateTime TXMLDocument::ReadTime(const QString& path) const
{
  TDateTime value;
  ReadTime(path, value);
  return value;
}

void TXMLDocument::ReadDateTime(const QString& path, TDateTime& value) const
{
  const TXMLDOMNode node = SelectFromCurrent(path);
  if (node.IsNull())
    return;
  const QString text = node.Text();
  // Only text of exactly 19 characters, the length DateTimeToXMLPattern writes, is parsed; any
  // other length gives an empty TDateTime.
  value = text.size() == 19 ? GetDateTimeFromXMLPattern(text) : TDateTime();
}

TDateTime TXMLDocument::ReadDateTime(const QString& path) const
{
  TDateTime value;
  ReadDateTime(path, value);
  return value;
}

void TXMLDocument::WriteString(const QString& name, const QString& value)
{
  // Push, set text, then attach: AddNode hangs the new element under the entry that was current
  // before CreateNewNode.
  CreateNewNode(name);
  GetCurrentNode()->Element().SetText(value);
  AddNode();
}

void TXMLDocument::WriteInteger(const QString& name, int value) { WriteString(name, QString::number(value)); }

void TXMLDocument::WriteBoolean(const QString& name, bool value)
{
  WriteString(name, value ? QStringLiteral("true") : QStringLiteral("false"));
}

// 4 decimals with trailing zeros trimmed: 12.3456789 becomes "12.3457", and with a comma separator
// "12,3457".
void TXMLDocument::WriteCurrency(const QString& name, double value) { WriteString(name, FloatToLocaleStr(value, 4)); }

void TXMLDocument::WriteDate(const QString& name, TDateTime value) { WriteString(name, DateToXMLPattern(value)); }

void TXMLDocument::WriteDateTime(const QString& name, TDateTime value) { WriteString(name, DateTimeToXMLPattern(value)); }

void TXMLDocument::WriteTime(const QString& name, TDateTime value) { WriteString(name, TimeToXMLPattern(value)); }

// --- free functions ---

QString CreateXMLElementStr(const QString& name) { return CreateXMLOpeningElementStr(name) + CreateXMLClosingElementStr(name); }

QString CreateXMLOpeningElementStr(const QString& name) { return u'<' + name + u'>'; }

QString CreateXMLClosingElementStr(const QString& name) { return QStringLiteral("</") + name + u'>'; }

TDateTime GetDateFromXMLPattern(const QString& text)
{
  const QString t = text.trimmed();
  // Expects the 10-character form YYYY-MM-DD; the separators at positions 4 and 7 are not checked.
  if (t.size() != 10)
    return TDateTime();
  int century = 0, yearInCentury = 0, month = 0, day = 0;
  if (!TryDigits(t, 0, 2, century) || !TryDigits(t, 2, 2, yearInCentury) || !TryDigits(t, 5, 2, month) ||
      !TryDigits(t, 8, 2, day))
    return TDateTime();
  TDateTime result;
  // The year is rebuilt from two 2-digit fields; TryEncodeDate rejects impossible dates and the
  // result is then empty.
  return TryEncodeDate(century * 100 + yearInCentury, month, day, result) ? result : TDateTime();
}

TDateTime GetTimeFromXMLPattern(const QString& text)
{
  const QString t = text.trimmed();
  // Accepts hh:mm:ss (8 characters) or hh:mm:ss.zzz (12), the form TimeToXMLPattern writes;
  // separators are not checked.
  if (t.size() != 8 && t.size() != 12)
    return TDateTime();
  int hour = 0, minute = 0, second = 0, msec = 0;
  if (!TryDigits(t, 0, 2, hour) || !TryDigits(t, 3, 2, minute) || !TryDigits(t, 6, 2, second) ||
      (t.size() == 12 && !TryDigits(t, 9, 3, msec)))
    return TDateTime();
  TDateTime result;
  return TryEncodeTime(hour, minute, second, msec, result) ? result : TDateTime();
}

TDateTime GetDateTimeFromXMLPattern(const QString& text)
{
  const TDateTime date = GetDateFromXMLPattern(text.left(10));
  // The time starts after the 'T' at position 10 and takes 8 characters, so fractional seconds are
  // ignored.
  const TDateTime time = GetTimeFromXMLPattern(text.mid(11, 8));
  return TDateTime(date.Value() + time.Value());
}

QString DateToXMLPattern(TDateTime value)
{
  int year = 0, month = 0, day = 0;
  DecodeDate(value, year, month, day);
  // Zero-padded to YYYY-MM-DD, the form GetDateFromXMLPattern reads.
  return QStringLiteral("%1-%2-%3")
      .arg(year, 4, 10, QChar(u'0'))
      .arg(month, 2, 10, QChar(u'0'))
      .arg(day, 2, 10, QChar(u'0'));
}

QString TimeToXMLPattern(TDateTime value)
{
  int hour = 0, minute = 0, second = 0, msec = 0;
  DecodeTime(value, hour, minute, second, msec);
  return QStringLiteral("%1:%2:%3.%4")
      .arg(hour, 2, 10, QChar(u'0'))
      .arg(minute, 2, 10, QChar(u'0'))
      .arg(second, 2, 10, QChar(u'0'))
      .arg(msec, 3, 10, QChar(u'0'));
}

QString DateTimeToXMLPattern(TDateTime value)
{
  int hour = 0, minute = 0, second = 0, msec = 0;
  DecodeTime(value, hour, minute, second, msec);
  // Seconds only, without milliseconds, giving the 19 characters ReadDateTime requires.
  return DateToXMLPattern(value) + QStringLiteral("T%1:%2:%3")
                                       .arg(hour, 2, 10, QChar(u'0'))
                                       .arg(minute, 2, 10, QChar(u'0'))
                                       .arg(second, 2, 10, QChar(u'0'));
}

bool CheckMSMXLInstallation()
{
  xmlDocPtr doc = xmlNewDoc(reinterpret_cast<const xmlChar*>(XmlVersion));
  // Reports only whether libxml2 can create an empty document; the document is freed at once.
  const bool ok = doc != nullptr;
  xmlFreeDoc(doc);
  return ok;
}
