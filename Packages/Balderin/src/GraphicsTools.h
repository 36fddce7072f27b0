#pragma once
#include <QPoint>

class QPainter;

// A cross with the painter's pen: (X - Size, Y) to (X + Size, Y) and
// (X, Y - Size) to (X, Y + Size), the end points themselves not drawn.
void DrawCross(QPainter* painter, const QPoint& center, int size);
