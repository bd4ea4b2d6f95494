#pragma once

#include <QImage>
#include <QString>
#include <functional>
#include <memory>

class QChart;
class QPainter;

namespace dramolex::charts {

// Lays out a chart at 480 x 480 and paints it into an image, with the title
// centred in the band above the plot area (a chart with a fixed plot area
// does not place its own title). Takes the chart because the scene that
// paints it owns and deletes it.
// The overlay, if any, paints over the rendered chart (the data layers of the
// series views).
// pixelRatio > 1 paints the same 480 x 480 layout at that many device pixels
// per pixel, for a sharp picture on a high-density screen.
//
// sceneKey, if given, names everything the chart object draws (its layout,
// axes' ranges, background); the drawn chart is then kept for this thread, so
// that paintCachedChart can reuse it for the next chart of the same key
// without building one: the same pixels, without Qt Charts' layout each round.
QImage paintChart(std::unique_ptr<QChart> chart, const QString& title,
                  const std::function<void(QPainter&)>& overlay = {}, qreal pixelRatio = 1.0,
                  const QString& sceneKey = {});

// The chart of a key drawn before on this thread at this pixel ratio, with
// the overlay and title painted over it; a null image when there is none.
QImage paintCachedChart(const QString& sceneKey, const QString& title, const std::function<void(QPainter&)>& overlay,
                        qreal pixelRatio);

// Off: paintChart keeps nothing and paintCachedChart finds nothing (for
// comparing both ways in tests). On by default.
void setChartCacheEnabled(bool enabled);

} // namespace dramolex::charts
