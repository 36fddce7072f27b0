/*
 * Integer rectangle arithmetic for layouts: sizes, centring, correction of swapped edges,
 * conversion to and from placements relative to a reference, and aspect-preserving scaling. Widths
 * and heights are absolute, so most helpers tolerate swapped edges.
 */
#include "RectTools.h"

#include <QtGlobal>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

int RectWidth(const TRect& r)
{
  return std::abs(r.Right - r.Left);
}

int RectHeight(const TRect& r)
{
  return std::abs(r.Bottom - r.Top);
}

int GetRectArea(const TRect& r)
{
  return RectWidth(r) * RectHeight(r);
}

bool RectAreaIsGreater(const TRect& a, const TRect& b)
{
  return GetRectArea(a) > GetRectArea(b);
}

QPoint GetRectCenter(const TRect& r)
{
  // Uses signed half-differences, so a swapped rectangle rounds the other way: (0,0,5,5) gives
  // (2,2), while (5,5,0,0) gives (3,3).
  return QPoint(r.Left + (r.Right - r.Left) / 2, r.Top + (r.Bottom - r.Top) / 2);
}

bool EqualRect(const TRect& a, const TRect& b)
{
  return a == b;
}

TRect CorrectRect(const TRect& r)
{
  TRect c = r;
  if (c.Right < c.Left)
    std::swap(c.Left, c.Right);
  if (c.Bottom < c.Top)
    std::swap(c.Top, c.Bottom);
  return c;
}

TDoubleRect DoubleRect(double left, double top, double right, double bottom)
{
  return {left, top, right, bottom};
}

TDoubleRect AspectRect(const TRect& r)
{
  const int h = RectHeight(r);
  if (h == 0)
    return {};
  return {0, 0, double(RectWidth(r)) / h, 1};
}

TDoubleRect RectToPlacementRect(const TRect& r, const TRect& reference)
{
  const TRect ref = CorrectRect(reference);
  const double w = RectWidth(ref), h = RectHeight(ref);
  if (w == 0 || h == 0)
    return {};
  // Only the reference is corrected; R is divided as it stands.
  return {r.Left / w, r.Top / h, r.Right / w, r.Bottom / h};
}

TRect PlacementRectToRect(const TDoubleRect& p, const TRect& reference)
{
  const double w = RectWidth(reference), h = RectHeight(reference);
  return TRect(int(std::lround(w * p.Left)), int(std::lround(h * p.Top)), int(std::lround(w * p.Right)),
               int(std::lround(h * p.Bottom)));
}

TRect GetCenteredRect(const TRect& r, const TRect& container)
{
  const TRect c = CorrectRect(r);
  const int w = RectWidth(c), h = RectHeight(c);
  // Example: a 4 × 3 rectangle in (0,0,10,10) gets left 5 − 2 = 3 and top 5 − 1 = 4, giving
  // (3,4,7,7).
  const int left = container.Left + RectWidth(container) / 2 - w / 2;
  const int top = container.Top + RectHeight(container) / 2 - h / 2;
  return TRect(left, top, left + w, top + h);
}

TRect ProportionalScale(const TRect& source, const TRect& target, bool center)
{
  const TRect s0 = CorrectRect(source), t0 = CorrectRect(target);
  const int tl = t0.Left, tt = t0.Top;
  const TRect s(0, 0, RectWidth(s0), RectHeight(s0));
  const TRect t(0, 0, RectWidth(t0), RectHeight(t0));
  if (s == t)
    return s;
  if (s.Right == 0 || s.Bottom == 0)
    return t;
  const double tw = t.Right, th = t.Bottom, sw = s.Right, sh = s.Bottom;
  double availW = tw, availH = th;
  // The available side is an integer product divided, as the layouts always computed it.
  if (sh * tw / sw > th)
    availW = double(qint64(s.Right) * t.Bottom / s.Bottom);
  else
    availH = double(qint64(t.Right) * s.Bottom / s.Right);
  const double f = std::min(availW / sw, availH / sh);
  TRect r(0, 0, int(std::lround(sw * f)), int(std::lround(sh * f)));
  int dx = tl, dy = tt;
  if (center) {
    dx += (t.Right - r.Right) / 2;
    dy += (t.Bottom - r.Bottom) / 2;
  }
  return TRect(r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy);
}
