#pragma once
// The regular-expression object (Perl-compatible syntax, over PCRE2).
//
//   TPerlRegEx re;
//   re.SetRegEx(R"((?<bib>\d+)\s+(\d\d:\d\d))");
//   re.SetSubject(line);
//   if (re.Match()) do {
//     use(re.MatchedExpression(), re.SubExpressions(2), re.NamedSubExpression("bib"));
//   } while (re.MatchAgain());
//
// Offsets count characters of the subject from 1, as the string tools do;
// the subject is matched as Unicode text.
#include "Classes.h"

#include <QFlags>
#include <QString>
#include <QStringList>
#include <memory>

// Raised for a pattern that does not compile and for a failed match run
// (such as a match limit hit); the message names the position in the pattern.
class ERegularExpressionError : public Exception {
public:
  using Exception::Exception;
};

enum TPerlRegExOption : unsigned {
  preCaseLess = 0x01,       // letters match without regard to case
  preMultiLine = 0x02,      // "^" and "$" also match at line breaks
  preSingleLine = 0x04,     // "." also matches line breaks
  preExtended = 0x08,       // blanks and #-comments in the pattern are ignored
  preAnchored = 0x10,       // a match must begin where the search begins
  preUnGreedy = 0x20,       // quantifiers are lazy unless followed by "?"
  preNoAutoCapture = 0x40,  // plain parentheses do not capture; named groups still do
};
Q_DECLARE_FLAGS(TPerlRegExOptions, TPerlRegExOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TPerlRegExOptions)

class TPerlRegEx {
public:
  TPerlRegEx();
  explicit TPerlRegEx(const QString& regEx, TPerlRegExOptions options = {});
  ~TPerlRegEx();
  TPerlRegEx(const TPerlRegEx&) = delete;
  TPerlRegEx& operator=(const TPerlRegEx&) = delete;

  const QString& RegEx() const { return FRegEx; }
  void SetRegEx(const QString& regEx);
  TPerlRegExOptions Options() const { return FOptions; }
  void SetOptions(TPerlRegExOptions options);
  const QString& Subject() const { return FSubject; }
  // A new subject; the next Match starts from its beginning.
  void SetSubject(const QString& subject);
  // The replacement text of Replace and ReplaceAll: "\0" or "$0" the whole
  // match, "\1".."\99" or "$1".."$99" a numbered group, "${name}" or
  // "\{name}" a named group, "\\" and "$$" a backslash and a dollar.
  const QString& Replacement() const { return FReplacement; }
  void SetReplacement(const QString& replacement) { FReplacement = replacement; }

  // Compiles the pattern now (Match compiles on demand); raises
  // ERegularExpressionError for a bad pattern.
  void Compile();
  bool Compiled() const;

  // The first match in the subject.
  bool Match();
  // The next match after the previous one; False after the last one (and
  // when Match has not found anything). An empty match is never found twice
  // at the same place.
  bool MatchAgain();
  bool FoundMatch() const { return FFound; }

  // The matched text, its 1-based offset in the subject and its length.
  QString MatchedExpression() const { return SubExpressions(0); }
  int MatchedExpressionOffset() const { return SubExpressionOffsets(0); }
  int MatchedExpressionLength() const { return SubExpressionLengths(0); }
  // Groups of the last match: 0 is the whole match, 1.. the groups in the
  // order of their opening parentheses. A group that did not take part is
  // empty with offset 0 and length 0; so is any index out of range.
  int SubExpressionCount() const;
  QString SubExpressions(int index) const;
  int SubExpressionOffsets(int index) const;
  int SubExpressionLengths(int index) const;
  // The number of the group named Name; -1 when the pattern has no such group.
  int NamedSubExpressionIndex(const QString& name) const;
  // The text of the group named Name in the last match; empty when the
  // pattern has no such group.
  QString NamedSubExpression(const QString& name) const;

  // Replaces the last match in Subject by Replacement (groups put in) and
  // returns the text put in; the next MatchAgain continues after it.
  QString Replace();
  // Replaces every match from the beginning; True when there was one.
  bool ReplaceAll();
  // The Replacement with the last match's groups put in.
  QString ComputeReplacement() const;

  // The pieces of Subject between the matches. Limit 0 means no limit; with
  // Limit above 0 there are at most Limit pieces, the last holding the rest.
  // Empty pieces are kept (also a last one after a match at the end); an
  // empty match at the very start or end splits nothing off.
  QStringList Split(int limit = 0);

  // Escapes every character that has a meaning in a pattern.
  static QString EscapeRegExChars(const QString& text);

private:
  struct TImpl;
  bool Search(qsizetype from, bool notEmptyAtStart);
  void ResetMatch();
  std::unique_ptr<TImpl> FImpl;
  QString FRegEx;
  QString FSubject;
  QString FReplacement;
  TPerlRegExOptions FOptions;
  bool FFound = false;
};
