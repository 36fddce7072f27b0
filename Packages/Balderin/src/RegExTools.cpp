/*
 * Builds a fresh TPerlRegEx per call and reports whether Match finds anything.
 */
#include "RegExTools.h"

bool preg_matches(const QString& pattern, const QString& subject, TPerlRegExOptions options)
{
  TPerlRegEx re(pattern, options);
  re.SetSubject(subject);
  return re.Match();
}
