#include "StreamErrors.h"
#include "TestSupport.h"
#include "XML.h"

#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <gtest/gtest.h>

namespace {

// A failing ASSERT_TRUE here returns only from this helper, not from the calling test; the file is
// closed when the QFile leaves scope.
void WriteFile(const QString& path, const QByteArray& bytes)
{
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// The first Layout holds 11 child elements and attributes with a decimal comma ("2,5") and a
// non-number ("x1") for the fallback reads; the second Layout is found only by its id.
const QByteArray LayoutText = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<Layouts>\n"
                              "  <Layout id=\"A4\" Block=\"TRUE\" Count=\"12\" Alpha=\"2,5\" Bad=\"x1\">\n"
                              "    <Name>Startliste</Name>\n"
                              "    <Elements><Text Left=\"10mm\">Seite <b>1</b></Text><Line/></Elements>\n"
                              "    <Date> 2026-12-14 </Date>\n"
                              "    <BadDate>2026-1x-14</BadDate>\n"
                              "    <Time>08:30:15</Time>\n"
                              "    <TimeMs>08:30:15.250</TimeMs>\n"
                              "    <TimeOdd>08:30</TimeOdd>\n"
                              "    <Stamp>2026-12-14T08:30:15</Stamp>\n"
                              "    <Flag>TRUE</Flag>\n"
                              "    <Amount>12,5</Amount>\n"
                              "    <Count>42</Count>\n"
                              "  </Layout>\n"
                              "  <Layout id=\"A5\"><Name>Ergebnisse</Name></Layout>\n"
                              "</Layouts>\n";

} // namespace

TEST(XMLDocument, NavigatesWithTheNodeStack)
{
  TestSupport::TKeptTempDir dir;
  const QString path = dir.FilePath("layout.xml");
  WriteFile(path, LayoutText);
  TXMLDocument doc;
  // A new document has an empty stack, so there is no current node.
  EXPECT_EQ(doc.GetCurrentNode(), nullptr);
  ASSERT_TRUE(doc.LoadFromFile(path));
  ASSERT_NE(doc.GetCurrentNode(), nullptr);
  EXPECT_EQ(doc.GetCurrentNode()->Name(), "Layouts");

  // An XPath predicate picks the second Layout; ReleaseNode pops back to the root before the next
  // selection.
  ASSERT_TRUE(doc.SelectNode("Layout[@id='A5']"));
  EXPECT_EQ(doc.ReadString("Name"), "Ergebnisse");
  doc.ReleaseNode();
  // Without a predicate the first matching Layout is selected.
  ASSERT_TRUE(doc.SelectNode("Layout"));
  TXMLNode* layout = doc.GetCurrentNode();
  EXPECT_EQ(layout->Name(), "Layout");
  EXPECT_EQ(doc.ReadString("Name"), "Startliste");

  // A failed selection pushes the placeholder; reads find nothing until released.
  EXPECT_FALSE(doc.SelectNode("Fehlt"));
  // The placeholder wraps a null element, so reads under it find nothing and leave their defaults.
  EXPECT_EQ(doc.GetCurrentNode()->Name(), "NIL");
  EXPECT_TRUE(doc.GetCurrentNode()->Element().IsNull());
  QString kept = "Vorgabe";
  doc.ReadString("Name", kept);
  EXPECT_EQ(kept, "Vorgabe");
  // Selecting from the placeholder also fails and pushes a second placeholder, which is why two
  // releases are needed to get back to layout.
  EXPECT_FALSE(doc.SelectNode("Name")); // relative to the placeholder
  doc.ReleaseNode();
  doc.ReleaseNode();
  EXPECT_EQ(doc.GetCurrentNode(), layout);
  // An invalid expression pushes a placeholder too, so it must still be released.
  EXPECT_FALSE(doc.SelectNode("[kaputt")); // an invalid expression selects nothing
  doc.ReleaseNode();

  // The wrapped element: children, names, text, XPath.
  const TXMLDOMNode elements = layout->Element().SelectSingleNode("Elements");
  const QList<TXMLDOMNode> children = elements.ChildNodes();
  ASSERT_EQ(children.size(), 2);
  EXPECT_EQ(children.at(0).NodeName(), "Text");
  // Text() joins the descendant text, "Seite " and "1".
  EXPECT_EQ(children.at(0).Text(), "Seite 1");
  EXPECT_EQ(children.at(0).ChildNodes().at(0).NodeName(), "#text");
  // 11 = Name, Elements, Date, BadDate, Time, TimeMs, TimeOdd, Stamp, Flag, Amount, Count.
  EXPECT_EQ(layout->Element().SelectNodes("*").size(), 11);
  EXPECT_EQ(children.at(1).ParentNode(), elements);

  // Typed reads.
  EXPECT_EQ(doc.ReadInteger("Count"), 42);
  int number = 7;
  // Non-numeric text and a missing node both keep the caller's default.
  doc.ReadInteger("Name", number); // no number: default kept
  EXPECT_EQ(number, 7);
  doc.ReadInteger("Fehlt", number);
  EXPECT_EQ(number, 7);
  EXPECT_TRUE(doc.ReadBoolean("Flag"));
  bool flag = true;
  // Unlike ReadInteger, non-boolean text sets the value to false; only a missing node keeps the
  // default.
  doc.ReadBoolean("Name", flag);
  EXPECT_FALSE(flag);
  flag = true;
  doc.ReadBoolean("Fehlt", flag);
  EXPECT_TRUE(flag);
  // The decimal comma in "12,5" is read as 12.5.
  EXPECT_DOUBLE_EQ(doc.ReadCurrency("Amount"), 12.5);
  double amount = 3;
  // Non-numeric text sets the currency to 0 instead of keeping 3.
  doc.ReadCurrency("Name", amount);
  EXPECT_EQ(amount, 0.0);

  struct TDateCase {
    const char* Path;
    TDateTime Expected;
  };
  // Date with surrounding spaces parses; "2026-1x-14" and "08:30" without seconds give the empty
  // TDateTime; ".250" adds 250 ms.
  const TDateCase dates[] = {
      {"Date", EncodeDate(2026, 12, 14)},
      {"BadDate", TDateTime()},
      {"Time", EncodeTime(8, 30, 15, 0)},
      {"TimeMs", EncodeTime(8, 30, 15, 250)},
      {"TimeOdd", TDateTime()},
      {"Stamp", EncodeDateTime(2026, 12, 14, 8, 30, 15, 0)},
  };
  for (const TDateCase& c : dates) {
    const QString p = c.Path;
    // The reader is chosen from the path: names starting with "Time" use ReadTime, "Stamp"
    // ReadDateTime, the rest ReadDate.
    const TDateTime value = p.startsWith("Time") ? doc.ReadTime(p) : p == "Stamp" ? doc.ReadDateTime(p) : doc.ReadDate(p);
    // Compared with a tolerance because times are fractions of a day held in a double.
    EXPECT_NEAR(value.Value(), c.Expected.Value(), 1e-9) << c.Path;
  }
  TDateTime unchanged(5.0);
  doc.ReadDate("Fehlt", unchanged);
  EXPECT_EQ(unchanged, TDateTime(5.0));

  // Attributes.
  EXPECT_EQ(layout->GetAttribute("id"), "A4");
  EXPECT_EQ(layout->GetAttribute("fehlt"), "");
  EXPECT_TRUE(layout->GetBoolAttribute("Block"));
  // A non-boolean attribute reads as false even with default true; the default applies only when
  // the attribute is missing.
  EXPECT_FALSE(layout->GetBoolAttribute("id"));
  EXPECT_TRUE(layout->GetBoolAttribute("fehlt", true));
  EXPECT_FALSE(layout->GetBoolAttribute("id", true));
  EXPECT_EQ(layout->GetIntAttribute("Count", -1), 12);
  // The -1 default comes back both for "x1" and for a missing attribute.
  EXPECT_EQ(layout->GetIntAttribute("Bad", -1), -1);
  EXPECT_EQ(layout->GetIntAttribute("fehlt", -1), -1);
  EXPECT_DOUBLE_EQ(layout->GetFloatAttribute("Alpha", 10), 2.5);
  EXPECT_DOUBLE_EQ(layout->GetFloatAttribute("Bad", 10), 10);
  EXPECT_TRUE(layout->SetBoolAttribute("Neu", true));
  // The attribute setter writes "True", while WriteBoolean writes element text as "true".
  EXPECT_EQ(layout->GetAttribute("Neu"), "True");
  EXPECT_TRUE(layout->SetIntAttribute("Count", -3));
  EXPECT_EQ(layout->GetIntAttribute("Count", 0), -3);
  EXPECT_TRUE(layout->SetFloatAttribute("Alpha", 0.75));
  // Floats are written with a decimal comma, matching how they are read.
  EXPECT_EQ(layout->GetAttribute("Alpha"), "0,75");
  // A name containing a space is refused and reported as false.
  EXPECT_FALSE(layout->SetAttribute("kein Name", "x"));

  // Inner markup.
  ASSERT_TRUE(doc.SelectNode("Elements/Text"));
  // Returns the inner markup unparsed; an empty element gives "".
  EXPECT_EQ(doc.GetCurrentNode()->GetStrBetweenBrackets(), "Seite <b>1</b>");
  doc.ReleaseNode();
  ASSERT_TRUE(doc.SelectNode("Elements/Line"));
  EXPECT_EQ(doc.GetCurrentNode()->GetStrBetweenBrackets(), "");
  doc.ReleaseNode();
}

TEST(XMLDocument, WritesSavesAndReloadsLatin1AndBeyond)
{
  TestSupport::TKeptTempDir dir;
  const QString path = dir.FilePath("neu.xml");
  // The first string has Latin-1 letters plus markup characters that need escaping; the second has
  // characters beyond Latin-1, up to one outside the Basic Multilingual Plane.
  const QString umlauts = QString::fromUtf8("Müller & Söhne <Größe>");
  const QString beyond = QString::fromUtf8("Zeit – 5 € ≥ Ω 😀");
  const TDateTime day = EncodeDate(2026, 7, 4);
  const TDateTime time = EncodeTime(9, 5, 7, 123);
  const TDateTime stamp = EncodeDateTime(2026, 7, 4, 23, 59, 58, 0);
  {
    TXMLDocument doc;
    // Creates the root and pushes it, so the writes below go into Regatta.
    doc.DefineRootNode("Regatta");
    doc.GetCurrentNode()->SetAttribute("Titel", beyond);
    doc.WriteString("Verein", umlauts);
    doc.WriteString("Sonder", beyond);
    doc.WriteInteger("Bahnen", 6);
    doc.WriteBoolean("Aktiv", true);
    doc.WriteCurrency("Gebuehr", 12.5);
    doc.WriteDate("Tag", day);
    doc.WriteTime("Start", time);
    doc.WriteDateTime("Stempel", stamp);
    // CreateNewNode pushes a detached node; AddNode attaches it under the node beneath and pops
    // it, leaving only the root on the stack.
    doc.CreateNewNode("Rennen");
    doc.GetCurrentNode()->SetIntAttribute("Nr", 3);
    doc.WriteString("Titel", "Achter");
    doc.AddNode();
    doc.CreateNewNode("Verworfen"); // released without adding: not in the tree
    doc.ReleaseNode();
    EXPECT_EQ(doc.StackCount(), 1);
    // Saved inside the block so the document is gone before the bytes are checked.
    doc.SaveToFile(path);
  }
  const QByteArray bytes = TestSupport::ReadFileBytes(path);
  // The header names ISO-8859-1, ends in CRLF and appears only once.
  EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\r\n<Regatta"));
  EXPECT_EQ(bytes.count("<?xml"), 1);
  // Umlauts are single Latin-1 bytes, and &, < and > are escaped as entities.
  EXPECT_TRUE(bytes.contains("<Verein>M\xfcller &amp; S\xf6hne &lt;Gr\xf6\xdf" "e&gt;</Verein>"));
  // Characters beyond Latin-1 become decimal character references; the euro sign is 8364.
  EXPECT_TRUE(bytes.contains("&#8364;")); // the euro sign is no Latin-1 character
  EXPECT_FALSE(bytes.contains("\x80"));   // and never a Windows-1252 byte
  // Each level is indented by two spaces, with CRLF line ends.
  EXPECT_TRUE(bytes.contains("\r\n  <Rennen Nr=\"3\">\r\n    <Titel>Achter</Titel>\r\n  </Rennen>\r\n"));
  EXPECT_TRUE(bytes.contains("<Tag>2026-07-04</Tag>"));
  EXPECT_TRUE(bytes.contains("<Start>09:05:07.123</Start>"));
  EXPECT_TRUE(bytes.contains("<Stempel>2026-07-04T23:59:58</Stempel>"));
  EXPECT_TRUE(bytes.contains("<Aktiv>true</Aktiv>"));
  EXPECT_TRUE(bytes.contains("<Gebuehr>12,5</Gebuehr>"));
  EXPECT_FALSE(bytes.contains("Verworfen"));

  // The real xmllint accepts it.
  QProcess lint;
  // --nonet keeps xmllint from fetching anything; stderr is shown if it rejects the file, and the
  // wait is bounded at 30 s.
  lint.start("xmllint", {"--noout", "--nonet", path});
  ASSERT_TRUE(lint.waitForFinished(30000));
  EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();

  TXMLDocument back;
  ASSERT_TRUE(back.LoadFromFile(path));
  EXPECT_EQ(back.ReadString("Verein"), umlauts);
  EXPECT_EQ(back.ReadString("Sonder"), beyond);
  EXPECT_EQ(back.GetCurrentNode()->GetAttribute("Titel"), beyond);
  EXPECT_EQ(back.ReadInteger("Bahnen"), 6);
  EXPECT_TRUE(back.ReadBoolean("Aktiv"));
  EXPECT_DOUBLE_EQ(back.ReadCurrency("Gebuehr"), 12.5);
  // Dates compare exactly; times and timestamps with a tolerance.
  EXPECT_EQ(back.ReadDate("Tag"), day);
  EXPECT_NEAR(back.ReadTime("Start").Value(), time.Value(), 1e-9);
  EXPECT_NEAR(back.ReadDateTime("Stempel").Value(), stamp.Value(), 1e-9);
  EXPECT_EQ(back.ReadString("Rennen/Titel"), "Achter");
  // An attribute step in the path reads the Nr attribute.
  EXPECT_EQ(back.ReadString("Rennen/@Nr"), "3");

  // Clear empties the document; saving then writes the header alone.
  back.Clear();
  EXPECT_TRUE(back.DocumentElement().IsNull());
  // After Clear there is no document element, and the saved output is the header line alone.
  EXPECT_EQ(back.SaveToBytes(), QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\r\n"));
  // A directory that does not exist makes saving raise EFCreateError instead of failing quietly.
  EXPECT_THROW(back.SaveToFile(dir.FilePath("fehlt/neu.xml")), EFCreateError);
}

TEST(XMLDocument, MalformedInputRaisesTheParseError)
{
  TestSupport::TKeptTempDir dir;
  const QString path = dir.FilePath("kaputt.xml");
  WriteFile(path, "<Layouts>\n  <Layout>\n  </Layuot>\n</Layouts>\n");
  TXMLDocument doc;
  // A root is pushed first to show that a failed load leaves the stack as it was.
  doc.DefineRootNode("Vorher");
  try {
    doc.LoadFromFile(path);
    FAIL() << "no parse error";
  } catch (const EXMLParseError& e) {
    // The message lists the heading, the file, the line and column, the error text, and ends with
    // "(Code: n)".
    EXPECT_TRUE(e.Message().startsWith("XML-Parserfehler.\r\nDatei: " + path + "\r\nZeile 3, Spalte "))
        << e.Message().toStdString();
    EXPECT_TRUE(e.Message().contains("\r\nFehler: ")) << e.Message().toStdString();
    EXPECT_TRUE(e.Message().endsWith(QStringLiteral("(Code: %1)").arg(e.Code())));
    EXPECT_EQ(e.Line(), 3);
    EXPECT_NE(e.Code(), 0);
  }
  // The stack is unchanged.
  EXPECT_EQ(doc.StackCount(), 1);
  EXPECT_EQ(doc.GetCurrentNode()->Name(), "Vorher");
  // A missing file and an empty file raise EXMLParseError too, rather than returning false.
  EXPECT_THROW(doc.LoadFromFile(dir.FilePath("fehlt.xml")), EXMLParseError);
  WriteFile(path, "");
  EXPECT_THROW(doc.LoadFromFile(path), EXMLParseError);
  EXPECT_EQ(doc.StackCount(), 1);
}

TEST(XMLDocument, LoadsNothingFromOutside)
{
  TestSupport::TKeptTempDir dir;
  // A local file an external entity points at, and a loopback server that
  // notices any attempt to fetch the DTD or an entity.
  const QString secret = dir.FilePath("geheim.txt");
  WriteFile(secret, "GEHEIM");
  // Listens on loopback only; any fetch of the DTD or an entity over HTTP would show up as a
  // connection.
  QTcpServer server;
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
  // The port is the one the OS picked for the server, so the URLs point back at it.
  const QByteArray base = "http://127.0.0.1:" + QByteArray::number(server.serverPort());
  const QByteArray text = "<?xml version=\"1.0\"?>\n"
                          "<!DOCTYPE Layouts SYSTEM \"" + base + "/layouts.dtd\" [\n"
                          "  <!ENTITY datei SYSTEM \"file://" + QFile::encodeName(secret) + "\">\n"
                          "  <!ENTITY netz SYSTEM \"" + base + "/netz.txt\">\n"
                          "  <!ENTITY % extern SYSTEM \"" + base + "/extern.dtd\">\n"
                          "  %extern;\n"
                          "  <!ENTITY intern \"drinnen\">\n"
                          "]>\n"
                          "<Layouts><A>&datei;</A><B>&netz;</B><C>&intern;</C></Layouts>\n";
  const QString path = dir.FilePath("extern.xml");
  WriteFile(path, text);
  TXMLDocument doc;
  // External entities read as empty text, internal ones are filled in.
  ASSERT_TRUE(doc.LoadFromFile(path));
  EXPECT_EQ(doc.ReadString("A"), "");
  EXPECT_EQ(doc.ReadString("B"), "");
  EXPECT_EQ(doc.ReadString("C"), "drinnen");
  // Events are processed first so that an incoming connection is not missed; then it waits 200 ms
  // for one.
  QCoreApplication::processEvents();
  EXPECT_FALSE(server.waitForNewConnection(200));
  EXPECT_FALSE(server.hasPendingConnections());
  // What is saved again stands on its own.
  const QString saved = dir.FilePath("wieder.xml");
  doc.SaveToFile(saved);
  QProcess lint;
  lint.start("xmllint", {"--noout", "--nonet", saved});
  ASSERT_TRUE(lint.waitForFinished(30000));
  EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
  // The content of the local file never reaches the saved output.
  EXPECT_FALSE(doc.SaveToBytes().contains("GEHEIM"));
}

TEST(XMLDocument, ResourcesAndHelpers)
{
  TXMLDocument doc;
  // A missing resource returns false and pushes nothing, unlike a missing file, which raises.
  EXPECT_FALSE(doc.LoadFromResource("Fehlt", "XML"));
  EXPECT_EQ(doc.StackCount(), 0);
  ASSERT_TRUE(doc.LoadFromResource("Layout", "XML"));
  EXPECT_EQ(doc.GetCurrentNode()->Name(), "Layouts");
  EXPECT_EQ(doc.ReadString("Layout/Name"), QString::fromUtf8("Startliste Männer"));
  EXPECT_EQ(doc.ReadString("Layout/@id"), "Standard");
  // The path form loads the same resource and pushes a second root, so the stack holds two.
  EXPECT_TRUE(doc.LoadFromResource(":/XML/Layout"));
  EXPECT_EQ(doc.StackCount(), 2);

  EXPECT_EQ(CreateXMLElementStr("Name"), "<Name></Name>");
  EXPECT_EQ(CreateXMLOpeningElementStr("Name"), "<Name>");
  EXPECT_EQ(CreateXMLClosingElementStr("Name"), "</Name>");
  EXPECT_EQ(TXMLDocument::Header(), "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>");
  EXPECT_TRUE(CheckMSMXLInstallation());

  struct TCase {
    const char* Text;
    TDateTime Expected;
  };
  // Date parsing trims spaces and checks the day, so February 30 fails; it rejects a two-digit
  // year and a non-digit in the year, but does not check the separators.
  const TCase dates[] = {
      {"2026-02-28", EncodeDate(2026, 2, 28)}, {"  2026-02-28  ", EncodeDate(2026, 2, 28)},
      {"2026-02-30", TDateTime()},             {"2026/02/28", EncodeDate(2026, 2, 28)}, // separators unchecked
      {"26-02-28", TDateTime()},               {"20x6-02-28", TDateTime()},
  };
  for (const TCase& c : dates)
    EXPECT_EQ(GetDateFromXMLPattern(c.Text), c.Expected) << c.Text;
  // Hour 25, minute 60 and a one-digit fraction are rejected; noon is 0.5 of a day.
  EXPECT_EQ(GetTimeFromXMLPattern("25:00:00"), TDateTime());
  EXPECT_EQ(GetTimeFromXMLPattern("12:60:00"), TDateTime());
  EXPECT_EQ(GetTimeFromXMLPattern("12:00:00.5"), TDateTime());
  EXPECT_NEAR(GetTimeFromXMLPattern(" 12:00:00 ").Value(), 0.5, 1e-12);
  EXPECT_NEAR(GetDateTimeFromXMLPattern("2026-02-28T12:00:00").Value(), EncodeDate(2026, 2, 28).Value() + 0.5, 1e-9);
  // The year is padded to four digits.
  EXPECT_EQ(DateToXMLPattern(EncodeDate(987, 1, 2)), "0987-01-02");
  EXPECT_EQ(GetDateFromXMLPattern(DateToXMLPattern(EncodeDate(1899, 12, 30))), TDateTime());
  EXPECT_EQ(GetDateFromXMLPattern(DateToXMLPattern(EncodeDate(2000, 2, 29))), EncodeDate(2000, 2, 29));
}
