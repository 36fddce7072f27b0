#pragma once
// Integer 2-D vectors.
#include <QPoint>

QPoint AddVector(const QPoint& a, const QPoint& b);
QPoint SubVector(const QPoint& a, const QPoint& b);
QPoint TransformVector(const QPoint& a, const QPoint& b);
// Both components multiplied by Factor and rounded.
QPoint ScaleVector(const QPoint& p, double factor);
double VectorValue(const QPoint& p);
int ScalarProduct(const QPoint& a, const QPoint& b);
// In radians; 0 when one of them is the null vector.
double AngleBetweenVectors(const QPoint& a, const QPoint& b);
// (round(x cos a + y sin a), round(-x sin a + y cos a)), Angle in radians.
QPoint RotateVector(const QPoint& p, double angle);
bool IsNullVector(const QPoint& p);
