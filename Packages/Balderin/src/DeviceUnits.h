#pragma once
// Lengths in a unit (pixels, inches, millimetres, points, percent of the
// drawing area) and their conversion on a paint device. Print layouts keep
// every position and size in this form ("12.5mm", "300", "50%").
#include "Classes.h"
#include "RectTools.h"

#include <QPoint>
#include <QString>

class QPaintDevice;
class QPainter;

enum TDeviceUnit : quint8 { duNone, duPixel, duInch, duMetricMM, duPoint, duRelative };
enum TDeviceUnitDimension { dudNone, dudX, dudY };

struct TDeviceDimension {
  long double Value = 0;
  TDeviceUnit Unit = duNone;
  // The text began with "+" or "-".
  bool Sign = false;
  bool operator==(const TDeviceDimension&) const = default;
};

struct TDeviceUnitPoint {
  TDeviceDimension X;
  TDeviceDimension Y;
};

struct TDeviceUnitRect {
  TDeviceUnitPoint TopLeft;
  TDeviceUnitPoint BottomRight;
};

// What a conversion needs of the device: its resolution per axis and the
// area it draws in (the painter's clip box, else the whole device).
struct TDeviceMetrics {
  double DpiX = 96;
  double DpiY = 96;
  TRect ClipBox;
  static TDeviceMetrics Of(const QPaintDevice* device);
  static TDeviceMetrics Of(const QPainter* painter);
};

// The unit suffix: "" (none, pixel), "i", "mm", "pt", "%".
QString GetDeviceUnitStr(TDeviceUnit unit);

// Dim in ToUnit (unit set to ToUnit, sign kept); unchanged when ToUnit is
// Dim's unit or duNone. A duNone length counts as pixels. Percent refers to
// the clip box's width (dudX) or height (dudY, dudNone); an empty clip box
// makes percentages 0.
TDeviceDimension ConvertDeviceDimension(const TDeviceDimension& dim, TDeviceUnit toUnit, const TDeviceMetrics& dc,
                                        TDeviceUnitDimension axis);
long double ConvertDeviceDimensionToFloat(const TDeviceDimension& dim, TDeviceUnit toUnit, const TDeviceMetrics& dc,
                                          TDeviceUnitDimension axis);
// X along the horizontal axis, Y along the vertical one, rounded (halves to even).
QPoint ConvertPoint(const QPoint& p, TDeviceUnit fromUnit, TDeviceUnit toUnit, const TDeviceMetrics& dc);
TRect ConvertRect(const TRect& r, TDeviceUnit fromUnit, TDeviceUnit toUnit, const TDeviceMetrics& dc);
QPoint ConvertDeviceUnitPointToPoint(const TDeviceUnitPoint& p, TDeviceUnit toUnit, const TDeviceMetrics& dc);
TRect ConvertDeviceUnitRectToRect(const TDeviceUnitRect& r, TDeviceUnit toUnit, const TDeviceMetrics& dc);
// Both sign flags cleared.
TDeviceUnitPoint DeviceUnitPoint(long double x, long double y, TDeviceUnit xUnit, TDeviceUnit yUnit);

// "12.5mm" (12.5 millimetres), "300" (pixels), "-2pt" (sign flag set),
// "10 mm" (the blank belongs to the suffix: duNone). Blank text: 0, duNone.
// "." or the German "," is the decimal separator. EConvertError when the
// number cannot be read ("mm").
TDeviceDimension GetDimensionFromString(const QString& s);
