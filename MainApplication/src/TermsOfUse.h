#pragma once
// The terms of use shown from the "Hilfe" menu.
#include <QString>

QString TermsOfUseText();
