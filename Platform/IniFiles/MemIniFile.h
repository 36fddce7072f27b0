#pragma once
// The settings file: an INI file held in memory.
//
// - Sections and keys are found without regard to case; the first spelling
//   is kept. Section order and key order are kept as read and as written
//   (a new key goes to the end of its section, a new section to the end).
// - A line "key=value" splits at the first "="; the key is trimmed, the value
//   is kept as it stands (blanks, further "=" signs). Comment lines (";" or
//   "#") and blank lines are kept in place.
// - Booleans are written as 1 and 0; reading takes any integer, non-zero
//   being true (other text gives the default).
// - Nothing is written until UpdateFile(), which replaces the file atomically
//   (a crash before or during it leaves the previous file as it was). The
//   application writes its settings file once, at the very end.
// - Without a file name the object lives only in memory (copies of settings).
#include <QString>
#include <QStringList>
#include <memory>

class TMemIniFile {
public:
  // In memory only: UpdateFile() writes nothing.
  TMemIniFile();
  // Reads FileName; a missing or unreadable file gives empty settings.
  explicit TMemIniFile(const QString& fileName);
  ~TMemIniFile();
  TMemIniFile(const TMemIniFile&) = delete;
  TMemIniFile& operator=(const TMemIniFile&) = delete;

  const QString& FileName() const;
  // True when the file existed when it was read.
  bool FileExisted() const;

  QString ReadString(const QString& section, const QString& ident, const QString& defaultValue) const;
  int ReadInteger(const QString& section, const QString& ident, int defaultValue) const;
  bool ReadBool(const QString& section, const QString& ident, bool defaultValue) const;
  double ReadFloat(const QString& section, const QString& ident, double defaultValue) const;

  void WriteString(const QString& section, const QString& ident, const QString& value);
  void WriteInteger(const QString& section, const QString& ident, int value);
  void WriteBool(const QString& section, const QString& ident, bool value);
  void WriteFloat(const QString& section, const QString& ident, double value);

  bool SectionExists(const QString& section) const;
  bool ValueExists(const QString& section, const QString& ident) const;
  // Keys of Section in order.
  QStringList ReadSection(const QString& section) const;
  // Names of all sections in order.
  QStringList ReadSections() const;
  // "key=value" lines of Section in order.
  QStringList ReadSectionValues(const QString& section) const;

  void DeleteKey(const QString& section, const QString& ident);
  void EraseSection(const QString& section);
  void Clear();

  // The whole content as lines of INI text, and replacing it from such lines
  // (used to copy settings through an in-memory file).
  QStringList GetStrings() const;
  void SetStrings(const QStringList& lines);

  // True when something changed since the file was read or written.
  bool Modified() const;
  // Writes the content to FileName now, atomically. False (with LastError())
  // when it cannot; the object keeps its content. A memory-only object
  // writes nothing and answers true.
  bool UpdateFile();
  QString LastError() const;
  // Points the object at another file; Reload reads that file's content.
  void Rename(const QString& fileName, bool reload);

private:
  struct TData;
  std::unique_ptr<TData> d;
  void Load();
};
