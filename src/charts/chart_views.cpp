/*
 * Picks a chart view for a selector index from the run layer's series table and renders it from
 * the history buffer, sending selector 5 to the pie and the others to the series chart.
 */
#include "charts/chart_views.h"

#include "charts/pie_chart.h"
#include "charts/series_chart.h"

namespace dramolex::charts {

std::span<const ChartView> allViews()
{
    return run::allSeries();
}

const ChartView* viewFor(int32_t selection)
{
    return run::seriesForSelection(selection);
}

QString sectorLabel(int index)
{
    return index == 0 ? QStringLiteral("Home") : QStringLiteral("Bar %1").arg(index);
}

QImage renderView(const ChartView& view, std::span<const double> history, int32_t numbars, qreal pixelRatio)
{
    // The pie takes numbars values from the view's first index, so numbars sets the sector count
    // instead of the view's size.
    if (view.selection == 5)
        return renderPie(history.subspan(static_cast<size_t>(view.firstIndex), static_cast<size_t>(numbars)),
                         pixelRatio);
    SeriesLayers layers = SeriesLayers::Line;
    if (view.selection == 1 || view.selection == 2) layers = SeriesLayers::LineAndBlueTrend;
    if (view.selection == 6) layers = SeriesLayers::ScatterAndRedTrend;
    return renderSeries(QString::fromUtf8(view.title),
                        history.subspan(static_cast<size_t>(view.firstIndex), static_cast<size_t>(view.size)), layers,
                        pixelRatio);
}

} // namespace dramolex::charts
