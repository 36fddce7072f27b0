// The throwaway cluster of the "pg" fixture answers a real query, and compares
// and sorts text the way the regatta database is set up to (UTF-8, ICU de-DE,
// citext for case-blind equality).
#include "TestSupport.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

// Registers a connection under its own name without opening it. The caller opens it and later
// removes the name with QSqlDatabase::removeDatabase.
QSqlDatabase Connect(const QString& name, const QString& database)
{
  const auto server = TestSupport::TPgTestServer::FromEnvironment();
  auto db = QSqlDatabase::addDatabase("QPSQL", name);
  db.setHostName(server.Host);
  db.setPort(server.Port);
  db.setUserName(server.User);
  db.setDatabaseName(database);
  return db;
}

} // namespace

TEST(PgTestCluster, AnswersARealQuery)
{
  const auto server = TestSupport::TPgTestServer::FromEnvironment();
  ASSERT_TRUE(server.IsAvailable()) << "the pg fixture did not set MEROVANE_TEST_PGHOST";
  {
    auto db = Connect("pgtest", "postgres");
    ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();

    QSqlQuery q(db);
    ASSERT_TRUE(q.exec("DROP DATABASE IF EXISTS pgfixture_check")) << q.lastError().text().toStdString();
    // template0 lets the new database take an encoding and ICU locale that differ from the
    // cluster's default template.
    ASSERT_TRUE(q.exec("CREATE DATABASE pgfixture_check TEMPLATE template0 ENCODING 'UTF8' "
                       "LOCALE_PROVIDER icu ICU_LOCALE 'de-DE' LOCALE 'C.UTF-8'"))
      << q.lastError().text().toStdString();
    db.close();
  }
  // Called after the block, once the connection object is gone, since Qt warns when a connection
  // still in use is removed.
  QSqlDatabase::removeDatabase("pgtest");
  {
    auto db = Connect("pgcheck", "pgfixture_check");
    ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
    QSqlQuery q(db);
    // The citext type only exists once the extension is created in this database.
    ASSERT_TRUE(q.exec("CREATE EXTENSION IF NOT EXISTS citext")) << q.lastError().text().toStdString();
    ASSERT_TRUE(q.exec("CREATE TABLE Club (Club_Name citext)"));
    q.prepare("INSERT INTO Club VALUES (?), (?), (?)");
    q.addBindValue(QString::fromUtf8("Zander"));
    q.addBindValue(QString::fromUtf8("Ärger"));
    q.addBindValue(QString::fromUtf8("Müller"));
    ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();

    // COLLATE "default" sorts by the database's ICU de-DE collation, so the umlaut word sorts
    // among the A's, before M and Z.
    ASSERT_TRUE(q.exec("SELECT Club_Name FROM Club ORDER BY Club_Name COLLATE \"default\""));
    QStringList order;
    while (q.next())
      order << q.value(0).toString();
    EXPECT_EQ(order, QStringList({QString::fromUtf8("Ärger"), QString::fromUtf8("Müller"), "Zander"}));

    // citext compares case-blind, so the upper-case spelling finds exactly the one stored row.
    q.prepare("SELECT COUNT(*) FROM Club WHERE Club_Name = ?");
    q.addBindValue(QString::fromUtf8("MÜLLER"));
    ASSERT_TRUE(q.exec() && q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    db.close();
  }
  QSqlDatabase::removeDatabase("pgcheck");
}
