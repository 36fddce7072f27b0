/*
 * Keeps the database schema at RequiredPatchLevel and installs optional database features. When
 * the database module reports a connection, OnDbConnectionOpened calls CheckDbPatchLevel, which
 * reads the 'PatchLevel' row of MetaData and, when it differs, takes a PostgreSQL advisory lock,
 * reads it again and feeds the scripts above that level to ApplyDbPatch. Each script is cut by
 * SplitScript into batches sent inside one transaction. A final read of the level decides the
 * result. Errors pass through ShowError to OnError or to the database module's user interface, and
 * a failed check ends the program with code 1.
 */
#include "RowingDataModuleUnit.h"

#include "FennoriaGlobals.h"
#include "FileTools.h"
#include "Logging.h"
#include "MemIniFile.h"
#include "SportDataModuleUnit.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

TRowingDataModule* RowingDataModule = nullptr;

namespace {

// A function-local static, so the logger is created on first use instead of during static
// initialisation.
const auto& Logger()
{
  static const auto logger = MvLogger("RowingDataModule");
  return logger;
}

// Each "?" stands for exactly one character, so only names shaped like patch_<digit>_<two
// digits>_… match, which is the layout PatchFileLevel reads.
const QString PatchFileMask = QStringLiteral("patch_?_??_*.sql");

// Holds the patch lock of the database for as long as it lives.
class TPatchLock {
public:
  // pg_advisory_lock waits until no other session holds the same key, so a second workstation
  // blocks here until the first one's lock is destroyed.
  explicit TPatchLock(QSqlDatabase db) : FDb(std::move(db))
  {
    Db::Exec(FDb, TSqlStatement(QStringLiteral("SELECT pg_advisory_lock(?)"), {TRowingDataModule::PatchLockKey}));
  }
  // Errors are logged, not rethrown, because the destructor also runs while an exception from the
  // locked block is unwinding.
  ~TPatchLock()
  {
    try {
      Db::Exec(FDb, TSqlStatement(QStringLiteral("SELECT pg_advisory_unlock(?)"), {TRowingDataModule::PatchLockKey}));
    } catch (const EDatabaseError& e) {
      LOG4CXX_WARN(Logger(), "Sperre der Datenbankaktualisierung nicht freigegeben: " << e.Message());
    }
  }
  TPatchLock(const TPatchLock&) = delete;
  TPatchLock& operator=(const TPatchLock&) = delete;

private:
  QSqlDatabase FDb;
};

} // namespace

TRowingDataModule::TRowingDataModule() = default;
TRowingDataModule::~TRowingDataModule() = default;

QString TRowingDataModule::PatchDirectory() const
{
  // An empty FPatchDirectory means that SetPatchDirectory was never called (or was called with
  // ""), and the program's own Data/SQL folder is used.
  return FPatchDirectory.isEmpty() ? AppDirectory + QStringLiteral("Data/SQL/") : FPatchDirectory;
}

QSqlDatabase TRowingDataModule::Connection() const
{
  // A connection set through SetConnection takes precedence. Without one and without a
  // SportDataModule, an invalid QSqlDatabase is returned, which CheckDatabaseFeature rejects.
  if (FConnection.isValid())
    return FConnection;
  if (!SportDataModule)
    return QSqlDatabase();
  return SportDataModule->DBConnection();
}

void TRowingDataModule::ShowError(const QString& text)
{
  // Every error is logged. It is then shown either through OnError or through the database
  // module's UI, never both, and not at all if neither exists.
  LOG4CXX_ERROR(Logger(), text);
  if (OnError)
    OnError(text);
  else if (SportDataModule)
    SportDataModule->UserInterface()->ShowError(text);
}

void TRowingDataModule::Splash(const QString& text)
{
  if (SportDataModule)
    SportDataModule->SplashMessage(text);
}

quint16 TRowingDataModule::ExtractVersion(const QString& text, QChar separator)
{
  // Only the first separator counts: "1.2.3" gives major "1" and minor "2.3", which does not parse
  // and becomes 0.
  const int pos = text.indexOf(separator);
  if (pos < 0)
    return 0;
  auto part = [](const QString& s) {
    bool ok = false;
    const int v = s.trimmed().toInt(&ok);
    // Folds any integer into 0..255, with negatives wrapping too: 300 gives 44, and -1 gives ((-1
    // % 256) + 256) % 256 = 255.
    return ok ? ((v % 256) + 256) % 256 : 0;
  };
  return quint16(part(text.left(pos)) * 256 + part(text.mid(pos + 1)));
}

