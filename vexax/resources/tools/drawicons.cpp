// Draws the library's pictures as black line icons on a transparent ground, plain (16 px frames) and
// "@2x" (32 px frames). Strips hold their frames left to right in the order the theme cuts them.
// With --xcustom it also draws the dashboard plug-in's pictures in the same line style, light on its dark
// ground: 48 px icons into <folder>/images and the 24 px radio and check boxes of its style sheet into
// <folder>/asset/vexax/box.
// Usage: vexax_icons <output folder> [--xcustom <xcustom resources folder>]

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cstdio>
#include <cstring>
#include <functional>

namespace {

using Draw = std::function<void(QPainter&)>;

// Every drawing function works in these units. saveOne() and save() scale the painter so that one
// unit becomes pixels/16 pixels or scale pixels.
constexpr double Unit = 16.0; // drawings use a 16 x 16 grid

// Used by the plain icons: round caps and joins keep the 1.5-unit strokes soft at both 16 and 32
// px.
QPen linePen() {
    QPen pen(Qt::black, 1.5);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

/// The "up" drawing turned to face up, down, left and right.
QList<Draw> turned(const Draw& up) {
    QList<Draw> frames;
    // The angles give the frame order up, down, left, right. A positive Qt rotation turns
    // clockwise on screen, so 90 points the up drawing right and -90 points it left.
    for (const double angle : {0.0, 180.0, -90.0, 90.0}) {
        // The lambda copies up and angle, so the frames stay usable after this call returns.
        frames.append([up, angle](QPainter& p) {
            // Turning about the grid's centre (8, 8) instead of the origin keeps each turned frame
            // inside its own 16-unit square.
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
    // The shaft runs from 13 up to 3, and the head's two legs meet it at its tip.
    p.drawLine(QPointF(8, 13), QPointF(8, 3));
    p.drawPolyline(QPolygonF({QPointF(4, 7), QPointF(8, 3), QPointF(12, 7)}));
}

void directionUp(QPainter& p) {
    p.setPen(linePen());
    p.drawPolyline(QPolygonF({QPointF(3.5, 10.5), QPointF(8, 5.5), QPointF(12.5, 10.5)}));
}

void triangleUp(QPainter& p) {
    // Filled with no outline, so the triangle's edges lie exactly on its three points.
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
    // The front window is the 7.5-unit square at the bottom left. The polyline draws only the top
    // and right edges of the window behind it, from the front's top edge to its right edge, so no
    // line crosses the front window.
    p.drawRect(QRectF(3, 5.5, 7.5, 7.5));
    p.drawPolyline(QPolygonF(
        {QPointF(5.5, 5.5), QPointF(5.5, 3), QPointF(13, 3), QPointF(13, 10.5), QPointF(10.5, 10.5)}));
}

void windowClose(QPainter& p) {
    p.setPen(linePen());
    // Two diagonals join the corners of the 3.5 to 12.5 square.
    p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
    p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
}

void radioOff(QPainter& p) {
    p.setPen(linePen());
    p.drawEllipse(QPointF(8, 8), 5.5, 5.5);
}

void radioOn(QPainter& p) {
    // Reuses the empty ring and adds a dot of half its radius (2.75 of 5.5), drawn without a pen
    // so no stroke widens it.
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
    // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock.
    // Starting at 60° and sweeping 280° leaves the 80° gap from -20° to 60°.
    p.drawArc(circle, 60 * 16, 280 * 16); // open at the top right
    // The arrow head at the open end, pointing along the turn.
    p.drawPolyline(QPolygonF({QPointF(9.5, 1.75), QPointF(10.5, 3.7), QPointF(8.4, 4.6)}));
}

void search(QPainter& p) {
    p.setPen(linePen());
    // The lens is centred at (7, 7) with radius 4. The handle starts at (10, 10), just outside the
    // ring on the same diagonal.
    p.drawEllipse(QPointF(7, 7), 4, 4);
    p.drawLine(QPointF(10, 10), QPointF(13.5, 13.5));
}

// ---- the dashboard's pictures --------------------------------------------------------------------

const QColor Light(0xe6, 0xe6, 0xe6);

// The default width is 1.25 units, which at 48 px is 3.75 pixels.
QPen lightPen(double width = 1.25) {
    QPen pen(Light, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

void padlock(QPainter& p, bool open) {
    p.setPen(lightPen());
    p.setBrush(Qt::NoBrush);
    // The body spans 3.5 to 12.5 across and 7.5 to 14 down. The shackle's left leg starts on its
    // top edge.
    p.drawRoundedRect(QRectF(3.5, 7.5, 9, 6.5), 1, 1);
    QPainterPath shackle;
    shackle.moveTo(5.5, 7.5);
    shackle.lineTo(5.5, 5);
    // A half circle of diameter 5 starts at the left side (180°) and sweeps -180° over the top to
    // the right side, so the shackle's top reaches y 2.
    shackle.arcTo(QRectF(5.5, 2, 5, 5), 180, -180);
    // When closed, the right leg comes back down to the body's top at 7.5; when open, it stops at
    // 3.5.
    shackle.lineTo(10.5, open ? 3.5 : 7.5);
    if (open)
        shackle.translate(2.5, -0.5);
    p.drawPath(shackle);
    // The keyhole is a short vertical stroke in the middle of the body.
    p.drawLine(QPointF(8, 10), QPointF(8, 11.5));
}

void lockClosed(QPainter& p) {
    padlock(p, false);
}

void lockOpen(QPainter& p) {
    padlock(p, true);
}

void buildIcon(QPainter& p) {
    // A hammer.
    p.setPen(lightPen());
    p.drawLine(QPointF(4, 13), QPointF(10, 7));
    // The head is filled and drawn after the handle, so it lies over the handle's upper end.
    p.setBrush(Light);
    p.drawPolygon(QPolygonF({QPointF(7.5, 3.5), QPointF(10.5, 2.5), QPointF(13.5, 5.5), QPointF(12.5, 8.5),
                             QPointF(11, 7), QPointF(9, 9), QPointF(7, 7), QPointF(9, 5)}));
}

void dropDown(QPainter& p) {
    p.setPen(lightPen());
    // A chevron pointing down, 7 units wide.
    p.drawPolyline(QPolygonF({QPointF(4.5, 6.5), QPointF(8, 10), QPointF(11.5, 6.5)}));
}

void exitIcon(QPainter& p) {
    p.setPen(lightPen());
    // Three sides of a frame, open on the right, with an arrow leaving through the opening.
    p.drawPolyline(QPolygonF({QPointF(9, 3), QPointF(3, 3), QPointF(3, 13), QPointF(9, 13)}));
    p.drawLine(QPointF(6.5, 8), QPointF(13.5, 8));
    p.drawPolyline(QPolygonF({QPointF(11, 5.5), QPointF(13.5, 8), QPointF(11, 10.5)}));
}

void graphicIcon(QPainter& p) {
    // Stacked blocks: the page view.
    p.setPen(lightPen());
    // Three bars 3 units high with 1-unit gaps, their tops at 2.5, 6.5 and 10.5.
    p.drawRoundedRect(QRectF(2.5, 2.5, 11, 3), 1, 1);
    p.drawRoundedRect(QRectF(2.5, 6.5, 11, 3), 1, 1);
    p.drawRoundedRect(QRectF(2.5, 10.5, 11, 3), 1, 1);
}

void movePath(QPainter& p, int kind) {
    p.setPen(lightPen());
    // Every move drawing runs between these two points, so the move icons differ only in the path
    // between the same two dots.
    const QPointF from(3, 12.5);
    const QPointF to(13, 3.5);
    // Kind 0 is movej's curved swing and kind 1 is movel's straight line. moveC() draws its own
    // path.
    if (kind == 0) { // joint: a swinging arc
        QPainterPath path(from);
        path.cubicTo(QPointF(3, 6), QPointF(7, 3.5), to);
        p.drawPath(path);
    } else if (kind == 1) { // linear
        p.drawLine(from, to);
    } else { // circular: through a middle point
        p.drawArc(QRectF(3, 3.5, 10, 18), 90 * 16, 90 * 16);
        p.drawArc(QRectF(3, 3.5, 20, 18), 90 * 16, 90 * 16);
    }
    // The end dots are filled after the path, so they cover its ends.
    p.setBrush(Light);
    p.drawEllipse(from, 1.5, 1.5);
    p.drawEllipse(to, 1.5, 1.5);
}

void moveJ(QPainter& p) {
    movePath(p, 0);
}

void moveL(QPainter& p) {
    movePath(p, 1);
}

void moveC(QPainter& p) {
    p.setPen(lightPen());
    QPainterPath path(QPointF(3, 12.5));
    path.quadTo(QPointF(3.5, 3.5), QPointF(13, 3.5));
    p.drawPath(path);
    p.setBrush(Light);
    p.drawEllipse(QPointF(3, 12.5), 1.5, 1.5);
    p.drawEllipse(QPointF(13, 3.5), 1.5, 1.5);
    // The small third dot sits close to the curve's midpoint, which for these points is (5.75,
    // 5.75).
    p.drawEllipse(QPointF(5.6, 6.2), 1, 1);
}

void pageArrow(QPainter& p, bool next) {
    p.setPen(lightPen(1.5));
    // For next, the tip at 10.5 lies right of the back edge at 6, so the chevron points right. For
    // prev, the tip at 5.5 and back edge at 10 mirror it.
    const double tip = next ? 10.5 : 5.5;
    const double back = next ? 6 : 10;
    p.drawPolyline(QPolygonF({QPointF(back, 3.5), QPointF(tip, 8), QPointF(back, 12.5)}));
}

void nextPage(QPainter& p) {
    pageArrow(p, true);
}

void prevPage(QPainter& p) {
    pageArrow(p, false);
}

void noteIcon(QPainter& p) {
    p.setPen(lightPen());
    // The outline walks the sheet and cuts its bottom right corner. The last two points then draw
    // the folded flap inside that corner.
    p.drawPolyline(QPolygonF({QPointF(10, 13.5), QPointF(3, 13.5), QPointF(3, 2.5), QPointF(13, 2.5),
                              QPointF(13, 10.5), QPointF(10, 13.5), QPointF(10, 10.5), QPointF(13, 10.5)}));
    p.drawLine(QPointF(5.5, 6), QPointF(10.5, 6));
    p.drawLine(QPointF(5.5, 8.5), QPointF(8.5, 8.5));
}

void palletIcon(QPainter& p) {
    p.setPen(lightPen());
    p.drawRect(QRectF(2.5, 3.5, 11, 9));
    // Two rows of three marks, 2.75 units apart across and 4 units apart down.
    for (const double x : {5.25, 8.0, 10.75}) {
        for (const double y : {6.0, 10.0})
            p.drawEllipse(QPointF(x, y), 0.9, 0.9);
    }
}

void parameterIcon(QPainter& p) {
    // Three sliders.
    p.setPen(lightPen());
    for (int i = 0; i < 3; ++i) {
        // The tracks lie at y 4, 8 and 12.
        const double y = 4 + i * 4;
        p.drawLine(QPointF(2.5, y), QPointF(13.5, y));
    }
    // The knobs are filled, so the track line does not show through them.
    p.setBrush(QColor(0x33, 0x33, 0x33));
    p.drawEllipse(QPointF(5, 4), 1.5, 1.5);
    p.drawEllipse(QPointF(10.5, 8), 1.5, 1.5);
    p.drawEllipse(QPointF(7, 12), 1.5, 1.5);
}

void pointIcon(QPainter& p) {
    // A target mark.
    p.setPen(lightPen());
    p.drawEllipse(QPointF(8, 8), 4.5, 4.5);
    // The ring has radius 4.5, so its edge lies at 3.5 and 12.5. The four ticks cross it and reach
    // out to 1.5 and 14.5.
    p.drawLine(QPointF(8, 1.5), QPointF(8, 4.5));
    p.drawLine(QPointF(8, 11.5), QPointF(8, 14.5));
    p.drawLine(QPointF(1.5, 8), QPointF(4.5, 8));
    p.drawLine(QPointF(11.5, 8), QPointF(14.5, 8));
    p.setBrush(Light);
    p.drawEllipse(QPointF(8, 8), 1, 1);
}

void ppsetIcon(QPainter& p) {
    // Lines of program text with the pointer at the first.
    p.setPen(lightPen());
    p.drawLine(QPointF(7, 4), QPointF(13.5, 4));
    p.drawLine(QPointF(7, 8), QPointF(13.5, 8));
    p.drawLine(QPointF(7, 12), QPointF(11.5, 12));
    p.setBrush(Light);
    // The triangle's tip at (5, 4) points at the first line, which also lies at y 4.
    p.drawPolygon(QPolygonF({QPointF(2, 1.75), QPointF(5, 4), QPointF(2, 6.25)}));
}

void refreshIcon(QPainter& p) {
    p.setPen(lightPen());
    // Same geometry as refresh() in the plain set, drawn with the light pen.
    p.drawArc(QRectF(3, 3, 10, 10), 60 * 16, 280 * 16);
    p.drawPolyline(QPolygonF({QPointF(9.5, 1.75), QPointF(10.5, 3.7), QPointF(8.4, 4.6)}));
}

void renameIcon(QPainter& p) {
    // A pencil.
    p.setPen(lightPen());
    // No brush is set, so the pencil is an outline. The short stroke below runs parallel to its
    // top end.
    p.drawPolygon(QPolygonF(
        {QPointF(3, 13), QPointF(3.5, 10.5), QPointF(10.5, 3.5), QPointF(12.5, 5.5), QPointF(5.5, 12.5)}));
    p.drawLine(QPointF(9, 5), QPointF(11, 7));
}

void scriptIcon(QPainter& p) {
    p.setPen(lightPen());
    // Angle brackets on both sides, with a slanted stroke between them.
    p.drawPolyline(QPolygonF({QPointF(5.5, 4.5), QPointF(2.5, 8), QPointF(5.5, 11.5)}));
    p.drawPolyline(QPolygonF({QPointF(10.5, 4.5), QPointF(13.5, 8), QPointF(10.5, 11.5)}));
    p.drawLine(QPointF(9, 3.5), QPointF(7, 12.5));
}

void playIcon(QPainter& p, bool running) {
    p.setPen(lightPen());
    // When running, it draws two pause bars and returns before the brush is set. When stopped, it
    // fills a play triangle instead.
    p.drawEllipse(QPointF(8, 8), 6, 6);
    if (running) {
        p.drawLine(QPointF(6.5, 5.5), QPointF(6.5, 10.5));
        p.drawLine(QPointF(9.5, 5.5), QPointF(9.5, 10.5));
        return;
    }
    p.setBrush(Light);
    p.drawPolygon(QPolygonF({QPointF(6.5, 5), QPointF(11, 8), QPointF(6.5, 11)}));
}

void testrunIcon(QPainter& p) {
    playIcon(p, false);
}

void testrunningIcon(QPainter& p) {
    playIcon(p, true);
}

void varIcon(QPainter& p) {
    p.setPen(lightPen());
    // The pixel size is in drawing units, so at 48 px the font's pixel size becomes 33.
    QFont font(QStringLiteral("DejaVu Serif"));
    font.setPixelSize(11);
    font.setItalic(true);
    p.setFont(font);
    // The text box is one unit shorter than the grid, which lifts the centred letter half a unit.
    p.drawText(QRectF(0, 0, 16, 15), Qt::AlignCenter, QStringLiteral("x"));
    // The left arc spans 100° to 260° and the right arc spans -80° to 80°, so the pair bracket the
    // letter on both sides.
    p.drawArc(QRectF(1.5, 2, 6, 12), 100 * 16, 160 * 16);
    p.drawArc(QRectF(8.5, 2, 6, 12), -80 * 16, 160 * 16);
}

void zipIcon(QPainter& p) {
    p.setPen(lightPen());
    p.drawRect(QRectF(3.5, 2.5, 9, 11));
    for (int i = 0; i < 4; ++i)
        p.drawLine(QPointF(i % 2 ? 8 : 7, 3.5 + i * 1.75), QPointF(i % 2 ? 9 : 8, 3.5 + i * 1.75));
    // The pull tab below the teeth.
    p.drawRect(QRectF(6.75, 10, 2.5, 2));
}

void boxRadio(QPainter& p, bool on) {
    p.setPen(lightPen());
    // Same ring as the plain radioOff(), drawn with the light pen.
    p.drawEllipse(QPointF(8, 8), 5.5, 5.5);
    if (!on)
        return;
    p.setPen(Qt::NoPen);
    // The on dot (radius 3) has no pen and uses its own colour instead of Light.
    p.setBrush(QColor(0x45, 0x93, 0x3a));
    p.drawEllipse(QPointF(8, 8), 3, 3);
}

void boxCheck(QPainter& p, bool on) {
    p.setPen(lightPen());
    p.drawRoundedRect(QRectF(2.5, 2.5, 11, 11), 1.5, 1.5);
    if (!on)
        return;
    // A wider pen (1.75) for the tick, recoloured after lightPen() has set its caps and joins.
    QPen mark = lightPen(1.75);
    mark.setColor(QColor(0xa3, 0xe9, 0x79));
    p.setPen(mark);
    p.drawPolyline(QPolygonF({QPointF(5, 8.25), QPointF(7.25, 10.5), QPointF(11, 5.75)}));
}

/// One picture of \a pixels square, from a 16-unit drawing, into \a file.
bool saveOne(const QString& file, const Draw& draw, int pixels) {
    QImage image(pixels, pixels, QImage::Format_ARGB32);
    // Filled transparent first, because a new QImage's pixel data is uninitialised.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Example: 48 px gives a factor of 3, and 24 px a factor of 1.5.
    painter.scale(pixels / Unit, pixels / Unit);
    draw(painter);
    painter.end();
    // Creates parent folders such as images or asset/vexax/box/radio when they are missing.
    QDir().mkpath(QFileInfo(file).absolutePath());
    // A failed write is reported and returned, and the callers carry on with the other files.
    if (!image.save(file, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return false;
    }
    return true;
}

bool drawXcustom(const QString& folder) {
    const QList<QPair<QString, Draw>> icons{
        {QStringLiteral("build"), buildIcon},     {QStringLiteral("drop-down"), dropDown},
        {QStringLiteral("exit"), exitIcon},       {QStringLiteral("graphic"), graphicIcon},
        {QStringLiteral("lock"), lockClosed},     {QStringLiteral("movec"), moveC},
        {QStringLiteral("movej"), moveJ},         {QStringLiteral("movel"), moveL},
        {QStringLiteral("next_page"), nextPage},  {QStringLiteral("note"), noteIcon},
        {QStringLiteral("pallet"), palletIcon},   {QStringLiteral("parameter"), parameterIcon},
        {QStringLiteral("point"), pointIcon},     {QStringLiteral("ppset"), ppsetIcon},
        {QStringLiteral("prev_page"), prevPage},  {QStringLiteral("refresh"), refreshIcon},
        {QStringLiteral("rename"), renameIcon},   {QStringLiteral("script"), scriptIcon},
        {QStringLiteral("testrun"), testrunIcon}, {QStringLiteral("testrunning"), testrunningIcon},
        {QStringLiteral("unlock"), lockOpen},     {QStringLiteral("var"), varIcon},
        {QStringLiteral("zip"), zipIcon},
    };
    bool ok = true;
    // saveOne() is written before && ok, so a failed write does not short-circuit the remaining
    // files, and ok stays false once any file fails.
    for (const auto& icon : icons)
        ok = saveOne(QDir(folder).filePath(QStringLiteral("images/%1.png").arg(icon.first)), icon.second,
                     48) &&
             ok;
    // The four boxes land in radio/on.png, radio/off.png, check/on.png and check/off.png under
    // asset/vexax/box, at 24 px.
    const QList<QPair<QString, Draw>> boxes{
        {QStringLiteral("radio/on"), [](QPainter& p) { boxRadio(p, true); }},
        {QStringLiteral("radio/off"), [](QPainter& p) { boxRadio(p, false); }},
        {QStringLiteral("check/on"), [](QPainter& p) { boxCheck(p, true); }},
        {QStringLiteral("check/off"), [](QPainter& p) { boxCheck(p, false); }},
    };
    for (const auto& box : boxes) {
        const QString file = QDir(folder).filePath(QStringLiteral("asset/vexax/box/%1.png").arg(box.first));
        ok = saveOne(file, box.second, 24) && ok;
    }
    return ok;
}

bool save(const QString& folder, const QString& name, const QList<Draw>& frames, int scale) {
    // Example: the arrow's four frames at scale 2 give side 32 and a 128 x 32 image, with frame 2
    // (left) starting at x 64.
    const int side = int(Unit) * scale;
    QImage image(side * frames.size(), side, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < frames.size(); ++i) {
        // save() and restore() give each frame a fresh transform, pen and brush, so nothing one
        // frame sets carries into the next.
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
    // The application object exists before any QFont or QPainter is used, which they need.
    QGuiApplication app(argc, argv);
    // Accepts exactly one argument, or three with "--xcustom" second. strcmp only runs when argc
    // is 4, so argv[2] exists.
    if (argc != 2 && !(argc == 4 && std::strcmp(argv[2], "--xcustom") == 0)) {
        std::fprintf(stderr, "usage: vexax_icons <output folder> [--xcustom <xcustom resources folder>]\n");
        // The exit code is 2 for bad usage, 1 when any file could not be written, and 0 otherwise.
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
        // Each of the seven strips is written at scales 1 and 2, fourteen files in all.
        for (const int scale : {1, 2})
            ok = save(folder, picture.first, picture.second, scale) && ok;
    }
    // The dashboard set is drawn only with --xcustom, into the folder that follows it.
    if (argc == 4)
        ok = drawXcustom(QString::fromLocal8Bit(argv[3])) && ok;
    return ok ? 0 : 1;
}
