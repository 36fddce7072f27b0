/*
 * Checks device unit conversions, the rectangle and vector helpers and SI prefix formatting
 * against fixed expected values. A local Device helper builds TDeviceMetrics without a real paint
 * device, so each conversion case depends only on the dpi and clip size passed in. One test builds
 * metrics from a QImage and a clipped QPainter instead, to show where the clip box comes from.
 * Most tests loop over a table of cases, with SCOPED_TRACE marking the failing row.
 */
#include "ConvertTools.h"
#include "DeviceUnits.h"
#include "RectTools.h"
#include "VectorTools.h"

#include <QImage>
#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>

namespace {
// Builds metrics with separate horizontal and vertical dpi and a clip box at the origin, w wide
// and h high, so relative units resolve against w on X and h on Y.
TDeviceMetrics Device(double dpiX, double dpiY, int w, int h)
{
  TDeviceMetrics m;
  m.DpiX = dpiX;
  m.DpiY = dpiY;
  m.ClipBox = TRect(0, 0, w, h);
  return m;
}
} // namespace

TEST(DeviceUnits, Conversions)
{
  // The axes differ on purpose so a mixed-up axis shows up. With 300 dpi on X and 600 on Y, one
  // inch gives 300 or 600 pixels. With a 200 by 400 clip, 50 percent gives 100 on X and 200 on Y,
  // and the dudNone row also expects 200.
  const TDeviceMetrics dc = Device(300, 600, 200, 400);
  struct {
    long double value;
    TDeviceUnit from, to;
    TDeviceUnitDimension axis;
    long double expected;
  } cases[] = {
    {25.4L, duMetricMM, duInch, dudX, 1},
    {25.4L, duMetricMM, duInch, dudY, 1},
    {72, duPoint, duInch, dudX, 1},
    {50, duRelative, duPixel, dudX, 100},
    {50, duRelative, duPixel, dudY, 200},
    {50, duRelative, duPixel, dudNone, 200},
    {1, duInch, duPixel, dudX, 300},
    {1, duInch, duPixel, dudY, 600},
    {300, duNone, duInch, dudX, 1}, // an unset unit counts as pixels
    {150, duPixel, duRelative, dudX, 75},
    {10, duMetricMM, duPoint, dudX, 10 / 25.4L * 72},
    {7, duPoint, duNone, dudX, 7}, // duNone as target: unchanged
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(double(c.value));
    const TDeviceDimension d{c.value, c.from, true};
    const TDeviceDimension r = ConvertDeviceDimension(d, c.to, dc, c.axis);
    EXPECT_NEAR(double(r.Value), double(c.expected), 1e-9);
    // When the target unit is duNone, the value and its unit are passed through unchanged.
    EXPECT_EQ(r.Unit, c.to == duNone ? c.from : c.to);
    EXPECT_TRUE(r.Sign);
  }
  // An empty drawing area gives 0 percent rather than a division by zero.
  EXPECT_EQ(ConvertDeviceDimensionToFloat({100, duPixel, false}, duRelative, Device(96, 96, 0, 0), dudX), 0);

  // Each coordinate uses its own axis, so one inch becomes 300 pixels on X and 600 on Y.
  EXPECT_EQ(ConvertPoint(QPoint(1, 1), duInch, duPixel, dc), QPoint(300, 600));
  // TRect holds left, top, right, bottom. Two inches across gives right 2 * 300 = 600, and one
  // inch down gives bottom 1 * 600 = 600.
  EXPECT_EQ(ConvertRect(TRect(0, 0, 2, 1), duInch, duPixel, dc), TRect(0, 0, 600, 600));
  // Halves round to even.
  EXPECT_EQ(ConvertPoint(QPoint(5, 3), duPixel, duRelative, Device(96, 96, 1000, 200)), QPoint(0, 2));
  // Each axis of a unit point carries its own unit. Here X is 50 percent and Y is 25.4 mm, and the
  // sign flags come out false. In pixels that is 50% of 200 = 100 and one inch at 600 dpi = 600.
  const TDeviceUnitPoint p = DeviceUnitPoint(50, 25.4L, duRelative, duMetricMM);
  EXPECT_FALSE(p.X.Sign);
  EXPECT_EQ(ConvertDeviceUnitPointToPoint(p, duPixel, dc), QPoint(100, 600));
  // The second corner is 100 percent across (200) and 2 inches down (2 * 600 = 1200).
  EXPECT_EQ(ConvertDeviceUnitRectToRect({p, DeviceUnitPoint(100, 2, duRelative, duInch)}, duPixel, dc),
            TRect(100, 600, 200, 1200));
}

