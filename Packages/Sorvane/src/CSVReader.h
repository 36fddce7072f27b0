#pragma once
// An event-driven reader of character-separated text: for every line it
// raises OnRecordBegin (which may skip the line), OnField per field and
// OnRecordEnd. The text is 8-bit (Windows-1252).
//
// Splitting is deliberately simple: a field that starts with the quote
// character is unquoted (doubled quotes become one), but quotes do not
// protect separators, so a separator inside quotes still ends the field.
#include "Classes.h"
#include "Events.h"

class QIODevice;

enum TCSVLineEnd { lrNone, leCRLF, leCR, leLF };
enum TCSVQuoteType { qtNone, qtSingle, qtDouble };
enum TCSVReaderState { rsNone, rsIdle, rsProcessing };

// (Sender, LineNumber, var CanProcess)
using TCSVRecordBeginNotify = TMethodEvent<TObject*, int, bool&>;
// (Sender, Value, LineNumber, FieldNumber from 0)
using TCSVFieldNotify = TMethodEvent<TObject*, const QString&, int, int>;
// (Sender, LineNumber)
using TCSVRecordEndNotify = TMethodEvent<TObject*, int>;

class TCSVReader : public TObject {
  MV_CLASS(TCSVReader, TObject)
public:
  TCSVReader();

  // With InMemory the whole file is read first; otherwise it is read from
  // the open file. A file that cannot be opened raises EFOpenError.
  void ReadFromFile(const QString& fileName, bool inMemory);
  // Reads from the stream's current position to its end.
  virtual void ReadFromStream(QIODevice* stream);

  QChar FieldSeparator() const { return FFieldSeparator; }
  void SetFieldSeparator(QChar value) { FFieldSeparator = value; }
  TCSVLineEnd LineEnd() const { return FLineEnd; }
  void SetLineEnd(TCSVLineEnd value) { FLineEnd = value; }
  TCSVQuoteType QuoteType() const { return FQuoteType; }
  void SetQuoteType(TCSVQuoteType value) { FQuoteType = value; }
  // The line being read (from 1).
  int LineNumber() const { return FLineNumber; }

  TCSVRecordBeginNotify OnRecordBegin;
  TCSVFieldNotify OnField;
  TCSVRecordEndNotify OnRecordEnd;

private:
  void ProcessLine(const QByteArray& line);

  int FLineNumber = 1;
  TCSVQuoteType FQuoteType = qtNone;
  QChar FFieldSeparator = u';';
  TCSVLineEnd FLineEnd = leCRLF;
};
