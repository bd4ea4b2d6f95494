/*
 * Draws an XY chart of a value series. Qt Charts lays out and paints only the white frame, the
 * grid and two value axes; an overlay lambda paints the line or diamonds and the trend in the same
 * plot coordinates. The axis ranges are fixed first, because they set both the overlay's mapping
 * and the cache key. A cached background with the same axes therefore needs only its overlay
 * repainted.
 */
#include "charts/series_chart.h"

#include <QChart>
#include <QPainter>
#include <QValueAxis>
#include <algorithm>
#include <memory>

#include "charts/chart_image.h"

namespace dramolex::charts {
namespace {

const QColor darkRed(0xCC, 0x00, 0x00);
const QColor trendBlue(0x00, 0x00, 0xFF);
const QColor gridGrey(0xC0, 0xC0, 0xC0);

} // namespace

TrendLine fitTrend(std::span<const double> values)
{
    const double n = static_cast<double>(values.size());
    if (values.empty()) return {0.0, 0.0};
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        const double x = static_cast<double>(i);
        sx += x;
        sy += values[i];
        sxx += x * x;
        sxy += x * values[i];
    }
    const double denominator = n * sxx - sx * sx;
    // With one value, n * sxx - sx * sx is 1 * 0 - 0 = 0, so the line is flat at the mean: {4}
    // gives intercept 4 and slope 0.
    if (values.size() < 2 || denominator == 0.0) return {sy / n, 0.0};
    const double slope = (n * sxy - sx * sy) / denominator;
    // For {1, 3, 5}: sx is 3, sy is 9, sxx is 5 and sxy is 13, so the slope is (39 - 27) / (15 -
    // 9) = 2 and the intercept is (9 - 6) / 3 = 1.
    return {(sy - slope * sx) / n, slope};
}

QImage renderSeries(const QString& title, std::span<const double> values, SeriesLayers layers, qreal pixelRatio)
{
    auto x = std::make_unique<QValueAxis>();
    auto y = std::make_unique<QValueAxis>();
    x->setGridLineVisible(false);
    y->setGridLineColor(gridGrey);
    x->setLabelFormat("%.0f");
    // The x range runs to the count, not to n - 1, and reaches at least 1, so an empty series
    // still gets a non-zero span.
    x->setRange(0, std::max<double>(1.0, static_cast<double>(values.size())));
    x->setTickCount(values.size() > 100 ? 6 : 5);
    double low = values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
    double high = values.empty() ? 1.0 : *std::max_element(values.begin(), values.end());
    // A flat series is widened by 1 each way so that its y range has width; for example, all
    // values 7 give 6 to 8 before nice numbers.
    if (high - low < 1e-9) {
        low -= 1.0;
        high += 1.0;
    }
    y->setRange(low, high);
    y->applyNiceNumbers();
    y->setLabelFormat("%g");

    // Qt Charts draws the frame, grid and axes. The data layers are painted
    // straight onto the image in the same coordinates: Qt Charts' series
    // items build hover shapes for every segment, which cost several times
    // the drawing itself.
    const QRectF plot(45, 30, 400, 400);
    // The ranges are read back after applyNiceNumbers, which may widen y, so the points line up
    // with the grid Qt Charts draws.
    const double xLow = x->min(), xSpan = x->max() - x->min();
    const double yLow = y->min(), ySpan = y->max() - y->min();
    auto at = [&](double position, double value) {
        return QPointF(plot.left() + (position - xLow) / xSpan * plot.width(),
                       plot.bottom() - (value - yLow) / ySpan * plot.height());
    };
    auto overlay = [&](QPainter& painter) {
        painter.save();
        // The 6-pixel margin keeps the edge diamonds, with a half-width of 5, and the 3-pixel
        // trend from being cut off.
        painter.setClipRect(plot.adjusted(-6, -6, 6, 6));
        QPolygonF polyline;
        polyline.reserve(static_cast<qsizetype>(values.size()));
        for (size_t i = 0; i < values.size(); ++i) polyline.append(at(static_cast<double>(i), values[i]));
        if (layers == SeriesLayers::ScatterAndRedTrend) {
            // "# Deaths": diamonds of size 10, filled dark red, no edge.
            painter.setPen(Qt::NoPen);
            painter.setBrush(darkRed);
            for (const QPointF& p : polyline) {
                const QPointF diamond[4] = {p + QPointF(0, -5), p + QPointF(5, 0), p + QPointF(0, 5),
                                            p + QPointF(-5, 0)};
                painter.drawConvexPolygon(diamond, 4);
            }
        } else {
            painter.setPen(QPen(darkRed, 1));
            painter.drawPolyline(polyline);
        }
        if (layers != SeriesLayers::Line && !values.empty()) {
            const TrendLine fit = fitTrend(values);
            // The trend spans the same positions as the data, 0 to n - 1.
            const double last = static_cast<double>(values.size() - 1);
            QPen pen(layers == SeriesLayers::ScatterAndRedTrend ? darkRed : trendBlue);
            pen.setWidth(3);
            painter.setPen(pen);
            painter.drawLine(at(0.0, fit.intercept), at(last, fit.intercept + fit.slope * last));
        }
        painter.restore();
    };
    // Everything Qt Charts draws here follows from the two axes: one drawing
    // serves every round whose axes come out the same.
    const QString sceneKey = QStringLiteral("series %1 %2 %3 %4 %5 %6")
                                 .arg(x->min(), 0, 'g', 17)
                                 .arg(x->max(), 0, 'g', 17)
                                 .arg(x->tickCount())
                                 .arg(y->min(), 0, 'g', 17)
                                 .arg(y->max(), 0, 'g', 17)
                                 .arg(y->tickCount());
    // On a hit, the title and overlay are painted onto a copy of the cached background and no
    // chart is built.
    QImage cached = paintCachedChart(sceneKey, title, overlay, pixelRatio);
    if (!cached.isNull()) return cached;

    auto chart = std::make_unique<QChart>();
    chart->setBackgroundRoundness(0);
    chart->setBackgroundBrush(Qt::white);
    chart->setBackgroundPen(Qt::NoPen);
    chart->setMargins(QMargins(0, 0, 0, 0));
    chart->legend()->hide();
    chart->setAnimationOptions(QChart::NoAnimation);
    // This rectangle must match plot above, or the overlay would drift off the grid.
    chart->setPlotArea(QRectF(45, 30, 400, 400));
    chart->setPlotAreaBackgroundBrush(Qt::white);
    chart->setPlotAreaBackgroundPen(QPen(Qt::white));
    chart->setPlotAreaBackgroundVisible(true);
    chart->addAxis(x.release(), Qt::AlignBottom);
    chart->addAxis(y.release(), Qt::AlignLeft);
    return paintChart(std::move(chart), title, overlay, pixelRatio, sceneKey);
}

} // namespace dramolex::charts
