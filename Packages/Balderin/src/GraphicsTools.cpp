/*
 * Draws a cross as two lines through the center, each line one pixel shorter on the positive side.
 */
#include "GraphicsTools.h"

#include <QPainter>

void DrawCross(QPainter* painter, const QPoint& center, int size)
{
  if (!painter || size <= 0)
    return;
  // Center (10, 5), size 3: the horizontal line runs from x 7 to x 12.
  painter->drawLine(center.x() - size, center.y(), center.x() + size - 1, center.y());
  painter->drawLine(center.x(), center.y() - size, center.x(), center.y() + size - 1);
}