quint16 TRowingDataModule::PatchFileLevel(const QString& fileName)
{
  // Takes the four characters after "patch_" of the bare file name: "patch_3_24_labels.sql" gives
  // "3_24", then 3 * 256 + 24 = 792.
  return ExtractVersion(QFileInfo(fileName).fileName().mid(6, 4), u'_');
}

QStringList TRowingDataModule::SplitScript(const QStringList& lines)
{
  static const QRegularExpression procedure(QStringLiteral("(CREATE|ALTER) PROCEDURE"));
  QStringList batches;
  QString batch;
  bool inProcedure = false;
  bool inDollarBody = false;
  for (int i = 0; i < lines.size(); ++i) {
    // Lines are trimmed before they are stored, and each is re-joined with "\r\n", so indentation
    // and the file's line endings are not kept.
    const QString line = lines.at(i).trimmed();
    const bool isGo = line == QLatin1String("GO");
    // A "GO" line only ends the batch and is never sent. It must match exactly after trimming, so
    // "go" stays part of the text.
    if (!isGo)
      batch += line + QStringLiteral("\r\n");
    // Set by the first CREATE or ALTER PROCEDURE line and cleared only when a batch ends, so the
    // whole definition stays together until a GO or the end of the script.
    if (procedure.match(line).hasMatch())
      inProcedure = true;
    // A function body between $$ ... $$ holds statements of its own.
    if (line.count(QLatin1String("$$")) % 2 == 1)
      inDollarBody = !inDollarBody;
    // The last line always ends a batch, so a script whose final statement has no ";" and no GO is
    // still sent.
    const bool last = i == lines.size() - 1;
    // A GO ends a batch even inside a procedure or a $$ body. Unlike inProcedure, inDollarBody is
    // not reset here.
    if (isGo || (line.endsWith(u';') && !inProcedure && !inDollarBody) || last) {
      // Batches holding only blank lines are dropped. For example, {"", "  ", "GO"} yields an
      // empty list.
      if (!batch.trimmed().isEmpty())
        batches << batch;
      batch.clear();
      inProcedure = false;
    }
  }
  return batches;
}

int TRowingDataModule::ReadPatchLevel()
{
  try {
    const QVariant v = Db::SelectValue(Connection(), TSqlStatement(QStringLiteral("SELECT MetaData_Value FROM MetaData WHERE MetaData_Key = ?"),
                                                                   {QStringLiteral("PatchLevel")}));
    // A missing 'PatchLevel' row gives an invalid QVariant and therefore level 0, the same as a
    // missing table. A stored "3.24" gives 792.
    return v.isValid() ? ExtractVersion(v.toString(), u'.') : 0;
  } catch (const EDatabaseError& e) {
    if (e.SqlState() == QLatin1String("42P01")) // no MetaData table: a database older than any level
      return 0;
    throw;
  }
}

bool TRowingDataModule::CheckDbPatchLevel(bool retried)
{
  Splash(QStringLiteral("Prüfe Datenbank"));
  // Any mismatch triggers patching, including a database that is newer than RequiredPatchLevel. In
  // that case no script lies above its level, and the second pass returns false.
  if (ReadPatchLevel() == RequiredPatchLevel)
    return true;
  // The retried flag limits the recursion to one patch attempt, so scripts that never raise the
  // level end in false instead of looping.
  if (retried)
    return false;
  Splash(QStringLiteral("Aktualisiere Datenbank"));
  {
    // The lock is held only in this block. It is released before the re-check, so the final read
    // does not keep other workstations waiting.
    TPatchLock lock(Connection());
    // Another workstation may have patched while this one waited.
    const int level = ReadPatchLevel();
    if (level != RequiredPatchLevel)
      ApplyDbPatches(level);
  }
  // Success is judged by reading the level again, not by the return value of ApplyDbPatches. A
  // failed script therefore surfaces as false from this second pass.
  return CheckDbPatchLevel(true);
}

