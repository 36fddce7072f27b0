// The password file: lookup with wildcards and escapes, storing keeps other
// lines, and the file stays private.
#include "PgPassFile.h"
#include "TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

// Lines are host:port:database:user:password; the '#' line is skipped, '*' matches anything, and a
// backslash escapes a colon or a backslash.
TEST(PgPassFileTest, LookupMatchesFieldsWildcardsAndEscapes)
{
  TestSupport::TKeptTempDir tmp;
  const QString name = tmp.FilePath("pgpass");
  QFile f(name);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("# comment\n"
          "db1.example:5432:Rudern:alice:secret1\n"
          "*:5433:*:bob:pa\\:ss\\\\word\n"
          "localhost:5432:Rudern:carol:sockets\n"
          "/tmp/my\\:sock:5432:Rudern:dave:private\n");
  f.close();
  TPgPassFile file(name);
  EXPECT_EQ(file.Lookup("db1.example", 5432, "Rudern", "alice"), "secret1");
  EXPECT_EQ(file.Lookup("db1.example", 5432, "Other", "alice"), "");
  // Bob's line matches any host and database on port 5433, and its password comes back unescaped
  // as pa:ss\word.
  EXPECT_EQ(file.Lookup("anyhost", 5433, "x", "bob"), "pa:ss\\word");
  // A localhost entry matches the socket directory /var/run/postgresql, but, as the last lookup
  // shows, not /tmp/other.
  EXPECT_EQ(file.Lookup("/var/run/postgresql", 5432, "Rudern", "carol"), "sockets");
  // An escaped colon in the host field matches a socket path that contains a colon.
  EXPECT_EQ(file.Lookup("/tmp/my:sock", 5432, "Rudern", "dave"), "private");
  EXPECT_EQ(file.Lookup("/tmp/other", 5432, "Rudern", "carol"), "");
}

TEST(PgPassFileTest, StoreReplacesOnlyItsLineAndKeepsTheFilePrivate)
{
  TestSupport::TKeptTempDir tmp;
  // The sub directory does not exist yet; Store succeeds anyway.
  const QString name = tmp.FilePath("sub/pgpass");
  TPgPassFile file(name);
  ASSERT_TRUE(file.Store("srv", 5432, "Rudern", "alice", "one"));
  ASSERT_TRUE(file.Store("srv", 5432, "Rudern", "bob", "b:1"));
  ASSERT_TRUE(file.Store("srv", 5432, "Rudern", "alice", "two"));
  EXPECT_EQ(file.Lookup("srv", 5432, "Rudern", "alice"), "two");
  EXPECT_EQ(file.Lookup("srv", 5432, "Rudern", "bob"), "b:1");
  // Two lines: the second Store for alice replaced her line instead of adding one.
  EXPECT_EQ(QString::fromUtf8(TestSupport::ReadFileBytes(name)).count('\n'), 2);
  // No read for group or others and no write for others.
  EXPECT_EQ(QFile::permissions(name) & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteOther), 0);
  // After storing an empty password alice finds nothing, and bob's line is untouched.
  ASSERT_TRUE(file.Store("srv", 5432, "Rudern", "alice", ""));
  EXPECT_EQ(file.Lookup("srv", 5432, "Rudern", "alice"), "");
  EXPECT_EQ(file.Lookup("srv", 5432, "Rudern", "bob"), "b:1");
}
