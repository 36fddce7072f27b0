/*
 * Parses command-line items against declared arguments. TArgumentParser holds the declarations,
 * and ParseArgs walks the items to fill a TParseResult with switches, "name=value" lines and
 * positional items. Declarations are matched by exact name and action, while the result keys on
 * Dest, which defaults to the name without its prefix. TStringListContainer stores the values as
 * "name=value" lines with case-insensitive lookup. TContainedArgumentParser keeps the latest
 * result itself.
 */
#include "ArgParse.h"

#include <QCoreApplication>

namespace {
// Strips one prefix, so "--config", "-config" and "/config" all give "config". A name without a
// prefix stays as it is.
QString KeyOf(const QString& name)
{
  if (name.startsWith(QStringLiteral("--")))
    return name.mid(2);
  if (name.startsWith(u'-') || name.startsWith(u'/'))
    return name.mid(1);
  return name;
}
} // namespace

// --- TStringListContainer ---

int TStringListContainer::IndexOfName(const QString& name) const
{
  // A line without "=" counts wholly as its name. The first line whose name matches, ignoring
  // case, wins.
  for (int i = 0; i < FLines.size(); ++i) {
    const QString& l = FLines[i];
    const int eq = int(l.indexOf(u'='));
    const QString n = eq < 0 ? l : l.left(eq);
    if (n.compare(name, Qt::CaseInsensitive) == 0)
      return i;
  }
  return -1;
}

QString TStringListContainer::GetValue(const QString& name) const
{
  const int i = IndexOfName(name);
  if (i < 0)
    return {};
  const int eq = int(FLines[i].indexOf(u'='));
  return eq < 0 ? QString() : FLines[i].mid(eq + 1);
}

void TStringListContainer::SetValue(const QString& name, const QString& value)
{
  const QString current = GetValue(name);
  // Joins with a blank when both the old and the new value are non-empty, so "a" then "b" gives
  // "name=a b". An empty result removes the line.
  const QString next = (!current.isEmpty() && !value.isEmpty()) ? current + u' ' + value : value;
  const int i = IndexOfName(name);
  if (next.isEmpty()) {
    if (i >= 0)
      FLines.removeAt(i);
    return;
  }
  if (i >= 0)
    FLines[i] = name + u'=' + next;
  else
    FLines << name + u'=' + next;
}

int TStringListContainer::Add(const QString& name, const QString& value)
{
  // The bare name line is appended first, so SetValue below finds a line for the name and rewrites
  // it in place.
  FLines << name;
  const int index = int(FLines.size()) - 1;
  SetValue(name, value);
  return index;
}

// A name present without a value counts as absent here.
bool TStringListContainer::ContainsKey(const QString& name) const { return !GetValue(name).isEmpty(); }

// --- TParseResult ---

bool TParseResult::GetBoolValue(const QString& name) const { return FSwitches.contains(name, Qt::CaseInsensitive); }

bool TParseResult::HasArgument(const QString& name) const
{
  return GetBoolValue(name) || FValues.ContainsKey(name);
}

QString TParseResult::GetValue(const QString& name) const
{
  // A switch passes this check but has no value line, so the call returns an empty string for it.
  if (!HasArgument(name))
    throw ENoSuchArgument(QStringLiteral("No such argument \"%1\"").arg(name));
  return FValues.GetValue(name);
}

void TParseResult::StoreBool(const QString& name)
{
  // The first occurrence of a Dest wins: once it is a switch or has a value, later items for it
  // are ignored.
  if (!HasArgument(name))
    FSwitches << name;
}

void TParseResult::StoreValue(const QString& name, const QString& value)
{
  // The guard works as in StoreBool, so only the first value given for a Dest is kept and
  // SetValue's joining never applies here.
  if (!HasArgument(name))
    FValues.SetValue(name, value);
}

// --- TArgumentParser ---

TArgumentParser::TArgumentParser(QString description) : FDescription(std::move(description)) {}

TArgumentParser::~TArgumentParser() = default;

