// Benchmark (not a test) of the database's write paths on the managed local
// database in a fresh temporary folder:
//  - one finish impulse: one Result row upserted and read back, per impulse;
//  - saving 10,000 row objects through a peer list, in batches.
// Prints median and 99th percentile per impulse and rows per second.
//   FennoriaDbBenchmark [impulses]
#include "DbAccess.h"
#include "FennoriaPeer.h"
#include "ManagedLocalDatabase.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

namespace {

// Row object for the benchmark's Club rows. GetTableName is given explicitly because the name
// derived from the class name would not be Club: the naming test derives CompEntry from
// TCompEntryPeer.
class TBenchClubPeer : public TFennoriaPeer {
  MV_CLASS(TBenchClubPeer, TFennoriaPeer)
public:
  QString Name, City;
  // Only these two columns make up the generated INSERT and UPDATE. Unlike the test's club peer,
  // nothing from the base class is added.
  TValueTable GetValueTable() const override
  {
    return {{QStringLiteral("Club_Name"), Name}, {QStringLiteral("Club_City"), City}};
  }
  static QString GetTableName(const TFennoriaPeerClass*) { return QStringLiteral("Club"); }
};
MV_DEFINE_CLASS(TBenchClubPeer)

double Percentile(std::vector<double> v, double p)
{
  std::sort(v.begin(), v.end());
  // Nearest rank, rounded. With 2000 samples and p = 0.99, 0.99 * 1999 + 0.5 = 1979.51 gives index
  // 1979; with p = 0.5 it gives index 1000. The min keeps p above 1 in range, and an empty list
  // yields 0. v is a by-value parameter, so sorting leaves the caller's samples in their order.
  return v.empty() ? 0 : v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

} // namespace

int main(int argc, char** argv)
{
  QCoreApplication app(argc, argv);
  // Never fewer than 10 impulses. A non-numeric argument makes atoi return 0, so it also becomes
  // 10.
  const int impulses = argc > 1 ? std::max(10, atoi(argv[1])) : 2000;
  QTemporaryDir tmp(QStringLiteral("/tmp/mv-bench-XXXXXX"));
  // Only the owner may list or write the folder; group and others may only traverse it.
  QFile::setPermissions(tmp.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                      QFileDevice::ExeGroup | QFileDevice::ExeOther);
  try {
    TManagedLocalDatabase local(tmp.path() + QStringLiteral("/Database"));
    // Initialises and starts the server on first use. Release at the end lets go of it again.
    local.Acquire();
    {
      // The inner scope ends this handle before the connection is removed by name below. Qt
      // expects no QSqlDatabase copies alive at removal.
      QSqlDatabase admin = Db::OpenConnection(local.Params(QStringLiteral("postgres")), QStringLiteral("admin"));
      Db::Exec(admin, TSqlStatement(QStringLiteral("CREATE DATABASE bench TEMPLATE template0 ENCODING 'UTF8' LOCALE_PROVIDER icu "
                                                   "ICU_LOCALE 'de-DE' LOCALE 'C.UTF-8'")));
    }
    Db::RemoveConnection(QStringLiteral("admin"));
    QSqlDatabase db = Db::OpenConnection(local.Params(QStringLiteral("bench")), QStringLiteral("bench"));
    QFile script(QStringLiteral(MEROVANE_BIN_DIR "/Data/SQL/create_database.sql"));
    if (!script.open(QIODevice::ReadOnly))
      throw Exception(QStringLiteral("Schema script missing"));
    {
      // The extension and the schema script run in one transaction, committed only after both
      // succeed.
      TDbTransaction tx(db);
      Db::Exec(db, TSqlStatement(QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext")));
      Db::Exec(db, TSqlStatement(QString::fromUtf8(script.readAll())));
      tx.Commit();
    }
    // One heat with 6 boats.
    auto id = [&](const QString& sql, const QVariantList& v) { return Db::SelectValue(db, TSqlStatement(sql, v)).toInt(); };
    // Each row is created with INSERT ... RETURNING, and the lambda turns the new key into an int.
    // The chain is event, race, heat, then six entries, one per lane with bib number equal to
    // lane.
    const int event = id(QStringLiteral("INSERT INTO Event (Event_Title, Event_StartDate, Event_EndDate) VALUES (?, ?, ?) RETURNING Event_ID"),
                         {QStringLiteral("Bench"), QDate(2024, 6, 1), QDate(2024, 6, 2)});
    const int race = id(QStringLiteral("INSERT INTO Offer (Offer_Event_ID_FK) VALUES (?) RETURNING Offer_ID"), {event});
    const int comp = id(QStringLiteral("INSERT INTO Comp (Comp_Event_ID_FK, Comp_Race_ID_FK) VALUES (?, ?) RETURNING Comp_ID"), {event, race});
    QList<int> ceIds;
    for (int lane = 1; lane <= 6; ++lane) {
      const int entry = id(QStringLiteral("INSERT INTO Entry (Entry_Event_ID_FK, Entry_Race_ID_FK, Entry_Bib) VALUES (?, ?, ?) RETURNING Entry_ID"),
                           {event, race, lane});
      ceIds << id(QStringLiteral("INSERT INTO CompEntries (CE_Comp_ID_FK, CE_Entry_ID_FK, CE_Lane) VALUES (?, ?, ?) RETURNING CE_ID"),
                  {comp, entry, lane});
    }

    // Finish impulses: upsert and read back, one statement each.
    std::vector<double> ms;
    // Reserving up front keeps reallocation out of the timed loop.
    ms.reserve(size_t(impulses));
    // The key (CE, split) repeats every 24 impulses: slot cycles every 6, split cycles 64..67
    // every 24. So only the first 24 impulses insert rows, and every later one takes the DO UPDATE
    // branch.
    const TSqlStatement upsertText(QStringLiteral(
      "INSERT INTO Result (Result_CE_ID_FK, Result_SplitNr, Result_DayTime, Result_NetTime, Result_DisplayValue) "
      "VALUES (?, ?, ?, ?, ?) ON CONFLICT (Result_CE_ID_FK, Result_SplitNr) DO UPDATE SET Result_DayTime = EXCLUDED.Result_DayTime, "
      "Result_NetTime = EXCLUDED.Result_NetTime, Result_DisplayValue = EXCLUDED.Result_DisplayValue"));
    {
    TStatementRunner runner(db);
    for (int i = 0; i < impulses; ++i) {
      QElapsedTimer t;
      // Each timing covers the upsert and the read-back together.
      t.start();
      const int slot = ceIds[i % ceIds.size()];
      TSqlStatement s = upsertText;
      // Example i = 75: slot ceIds[3], split 64 + (12 % 4) = 64, day time 36000750, net time
      // 420075, display "7:15.00".
      s.Values = {slot, 64 + (i / 6) % 4, 36000000 + i * 10, 420000 + i, QStringLiteral("7:%1.00").arg(i % 60)};
      runner.Exec(s);
      QSqlQuery& q = runner.Exec(TSqlStatement(QStringLiteral("SELECT * FROM Result WHERE Result_CE_ID_FK = ? AND Result_SplitNr = ?"),
                                               {slot, 64 + (i / 6) % 4}));
      // A missing row aborts the whole benchmark through the catch below, with exit code 1.
      if (!q.next())
        throw Exception(QStringLiteral("Result row not read back"));
      ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    }
    std::printf("finish impulse (upsert + read back), %d impulses: median %.3f ms, 99th percentile %.3f ms\n", impulses,
                Percentile(ms, 0.5), Percentile(ms, 0.99));

    // 10,000 row objects: inserted in batches of 1,000, then all updated at once.
    const int rows = 10000;
    // Held on the heap so the peers can be destroyed before the connection is removed.
    auto list = std::make_unique<TFennoriaPeerList>();
    QElapsedTimer t;
    t.start();
    // Ten batches of 1000 peers named "Ruderclub 0" to "Ruderclub 9999". Each batch is saved and
    // then dropped, and the timing includes building the peers.
    for (int b = 0; b < rows / 1000; ++b) {
      TFennoriaPeerList batch;
      for (int i = 0; i < 1000; ++i) {
        auto p = TFennoriaPeer::CreateNew<TBenchClubPeer>();
        p->Name = QStringLiteral("Ruderclub %1").arg(b * 1000 + i);
        p->City = QStringLiteral("Stadt");
        batch.Add(std::move(p));
      }
      batch.Save(db);
    }
    const double insertSec = double(t.nsecsElapsed()) / 1e9;
    list->LoadFromSQL(TSqlStatement(QStringLiteral("SELECT * FROM Club")), TBenchClubPeer::StaticClass(), db);
    for (int i = 0; i < list->Count(); ++i) {
      auto* p = list->ItemAs<TBenchClubPeer>(i);
      p->Name += QStringLiteral(" e.V.");
      // Name is assigned directly, which sets no flag. The explicit call marks each peer as
      // changed for the save.
      p->SetIsModified(true);
    }
    // Restarted after loading, so only the single save is timed.
    t.restart();
    list->Save(db);
    const double updateSec = double(t.nsecsElapsed()) / 1e9;
    std::printf("row objects: %d inserted in batches of 1000: %.0f rows/s; %d updated in one save: %.0f rows/s\n", rows,
                rows / insertSec, list->Count(), list->Count() / updateSec);
    // Tear-down order: peers, then the handle, then the named connection, and last the server.
    list.reset();
    db = QSqlDatabase();
    Db::RemoveConnection(QStringLiteral("bench"));
    local.Release();
  } catch (const Exception& e) {
    std::fprintf(stderr, "benchmark failed: %s\n", e.what());
    return 1;
  }
  return 0;
}
