// Statements, batches and the transaction guard against the real server.
#include "DbAccess.h"
#include "DbTestFixture.h"

#include <QDate>

using DbTest::TSchemaTest;

namespace {

// Counts the Club rows, to see what a statement or batch left behind.
int CountClubs(const QSqlDatabase& db)
{
  return Db::SelectValue(db, TSqlStatement("SELECT COUNT(*) FROM Club")).toInt();
}

} // namespace

// Each test runs on its own database, cloned from the schema template and dropped afterwards.
class DbAccessTest : public TSchemaTest {};

TEST_F(DbAccessTest, BoundValuesKeepQuotesUmlautsAndPercentAsText)
{
  // Quotes, a semicolon followed by a second statement, a percent sign and a question mark, passed
  // as plain values. Bound this way they must be stored unchanged, and the '?' inside a value must
  // not count as a placeholder.
  const QStringList names = {QStringLiteral("O'Brien \"Quote\""), QStringLiteral("Müller; DROP TABLE Club; --"),
                             QStringLiteral("100% Rudern"), QStringLiteral("Zweite ? Frage")};
  for (const QString& n : names)
    Db::Exec(Db, TSqlStatement("INSERT INTO Club (Club_Name) VALUES (?)", {n}));
  const QStringList stored = Db::SelectColumn(Db, TSqlStatement("SELECT Club_Name FROM Club ORDER BY Club_ID"));
  EXPECT_EQ(stored, names);
  // The lower-case search text matches the stored name, because equality ignores case in this
  // schema.
  EXPECT_EQ(Db::SelectValue(Db, TSqlStatement("SELECT COUNT(*) FROM Club WHERE Club_Name = ?", {QStringLiteral("100% rudern")})).toInt(), 1);
  EXPECT_EQ(CountClubs(Db), 4) << "the text after \";\" ran as a statement";
}

TEST_F(DbAccessTest, TextComparesWithoutCaseAndSortsInGermanOrder)
{
  for (const char* n : {"Zander", "MÜLLER", "Ärger", "abel"})
    Db::Exec(Db, TSqlStatement("INSERT INTO Club (Club_Name) VALUES (?)", {QString::fromUtf8(n)}));
  // Equality and LIKE both ignore case, umlauts included: "müller" finds "MÜLLER".
  EXPECT_EQ(Db::SelectValue(Db, TSqlStatement("SELECT COUNT(*) FROM Club WHERE Club_Name = ?", {QStringLiteral("müller")})).toInt(), 1);
  EXPECT_EQ(Db::SelectValue(Db, TSqlStatement("SELECT COUNT(*) FROM Club WHERE Club_Name LIKE ?", {QStringLiteral("mü%")})).toInt(), 1);
  // With the de-DE ICU collation of the test database, Ä sorts next to A and case does not split
  // the order.
  const QStringList order = Db::SelectColumn(Db, TSqlStatement("SELECT Club_Name FROM Club ORDER BY Club_Name COLLATE \"default\""));
  EXPECT_EQ(order, QStringList({"abel", QString::fromUtf8("Ärger"), QString::fromUtf8("MÜLLER"), "Zander"}));
}

TEST_F(DbAccessTest, FailedStatementRaisesWithSqlStateAndStatement)
{
  try {
    Db::Exec(Db, TSqlStatement("SELECT * FROM NoSuchTable WHERE x = ?", {1}));
    FAIL() << "no exception";
  } catch (const EDatabaseError& e) {
    EXPECT_EQ(e.SqlState(), "42P01");
    EXPECT_TRUE(e.Statement().contains("NoSuchTable"));
    EXPECT_TRUE(e.Message().contains("nosuchtable", Qt::CaseInsensitive)) << e.what();
    // A missing table is an ordinary failure, not a connection loss, so a query worker would not
    // reconnect because of it.
    EXPECT_FALSE(e.IsConnectionLoss());
  }
  // Unique key: the second nation with the same code is refused.
  EXPECT_THROW(Db::Exec(Db, TSqlStatement("INSERT INTO Nation (Nation_IOC_Code, Nation_Name) VALUES (?, ?)", {"ger", "x"})),
               EDatabaseError);
}

TEST_F(DbAccessTest, BatchIsAllOrNothing)
{
  const TSqlBatch good = {TSqlStatement("INSERT INTO Club (Club_Name) VALUES (?)", {"A"}),
                          TSqlStatement("INSERT INTO Club (Club_Name) VALUES (?)", {"B"}),
                          TSqlStatement("UPDATE Club SET Club_City = ? WHERE Club_Name = ?", {"Essen", "A"})};
  // Three statements of one row each give 3.
  EXPECT_EQ(Db::ExecBatch(Db, good), 3);
  EXPECT_EQ(CountClubs(Db), 2);

  const TSqlBatch bad = {TSqlStatement("INSERT INTO Club (Club_Name) VALUES (?)", {"C"}),
                         TSqlStatement("INSERT INTO Club (Club_Name) VALUES (?)", {QVariant()})}; // NOT NULL
  // The second insert breaks NOT NULL, so the whole batch is undone, the insert of "C" included.
  EXPECT_THROW(Db::ExecBatch(Db, bad), EDatabaseError);
  EXPECT_EQ(CountClubs(Db), 2) << "the first statement of the failed batch stayed";
  // The connection is usable again afterwards.
  EXPECT_EQ(Db::ExecRowsAffected(Db, TSqlStatement("DELETE FROM Club WHERE Club_Name = ?", {"B"})), 1);
}

