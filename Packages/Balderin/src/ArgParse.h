#pragma once
// The command-line parser: switches, named values and positional items.
// Items are declared without prefix ("config") and given with any of "--",
// "-" or "/" ('--config=x', '-config x', '/noconnect'). Matching items against
// declarations is case-sensitive; lookups in the result are not.
#include "Classes.h"

#include <QStringList>
#include <memory>
#include <vector>

class EInvalidArgument : public Exception {
public:
  using Exception::Exception;
};
class EParameterMissing : public Exception {
public:
  using Exception::Exception;
};
class ENoMatchArgument : public Exception {
public:
  using Exception::Exception;
};
class ENoSuchArgument : public Exception {
public:
  using Exception::Exception;
};

enum TStoreAction { saBool, saStore };

class TArgument {
public:
  TArgument(QString name, QString dest, TStoreAction action)
    : Name(std::move(name)), Dest(std::move(dest)), Action(action)
  {
  }
  QString Name;
  QString Dest;
  TStoreAction Action;
};

// A name=value list whose SetValue joins two non-empty values with a blank.
class TStringListContainer {
public:
  QString GetValue(const QString& name) const;
  void SetValue(const QString& name, const QString& value);
  int Add(const QString& name, const QString& value);
  bool ContainsKey(const QString& name) const;
  const QStringList& Lines() const { return FLines; }

private:
  int IndexOfName(const QString& name) const;
  QStringList FLines;
};

class TParseResult {
public:
  bool GetBoolValue(const QString& name) const;
  bool HasArgument(const QString& name) const;
  QString GetValue(const QString& name) const;
  void StoreBool(const QString& name);
  void StoreValue(const QString& name, const QString& value);

  const TStringListContainer& Values() const { return FValues; }
  const QStringList& Switches() const { return FSwitches; }
  const QStringList& Positional() const { return FPositional; }
  void AddPositional(const QString& item) { FPositional << item; }

private:
  TStringListContainer FValues;
  QStringList FSwitches;
  QStringList FPositional;
};

class TArgumentParser {
public:
  explicit TArgumentParser(QString description);
  virtual ~TArgumentParser();

  void AddArgument(const QString& name, TStoreAction action);
  void AddArgument(const QString& name, const QString& dest, TStoreAction action);
  void AddArgument(std::unique_ptr<TArgument> argument);

  bool HasArgument(const QString& name, TStoreAction action) const;
  // The first declaration named Name; ENoMatchArgument when Strict, else nullptr.
  TArgument* GetArgument(const QString& name) const;
  TArgument* GetArgument(int index) const;
  int GetArgumentsCount() const;

  // Parses the items; the caller owns the result. Without a list: the
  // program's parameters, without the program path.
  std::unique_ptr<TParseResult> ParseArgs(const QStringList& items) const;
  std::unique_ptr<TParseResult> ParseArgs() const;

  const QString& Description() const { return FDescription; }
  bool Strict = true;

private:
  const TArgument* Find(const QString& name, TStoreAction action) const;
  QString FDescription;
  std::vector<std::unique_ptr<TArgument>> FArguments;
};

class TContainedArgumentParser : public TArgumentParser {
public:
  using TArgumentParser::TArgumentParser;
  // Replaces ParseResult with the parse of the program's parameters; on an
  // exception ParseResult stays nullptr and the exception passes on.
  void Parse();
  // For tests and callers that parse a given list.
  void Parse(const QStringList& items);
  TParseResult* ParseResult() const { return FParseResult.get(); }

private:
  std::unique_ptr<TParseResult> FParseResult;
};

// The program's parameters (from 0, the program path, or from 1).
QStringList GetParamStrAsList(bool includeProgramName);