TEST(DeviceUnits, MetricsOfARealDevice)
{
  QImage image(400, 300, QImage::Format_RGB32);
  image.setDotsPerMeterX(11811); // 300 dpi
  image.setDotsPerMeterY(11811);
  // For an image the clip box is the whole image.
  const TDeviceMetrics m = TDeviceMetrics::Of(&image);
  EXPECT_NEAR(m.DpiX, 300, 1);
  EXPECT_EQ(m.ClipBox, TRect(0, 0, 400, 300));
  QPainter painter(&image);
  painter.setClipRect(QRect(10, 20, 100, 50));
  // For a painter the clip box is the painter's clip region. QRect(10, 20, 100, 50) is x, y,
  // width, height, so it ends at right 110 and bottom 70.
  const TDeviceMetrics clipped = TDeviceMetrics::Of(&painter);
  EXPECT_EQ(clipped.ClipBox, TRect(10, 20, 110, 70));
  // Relative units use the clip width of 100, not the image width of 400, so 10 percent gives 10
  // pixels.
  EXPECT_NEAR(double(ConvertDeviceDimensionToFloat({10, duRelative, false}, duPixel, clipped, dudX)), 10, 1e-9);
}

TEST(DeviceUnits, DimensionsFromText)
{
  // The rows show the parser rules. Blank text gives 0 with no unit. A bare number is in pixels. A
  // comma works as the decimal separator. The sign flag is true only when a + or - is written.
  // Only exact suffixes such as "mm", "pt", "i" and "%" set a unit; "10 mm", "3in" and "4MM" keep
  // the number but leave the unit at duNone.
  struct {
    const char* text;
    double value;
    TDeviceUnit unit;
    bool sign;
  } cases[] = {
    {"", 0, duNone, false},         {"   ", 0, duNone, false},     {"12.5mm", 12.5, duMetricMM, false},
    {"12,5mm", 12.5, duMetricMM, false}, {"300", 300, duPixel, false}, {"-2pt", -2, duPoint, true},
    {"+3i", 3, duInch, true},       {" 50% ", 50, duRelative, false}, {"10 mm", 10, duNone, false},
    {"3in", 3, duNone, false},      {"4MM", 4, duNone, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const TDeviceDimension d = GetDimensionFromString(c.text);
    EXPECT_DOUBLE_EQ(double(d.Value), c.value);
    EXPECT_EQ(d.Unit, c.unit);
    EXPECT_EQ(d.Sign, c.sign);
  }
  // Text without a leading number, or with extra characters between the number and the unit,
  // raises EConvertError.
  EXPECT_THROW(GetDimensionFromString("mm"), EConvertError);
  EXPECT_THROW(GetDimensionFromString("1x2mm"), EConvertError);
  // Pixels have an empty suffix, which matches a bare number parsing as duPixel.
  EXPECT_EQ(GetDeviceUnitStr(duPixel), "");
  EXPECT_EQ(GetDeviceUnitStr(duMetricMM), "mm");
}

TEST(RectTools, Arithmetic)
{
  // The rectangle is inverted (right 0 < left 10), yet width and height come out positive.
  // CorrectRect swaps the edges into order.
  const TRect r(10, 20, 0, 0);
  EXPECT_EQ(RectWidth(r), 10);
  EXPECT_EQ(RectHeight(r), 20);
  EXPECT_EQ(GetRectArea(r), 200);
  EXPECT_TRUE(RectAreaIsGreater(r, TRect(0, 0, 10, 10)));
  EXPECT_EQ(CorrectRect(r), TRect(0, 0, 10, 20));
  // The center uses integer division that truncates toward zero: 5 / 2 = 2 and -5 / 2 = -2.
  EXPECT_EQ(GetRectCenter(TRect(0, 0, 5, 5)), QPoint(2, 2));
  EXPECT_EQ(GetRectCenter(TRect(0, 0, -5, -5)), QPoint(-2, -2)); // truncating toward zero
  EXPECT_TRUE(EqualRect(NullRect, TRect()));
  // The sides are scaled so the height becomes 1 (300 / 200 = 1.5). With zero height the result is
  // an empty rectangle rather than a division by zero.
  EXPECT_EQ(AspectRect(TRect(0, 0, 300, 200)), DoubleRect(0, 0, 1.5, 1));
  EXPECT_EQ(AspectRect(TRect(0, 0, 300, 0)), TDoubleRect());
  // Each edge is divided by the container's size, not taken relative to its origin: 50 / 200 =
  // 0.25, 25 / 100 = 0.25, 150 / 200 = 0.75, 75 / 100 = 0.75. Mapping back onto 400 by 100 gives
  // 100, 25, 300, 75.
  const TDoubleRect p = RectToPlacementRect(TRect(50, 25, 150, 75), TRect(100, 100, 300, 200));
  EXPECT_EQ(p, DoubleRect(0.25, 0.25, 0.75, 0.75));
  EXPECT_EQ(PlacementRectToRect(p, TRect(0, 0, 400, 100)), TRect(100, 25, 300, 75));
  // A container with no width gives an empty placement.
  EXPECT_EQ(RectToPlacementRect(r, TRect(0, 0, 0, 10)), TDoubleRect());
  // A 10 by 4 rectangle centered on (150, 150) starts at 150 - 5 = 145 and 150 - 2 = 148.
  EXPECT_EQ(GetCenteredRect(TRect(0, 0, 10, 4), TRect(100, 100, 200, 200)), TRect(145, 148, 155, 152));
  // FromQRect turns x, y, width, height into right = 1 + 3 = 4 and bottom = 2 + 4 = 6.
  EXPECT_EQ(TRect::FromQRect(QRect(1, 2, 3, 4)), TRect(1, 2, 4, 6));
}

TEST(RectTools, ProportionalScale)
{
  // 100 by 50 fits 200 by 200 at factor 2, giving 200 by 100. Uncentered it sits at the target's
  // top-left corner. Centered it moves down by (200 - 100) / 2 = 50, to top 60.
  EXPECT_EQ(ProportionalScale(TRect(0, 0, 100, 50), TRect(10, 10, 210, 210), false), TRect(10, 10, 210, 110));
  EXPECT_EQ(ProportionalScale(TRect(0, 0, 100, 50), TRect(10, 10, 210, 210), true), TRect(10, 60, 210, 160));
  // 50 by 100 fits 200 by 100 at factor 1. Centering moves it across by (200 - 50) / 2 = 75.
  EXPECT_EQ(ProportionalScale(TRect(0, 0, 50, 100), TRect(0, 0, 200, 100), true), TRect(75, 0, 125, 100));
  // Equal sizes: the source at the origin; a source without height: the target at the origin.
  EXPECT_EQ(ProportionalScale(TRect(5, 5, 105, 55), TRect(20, 20, 120, 70), true), TRect(0, 0, 100, 50));
  EXPECT_EQ(ProportionalScale(TRect(0, 0, 100, 0), TRect(20, 20, 120, 70), true), TRect(0, 0, 100, 50));
  // Larger than the source when the target is larger.
  EXPECT_EQ(ProportionalScale(TRect(0, 0, 4, 3), TRect(0, 0, 800, 800), false), TRect(0, 0, 800, 600));
}

TEST(VectorTools, Vectors)
{
  // TransformVector gives the same difference as SubVector, first minus second.
  EXPECT_EQ(AddVector(QPoint(1, 2), QPoint(3, 4)), QPoint(4, 6));
  EXPECT_EQ(SubVector(QPoint(1, 2), QPoint(3, 4)), QPoint(-2, -2));
  EXPECT_EQ(TransformVector(QPoint(1, 2), QPoint(3, 4)), QPoint(-2, -2));
  // 3 * 1.5 = 4.5 becomes 5 and -4.5 becomes -5, so halves round away from zero here.
  EXPECT_EQ(ScaleVector(QPoint(3, -3), 1.5), QPoint(5, -5));
  EXPECT_DOUBLE_EQ(VectorValue(QPoint(3, 4)), 5);
  EXPECT_EQ(ScalarProduct(QPoint(1, 2), QPoint(3, 4)), 11);
  EXPECT_NEAR(AngleBetweenVectors(QPoint(1, 0), QPoint(0, 5)), M_PI / 2, 1e-12);
  // An angle involving a zero-length vector is 0 rather than undefined.
  EXPECT_EQ(AngleBetweenVectors(QPoint(0, 0), QPoint(0, 5)), 0);
  // A positive angle turns (1, 0) toward negative Y.
  EXPECT_EQ(RotateVector(QPoint(1, 0), M_PI / 2), QPoint(0, -1));
  EXPECT_EQ(RotateVector(QPoint(10, 0), M_PI), QPoint(-10, 0));
  EXPECT_TRUE(IsNullVector(QPoint()));
  EXPECT_FALSE(IsNullVector(QPoint(0, 1)));
}

TEST(ConvertTools, SIPrefixes)
{
  // Results use a comma as the decimal separator and a space before the unit. Passing true with
  // base 1024 scales by 1024, so 2048 gives 2 kB. sictPreSyllable writes the full prefix word.
  // Values needing no prefix keep their plain number, 0 included.
  EXPECT_EQ(SIConvertValue(1500, sictPrefix, "m"), "1,5 km");
  EXPECT_EQ(SIConvertValue(2048, sictPrefix, "B", true, 1024), "2 kB");
  EXPECT_EQ(SIConvertValue(3 * 1024.0L * 1024, sictPrefix, "B", true, 1024), "3 MB");
  EXPECT_EQ(SIConvertValue(1500, sictPreSyllable, "Meter"), "1,5 Kilometer");
  EXPECT_EQ(SIConvertValue(12, sictPreSyllable, "Meter"), "12 Meter");
  EXPECT_EQ(SIConvertValue(12, sictPrefix, "m"), "12 m");
  EXPECT_EQ(SIConvertValue(0.005L, sictPrefix, "s"), "5 ms");
  EXPECT_EQ(SIConvertValue(2e-6L, sictPrefix, "F"), QString::fromUtf8("2 µF"));
  EXPECT_EQ(SIConvertValue(-1500, sictPrefix, "m"), "-1,5 km");
  EXPECT_EQ(SIConvertValue(0, sictPrefix, "m"), "0 m");
  EXPECT_EQ(SIConvertValue(1500, sictNone, "m"), "1500 m");
  // FlattenValue divides by 1000 until the value falls below 1000: 123456 becomes 123.456,
  // matching prefix "k".
  EXPECT_NEAR(double(FlattenValue(123456)), 123.456, 1e-9);
  EXPECT_EQ(GetUnitPrefix(123456, sictPrefix), "k");
  // With no prefix, sictPrefix gives a single space, while sictNone always gives an empty string.
  EXPECT_EQ(GetUnitPrefix(5, sictPrefix), " ");
  EXPECT_EQ(GetUnitPrefix(5e9L, sictPreSyllable), "Giga");
  EXPECT_EQ(GetUnitPrefix(5e9L, sictNone), "");
  EXPECT_EQ(SIPrefixes().size(), 17u);
}
