/*
 * Shifts the red, green and blue components of a colour by a signed amount, clamping each to
 * 0..255 and keeping alpha.
 */
#include "ColorTools.h"

#include <algorithm>

QColor ColorizeColor(const QColor& color, TColorChannel channel, int amount)
{
  if (channel == ccNone || channel == ccAlpha)
    return color;
  // Read as RGB so colours given in other specs are shifted by component.
  const QColor rgb = color.toRgb();
  auto add = [amount](int c) { return std::clamp(c + amount, 0, 255); };
  int r = rgb.red(), g = rgb.green(), b = rgb.blue();
  if (channel == ccRed || channel == ccAll)
    r = add(r);
  if (channel == ccGreen || channel == ccAll)
    g = add(g);
  if (channel == ccBlue || channel == ccAll)
    b = add(b);
  return QColor(r, g, b, rgb.alpha());
}
