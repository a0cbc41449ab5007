/*
 * Draws web map tiles under a track and keeps the map's on/off setting in step across every "Map"
 * check box. A TileLoader exists only when a tile address is configured, and its changed signal is
 * turned by announce into one deferred changed. draw_tiles picks tiles with tiles_for, draws them
 * from memory (and from disk for a picture), fills gaps from a coarser ancestor, and lays a
 * translucent white over them. draw_notes adds the attribution and a notice of missing tiles.
 * fetch_picture_tiles loads a picture's tiles first.
 */
#include "app/tile_map.h"

#include "analysis/speed_plot.h"
#include "app/link_store.h"
#include "app/tile_loader.h"

#include <QCheckBox>
#include <QPainter>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace zr45 {

namespace {

// A tile stands in for those it holds down to 32 of its pixels each.
constexpr int kStandInLevels = 3;
// The most tiles a view draws: far fewer than the memory keeps, so that a
// view's tiles never push each other out. A view larger than a screen or two
// takes a lower zoom.
constexpr size_t kMostTiles = 120;

}  // namespace

TileMap::TileMap(SettingsStore& store, QObject* parent)
    : QObject(parent), store_(store), settings_(map_settings_load(store, std::getenv("ZR45_TILES"), unused_))
{
    // With no tile address there is no loader, and draw_tiles reports every shown map as missing.
    if (settings_.tiles.empty())
        return;
    loader_ = new TileLoader(settings_.tiles, QString::fromStdString(tile_cache_folder()), this);
    loader_->setObjectName("TileLoader");
    connect(loader_, &TileLoader::changed, this, [this] { announce(); });
}

void TileMap::set_shown(bool shown)
{
    if (shown == settings_.shown)
        return;
    settings_.shown = shown;
    map_shown_save(store_, shown);
    // Signals are blocked so that setChecked does not call set_shown again; every box shows the
    // same state.
    for (QCheckBox* box : boxes_) {
        const QSignalBlocker quiet(box);
        box->setChecked(shown);
    }
    announce();
}

QCheckBox* TileMap::map_box(QWidget* parent)
{
    auto* box = new QCheckBox("Map", parent);
    box->setObjectName("CheckBox_map");
    box->setToolTip("Web map tiles under the track");
    box->setChecked(settings_.shown);
    connect(box, &QCheckBox::toggled, this, [this](bool on) { set_shown(on); });
    // Destroyed boxes are removed from the list, so set_shown never touches a box that is gone.
    connect(box, &QObject::destroyed, this, [this, box] { std::erase(boxes_, box); });
    boxes_.push_back(box);
    return box;
}

void TileMap::announce()
{
    // Drawing asks for tiles and may hear of them at once: the views hear
    // of it after the drawing, once.
    if (announcing_)
        return;
    // The flag folds all announce calls made before the zero-delay timer fires into one changed.
    announcing_ = true;
    QTimer::singleShot(0, this, [this] {
        announcing_ = false;
        emit changed();
    });
}

