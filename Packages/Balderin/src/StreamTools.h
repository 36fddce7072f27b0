#pragma once
// Length-prefixed single-byte strings in a stream: a 16-bit length, the
// characters (Windows-1252) and a zero byte.
#include <QString>

class QIODevice;

// The number of bytes written (length + 3); on any error, and for a text
// longer than 65535 characters (nothing written then), the negative of the
// position at which it started.
int WriteStringToStream(QIODevice* stream, const QString& s);
// The text up to the first zero byte of the record; returns its length + 3,
// or on any error the negative of the starting position.
int ReadStringFromStream(QIODevice* stream, QString& s);
