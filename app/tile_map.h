#pragma once
// The map under the track: web map tiles at the zoom that fits the view,
// scaled in between, each laid by its corners into the track's local frame;
// a tile not come yet has a lower zoom's tile standing in for it, scaled up,
// or the plain ground. Drawing never waits: it asks the loader for the tiles
// it lacks and draws again when they come. The service's credit stands in
// the bottom right corner, and "map unavailable" in the top left while tiles
// are missing and the service failed (or its address cannot be used). The
// "Map" switch turns it off, kept in the settings store.
#include "analysis/map_tiles.h"
#include "app/map_settings.h"

#include <QObject>
#include <QRectF>

#include <string>
#include <vector>

class QCheckBox;
class QPainter;
class QWidget;

namespace zr45 {

class SettingsStore;
class TileLoader;
class TrackFit;

// How much of a tile's colour shows through the white laid over it: enough
// to see the shore, not so much that the track's colours drown.
constexpr double kMapOpacity = 0.6;

class TileMap final : public QObject {
    Q_OBJECT

public:
    // The map of the settings in the store (and ZR45_TILES).
    explicit TileMap(SettingsStore& store, QObject* parent = nullptr);
    // A line for a tile address that cannot be used, as link_settings_load
    // gives them.
    const std::vector<std::string>& unused() const { return unused_; }

    bool shown() const { return settings_.shown; }
    // Turns the map on or off, kept in the store at once.
    void set_shown(bool shown);
    // A "Map" check box that shows the switch and turns it, kept in step.
    QCheckBox* map_box(QWidget* parent);
    // The loader of the tiles; none when the address cannot be used.
    TileLoader* loader() const { return loader_; }
    const std::string& attribution() const { return settings_.attribution; }

    // Where the tiles come from when drawing: asked for from the service (a
    // view on the screen), only those in memory (a view out of sight), or a
    // saved picture's: the tiles of its own pixels' zoom, drawn unscaled,
    // from memory or the disk cache once fetch_picture_tiles brought them.
    enum class Source { Service, Memory, Picture };
    // Draws the tiles into an area of an image whose pixels fit gives, at a
    // scale (the image's pixels to a view's: a view's zoom is that of its
    // own pixels, its tiles drawn larger on a denser screen): nothing while
    // the map is turned off. Whether a tile had none of its own zoom.
    bool draw_tiles(QPainter& painter, const TrackFit& fit, const QRectF& area, double scale, Source source) const;
    // Brings the tiles of a picture's area into memory, asking the service
    // for those not kept, with a short wait (TileLoader::fetch).
    void fetch_picture_tiles(const TrackFit& fit, const QRectF& area) const;
    // Over the track: the credit, and "map unavailable" when tiles are
    // missing and either the service failed or the drawing is a picture,
    // which no tile comes to later; in the painter's font.
    void draw_notes(QPainter& painter, const QRectF& area, double scale, bool missing, Source source) const;

signals:
    // Tiles came, the service failed, or the map was turned on or off: the
    // views draw again (once for a burst of them).
    void changed();

private:
    // The tiles of the zoom that fits an area of an image at a scale, or of
    // a lower one where they would be too many.
    std::vector<TileId> tiles_for(const TrackFit& fit, const QRectF& area, double scale) const;
    void draw_corner_text(QPainter& painter, const QRectF& area, const QString& text, Qt::Alignment corner,
                          double scale) const;
    void announce();

    SettingsStore& store_;
    std::vector<std::string> unused_;
    MapSettings settings_;
    TileLoader* loader_ = nullptr;  // a child
    std::vector<QCheckBox*> boxes_;
    bool announcing_ = false;
};

}  // namespace zr45