bool TRowingDataModule::ApplyDbPatches(int fromLevel)
{
  QStringList files = ScanDirectory(PatchDirectory(), PatchFileMask, false);
  // The sort ignores case, so "PATCH_3_24_a.sql" runs before "patch_3_24_b.sql". Names within one
  // level run in alphabetical order.
  std::sort(files.begin(), files.end(), [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  for (const QString& file : files) {
    // Only files strictly above fromLevel run: at level 791 (3.23), "patch_3_23_old.sql" is
    // skipped, and both 3.24 files (792) run.
    if (fromLevel < PatchFileLevel(file)) {
      LOG4CXX_INFO(Logger(), "Datenbankaktualisierung " << QFileInfo(file).fileName());
      if (!ApplyDbPatch(file))
        return false;
    }
  }
  return true;
}

bool TRowingDataModule::ApplyDbPatch(const QString& fileName)
{
  QFile f(fileName);
  // This throws an Exception rather than returning false. It escapes ApplyDbPatches and
  // CheckDbPatchLevel, and OnDbConnectionOpened reports it as an unreadable state.
  if (!f.open(QIODevice::ReadOnly))
    throw Exception(QStringLiteral("Die Datei %1 kann nicht gelesen werden").arg(fileName));
  const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
  const QSqlDatabase db = Connection();
  try {
    // Commit is reached only after every batch succeeded. The failing-script test relies on
    // leaving this scope without Commit to undo the batches already sent.
    TDbTransaction tx(db);
    for (const QString& batch : SplitScript(lines))
      Db::Exec(db, TSqlStatement(batch)); // no values: the batch may hold several statements
    tx.Commit();
  } catch (const EDatabaseError& e) {
    // Only database errors become false after the error message. Other exceptions pass through to
    // the caller.
    ShowError(QStringLiteral("Datenbankaktualisierung %1 konnte nicht eingespielt werden: %2.").arg(QFileInfo(fileName).fileName(), e.Message()));
    return false;
  }
  return true;
}

bool TRowingDataModule::CheckDatabaseFeature(const QString& name, bool install, const QString& patchFile)
{
  const QSqlDatabase db = Connection();
  // A closed or absent connection reports the feature as not installed, without trying to install
  // it.
  if (!db.isValid() || !db.isOpen())
    return false;
  const QString key = QStringLiteral("Feature:") + name;
  // The feature name is bound as a parameter, so any quotes or SQL text in the name stay part of
  // the key.
  auto installed = [&] {
    return Db::SelectValue(db, TSqlStatement(QStringLiteral("SELECT COUNT(*) FROM MetaData WHERE MetaData_Key = ? AND MetaData_Value = '1'"),
                                             {key}))
             .toInt() > 0;
  };
  if (installed())
    return true;
  if (!install)
    return false;
  try {
    TPatchLock lock(db);
    // Checked again under the lock, so when two workstations install at once, only the first runs
    // the script.
    if (installed())
      return true; // another workstation was quicker
    TDbTransaction tx(db);
    if (!ApplyDbPatch(patchFile))
      return false;
    // The upsert also turns an existing key with another value into '1', so a later installed()
    // call finds it.
    Db::Exec(db, TSqlStatement(QStringLiteral("INSERT INTO MetaData (MetaData_Key, MetaData_Value) VALUES (?, '1') "
                                              "ON CONFLICT (MetaData_Key) DO UPDATE SET MetaData_Value = '1'"),
                               {key}));
    tx.Commit();
    return true;
  } catch (const Exception& e) {
    // Any Exception, including an unreadable patch file, is rethrown with the feature name added.
    // A database error caught inside ApplyDbPatch instead returns false above.
    throw Exception(QStringLiteral("Datenbank-Feature %1 konnte nicht installiert werden (%2).").arg(name, e.Message()));
  }
}

void TRowingDataModule::OnDbConnectionOpened(TObject*)
{
  TDbUserInterface* ui = SportDataModule ? SportDataModule->UserInterface() : nullptr;
  bool ok = false;
  try {
    // Exceptions from the check end the program in the catch below. A plain false result ends it
    // in the branch after that.
    ok = CheckDbPatchLevel(false);
  } catch (const Exception& e) {
    ShowError(QStringLiteral("Der Stand der Datenbank kann nicht geprüft werden: %1").arg(e.Message()));
    if (ui)
      ui->Terminate(1);
    return;
  }
  if (!ok) {
    ShowError(QStringLiteral("Die Datenbank ist nicht auf dem aktuellsten Stand und kann daher nicht verwendet werden oder die "
                             "verwendete Merovane-Version ist zu alt. Eine Aktualsierung der Datenbank schlug fehl."));
    if (ui)
      ui->Terminate(1);
    return;
  }
  if (SportDataModule && AppIniFile)
    SportDataModule->SetCurrentEventByID(AppIniFile->ReadInteger(QStringLiteral("Event"), QStringLiteral("Last"), -1), true);
}
