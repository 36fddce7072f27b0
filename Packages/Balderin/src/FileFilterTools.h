#pragma once
// File-dialog filter texts: caption and mask pairs separated by "|"
// ("XML-Dateien|*.xml|Alle Dateien|*.*").
#include <QString>

inline const QString sAllFormats = QStringLiteral("Alle bekannten Formate");
inline const QString sAllFiles = QStringLiteral("Alle Dateien");

// Every second "|" (the 2nd, 4th, ...) replaced by Separator.
QString ReplaceFilterSeperators(const QString& filter, const QString& separator);
// The pairs sorted by caption (case ignored); in front, when
// AllFormatsCaption is not blank, a pair with all masks joined by ";"; at
// the end, when AllFilesCaption is not blank, AllFilesCaption + "|*.*".
QString CreateSortedFileFilter(const QString& filter, const QString& allFormatsCaption,
                               const QString& allFilesCaption);
// The filter in the form of the platform's file dialogs
// ("XML-Dateien (*.xml);;Alle Dateien (*)").
QString FileFilterToDialogFilter(const QString& filter);