TEST_F(DbAccessTest, TransactionGuardRollsBackUnlessCommittedAndNestsWithSavepoints)
{
  {
    // Leaving the scope without Commit() rolls the insert back.
    TDbTransaction tx(Db);
    Db::Exec(Db, TSqlStatement("INSERT INTO Club (Club_Name) VALUES (?)", {"lost"}));
  }
  EXPECT_EQ(CountClubs(Db), 0);

  {
    TDbTransaction outer(Db);
    Db::Exec(Db, TSqlStatement("INSERT INTO Club (Club_Name) VALUES (?)", {"kept"}));
    try {
      // The inner guard nests inside the outer transaction. Its failure rolls back only "inner",
      // and the "kept" insert of the outer transaction survives.
      TDbTransaction inner(Db);
      Db::Exec(Db, TSqlStatement("INSERT INTO Club (Club_Name) VALUES (?)", {"inner"}));
      Db::Exec(Db, TSqlStatement("INSERT INTO Club (Club_Name) VALUES (?)", {QVariant()}));
      inner.Commit();
    } catch (const EDatabaseError&) {
    }
    outer.Commit();
  }
  EXPECT_EQ(Db::SelectColumn(Db, TSqlStatement("SELECT Club_Name FROM Club")), QStringList({"kept"}));
}

TEST_F(DbAccessTest, DatesAndNullsTravelAsValues)
{
  // Milliseconds are included to check that the time keeps sub-second precision on the way
  // through.
  const QDateTime start(QDate(2024, 6, 1), QTime(9, 5, 7, 5));
  Db::Exec(Db, TSqlStatement("INSERT INTO Event (Event_Title, Event_StartDate, Event_EndDate, Event_SubTitle) VALUES (?, ?, ?, ?)",
                             {"Regatta", start, QDate(2024, 6, 2), QVariant()}));
  const QSqlRecord r = Db::SelectRow(Db, TSqlStatement("SELECT * FROM Event"));
  EXPECT_EQ(r.value("Event_StartDate").toDateTime(), start);
  EXPECT_EQ(r.value("Event_EndDate").toDate(), QDate(2024, 6, 2));
  EXPECT_TRUE(r.isNull("Event_SubTitle"));
  // Event_UUID was not inserted; the schema fills it with a value that begins with a brace.
  EXPECT_TRUE(r.value("Event_UUID").toString().startsWith('{'));
}

TEST_F(DbAccessTest, CheckedIdentifierAcceptsOnlyListedNames)
{
  const QStringList allowed = {"Club", "Athlet"};
  // The lookup ignores case and returns the spelling from the list; any other name throws.
  EXPECT_EQ(Db::CheckedIdentifier("club", allowed), "Club");
  EXPECT_THROW(Db::CheckedIdentifier("Club; DROP TABLE Athlet", allowed), EDatabaseError);
}

TEST(DbConnectionTest, WrongPasswordOrDatabaseFailsWithTheServersMessage)
{
  TDbConnectionParams p = DbTest::ServerParams(QStringLiteral("no_such_database_here"));
  try {
    Db::OpenConnection(p, QStringLiteral("bad"));
    FAIL() << "opened";
  } catch (const EDatabaseError& e) {
    EXPECT_TRUE(e.Message().contains("no_such_database_here")) << e.what();
  }
  // The failed connection is still removed by name, so it does not stay registered.
  Db::RemoveConnection(QStringLiteral("bad"));
}

TEST(DbConnectionTest, EncryptedMeansVerifyFullWithTheCaFile)
{
  TDbConnectionParams p;
  p.Server = "db.regatta.example";
  p.Encrypted = true;
  p.CAFile = "/etc/merovane/ca.pem";
  // ConnectOptions() joins the options with ';', so they are checked one by one.
  const QStringList opts = p.ConnectOptions().split(';');
  EXPECT_TRUE(opts.contains("sslmode=verify-full"));
  EXPECT_TRUE(opts.contains("sslrootcert=/etc/merovane/ca.pem"));
  p.Encrypted = false;
  EXPECT_FALSE(p.ConnectOptions().contains("verify-full"));
  // Here, with Password empty, the option string carries no password entry.
  EXPECT_FALSE(p.ConnectOptions().contains("password"));
}
