/*
 * Looks up named colours, fonts and pictures in the module's trees and turns text forms into Qt
 * values. resolve() follows alias chains through one tree until it meets a stored non-text value,
 * a dead end or a loop, and hands back the last text it saw. color(), font() and pixmap() then
 * either take the stored value or parse that text. The recolouring overloads run a picture through
 * recolor(), and stylizeQss() swaps quoted references in style sheets for color() and font()
 * results.
 */
#include <vexax/Theme.h>

#include <vexa/core/ModuleManager.h>
#include <vexa/core/QLog.h>
#include <vexa/zuno/BModule.h>

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSet>

#include <utility>

using vx::Node;

namespace vx::xtheme {

namespace {

// The log folder that recolor() and stylizeQss() write their error and warning lines to.
const QString LogFile = QStringLiteral("./log/vexax");

bool themeExists() {
    return zuno::bModule(QStringLiteral("xtheme")) != nullptr;
}

/*!
 * Follows \a name through the tree \a kind of "xtheme". Returns the stored value when one of another type
 * than text is reached; otherwise an invalid value and the text to read as the thing's text form.
 */
QVariant resolve(const char* kind, const QString& name, QString* textForm) {
    *textForm = name;
    // Without the module the name itself is the text form, so color("red") still gives red.
    if (!themeExists())
        return QVariant();
    Node* tree = vexa::m(QLatin1String("xtheme.") + QLatin1String(kind));
    // Guards against alias loops: with a → b → a, the second visit of "a" stops the walk and "a"
    // is handed back as text.
    QSet<QString> seen;
    QString current = name;
    for (;;) {
        *textForm = current;
        // "#..." is a hex colour, never an entry; as a path it would pick a child by position.
        if (current.isEmpty() || current.startsWith(QLatin1Char('#')))
            return QVariant();
        seen.insert(current);
        // A name without an entry yields an empty node, so its value is null and the name itself
        // becomes the text form.
        const Node* node = tree->r(current);
        const QVariant value = node->isEmptyMobj() ? QVariant() : node->get();
        if (value.isNull())
            return QVariant();
        // A stored QColor, QFont or QPixmap ends the chain as it is.
        if (value.userType() != QMetaType::QString)
            return value;
        const QString next = value.toString();
        if (next == current || seen.contains(next)) {
            *textForm = next;
            return QVariant();
        }
        current = next;
    }
}

// Only names and "#rrggbb" forms that Qt accepts give a colour; anything else gives an invalid
// QColor.
QColor colorOfText(const QString& text) {
    return QColor::isValidColor(text) ? QColor(text) : QColor();
}

QFont fontOfText(const QString& text) {
    QFont result;
    // An empty text gives the default font; a description that fails to parse also gives a fresh
    // default font, not a partly set one.
    if (!text.isEmpty() && !result.fromString(text))
        return QFont();
    return result;
}

QPixmap pixmapOfText(const QString& text) {
    if (text.isEmpty())
        return QPixmap();
    QString path = text;
    // "window.close" becomes "asset/window/close.png".
    path.replace(QLatin1Char('.'), QLatin1Char('/'));
    return QPixmap(QStringLiteral("asset/%1.png").arg(path));
}

QPixmap recolor(const QPixmap& source, const QColor& from, const QColor& to) {
    if (!to.isValid()) {
        vexa::logE(LogFile) << "<xtheme> recolor pixmap with invalid color : " << from.name() << " -> "
                            << to.name();
        return source;
    }
    // ARGB32 makes every pixel a single QRgb in its scan line, so the loop can write pixels in
    // place.
    QImage image = source.toImage().convertToFormat(QImage::Format_ARGB32);
    // An invalid from selects every visible pixel, not only one hue.
    const bool byHue = from.isValid();
    const int hue = byHue ? from.hue() : 0;
    const QRgb colour = to.rgb() & RGB_MASK;
    // Row by row through the scan lines: the icons of every window pass here as it is made.
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = line[x];
            // Fully transparent pixels are left alone.
            if (qAlpha(pixel) == 0)
                continue;
            // Grey pixels have hue -1 in Qt, so a grey from matches only grey pixels.
            if (byHue && QColor(pixel).hue() != hue)
                continue;
            // Only the colour bits change: pixel 0x80112233 turned to #ff0000 becomes 0x80ff0000.
            line[x] = colour | (pixel & ~RGB_MASK);
        }
    }
    return QPixmap::fromImage(std::move(image));
}

} // namespace

QColor color(const QString& name) {
    QString text;
    const QVariant value = resolve("color", name, &text);
    // An invalid value means a text form: a name without an entry, or the end of an alias chain.
    if (!value.isValid())
        return colorOfText(text);
    // A stored value of another type gives an invalid colour rather than a parsed one.
    return value.canConvert<QColor>() ? value.value<QColor>() : QColor();
}

QFont font(const QString& name) {
    QString text;
    const QVariant value = resolve("font", name, &text);
    if (!value.isValid())
        return fontOfText(text);
    return value.canConvert<QFont>() ? value.value<QFont>() : QFont();
}

QPixmap pixmap(const QString& name) {
    QString text;
    const QVariant value = resolve("pixmap", name, &text);
    if (!value.isValid())
        return pixmapOfText(text);
    return value.canConvert<QPixmap>() ? value.value<QPixmap>() : QPixmap();
}

QPixmap pixmap(const QPixmap& source, const QColor& to) {
    return recolor(source, QColor(), to);
}

QPixmap pixmap(const QString& name, const QColor& to) {
    return recolor(pixmap(name), QColor(), to);
}

QPixmap pixmap(const QString& name, const QColor& to, const QColor& from) {
    return recolor(pixmap(name), from, to);
}

QString stylizeQss(const QString& styleSheet) {
    if (!themeExists())
        return styleSheet;
    // Inverted greediness makes ".+" lazy, so two references on one line stay two matches instead
    // of one that spans from the first quote to the last.
    static const QRegularExpression reference(QStringLiteral("\"(\\w+)@(.+)\""),
                                              QRegularExpression::InvertedGreedinessOption);
    QString result;
    result.reserve(styleSheet.size());
    // The end of the previous match; the text between matches is copied over unchanged.
    int copied = 0;
    QRegularExpressionMatchIterator it = reference.globalMatch(styleSheet);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        result += styleSheet.midRef(copied, match.capturedStart() - copied);
        // The match includes its quotes, so the replacement goes in unquoted.
        copied = match.capturedEnd();
        const QString kind = match.captured(1);
        if (kind == QLatin1String("color")) {
            result += color(match.captured(2)).name();
        } else if (kind == QLatin1String("font")) {
            result += font(match.captured(2)).toString();
        } else {
            vexa::logW(LogFile) << "<xtheme> unknown qss: " << match.captured(0);
        }
    }
    // The tail after the last match.
    result += styleSheet.midRef(copied);
    return result;
}

QString stylizeQssFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return stylizeQss(QString::fromUtf8(file.readAll()));
}

double zoom() {
    return vexa::m(QStringLiteral("xtheme.zoom"))->getDouble(1.0);
}

} // namespace vx::xtheme
