/*
 * Integer 2-D vector arithmetic on QPoint: sums, differences, rounded scaling and rotation,
 * length, dot product and the angle between two vectors; only AngleBetweenVectors builds on the
 * others.
 */
#include "VectorTools.h"

#include <algorithm>
#include <cmath>

QPoint AddVector(const QPoint& a, const QPoint& b)
{
  return a + b;
}

QPoint SubVector(const QPoint& a, const QPoint& b)
{
  return a - b;
}

QPoint TransformVector(const QPoint& a, const QPoint& b)
{
  return a - b;
}

QPoint ScaleVector(const QPoint& p, double factor)
{
  // lround rounds halves away from zero, so (3,-3) scaled by 0.5 gives (2,-2).
  return QPoint(int(std::lround(factor * p.x())), int(std::lround(factor * p.y())));
}

double VectorValue(const QPoint& p)
{
  // The products are taken in double, so large components do not overflow int here.
  return std::sqrt(double(p.x()) * p.x() + double(p.y()) * p.y());
}

int ScalarProduct(const QPoint& a, const QPoint& b)
{
  return a.x() * b.x() + a.y() * b.y();
}

double AngleBetweenVectors(const QPoint& a, const QPoint& b)
{
  const double la = VectorValue(a), lb = VectorValue(b);
  if (la == 0 || lb == 0)
    return 0;
  // Clamping keeps rounding from pushing the cosine past ±1, where acos would give NaN; (1,0) and
  // (0,1) give acos(0) = π/2.
  return std::acos(std::clamp(ScalarProduct(a, b) / (la * lb), -1.0, 1.0));
}

QPoint RotateVector(const QPoint& p, double angle)
{
  const double c = std::cos(angle), s = std::sin(angle);
  // (1,0) at angle π/2: cos ≈ 0 and sin = 1, so the result is (round(0), round(-1)) = (0,-1).
  return QPoint(int(std::lround(p.x() * c + p.y() * s)), int(std::lround(-p.x() * s + p.y() * c)));
}

bool IsNullVector(const QPoint& p)
{
  return p.x() == 0 && p.y() == 0;
}
