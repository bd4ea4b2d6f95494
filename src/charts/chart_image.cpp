#include "charts/chart_image.h"

#include <QChart>
#include <QCoreApplication>
#include <QGraphicsScene>
#include <QPainter>
#include <algorithm>
#include <atomic>
#include <deque>

#include "charts/chart_views.h"

namespace dramolex::charts {
namespace {

std::atomic<bool> cacheEnabled{true};

struct DrawnScene {
    QString key;
    qreal pixelRatio;
    QImage image;
};

// The latest scenes drawn on this thread, newest first; a handful covers the
// views a user switches between.
std::deque<DrawnScene>& drawnScenes()
{
    thread_local std::deque<DrawnScene> scenes;
    return scenes;
}

void paintOverlayAndTitle(QPainter& painter, const QString& title, const std::function<void(QPainter&)>& overlay)
{
    if (overlay) overlay(painter);
    if (!title.isEmpty()) {
        QFont font = painter.font();
        font.setPointSizeF(12);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(0, 0, chartWidth, 30), Qt::AlignCenter, title);
    }
}

void setHints(QPainter& painter)
{
    // Crisp one-pixel lines, like the charts this program has always drawn, and
    // a third of the encoding time: far fewer distinct colours to compress.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
}

} // namespace

void setChartCacheEnabled(bool enabled)
{
    cacheEnabled.store(enabled);
    drawnScenes().clear();
}

QImage paintCachedChart(const QString& sceneKey, const QString& title, const std::function<void(QPainter&)>& overlay,
                        qreal pixelRatio)
{
    if (!cacheEnabled.load()) return {};
    auto& scenes = drawnScenes();
    const auto found = std::find_if(scenes.begin(), scenes.end(), [&](const DrawnScene& s) {
        return s.pixelRatio == pixelRatio && s.key == sceneKey;
    });
    if (found == scenes.end()) return {};
    QImage image = found->image.copy();
    image.setDevicePixelRatio(pixelRatio);
    QPainter painter(&image);
    setHints(painter);
    paintOverlayAndTitle(painter, title, overlay);
    return image;
}

QImage paintChart(std::unique_ptr<QChart> chart, const QString& title, const std::function<void(QPainter&)>& overlay,
                  qreal pixelRatio, const QString& sceneKey)
{
    // The chart leaves its background unpainted when it has nothing to
    // draw, so the image starts in the background's colour.
    const QColor background = chart->backgroundBrush().color();
    QGraphicsScene scene;
    QChart* painted = chart.release();
    scene.addItem(painted); // the scene owns the chart from here on
    painted->setGeometry(0, 0, chartWidth, chartHeight);
    // The chart places its title and axes in response to posted layout
    // requests; deliver them now instead of from an event loop.
    QCoreApplication::sendPostedEvents(painted);
    QCoreApplication::sendPostedEvents(&scene);

    QImage image(qRound(chartWidth * pixelRatio), qRound(chartHeight * pixelRatio), QImage::Format_RGB32);
    image.setDevicePixelRatio(pixelRatio);
    image.fill(background);
    QPainter painter(&image);
    setHints(painter);
    scene.render(&painter, QRectF(0, 0, chartWidth, chartHeight), QRectF(0, 0, chartWidth, chartHeight));
    if (!sceneKey.isEmpty() && cacheEnabled.load()) {
        auto& scenes = drawnScenes();
        scenes.push_front({sceneKey, pixelRatio, image.copy()});
        if (scenes.size() > 8) scenes.pop_back();
    }
    paintOverlayAndTitle(painter, title, overlay);
    return image;
}

} // namespace dramolex::charts
