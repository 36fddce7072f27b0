#pragma once
// 8-bit text in Windows-1252, the code page of device lines, display
// protocols and files that peers or other installations read. Everything
// else is UTF-8.
#include <QByteArray>
#include <QString>

// Text to Windows-1252 bytes; a character the code page lacks becomes "?".
QByteArray AnsiEncode(const QString& text);
// Windows-1252 bytes to text; the five bytes the code page leaves unassigned
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the control characters of the same value.
QString AnsiDecode(const QByteArray& bytes);
// True when every character of Text exists in Windows-1252.
bool IsAnsiEncodable(const QString& text);
