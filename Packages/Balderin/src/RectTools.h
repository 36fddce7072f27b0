#pragma once
// Integer rectangles as the layouts keep them: Left, Top, Right, Bottom,
// with Right and Bottom just outside (a 10 × 5 rectangle at the origin is
// (0, 0, 10, 5)). Widths and heights are absolute differences.
#include <QPoint>
#include <QRect>

struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  constexpr TRect() = default;
  constexpr TRect(int left, int top, int right, int bottom) : Left(left), Top(top), Right(right), Bottom(bottom) {}
  static TRect FromQRect(const QRect& r) { return TRect(r.x(), r.y(), r.x() + r.width(), r.y() + r.height()); }
  // Meaningful for corrected rectangles.
  QRect ToQRect() const { return QRect(Left, Top, Right - Left, Bottom - Top); }
  QPoint TopLeft() const { return QPoint(Left, Top); }
  QPoint BottomRight() const { return QPoint(Right, Bottom); }
  bool operator==(const TRect&) const = default;
};

// A placement relative to a reference rectangle (1.0 = its whole width or height).
struct TDoubleRect {
  double Left = 0;
  double Top = 0;
  double Right = 0;
  double Bottom = 0;
  bool operator==(const TDoubleRect&) const = default;
};

inline constexpr TRect NullRect{0, 0, 0, 0};

int RectWidth(const TRect& r);
int RectHeight(const TRect& r);
int GetRectArea(const TRect& r);
bool RectAreaIsGreater(const TRect& a, const TRect& b);
// (Left + (Right - Left) div 2, Top + (Bottom - Top) div 2), truncating.
QPoint GetRectCenter(const TRect& r);
bool EqualRect(const TRect& a, const TRect& b);
// Left/Right and Top/Bottom swapped where they are the wrong way round.
TRect CorrectRect(const TRect& r);
TDoubleRect DoubleRect(double left, double top, double right, double bottom);
// (0, 0, width / height, 1); all zero for height 0.
TDoubleRect AspectRect(const TRect& r);
// R's coordinates divided by the width and height of Reference (its position
// is not subtracted); all zero when Reference has no width or height.
TDoubleRect RectToPlacementRect(const TRect& r, const TRect& reference);
TRect PlacementRectToRect(const TDoubleRect& p, const TRect& reference);
// R (corrected) moved so that its centre lies on the container's centre.
TRect GetCenteredRect(const TRect& r, const TRect& container);
// The largest rectangle with Source's aspect ratio that fits into Target, at
// Target's top-left (centred in it with Center); it may be larger than Source.
TRect ProportionalScale(const TRect& source, const TRect& target, bool center);
