#pragma once
// Colour and drawing helpers.
#include <QColor>
#include <QPoint>

class QPainter;

enum TColorChannel { ccNone, ccRed, ccGreen, ccBlue, ccAlpha, ccAll };

// Color with Amount added to the red, green, blue or all three components,
// each kept within 0..255; unchanged for ccNone and ccAlpha.
QColor ColorizeColor(const QColor& color, TColorChannel channel, int amount);
