#pragma once
// Free string functions. Character positions count from 1; 0 means "not
// found" (LastChrPos alone answers -1).
#include "CharSet.h"
#include "Classes.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

using TDynStringArray = QStringList;

// An object that carries one text where an object is expected (the Sender of
// the local report request event).
class TStringContainer : public TObject {
  MV_CLASS(TStringContainer, TObject)
public:
  TStringContainer() = default;
  explicit TStringContainer(QString text) : Text(std::move(text)) {}
  QString Text;
};

// Raised when a text resource does not exist.
class EResNotFound : public Exception {
public:
  using Exception::Exception;
};

// --- splitting and joining -------------------------------------------------

// The parts of S between the occurrences of Separator. Empty S or negative
// Limit: no parts; empty Separator: S whole. A leading separator gives an
// empty first part, a trailing one no empty last part ('a|b|' gives a, b;
// 'a||' gives a, ''). Limit above 0: at most Limit parts, the last holding
// the rest. S ends at a zero character.
TDynStringArray Explode(const QString& separator, const QString& s, int limit = 0);
// The parts with Separator between each two.
QString Implode(const QString& separator, const QStringList& parts);
// The words joined by one blank each, then leading blanks and control
// characters removed.
QString ConcatWords(const QStringList& words);
// Item Index (from 1) of S split at Delimiter; empty when there is none.
QString GetCSVItem(const QString& s, int index, QChar delimiter);
int GetCSVItemCount(const QString& s, QChar delimiter);
// Appends Key + Separator + Value.
void AddKeyValuePair(QStringList& list, const QString& key, const QString& value, QChar separator = u'=');
// The value of the first line "Name=..." (name compared without regard to
// case), as string lists look names up; empty when absent.
QString GetKeyValue(const QStringList& list, const QString& key, QChar separator = u'=');
int DynStrArrayCount(const TDynStringArray& a);

// --- numbering, padding, small transformations --------------------------------

// Counts S up in place: a single non-digit character becomes the next
// character ('A' gives 'B', Delta not applied); otherwise the first run of
// digits is replaced by its value + Delta (a text without digits gets 1 +
// Delta appended: 'Lauf' gives 'Lauf2'; 'R09' gives 'R10').
void IncStr(QString& s, int delta = 1);
QString NextNumStr(const QString& s, int delta = 1);
// S left-padded with PadChar to Len characters; unchanged when long enough.
QString PadString(const QString& s, int len, QChar padChar);
QString StringOfString(const QString& s, int count);
QString BracketStr(const QString& s);
QString ReverseStr(const QString& s);
QString RemoveChar(const QString& s, QChar c);
void ReplaceChar(QString& s, QChar oldChar, QChar newChar);
int CharCount(const QString& s, QChar c);
// The number of leading characters in which S1 and S2 agree.
int CountCharMatch(const QString& s1, const QString& s2);
// Position of the last C in S; -1 when C does not occur.
int LastChrPos(QChar c, const QString& s);
// Position of the first Sub in S at or after Start; 0 when none.
int SubStrPos(const QString& sub, const QString& s, int start);
// The characters before / after position Pos; empty when Pos is 0.
QString ExtractLeftPart(const QString& s, int pos);
QString ExtractRightPart(const QString& s, int pos);
// S without its enclosing Quote characters, doubled quotes made single;
// empty when S does not start with Quote.
QString UnQuoteStr(const QString& s, QChar quote);
// The amount as German currency text with two decimals ("1.234,50 €").
QString CurrencyToStr(double value);
// "Ja" or "Nein".
QString GetYesNoStr(bool value);
bool IsDigit(QChar c);
// ASCII letters only.
bool IsAlpha(QChar c);
bool IsAlphaNumeric(QChar c);
// The run of characters of S from Index on that all belong to LegalChars.
QString CopyAllLegalChars(const QString& s, const TCharSet& legalChars, int index);
// Text to the 8-bit code page of files and devices (Windows-1252).
QByteArray WideStringToAnsiString(const QString& w);
// At most MaxChars 16-bit units, each taken as its low byte, up to the first
// unit whose low byte is 0.
QByteArray WideStringToAnsiString(const char16_t* p, int maxChars);
// At most MaxChars bytes up to the first zero byte, as text (Windows-1252).
QString WinAPIConstStrToStr(const char* p, int maxChars);

// --- words ------------------------------------------------------------------

int WordCount(const QString& s, const TCharSet& wordDelims);
int WordPosition(int n, const QString& s, const TCharSet& wordDelims);
QString ExtractWord(int n, const QString& s, const TCharSet& wordDelims);
QString ExtractWordPos(int n, const QString& s, const TCharSet& wordDelims, int& pos);
bool IsWordPresent(const QString& w, const QString& s, const TCharSet& wordDelims);
// Field N where every delimiter ends a field (adjacent ones give empty fields).
QString ExtractDelimited(int n, const QString& s, const TCharSet& delims);
// From Pos up to the next delimiter; Pos moves past it.
QString ExtractSubstr(const QString& s, int& pos, const TCharSet& delims);

// --- text resources ------------------------------------------------------------

// The whole text resource ResName of a package, kept as a Qt resource under
// the package's own prefix (":/<Package>/<ResName>", also with a file
// extension after the name), read as UTF-8. EResNotFound when missing.
QString LoadStringFromResource(const QString& package, const QString& resName);
void LoadStringsFromResource(const QString& package, const QString& resName, QStringList& strings);

// --- string lists kept per user ---------------------------------------------------

// Keeps a string list under Key and ValueName in the per-user store (a
// settings file of its own in the configuration folder). Nothing happens
// when the store cannot be written.
void SaveStringsToRegistry(const QStringList& strings, const QString& key, const QString& valueName);
// Replaces Strings by the stored list; leaves them untouched when there is none.
void LoadStringsFromRegistry(QStringList& strings, const QString& key, const QString& valueName);
// The store's file (for tests and for a "config" given on the command line).
QString StringsStoreFileName();
void SetStringsStoreFileName(const QString& fileName);
