/*
 * Converts lengths between pixels, inches, millimetres, points and percent of a drawing area, and
 * reads them from text. TDeviceMetrics::Of takes the resolution and area from a device or painter.
 * ConvertDeviceDimension is the core: every other conversion routes through it one axis at a time.
 * A length goes first into device pixels and then into the target unit. GetDimensionFromString
 * splits text into a number and a suffix and matches the suffix against GetDeviceUnitStr.
 */
#include "DeviceUnits.h"

#include "Classes.h"

#include <QLocale>
#include <QPaintDevice>
#include <QPainter>
#include <cmath>

TDeviceMetrics TDeviceMetrics::Of(const QPaintDevice* device)
{
  TDeviceMetrics m;
  // Without a device, the 96 dpi defaults and a default-constructed clip box are returned.
  if (!device)
    return m;
  m.DpiX = device->logicalDpiX();
  m.DpiY = device->logicalDpiY();
  m.ClipBox = TRect(0, 0, device->width(), device->height());
  return m;
}

TDeviceMetrics TDeviceMetrics::Of(const QPainter* painter)
{
  TDeviceMetrics m = Of(painter ? painter->device() : nullptr);
  // A clipping painter narrows the area to the clip's bounding rectangle, widened to whole pixels
  // by toAlignedRect. Percentages then refer to that area, not the whole device.
  if (painter && painter->hasClipping())
    m.ClipBox = TRect::FromQRect(painter->clipBoundingRect().toAlignedRect());
  return m;
}

QString GetDeviceUnitStr(TDeviceUnit unit)
{
  switch (unit) {
  case duInch:
    return QStringLiteral("i");
  case duMetricMM:
    return QStringLiteral("mm");
  case duPoint:
    return QStringLiteral("pt");
  case duRelative:
    return QStringLiteral("%");
  // duNone and duPixel fall here and give an empty suffix. GetDimensionFromString relies on this,
  // so a bare number matches duPixel.
  default:
    return {};
  }
}

TDeviceDimension ConvertDeviceDimension(const TDeviceDimension& dim, TDeviceUnit toUnit, const TDeviceMetrics& dc,
                                        TDeviceUnitDimension axis)
{
  if (toUnit == dim.Unit || toUnit == duNone)
    return dim;
  // dudNone takes the Y resolution and the height, like dudY.
  const long double w = RectWidth(dc.ClipBox), h = RectHeight(dc.ClipBox);
  const long double d = axis == dudX ? dc.DpiX : dc.DpiY;
  const long double extent = axis == dudX ? w : h;
  // duNone and duPixel sources keep the value as pixels.
  long double px = dim.Value;
  switch (dim.Unit) {
  case duInch:
    px = dim.Value * d;
    break;
  case duMetricMM:
    // Example: 25.4 mm at 96 dpi gives 25.4 / 25.4 * 96 = 96 px. Converting that to points gives
    // 96 / 96 * 72 = 72 pt.
    px = dim.Value * (1 / 25.4L) * d;
    break;
  case duPoint:
    px = dim.Value * d / 72;
    break;
  case duRelative:
    // Example: 50% of an 800-pixel-wide clip box on dudX gives 400 px.
    px = dim.Value / 100 * extent;
    break;
  default:
    break;
  }
  TDeviceDimension r = dim;
  r.Unit = toUnit;
  switch (toUnit) {
  case duInch:
    // A zero resolution or extent yields 0 rather than dividing by zero.
    r.Value = d == 0 ? 0 : px / d;
    break;
  case duMetricMM:
    r.Value = d == 0 ? 0 : px / (1 / 25.4L) / d;
    break;
  case duPoint:
    r.Value = d == 0 ? 0 : px / d * 72;
    break;
  case duRelative:
    r.Value = extent == 0 ? 0 : px / extent * 100;
    break;
  // duPixel lands here and takes the pixel value unchanged.
  default:
    r.Value = px;
    break;
  }
  return r;
}

