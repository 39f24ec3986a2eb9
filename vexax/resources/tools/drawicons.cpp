// Draws the library's pictures as black line icons on a transparent ground, plain (16 px frames) and
// "@2x" (32 px frames). Strips hold their frames left to right in the order the theme cuts them.
// Usage: vexax_icons <output folder>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <functional>

namespace {

using Draw = std::function<void(QPainter&)>;

constexpr double Unit = 16.0; // drawings use a 16 x 16 grid

QPen linePen() {
    QPen pen(Qt::black, 1.5);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

/// The "up" drawing turned to face up, down, left and right.
QList<Draw> turned(const Draw& up) {
    QList<Draw> frames;
    for (const double angle : {0.0, 180.0, -90.0, 90.0}) {
        frames.append([up, angle](QPainter& p) {
            p.translate(Unit / 2, Unit / 2);
            p.rotate(angle);
            p.translate(-Unit / 2, -Unit / 2);
            up(p);
        });
    }
    return frames;
}

void arrowUp(QPainter& p) {
    p.setPen(linePen());
    p.drawLine(QPointF(8, 13), QPointF(8, 3));
    p.drawPolyline(QPolygonF({QPointF(4, 7), QPointF(8, 3), QPointF(12, 7)}));
}

void directionUp(QPainter& p) {
    p.setPen(linePen());
    p.drawPolyline(QPolygonF({QPointF(3.5, 10.5), QPointF(8, 5.5), QPointF(12.5, 10.5)}));
}

void triangleUp(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawPolygon(QPolygonF({QPointF(3.5, 11), QPointF(8, 5), QPointF(12.5, 11)}));
}

void windowMin(QPainter& p) {
    p.setPen(linePen());
    p.drawLine(QPointF(3, 8), QPointF(13, 8));
}

void windowMax(QPainter& p) {
    p.setPen(linePen());
    p.drawRect(QRectF(3, 3, 10, 10));
}

void windowNormal(QPainter& p) {
    p.setPen(linePen());
    p.drawRect(QRectF(3, 5.5, 7.5, 7.5));
    p.drawPolyline(QPolygonF(
        {QPointF(5.5, 5.5), QPointF(5.5, 3), QPointF(13, 3), QPointF(13, 10.5), QPointF(10.5, 10.5)}));
}

void windowClose(QPainter& p) {
    p.setPen(linePen());
    p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
    p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
}

void radioOff(QPainter& p) {
    p.setPen(linePen());
    p.drawEllipse(QPointF(8, 8), 5.5, 5.5);
}

void radioOn(QPainter& p) {
    radioOff(p);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawEllipse(QPointF(8, 8), 2.75, 2.75);
}

void checkOff(QPainter& p) {
    p.setPen(linePen());
    p.drawRoundedRect(QRectF(2.5, 2.5, 11, 11), 1.5, 1.5);
}

void checkOn(QPainter& p) {
    checkOff(p);
    p.setPen(linePen());
    p.drawPolyline(QPolygonF({QPointF(5, 8.25), QPointF(7.25, 10.5), QPointF(11, 5.75)}));
}

void refresh(QPainter& p) {
    p.setPen(linePen());
    const QRectF circle(3, 3, 10, 10);
    p.drawArc(circle, 60 * 16, 280 * 16); // open at the top right
    // The arrow head at the open end, pointing along the turn.
    p.drawPolyline(QPolygonF({QPointF(9.5, 1.75), QPointF(10.5, 3.7), QPointF(8.4, 4.6)}));
}

void search(QPainter& p) {
    p.setPen(linePen());
    p.drawEllipse(QPointF(7, 7), 4, 4);
    p.drawLine(QPointF(10, 10), QPointF(13.5, 13.5));
}

bool save(const QString& folder, const QString& name, const QList<Draw>& frames, int scale) {
    const int side = int(Unit) * scale;
    QImage image(side * frames.size(), side, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < frames.size(); ++i) {
        painter.save();
        painter.translate(i * side, 0);
        painter.scale(scale, scale);
        frames.at(i)(painter);
        painter.restore();
    }
    painter.end();
    const QString file =
        QDir(folder).filePath(name + (scale > 1 ? QStringLiteral("@2x.png") : QStringLiteral(".png")));
    if (!image.save(file, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: vexax_icons <output folder>\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QList<QPair<QString, QList<Draw>>> pictures{
        {QStringLiteral("arrow"), turned(arrowUp)},
        {QStringLiteral("direction"), turned(directionUp)},
        {QStringLiteral("triangle"), turned(triangleUp)},
        {QStringLiteral("window"), {windowMin, windowMax, windowNormal, windowClose}},
        {QStringLiteral("box"), {radioOff, radioOn, checkOff, checkOn}},
        {QStringLiteral("refresh"), {refresh}},
        {QStringLiteral("search"), {search}},
    };
    bool ok = true;
    for (const auto& picture : pictures) {
        for (const int scale : {1, 2})
            ok = save(folder, picture.first, picture.second, scale) && ok;
    }
    return ok ? 0 : 1;
}
