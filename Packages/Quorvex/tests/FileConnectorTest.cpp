// File output connector on real files.
#include "FileConnectorProperties.h"
#include "FileConnectors.h"
#include "MemIniFile.h"
#include "TestConnectors.h"
#include "TestSupport.h"

#include <QFile>
#include <fcntl.h>
#include <gtest/gtest.h>

namespace {

// Builds a file output connector for fileName. Without a protocol it uses the plain TProtocol
// class, so the bytes given to Broadcast reach the file as they are, as the "AB" expectation
// shows.
std::unique_ptr<TFileOutputConnector> MakeFileConnector(const QString& fileName, const TProtocolClass* protocol = nullptr)
{
  auto c = std::make_unique<TFileOutputConnector>();
  // The static_cast relies on Properties() of a file connector being a TFileConnectorProperties;
  // WriteThroughAndKeys casts it the same way.
  auto* props = static_cast<TFileConnectorProperties*>(c->Properties());
  props->SetFileName(fileName);
  props->SetProtocolClass(protocol ? protocol : TProtocol::StaticClass());
  return c;
}

TEST(FileConnector, WritesFromTheStartOfAnEmptiedFile)
{
  TestSupport::TKeptTempDir dir;
  const QString path = dir.FilePath("out.txt");
  auto c = MakeFileConnector(path);
  c->Open();
  ASSERT_EQ(c->State(), csConnected);
  c->Broadcast(QByteArray("AB"));
  c->Close();
  EXPECT_EQ(TestSupport::ReadFileBytes(path), "AB");
  // Close leaves csDisabled. The state csDisconnected is used instead for an open connector whose
  // writes fail, as WriteErrorShowsInTheState shows.
  EXPECT_EQ(c->State(), csDisabled);

  // Opening again starts an empty file: no old bytes are left behind.
  c->Open();
  c->Broadcast(QByteArray("C"));
  c->Close();
  EXPECT_EQ(TestSupport::ReadFileBytes(path), "C");

  // An existing longer file is emptied too; each framed message is one write.
  QFile old(path);
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("old content that is much longer\r\n");
  old.close();
  // With the recording line-break protocol each Broadcast string is framed with CR LF. Two sends
  // therefore give "Lauf 1\r\nLauf 2\r\n" in place of the longer old text.
  c->Properties()->SetProtocolClass(TRecordingLineBreakProtocol::StaticClass());
  c->Open();
  c->Broadcast(QStringLiteral("Lauf 1"));
  c->Broadcast(QStringLiteral("Lauf 2"));
  c->Close();
  EXPECT_EQ(TestSupport::ReadFileBytes(path), "Lauf 1\r\nLauf 2\r\n");
}

TEST(FileConnector, SecondWriterIsRefusedAndDestroysNothing)
{
  TestSupport::TKeptTempDir dir;
  const QString path = dir.FilePath("shared.txt");
  auto first = MakeFileConnector(path);
  first->Open();
  first->Broadcast(QByteArray("first"));

  auto second = MakeFileConnector(path);
  // The second Open fails while the first connector holds the file. The file still reads "first",
  // so the refused attempt did not empty it.
  second->Open();
  EXPECT_FALSE(second->Active());
  EXPECT_EQ(second->State(), csDisabled);
  EXPECT_EQ(TestSupport::ReadFileBytes(path), "first");

  // Readers are not hindered.
  QFile reader(path);
  ASSERT_TRUE(reader.open(QIODevice::ReadOnly));
  EXPECT_EQ(reader.readAll(), "first");

  first->Close();
  // Once the first writer has closed, the same second connector opens without being rebuilt.
  second->Open();
  EXPECT_TRUE(second->Active());
}

TEST(FileConnector, OpenFailuresLeaveItClosed)
{
  TestSupport::TKeptTempDir dir;
  // Both the null QString and a path below a folder that does not exist must fail to open, and
  // each must leave zero connections behind.
  for (const QString& name : {QString(), dir.FilePath("missing/folder/out.txt")}) {
    auto c = MakeFileConnector(name);
    c->Open();
    EXPECT_FALSE(c->Active()) << name.toStdString();
    EXPECT_EQ(c->State(), csDisabled) << name.toStdString();
    EXPECT_EQ(c->GetConnectionCount(), 0);
  }
}

TEST(FileConnector, WriteErrorShowsInTheState)
{
  // /dev/full refuses every write with "no space left".
  auto c = MakeFileConnector(QStringLiteral("/dev/full"));
  c->Open();
  ASSERT_EQ(c->State(), csConnected);
  c->Broadcast(QByteArray("lost?"));
  // The failed write moves the state to csDisconnected while Active stays true, so the error shows
  // without the connector closing itself.
  EXPECT_EQ(c->State(), csDisconnected);
  EXPECT_TRUE(c->Active());
  // Open on the active connector keeps it as it is (no reopening, no emptying).
  const int handle = c->Handle();
  c->Open();
  EXPECT_EQ(c->Handle(), handle);
  EXPECT_EQ(c->GetConnectionCount(), 1);
  c->Close();
  EXPECT_EQ(c->State(), csDisabled);
}

TEST(FileConnector, WriteThroughAndKeys)
{
  TestSupport::TKeptTempDir dir;
  auto c = MakeFileConnector(dir.FilePath("sync.txt"));
  auto* props = static_cast<TFileConnectorProperties*>(c->Properties());
  c->Open();
  // F_GETFL on the handle shows whether O_DSYNC is set. It is off by default and on after
  // WriteThrough is set and the file is opened again.
  EXPECT_FALSE(fcntl(c->Handle(), F_GETFL) & O_DSYNC);
  c->Close();
  props->SetWriteThrough(true);
  c->Open();
  EXPECT_TRUE(fcntl(c->Handle(), F_GETFL) & O_DSYNC);
  c->Close();

  TMemIniFile ini;
  props->SaveToIniSection(ini, "F");
  // The two shared keys Name and Protocol come first, then the file keys, in this order.
  EXPECT_EQ(ini.ReadSection("F"), (QStringList{"Name", "Protocol", "FileName", "WriteThrough"}));
  // Missing keys keep the current values.
  TMemIniFile partial;
  partial.WriteString("F", "Name", "Anzeige");
  // A section holding only Name changes just the connector name; FileName and WriteThrough keep
  // the values set above.
  props->LoadFromIniSection(partial, "F");
  EXPECT_EQ(props->FileName(), dir.FilePath("sync.txt"));
  EXPECT_TRUE(props->WriteThrough());
  EXPECT_EQ(props->ConnectorName(), "Anzeige");
}

} // namespace
