/*
 * Returns the fixed German terms-of-use text, its paragraphs separated by blank lines;
 * QStringLiteral builds the string at compile time, so each call returns the same text.
 */
#include "TermsOfUse.h"

QString TermsOfUseText()
{
  return QStringLiteral(
    "Nutzungsbedingungen\n\n"
    "Merovane ist ein Programm zur Verwaltung von Ruder-Regatten. Es darf von Regattavereinen, Verbänden und "
    "ihren Helfern für die Durchführung von Regatten genutzt werden.\n\n"
    "Das Programm wird ohne Gewähr bereitgestellt. Ergebnisse, Zeiten und Listen sind vor ihrer Veröffentlichung "
    "von der Regattaleitung zu prüfen. Für Schäden, die aus der Nutzung entstehen, wird keine Haftung übernommen, "
    "soweit das Gesetz dies zulässt.\n\n"
    "Sichern Sie die Regatta-Datenbank regelmäßig (Datei > Sichern & Wiederherstellen). Personenbezogene Daten "
    "von Sportlerinnen, Sportlern und Kampfrichtern sind nach den geltenden Datenschutzbestimmungen zu behandeln.");
}