void TArgumentParser::AddArgument(const QString& name, TStoreAction action)
{
  // Dest becomes the name without its prefix, for example "config".
  AddArgument(name, KeyOf(name), action);
}

void TArgumentParser::AddArgument(const QString& name, const QString& dest, TStoreAction action)
{
  FArguments.push_back(std::make_unique<TArgument>(name, dest, action));
}

void TArgumentParser::AddArgument(std::unique_ptr<TArgument> argument)
{
  if (argument)
    FArguments.push_back(std::move(argument));
}

bool TArgumentParser::HasArgument(const QString& name, TStoreAction action) const
{
  return Find(name, action) != nullptr;
}

const TArgument* TArgumentParser::Find(const QString& name, TStoreAction action) const
{
  for (const auto& a : FArguments)
    if (a->Name == name && a->Action == action)
      return a.get();
  return nullptr;
}

TArgument* TArgumentParser::GetArgument(const QString& name) const
{
  for (const auto& a : FArguments)
    if (a->Name == name)
      return a.get();
  if (Strict)
    throw ENoMatchArgument(QStringLiteral("No such argument \"%1\"").arg(name));
  return nullptr;
}

TArgument* TArgumentParser::GetArgument(int index) const
{
  return (index >= 0 && index < int(FArguments.size())) ? FArguments[index].get() : nullptr;
}

int TArgumentParser::GetArgumentsCount() const { return int(FArguments.size()); }

std::unique_ptr<TParseResult> TArgumentParser::ParseArgs(const QStringList& items) const
{
  auto result = std::make_unique<TParseResult>();
  for (int i = 0; i < items.size(); ++i) {
    const QString& item = items[i];
    // Any item starting with "-" or "/" is taken as an option. A path such as "/tmp" must
    // therefore be declared, or under Strict it raises EInvalidArgument.
    if (!item.startsWith(u'-') && !item.startsWith(u'/')) {
      result->AddPositional(item);
      continue;
    }
    // Only "--" or a single leading character is removed, so "-config=x" and "--config=x" both
    // give the name "config".
    QString name = item.startsWith(QStringLiteral("--")) ? item.mid(2) : item.mid(1);
    const int eq = int(name.indexOf(u'='));
    if (eq >= 0) {
      const QString value = name.mid(eq + 1);
      name = name.left(eq);
      // The inline "=" form accepts only saStore declarations. A switch given as "--verbose=1" is
      // rejected under Strict and silently skipped otherwise.
      if (const TArgument* a = Find(name, saStore))
        result->StoreValue(a->Dest, value);
      else if (Strict)
        throw EInvalidArgument(QStringLiteral("Invalid argument \"%1\"").arg(name));
      continue;
    }
    // A switch declaration is tried before a value declaration of the same name.
    if (const TArgument* a = Find(name, saBool)) {
      result->StoreBool(a->Dest);
    } else if (const TArgument* a = Find(name, saStore)) {
      // The next item is consumed whatever it looks like, so "-config -v" stores "-v". As the last
      // item, the option throws EParameterMissing even when Strict is off.
      if (i + 1 >= items.size())
        throw EParameterMissing(QStringLiteral("Missing value for \"%1\"").arg(name));
      ++i;
      result->StoreValue(a->Dest, items[i]);
    } else if (Strict) {
      throw EInvalidArgument(QStringLiteral("Invalid argument \"%1\"").arg(name));
    }
  }
  return result;
}

std::unique_ptr<TParseResult> TArgumentParser::ParseArgs() const { return ParseArgs(GetParamStrAsList(false)); }

// --- TContainedArgumentParser ---

void TContainedArgumentParser::Parse() { Parse(GetParamStrAsList(false)); }

void TContainedArgumentParser::Parse(const QStringList& items)
{
  // Resetting first leaves ParseResult nullptr if ParseArgs throws.
  FParseResult.reset();
  FParseResult = ParseArgs(items);
}

QStringList GetParamStrAsList(bool includeProgramName)
{
  QStringList args = QCoreApplication::arguments();
  if (!includeProgramName && !args.isEmpty())
    args.removeFirst();
  return args;
}
