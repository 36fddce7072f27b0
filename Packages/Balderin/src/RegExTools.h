#pragma once
// One-call regular-expression test.
#include "PerlRegEx.h"

// True when Pattern (Perl-compatible syntax) matches somewhere in Subject
// under Options. Without options the test is case-sensitive and unanchored,
// so "^...$" tests the whole text; with preMultiLine "^" and "$" also match
// at line breaks. A bad pattern raises ERegularExpressionError.
bool preg_matches(const QString& pattern, const QString& subject, TPerlRegExOptions options = {});
