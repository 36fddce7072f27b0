// Framing of the line and chunk protocols: every case is fed whole, split at
// every position, and byte by byte, and must give the same lines.
#include "ChunkProtocol.h"
#include "TestConnectors.h"

#include <gtest/gtest.h>

namespace {

// Feeds Input to the protocol in pieces cut at the given positions.
template <class P>
void Feed(P& protocol, const QByteArray& input, const QList<int>& cuts)
{
  // from marks where the next piece starts, and each cut ends a piece. Cuts {2,5} on 7 bytes feed
  // [0,2), [2,5) and then [5,7). Cuts must rise and lie inside the input; an empty list feeds the
  // whole input in one call.
  int from = 0;
  for (int cut : cuts) {
    protocol.ProcessData(input.constData() + from, quint32(cut - from));
    from = cut;
  }
  // The rest after the last cut is fed only when there is some, so an empty rest never reaches
  // ProcessData.
  if (from < input.size())
    protocol.ProcessData(input.constData() + from, quint32(input.size() - from));
}

// Every way of feeding Input: whole, in two pieces at each position, byte by byte.
QList<QList<int>> AllSplits(const QByteArray& input)
{
  // The list starts with the empty list (whole input), adds one cut at each inner position, and
  // ends with every inner position (byte by byte). For "A\r\n" that gives {}, {1}, {2} and {1,2}.
  // A one-byte input gives {} twice, so it is fed whole twice.
  QList<QList<int>> splits{{}};
  for (int i = 1; i < input.size(); ++i)
    splits.append(QList<int>{i});
  QList<int> bytes;
  for (int i = 1; i < input.size(); ++i)
    bytes.append(i);
  splits.append(bytes);
  return splits;
}

// One framing case: the raw input, the lines expected in order, and the bytes the protocol must
// still hold afterwards.
struct TLineCase {
  const char* Name;
  QByteArray Input;
  QList<QByteArray> Lines;
  QByteArray Kept; // left in the receive buffer
};

// Joins the cut positions with commas for the failure message; the whole-input split shows as an
// empty string.
QString Describe(const QList<int>& cuts)
{
  QStringList parts;
  for (int c : cuts)
    parts << QString::number(c);
  return parts.join(',');
}

TEST(LineBreakProtocol, LinesInEverySplit)
{
  // CR, LF and CR LF each end one line. "\r\r" gives an empty line, and so does "\n\r", because
  // only CR followed by LF counts as a single terminator.
  const QList<TLineCase> cases = {
    {"CR LF", "A\r\nB\r\n", {"A", "B"}, ""},
    {"LF only", "A\nB\nC\n", {"A", "B", "C"}, ""},
    {"CR then unfinished", "A\rB", {"A"}, "B"},
    {"double CR gives an empty line", "A\r\rB\r", {"A", "", "B"}, ""},
    {"LF before a later CR ends its own line", "A\nB\r", {"A", "B"}, ""},
    {"blank line between", "A\r\n\r\nB\n", {"A", "", "B"}, ""},
    {"LF CR", "A\n\rB\r\n", {"A", "", "B"}, ""},
    {"bytes above 127 kept", "\xC4rger\r\n", {"\xC4rger"}, ""},
  };
  for (const TLineCase& c : cases) {
    // A fresh protocol for every split, so no buffered state carries from one way of feeding to
    // the next.
    for (const QList<int>& cuts : AllSplits(c.Input)) {
      TRecordingLineBreakProtocol protocol;
      Feed(protocol, c.Input, cuts);
      EXPECT_EQ(protocol.Lines, c.Lines) << c.Name << " split " << Describe(cuts).toStdString();
      // The kept bytes must match as well: after "A\rB" the unfinished "B" waits in the receive
      // buffer for its terminator.
      EXPECT_EQ(protocol.ReceiveBuffer(), c.Kept) << c.Name << " split " << Describe(cuts).toStdString();
    }
  }
}

TEST(LineBreakProtocol, LfOfTheNextReceiveBelongsToTheCr)
{
  // Serial ports deliver CR and LF in separate reads all the time.
  TRecordingLineBreakProtocol protocol;
  // The LF that opens the second read follows the CR that closed the first read, so it must not
  // make an empty line. The final lone LF is swallowed the same way.
  protocol.ProcessData("A\r", 2);
  protocol.ProcessData("\nB\r", 3);
  protocol.ProcessData("\n", 1);
  EXPECT_EQ(protocol.Lines, (QList<QByteArray>{"A", "B"}));
  EXPECT_TRUE(protocol.ReceiveBuffer().isEmpty());
}

TEST(EnclosedProtocol, LinesInEverySplit)
{
  // The literals are split as "xx\x02" "AB" because a hex escape swallows every following hex
  // digit, so "\x02AB" would be one character. Bytes before a start byte are dropped. An
  // unfinished line is kept together with its start byte. A start byte inside a line is payload.
  // An end byte with no start drops everything.
  const QList<TLineCase> cases = {
    {"framed with noise", "xx\x02" "AB\x03yy\x02" "CD\x03", {"AB", "CD"}, ""},
    {"unfinished line kept", "xx\x02" "AB\x03yy\x02" "C", {"AB"}, "\x02" "C"},
    {"start inside a line is payload", "\x02" "A\x02" "B\x03", {"A\x02" "B"}, ""},
    {"no start character: all dropped", "garbage\x03", {}, ""},
    {"empty line", "\x02\x03", {""}, ""},
  };
  for (const TLineCase& c : cases) {
    for (const QList<int>& cuts : AllSplits(c.Input)) {
      TRecordingStxEtxProtocol protocol;
      Feed(protocol, c.Input, cuts);
      EXPECT_EQ(protocol.Lines, c.Lines) << c.Name << " split " << Describe(cuts).toStdString();
      EXPECT_EQ(protocol.ReceiveBuffer(), c.Kept) << c.Name << " split " << Describe(cuts).toStdString();
    }
  }
}

TEST(EnclosedProtocol, UnfinishedLineWaitsForItsEnd)
{
  TRecordingStxEtxProtocol protocol;
  const QByteArray first("xx\x02" "AB\x03yy\x02" "C");
  protocol.ProcessData(first.constData(), quint32(first.size()));
  EXPECT_EQ(protocol.Lines, QList<QByteArray>{"AB"});
  // The kept buffer begins with the start byte, so the later "D\x03" completes the line as "CD".
  EXPECT_EQ(protocol.ReceiveBuffer(), QByteArray("\x02" "C"));
  protocol.ProcessData("D\x03", 2);
  EXPECT_EQ(protocol.Lines, (QList<QByteArray>{"AB", "CD"}));
  EXPECT_TRUE(protocol.ReceiveBuffer().isEmpty());
}

// XOR of the payload as one checksum byte, as many devices use.
template <class Base>
class TXorProtocol : public Base {
public:
  using Base::Base;
  // Each line handed to ProcessLine is stored here, payload only, without checksum or framing.
  QList<QByteArray> Got;

protected:
  // XORs every payload byte into one byte. For "AB" that is 'A' ^ 'B'; for an empty payload it is
  // 0, which the one-byte case relies on.
  void ComputeChecksum(const char* data, quint32 size, char* checksum) override
  {
    char x = 0;
    for (quint32 i = 0; i < size; ++i)
      x ^= data[i];
    *checksum = x;
  }
  void ProcessLine(const char* line) override { Got.append(QByteArray(line)); }
};

using TXorLineBreak = TXorProtocol<TCustomLineBreakLineProtocol>;
using TXorStxEtx = TXorProtocol<TRecordingStxEtxProtocol>;

TEST(LineChecksum, ReceiveChecksumBeforeTrailer)
{
  struct TCase {
    const char* Name;
    QByteArray Input;
    QList<QByteArray> Lines;
  };
  // The checksum a valid "AB" line must carry.
  const char good = 'A' ^ 'B';
  const QList<TCase> cases = {
    {"good checksum: payload only", QByteArray("AB") + good + "\r\n", {"AB"}},
    {"wrong checksum dropped", "ABX\r\n", {}},
    {"empty line dropped", "\r\n", {}},
    {"one byte: empty payload with checksum 0", QByteArray(1, '\0') + "\r\n", {""}},
    {"bad line between good ones", QByteArray("AB") + good + "\r\nABX\r\n" + "AB" + good + "\n", {"AB", "AB"}},
  };
  for (const TCase& c : cases) {
    for (const QList<int>& cuts : AllSplits(c.Input)) {
      TXorLineBreak protocol;
      // With one checksum byte before the trailer, the last byte before the terminator is split
      // off and compared. "ABX" fails because 'X' is not 'A' ^ 'B'. A bare "\r\n" has no byte to
      // check and is dropped.
      protocol.SetReceiveChecksumLength(1);
      protocol.SetReceiveChecksumPosition(lcpBeforeTrailer);
      Feed(protocol, c.Input, cuts);
      EXPECT_EQ(protocol.Got, c.Lines) << c.Name << " split " << Describe(cuts).toStdString();
    }
  }
}

TEST(LineChecksum, ChecksumAfterTrailerNeverJoinsTheNextLine)
{
  // The byte after each terminator (x, y) is taken as the checksum and must never start the next
  // line. This is checked for CR LF, for CR alone and for LF alone. The CR LF input also shows
  // that the LF belongs to the trailer, not to the checksum.
  for (const QByteArray& input : {QByteArray("AB\r\nxCD\r\ny"), QByteArray("AB\rxCD\ry"), QByteArray("AB\nxCD\ny")}) {
    for (const QList<int>& cuts : AllSplits(input)) {
      TXorLineBreak protocol;
      protocol.SetReceiveChecksumLength(1);
      protocol.SetReceiveChecksumPosition(lcpAfterTrailer);
      Feed(protocol, input, cuts);
      EXPECT_EQ(protocol.Got, (QList<QByteArray>{"AB", "CD"})) << input.toStdString() << " split " << Describe(cuts).toStdString();
    }
  }
  TXorStxEtx enclosed;
  enclosed.SetReceiveChecksumLength(1);
  enclosed.SetReceiveChecksumPosition(lcpAfterTrailer);
  const QByteArray input("\x02" "AB\x03x\x02" "CD\x03y");
  // The same rule for the enclosed framing, fed in one call.
  enclosed.ProcessData(input.constData(), quint32(input.size()));
  EXPECT_EQ(enclosed.Got, (QList<QByteArray>{"AB", "CD"}));
}

TEST(LineSend, FramesWithChecksum)
{
  struct TCase {
    const char* Name;
    bool Enclosed;
    int ChecksumLength;
    TLineChecksumPosition Position;
    QByteArray Frame;
  };
  // The checksum the frames for "AB" must carry.
  const char cs = 'A' ^ 'B';
  const QList<TCase> cases = {
    {"line break plain", false, 0, lcpNone, "AB\r\n"},
    {"line break checksum before trailer", false, 1, lcpBeforeTrailer, QByteArray("AB") + cs + "\r\n"},
    {"line break checksum after trailer", false, 1, lcpAfterTrailer, QByteArray("AB\r\n") + cs},
    {"enclosed plain", true, 0, lcpNone, "\x02" "AB\x03"},
    {"enclosed checksum before trailer", true, 1, lcpBeforeTrailer, QByteArray("\x02" "AB") + cs + "\x03"},
    {"enclosed checksum after trailer", true, 1, lcpAfterTrailer, QByteArray("\x02" "AB\x03") + cs},
  };
  for (const TCase& c : cases) {
    TRecordingConnector connector;
    connector.Open();
    // Opening the recording connector creates connection 0. A protocol set on it sends through the
    // connector, whose Sent collects the bytes.
    TConnection* connection = connector.GetConnection(0);
    ASSERT_NE(connection, nullptr);
    // Both framings are used through TCustomLineProtocol, so the same setter and send calls cover
    // them.
    TCustomLineProtocol* protocol = c.Enclosed ? static_cast<TCustomLineProtocol*>(new TXorStxEtx)
                                               : static_cast<TCustomLineProtocol*>(new TXorLineBreak);
    protocol->SetChecksumLength(c.ChecksumLength);
    protocol->SetChecksumPosition(c.Position);
    connection->SetProtocol(protocol);
    // The checksum goes between payload and terminator, or after the terminator. The enclosed
    // frames also put the start byte before the payload.
    protocol->SendData("AB", 2);
    EXPECT_EQ(connector.Sent, c.Frame) << c.Name;
    // The reused send buffer never leaks bytes of a longer earlier frame.
    connector.Sent.clear();
    // A 14-byte payload first enlarges the send buffer. The 2-byte frame sent next must come out
    // exactly as before.
    protocol->SendData("LONGER PAYLOAD", 14);
    connector.Sent.clear();
    protocol->SendData("AB", 2);
    EXPECT_EQ(connector.Sent, c.Frame) << c.Name << " after a longer frame";
  }
}

TEST(LineSend, NothingWithoutConnection)
{
  TRecordingLineBreakProtocol protocol;
  // No connection is attached, so there is nowhere to send and Connection() stays null.
  protocol.SendString(QStringLiteral("x")); // must not crash or send anywhere
  EXPECT_EQ(protocol.Connection(), nullptr);
}

TEST(LineReceive, OverlongLineIsDroppedAndTheConnectionGoesOn)
{
  TRecordingLineBreakProtocol lines;
  // 100 bytes more than the receive cap and no terminator: the buffer is emptied rather than grown
  // further.
  const QByteArray junk(TCustomLineProtocol::MaxReceiveBufferSize + 100, 'x');
  lines.ProcessData(junk.constData(), quint32(junk.size()));
  EXPECT_TRUE(lines.ReceiveBuffer().isEmpty());
  // The rest of the over-long line ends at its terminator and is not a line.
  lines.ProcessData("tail\r\nOK\r\n", 10);
  EXPECT_EQ(lines.Lines, QList<QByteArray>{"OK"});

  TRecordingStxEtxProtocol enclosed;
  // The enclosed variant opens a frame with the start byte, overflows it, then ends it with
  // "tail\x03" before a new frame "\x02OK\x03".
  const QByteArray open = QByteArray("\x02") + junk;
  enclosed.ProcessData(open.constData(), quint32(open.size()));
  EXPECT_TRUE(enclosed.ReceiveBuffer().isEmpty());
  enclosed.ProcessData("tail\x03\x02OK\x03", 9);
  EXPECT_EQ(enclosed.Lines, QList<QByteArray>{"OK"});
}

TEST(LineReceive, ManyLinesInOneHugeReceiveAreAllDelivered)
{
  // A large receive of complete lines is not an overflow.
  QByteArray input;
  // The 10000 lines together exceed the cap, but each line ends inside the same receive, so only
  // an unfinished line is held against the cap.
  for (int i = 0; i < 10000; ++i)
    input += "line " + QByteArray::number(i) + "\r\n";
  ASSERT_GT(input.size(), TCustomLineProtocol::MaxReceiveBufferSize);
  TRecordingLineBreakProtocol protocol;
  protocol.ProcessData(input.constData(), quint32(input.size()));
  ASSERT_EQ(protocol.Lines.size(), 10000);
  EXPECT_EQ(protocol.Lines.last(), "line 9999");
}

TEST(LineReceive, OnDataReceiveSeesTheRawChunkBeforeTheLines)
{
  TRecordingLineBreakProtocol protocol;
  QStringList events;
  // The raw handler gets the whole "A\r\nB\r\n" at once; trimmed() removes the trailing CR LF, so
  // the event reads "chunk:A\r\nB".
  protocol.SetOnDataReceive(TOnDataReceiveEvent::FromFunction([&](const char* data, quint32 size) {
    events << "chunk:" + QString::fromLatin1(data, int(size)).trimmed();
  }));
  protocol.SetOnLine(TNewLineEvent::FromFunction([&](TProtocol*, const char* line) { events << QString::fromLatin1(line); }));
  protocol.ProcessData("A\r\nB\r\n", 6);
  // The order shows OnDataReceive runs first, then OnLine once for each line.
  EXPECT_EQ(events, (QStringList{"chunk:A\r\nB", "A", "B"}));
}

TEST(LineReceive, HandlerThatClosesTheConnectorStopsTheScan)
{
  TRecordingConnector connector;
  connector.Properties()->SetProtocolClass(TRecordingLineBreakProtocol::StaticClass());
  connector.Open();
  auto* protocol = dynamic_cast<TRecordingLineBreakProtocol*>(connector.GetConnection(0)->Protocol());
  ASSERT_NE(protocol, nullptr);
  int seen = 0;
  // Closing the connector from inside the line handler frees the protocol while ProcessData is
  // still scanning. The scan must stop after "A", so seen stays 1 and "B" is never handed on.
  protocol->OnLineHook = [&](const QByteArray&) {
    ++seen;
    connector.Close(); // frees the connection and this protocol
  };
  connector.GetConnection(0)->ProcessData("A\r\nB\r\n", 6);
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(connector.GetConnectionCount(), 0);
  EXPECT_EQ(connector.State(), csDisabled);
}

TEST(LineReceive, ResetInsideALineDropsTheRest)
{
  TRecordingLineBreakProtocol protocol;
  // ResetBuffers called from the handler empties the receive buffer mid-scan, so "B" and the
  // unfinished "C" are both dropped.
  protocol.OnLineHook = [&](const QByteArray&) { protocol.ResetBuffers(); };
  protocol.ProcessData("A\r\nB\r\nC", 7);
  EXPECT_EQ(protocol.Lines, QList<QByteArray>{"A"});
  EXPECT_TRUE(protocol.ReceiveBuffer().isEmpty());
}

// Fixed chunks of 22 bytes, like a scale's weight telegram.
class TFixedChunks : public TCustomChunkBasedProtocol {
public:
  QList<QByteArray> Chunks;
  // The chunk length GetChunkSize reports; set it before feeding any data.
  int Size = 22;

protected:
  // Always reports Size as a complete answer, whatever is buffered, so the base waits until Size
  // bytes are there.
  quint32 GetChunkSize(const char*, qint64, bool& complete) override
  {
    complete = true;
    return quint32(Size);
  }
  void ProcessChunk(const char* buffer, quint32 size) override { Chunks.append(QByteArray(buffer, size)); }
};

TEST(ChunkProtocol, FixedChunks)
{
  TFixedChunks protocol;
  QByteArray data;
  for (int i = 0; i < 44; ++i)
    data.append(char('a' + i % 26));
  // 30 bytes give one 22-byte chunk and keep 8 bytes. The next 14 bytes make 22 again, which is
  // the second chunk.
  protocol.ProcessData(data.constData(), 30);
  ASSERT_EQ(protocol.Chunks.size(), 1);
  EXPECT_EQ(protocol.Chunks[0], data.left(22));
  EXPECT_EQ(protocol.ReceiveBuffer(), data.mid(22, 8));
  protocol.ProcessData(data.constData() + 30, 14);
  ASSERT_EQ(protocol.Chunks.size(), 2);
  EXPECT_EQ(protocol.Chunks[1], data.mid(22, 22));
  EXPECT_TRUE(protocol.ReceiveBuffer().isEmpty());

  // Byte by byte gives the same chunks.
  TFixedChunks bytewise;
  // Fed one byte at a time, the chunks must equal those from the two larger receives.
  for (char c : data)
    bytewise.ProcessData(&c, 1);
  EXPECT_EQ(bytewise.Chunks, protocol.Chunks);
}

// Chunks announced by a length byte at their start.
class TLengthChunks : public TCustomChunkBasedProtocol {
public:
  QList<QByteArray> Chunks;

protected:
  // The first byte gives the payload length, and the chunk is that byte plus the payload, so
  // "\x03abc" is 4 bytes. With nothing buffered the size is unknown, so complete is false.
  quint32 GetChunkSize(const char* buffer, qint64 available, bool& complete) override
  {
    complete = available > 0;
    return complete ? quint32(quint8(buffer[0])) + 1 : 0;
  }
  // Skips the length byte, leaving the size - 1 payload bytes.
  void ProcessChunk(const char* buffer, quint32 size) override { Chunks.append(QByteArray(buffer + 1, size - 1)); }
};

TEST(ChunkProtocol, ComputedChunksInEverySplit)
{
  // The last part "\x04gh" announces 4 bytes but brings 2, so it stays in the receive buffer in
  // every split.
  const QByteArray input("\x03" "abc" "\x01" "d" "\x02" "ef" "\x04" "gh");
  for (const QList<int>& cuts : AllSplits(input)) {
    TLengthChunks protocol;
    Feed(protocol, input, cuts);
    EXPECT_EQ(protocol.Chunks, (QList<QByteArray>{"abc", "d", "ef"})) << Describe(cuts).toStdString();
    EXPECT_EQ(protocol.ReceiveBuffer(), QByteArray("\x04" "gh"));
  }
}

TEST(ChunkProtocol, ChunkThatNeverCompletesIsCapped)
{
  TFixedChunks protocol;
  // One MiB, so the chunk can never complete within the receive cap.
  protocol.Size = 1 << 20; // far beyond the cap
  // One byte past the cap is enough for the buffered data to be dropped without producing a chunk.
  const QByteArray data(TCustomChunkBasedProtocol::MaxReceiveBufferSize + 1, 'x');
  protocol.ProcessData(data.constData(), quint32(data.size()));
  EXPECT_TRUE(protocol.ReceiveBuffer().isEmpty());
  EXPECT_TRUE(protocol.Chunks.isEmpty());
}

} // namespace
