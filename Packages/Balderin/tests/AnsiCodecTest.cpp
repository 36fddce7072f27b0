/*
 * Tests the Windows-1252 codec. Accented letters, typographic marks and plain ASCII convert both
 * ways. Characters outside the code page encode as '?', and bytes 0x81 and 0x8D decode to the
 * characters of the same value.
 */
#include "AnsiCodec.h"

#include <gtest/gtest.h>

TEST(AnsiCodec, MapsWindows1252BothWays)
{
  struct {
    QString text;
    QByteArray bytes;
  } cases[] = {
    {QString::fromUtf8("€"), QByteArray("\x80")},
    {QString::fromUtf8("Müller Ärger ß"), QByteArray("M\xFCller \xC4rger \xDF")},
    {QString::fromUtf8("„Zitat“ – Ende…"), QByteArray("\x84Zitat\x93 \x96 Ende\x85")},
    {QString::fromUtf8("Š š Ÿ ™"), QByteArray("\x8A \x9A \x9F \x99")},
    {QStringLiteral("ASCII|1|2\r\n"), QByteArray("ASCII|1|2\r\n")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AnsiEncode(c.text), c.bytes) << c.text.toStdString();
    EXPECT_EQ(AnsiDecode(c.bytes), c.text) << c.text.toStdString();
    EXPECT_TRUE(IsAnsiEncodable(c.text));
  }
}

TEST(AnsiCodec, CharactersOutsideTheCodePageBecomeQuestionMarks)
{
  EXPECT_EQ(AnsiEncode(QString::fromUtf8("Łódź")), QByteArray("?\xF3" "d?"));
  // The emoji is a surrogate pair in QString yet yields one '?', so encoding goes by code point.
  EXPECT_EQ(AnsiEncode(QString::fromUtf8("a😀b")), QByteArray("a?b"));
  EXPECT_FALSE(IsAnsiEncodable(QString::fromUtf8("Ω")));
  EXPECT_EQ(AnsiDecode(QByteArray("\x81\x8D")), QString(QChar(0x81)) + QChar(0x8D));
}