long double ConvertDeviceDimensionToFloat(const TDeviceDimension& dim, TDeviceUnit toUnit, const TDeviceMetrics& dc,
                                          TDeviceUnitDimension axis)
{
  return ConvertDeviceDimension(dim, toUnit, dc, axis).Value;
}

QPoint ConvertPoint(const QPoint& p, TDeviceUnit fromUnit, TDeviceUnit toUnit, const TDeviceMetrics& dc)
{
  // Both coordinates get a cleared sign flag, since a QPoint carries no sign information.
  const TDeviceDimension x{(long double)p.x(), fromUnit, false}, y{(long double)p.y(), fromUnit, false};
  return QPoint(int(std::lrint(ConvertDeviceDimensionToFloat(x, toUnit, dc, dudX))),
                int(std::lrint(ConvertDeviceDimensionToFloat(y, toUnit, dc, dudY))));
}

TRect ConvertRect(const TRect& r, TDeviceUnit fromUnit, TDeviceUnit toUnit, const TDeviceMetrics& dc)
{
  // The corners are converted independently, so each is rounded on its own. The width can
  // therefore differ by a pixel from the rounded converted width.
  const QPoint tl = ConvertPoint(r.TopLeft(), fromUnit, toUnit, dc);
  const QPoint br = ConvertPoint(r.BottomRight(), fromUnit, toUnit, dc);
  return TRect(tl.x(), tl.y(), br.x(), br.y());
}

QPoint ConvertDeviceUnitPointToPoint(const TDeviceUnitPoint& p, TDeviceUnit toUnit, const TDeviceMetrics& dc)
{
  return QPoint(int(std::lrint(ConvertDeviceDimensionToFloat(p.X, toUnit, dc, dudX))),
                int(std::lrint(ConvertDeviceDimensionToFloat(p.Y, toUnit, dc, dudY))));
}

TRect ConvertDeviceUnitRectToRect(const TDeviceUnitRect& r, TDeviceUnit toUnit, const TDeviceMetrics& dc)
{
  const QPoint tl = ConvertDeviceUnitPointToPoint(r.TopLeft, toUnit, dc);
  const QPoint br = ConvertDeviceUnitPointToPoint(r.BottomRight, toUnit, dc);
  return TRect(tl.x(), tl.y(), br.x(), br.y());
}

TDeviceUnitPoint DeviceUnitPoint(long double x, long double y, TDeviceUnit xUnit, TDeviceUnit yUnit)
{
  return {{x, xUnit, false}, {y, yUnit, false}};
}

TDeviceDimension GetDimensionFromString(const QString& s)
{
  TDeviceDimension r;
  const QString text = s.trimmed();
  if (text.isEmpty())
    return r;
  r.Sign = text.startsWith(u'+') || text.startsWith(u'-');
  qsizetype end = text.size();
  // The suffix is everything after the last digit. In "12.5mm", end stops after "5", leaving the
  // number "12.5" and the suffix "mm".
  while (end > 0 && !(text.at(end - 1) >= u'0' && text.at(end - 1) <= u'9'))
    --end;
  const QString suffix = text.mid(end);
  QString number = text.left(end);
  // German parsing treats "," as the decimal separator, so "." is mapped to it first. Example:
  // "12.5" becomes "12,5", which reads as 12.5. Because group separators are rejected, "1.000"
  // reads as 1.0, not 1000.
  number.replace(u'.', u',');
  QLocale de(QLocale::German, QLocale::Germany);
  de.setNumberOptions(QLocale::RejectGroupSeparator);
  bool ok = false;
  const double v = de.toDouble(number, &ok);
  if (!ok)
    throw EConvertError(QStringLiteral("'%1' ist kein gültiger Gleitkommawert").arg(s));
  r.Value = v;
  // duPixel is tried first, so an empty suffix gives pixels. A suffix that matches no unit leaves
  // duNone while keeping the value.
  for (TDeviceUnit u : {duPixel, duInch, duMetricMM, duPoint, duRelative})
    if (GetDeviceUnitStr(u) == suffix) {
      r.Unit = u;
      break;
    }
  return r;
}
