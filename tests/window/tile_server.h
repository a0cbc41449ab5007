#pragma once
// A tile service of the test's own on 127.0.0.1, so that no test reaches the
// internet: GET /{z}/{x}/{y}.png answers a PNG of one colour that names its
// tile (tile_colour), fresh for a day, or the fault chosen. It keeps what
// it was asked (each tile's "z/x/y", the User-Agent) and how many requests
// were open at once, at most.
#include "analysis/map_tiles.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zr45::testing {

// The colour of a tile: its column, row and zoom, each modulo 16, in steps of
// 16 of red, green and blue, so that tiles side by side and a tile and its
// stand-in all differ.
inline QColor tile_colour(const TileId& t)
{
    return QColor(8 + 16 * (t.x & 15), 8 + 16 * (t.y & 15), 8 + 16 * (t.z & 15));
}

// Whether a pixel of a view shows a tile's colour through the map's white.
inline bool shows_tile(QRgb pixel, const TileId& t, double opacity)
{
    const QColor c(pixel), want = tile_colour(t);
    auto under = [&](int seen) { return (seen - 255 * (1 - opacity)) / opacity; };
    return std::abs(under(c.red()) - want.red()) < 6 && std::abs(under(c.green()) - want.green()) < 6 &&
           std::abs(under(c.blue()) - want.blue()) < 6;
}

class TileServer {
public:
    enum class Answer { Tiles, ServerError, BrokenPicture, Silence };
    Answer answer = Answer::Tiles;
    int errors_first = 0;      // requests answered with an error before answer applies
    int delay_ms = 0;          // before each answer
    int max_age_s = 86400;     // how long a tile stays fresh; below 0, it came stale
    std::vector<std::string> requested;  // "z/x/y", in order
    std::vector<std::string> user_agents;
    int open = 0, most_open = 0;

    TileServer()
    {
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                sockets_.push_back(socket);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(socket); });
            }
        });
    }
    ~TileServer() { stop(); }

    bool start() { return server_.listen(QHostAddress::LocalHost); }
    // No more connections, and those open are closed unanswered.
    void stop()
    {
        server_.close();
        for (const QPointer<QTcpSocket>& socket : sockets_)
            if (socket)
                socket->abort();
        sockets_.clear();
    }
    // The tile address of the service.
    QByteArray tiles() const { return QString("http://127.0.0.1:%1/{z}/{x}/{y}.png").arg(server_.serverPort()).toUtf8(); }
    bool was_asked(const TileId& t) const
    {
        return std::count(requested.begin(), requested.end(), key(t)) > 0;
    }
    static std::string key(const TileId& t)
    {
        return std::to_string(t.z) + "/" + std::to_string(t.x) + "/" + std::to_string(t.y);
    }

private:
    void read(QTcpSocket* socket)
    {
        QByteArray& buffer = pending_[socket];
        buffer += socket->readAll();
        // One request at a time: a GET has no body.
        for (qsizetype end; (end = buffer.indexOf("\r\n\r\n")) >= 0;) {
            const QString head = QString::fromUtf8(buffer.left(end));
            buffer.remove(0, end + 4);
            const auto path = QRegularExpression("^GET /(\\d+)/(\\d+)/(\\d+)\\.png ").match(head);
            const auto agent = QRegularExpression("\r\nUser-Agent: ([^\r]*)", QRegularExpression::CaseInsensitiveOption)
                                   .match(head);
            user_agents.push_back(agent.hasMatch() ? agent.captured(1).toStdString() : "");
            if (!path.hasMatch()) {
                socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
                continue;
            }
            const TileId t{path.captured(1).toInt(), path.captured(2).toInt(), path.captured(3).toInt()};
            requested.push_back(key(t));
            most_open = std::max(most_open, ++open);
            const Answer how = errors_first > 0 ? (--errors_first, Answer::ServerError) : answer;
            if (how == Answer::Silence)
                continue;
            QTimer::singleShot(delay_ms, socket, [this, socket, t, how] {
                socket->write(response(how, t));
                --open;
            });
        }
    }
    QByteArray response(Answer how, const TileId& t) const
    {
        if (how == Answer::ServerError)
            return "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n";
        QByteArray body = "\x89PNG\r\n\x1a\nnot a picture at all";
        if (how == Answer::Tiles) {
            QImage image(kTileSize, kTileSize, QImage::Format_RGB32);
            image.fill(tile_colour(t));
            body.clear();
            QBuffer buffer(&body);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
        }
        const QByteArray fresh = max_age_s >= 0 ? "Cache-Control: max-age=" + QByteArray::number(max_age_s)
                                                : QByteArray("Expires: Sat, 01 Jan 2000 00:00:00 GMT");
        return "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\n" + fresh +
               "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    }

    QTcpServer server_;
    std::vector<QPointer<QTcpSocket>> sockets_;
    std::map<QTcpSocket*, QByteArray> pending_;
};

}  // namespace zr45::testing