bool TileMap::draw_tiles(QPainter& painter, const TrackFit& fit, const QRectF& area, double scale,
                         Source source) const
{
    if (!settings_.shown || area.isEmpty())
        return false;
    bool missing = !loader_;
    if (loader_) {
        const LocalFrame& frame = fit.frame();
        // A picture is as sharp as its own pixels.
        const std::vector<TileId> tiles = tiles_for(fit, area, source == Source::Picture ? 1 : scale);
        // Only a live view queues requests; a picture uses tiles already kept.
        if (source == Source::Service)
            loader_->want(tiles);
        painter.save();
        painter.setClipRect(area);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        for (const TileId& t : tiles) {
            // Whole pixels: the tiles beside each other share their edges.
            const FrameEdges e = tile_in_frame(frame, t);
            // Rounded corners let neighbouring tiles share their edges, without gaps or overlaps
            // between them.
            const QRectF target(QPointF(std::round(fit.x_of(e.west)), std::round(fit.y_of(e.north))),
                                QPointF(std::round(fit.x_of(e.east)), std::round(fit.y_of(e.south))));
            if (const QImage* image = source == Source::Picture ? loader_->kept_tile(t) : loader_->tile(t)) {
                painter.drawImage(target, *image);
                continue;
            }
            missing = true;
            // At most three levels up, and never above zoom 0. Example: a tile at x 1001, y 600
            // with a two-level ancestor at x 250, y 150 gives offsets 1 and 0. A 256 px ancestor
            // then has w = 64, so the source rectangle is (64, 0, 64, 64).
            for (int levels = 1; levels <= std::min(t.z, kStandInLevels); ++levels) {
                const TileId a = t.ancestor(levels);
                if (const QImage* coarse = loader_->tile(a)) {
                    const double w = coarse->width() / double(1 << levels), h = coarse->height() / double(1 << levels);
                    painter.drawImage(target, *coarse,
                                      QRectF((t.x - (a.x << levels)) * w, (t.y - (a.y << levels)) * h, w, h));
                    break;
                }
            }
        }
        // White laid over the tiles with alpha 255 × (1 − kMapOpacity); an opacity of 0.6 would
        // give an alpha of 102.
        painter.fillRect(area, QColor(255, 255, 255, static_cast<int>(std::lround(255 * (1 - kMapOpacity)))));
        painter.restore();
    }
    // True when any tile was drawn from an ancestor or not drawn at all.
    return missing;
}

std::vector<TileId> TileMap::tiles_for(const TrackFit& fit, const QRectF& area, double scale) const
{
    const LocalFrame& frame = fit.frame();
    const double mpp = fit.metres_per_pixel();
    // The area's centre and its half-size in metres, taken from the view's metres per pixel.
    const TrackArea shown{fit.east_at(area.center().x()), fit.north_at(area.center().y()), area.width() / 2 * mpp,
                          area.height() / 2 * mpp};
    const GeoBox box = geo_box_of(frame, shown);
    std::vector<TileId> tiles;
    // Starts at the zoom that matches the pixel size and goes coarser until at most kMostTiles
    // cover the box; zoom 0 ends the loop either way.
    for (int z = tile_zoom_for(mpp * scale, frame.lat0 * 1e-7); z >= 0; --z)
        if ((tiles = tiles_covering(box, z)).size() <= kMostTiles)
            break;
    return tiles;
}

void TileMap::fetch_picture_tiles(const TrackFit& fit, const QRectF& area) const
{
    if (settings_.shown && loader_ && !area.isEmpty())
        loader_->fetch(tiles_for(fit, area, 1));
}

void TileMap::draw_notes(QPainter& painter, const QRectF& area, double scale, bool missing, Source source) const
{
    if (!settings_.shown || area.isEmpty())
        return;
    if (loader_ && !settings_.attribution.empty())
        draw_corner_text(painter, area, QString::fromStdString(settings_.attribution), Qt::AlignRight | Qt::AlignBottom,
                         scale);
    // The notice shows for missing tiles when no loader exists, when the service is backing off,
    // or in a picture, which will not be redrawn once the tiles come.
    if (missing && (!loader_ || loader_->unavailable() || source == Source::Picture))
        draw_corner_text(painter, area, "map unavailable", Qt::AlignLeft | Qt::AlignTop, scale);
}

void TileMap::draw_corner_text(QPainter& painter, const QRectF& area, const QString& text, Qt::Alignment corner,
                               double scale) const
{
    const QFontMetricsF m(painter.font());
    const double pad = 2 * scale;
    // The box is the text plus a pad on each side, with the pad growing with scale; it is then
    // pushed into the requested corner.
    QRectF box(0, 0, m.horizontalAdvance(text) + 2 * pad, m.height() + pad);
    box.moveLeft(corner & Qt::AlignRight ? area.right() - box.width() : area.left());
    box.moveTop(corner & Qt::AlignBottom ? area.bottom() - box.height() : area.top());
    painter.save();
    painter.fillRect(box, QColor(255, 255, 255, 200));
    painter.setPen(QColor(40, 40, 40));
    painter.drawText(box, Qt::AlignCenter, text);
    painter.restore();
}

}  // namespace zr45
