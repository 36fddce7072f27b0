/*
 * Replaces "%name%" variables in texts with values from the variable plug-in classes of a
 * registry. ReplaceText finds each delimited name and passes it in lower case to a lookup
 * callback. TVariableParser::Parse routes that callback to the virtual GetVarValue.
 * TVariableFastParser answers from a sorted alias table that InitParsing must build first.
 * ReplaceVariables uses GetVariableValue, which walks the registry in order on every name.
 */
#include "Variables.h"

#include <algorithm>
#include <functional>

TPlugIns* ApplicationVariables = nullptr;

// --- TVariablePlugIn ---

QStringList TVariablePlugInClass::Aliases() const
{
  const QString names = VariableNames();
  if (names.isEmpty())
    return {};
  // Splits only at CR LF, so a lone LF stays inside an alias, and a trailing CR LF adds an empty
  // alias: "A\r\nB\r\n" gives "A", "B" and "".
  return names.split(QStringLiteral("\r\n"));
}

bool TVariablePlugInClass::IsVariable(const QString& name) const
{
  // Only the alias is lowered, so a caller passing "PageNumber" never matches; ReplaceText always
  // passes lower-case names.
  for (const QString& alias : Aliases())
    if (alias.toLower() == name)
      return true;
  return false;
}

bool TVariablePlugInClass::DefaultSupportsInfoObject(TObject* infoObject) const
{
  const TClass* need = NeedInfoClass();
  // A class that needs no information object gets false here, so it never supports one through
  // this default.
  return need && infoObject && infoObject->InheritsFrom(need);
}

MV_DEFINE_CLASS(TVariablePlugIn)

// --- replacement ---

namespace {

using TLookup = std::function<void(const QString& name, QString& value, bool& found)>;

bool IsVariableNameChar(QChar c)
{
  return c.isLetterOrNumber() || c == u'.' || c == u'_';
}

bool IsVariableName(QStringView name)
{
  // An empty name is rejected, so "%%" can never count as a variable.
  return !name.isEmpty() && std::all_of(name.begin(), name.end(), IsVariableNameChar);
}

QString ReplaceText(const QString& text, bool keepUnknown, const TLookup& lookup)
{
  const QChar delimiter(VariableDelimiter);
  const QString pair = QString(2, delimiter);
  QString result = text;
  // With no delimiter at all the scan is skipped, and the final "%%" collapse then finds nothing
  // to change.
  qsizetype i = text.indexOf(delimiter);
  if (i >= 0) {
    // Scan the input text; replacements act on the whole result.
    while (i < text.size()) {
      if (text.at(i) != delimiter) {
        ++i;
        continue;
      }
      // The search starts one past the opening "%", so j is the nearest possible closing
      // delimiter.
      const qsizetype j = text.indexOf(delimiter, i + 1);
      // Both characters are skipped, so the second "%" of "%%" cannot open a name.
      if (j == i + 1) { // "%%": not a variable
        i += 2;
        continue;
      }
      // With no closing "%" left, every remaining "%" is text, and the scan just walks to the end.
      if (j < 0) {
        ++i;
        continue;
      }
      const QStringView between = QStringView(text).mid(i + 1, j - i - 1);
      // In "50% von %PageNumber%" the "%" after 50 encloses " von ", which holds spaces, so it is
      // skipped by one character and the next "%" opens "PageNumber".
      if (!IsVariableName(between)) {
        // A lone "%" (as in "50% von ...") is text, not the start of a name.
        ++i;
        continue;
      }
      const QString name = between.toString().toLower();
      QString value;
      bool found = false;
      lookup(name, value, found);
      if (!found && keepUnknown)
        value = delimiter + name + delimiter;
      // Replaces every occurrence in the result case-insensitively, so "%PageNumber%" and
      // "%PAGENUMBER%" change together; a later occurrence in text is still looked up, but its
      // replacement no longer finds anything.
      result.replace(delimiter + name + delimiter, value, Qt::CaseInsensitive);
      // The scan resumes after the closing delimiter, so that "%" is never taken as the start of
      // the next name.
      i = j + 1;
    }
  }
  // Runs over the whole result, values inserted above included.
  result.replace(pair, QString(delimiter));
  return result;
}

} // namespace

