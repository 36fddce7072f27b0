#pragma once
// Comma text of a string list, as the settings file stores lists
// ("Kestrune,Halvoreth,\"Mit Blank\""):
// - writing quotes an item that is empty or holds a blank, a control
//   character, a comma or a double quote (doubling inner quotes); a list of one
//   empty item is "\"\"";
// - reading splits at commas and at unquoted blanks, takes quoted items
//   whole, and keeps empty items between two commas and after a final comma.
#include <QStringList>

QString ListToCommaText(const QStringList& items);
QStringList CommaTextToList(const QString& text);