// --- TVariableParser ---

MV_DEFINE_CLASS(TVariableParser)

TVariableParser::TVariableParser(const TPlugIns* plugIns) : FPlugIns(plugIns) {}

TVariableParser::~TVariableParser() = default;

void TVariableParser::GetVarValue(const QString&, TObject*, QString& value, bool&)
{
  // Found is left untouched, so with keepUnknown the base parser never keeps a variable; every one
  // becomes "?".
  value = QStringLiteral("?");
}

QString TVariableParser::Parse(const QString& text, TObject* infoObject, bool keepUnknown)
{
  return ReplaceText(text, keepUnknown, [this, infoObject](const QString& name, QString& value, bool& found) {
    GetVarValue(name, infoObject, value, found);
  });
}

// --- TVariableFastParser ---

MV_DEFINE_CLASS(TVariableFastParser)

TVariableFastParser::TVariableFastParser(const TPlugIns* plugIns) : TVariableParser(plugIns) {}

void TVariableFastParser::InitParsing()
{
  // Rebuilt from scratch; with no registry the table stays empty and every lookup reports not
  // found.
  FTable.clear();
  if (!FPlugIns)
    return;
  for (const TPlugInClass* cls : *FPlugIns) {
    if (!cls || !cls->InheritsFrom(TVariablePlugIn::StaticClass()))
      continue;
    const auto* variable = dynamic_cast<const TVariablePlugInClass*>(cls);
    if (!variable)
      continue;
    for (const QString& alias : variable->Aliases())
      FTable.append({alias.toLower(), variable});
  }
  // The stable sort keeps registry order among equal aliases, so the binary search below lands on
  // the class registered first.
  std::stable_sort(FTable.begin(), FTable.end(),
                   [](const auto& a, const auto& b) { return a.first.compare(b.first, Qt::CaseInsensitive) < 0; });
}

void TVariableFastParser::GetVarValue(const QString& name, TObject* infoObject, QString& value, bool& found)
{
  value.clear();
  found = false;
  // Needs the table to be sorted with this same case-insensitive comparison, which InitParsing
  // provides.
  const auto it = std::lower_bound(FTable.begin(), FTable.end(), name, [](const auto& entry, const QString& key) {
    return entry.first.compare(key, Qt::CaseInsensitive) < 0;
  });
  if (it == FTable.end() || it->first.compare(name, Qt::CaseInsensitive) != 0)
    return;
  // Only the first entry with this alias is consulted; if it rejects infoObject, found stays false
  // even when a later entry with the same alias would accept it.
  if (it->second->SupportsInfoObject(infoObject)) {
    value = it->second->ResolveVariable(infoObject);
    found = true;
  }
}

// --- free functions ---

void GetVariableValue(const TPlugIns* plugIns, TObject* infoObject, const QString& name, QString& value)
{
  // Cleared first, so a name no class answers, or a class that rejects the object, yields an empty
  // value.
  value.clear();
  if (!plugIns)
    return;
  for (const TPlugInClass* cls : *plugIns) {
    if (!cls || !cls->InheritsFrom(TVariablePlugIn::StaticClass()))
      continue;
    const auto* variable = dynamic_cast<const TVariablePlugInClass*>(cls);
    if (!variable || !variable->IsVariable(name))
      continue;
    // A class needing an information object is resolved only for an object it supports; one
    // needing none always gets nullptr, whatever infoObject is.
    if (variable->NeedInfoClass()) {
      if (variable->SupportsInfoObject(infoObject))
        value = variable->ResolveVariable(infoObject);
    } else {
      value = variable->ResolveVariable(nullptr);
    }
    // The first class that answers decides, even when it left value empty.
    return;
  }
}

QString ReplaceVariables(const TPlugIns* plugIns, TObject* infoObject, const QString& text)
{
  // Found is never set, so unknown variables become the empty value GetVariableValue left.
  return ReplaceText(text, false, [plugIns, infoObject](const QString& name, QString& value, bool&) {
    GetVariableValue(plugIns, infoObject, name, value);
  });
}
