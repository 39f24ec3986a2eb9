/*
 * Builds the theme module's node once, in the constructor: the JSON template, then the
 * configuration overlay, then a zoom factor taken from the configured Qt scale factor. After that
 * it makes the font "default" the application font and loads the built-in pictures into "pixmap."
 * entries. loadPictures() runs last, after the zoom has been written, and cuts sprite strips into
 * one entry per frame.
 */
#include <vexax/XTheme.h>

#include <vexa/core/NodePaths.h>

#include <vexax/Paths.h>
#include <vexax/Theme.h>

#include <vexa/core/ModuleManager.h>
#include <vexa/zuno/ImageFile.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>

using vx::Node;

namespace {

/// Pictures that are strips of square frames, left to right.
const QHash<QString, QStringList>& spriteFrames() {
    // A strip is cut into as many frames as its list names, in order: "window" gives window.min,
    // window.max, window.normal and window.close.
    static const QHash<QString, QStringList> frames{
        {QStringLiteral("arrow"), {"up", "down", "left", "right"}},
        {QStringLiteral("direction"), {"up", "down", "left", "right"}},
        {QStringLiteral("triangle"), {"up", "down", "left", "right"}},
        {QStringLiteral("window"), {"min", "max", "normal", "close"}},
        {QStringLiteral("box"), {"radio.off", "radio.on", "check.off", "check.on"}},
    };
    return frames;
}

double scaleFactorOf(const Node* node) {
    bool ok = false;
    const double factor = node->get().toDouble(&ok);
    // A missing or nonsensical factor must not shrink the interface to nothing.
    return ok && factor > 0.0 ? factor : 1.0;
}

} // namespace

XTheme::XTheme(QObject* parent)
    : zuno::BModule(parent) {
    const QString name = QStringLiteral("xtheme");
    bindMobjJson(name, vx::templatePath(name, QStringLiteral("vexax")), true);
    Node* overlay = vexa::m(vexa::node::config(QStringLiteral("xtheme")));
    // The overlay is copied only when the configuration has a node for the theme.
    if (!overlay->isEmptyMobj())
        mobj()->copyFrom(this, overlay, true, false);

    mobj()->set(this, QStringLiteral("zoom"),
                scaleFactorOf(vexa::m(vexa::node::config(QStringLiteral("env.qt_scale_factor")))), true);

    // QApplication::setFont needs a widget application; under a plain core application the cast
    // fails and the font is left alone.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // The program's Latin and CJK texts draw the same without OpenType shaping, and shaping is most of
        // what measuring or drawing a label costs. Scripts that need it are still shaped.
        QFont font = vx::xtheme::font(QStringLiteral("default"));
        font.setStyleStrategy(QFont::PreferNoShaping);
        QApplication::setFont(font);
    }

    loadPictures();
}

QString XTheme::name() const {
    return QStringLiteral("xtheme");
}

void XTheme::init() {}

void XTheme::loadPictures() {
    const QColor foreground = vx::xtheme::color(QStringLiteral("sys.foreground"));
    // A black foreground leaves the pictures as they were drawn.
    const bool recolour = foreground != QColor(Qt::black);
    // The margin over 1.0 keeps a rounding error in the factor from choosing the @2x pictures.
    const bool large = vx::xtheme::zoom() > 1.01;
    const QString module = QStringLiteral("vexax");

    const QFileInfoList files =
        QDir(QStringLiteral(":/vexax/images/")).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo& file : files) {
        const QString base = file.completeBaseName();
        // The @2x files are only variants, picked up below through their base name, so each
        // picture is loaded once.
        if (base.contains(QLatin1Char('@')))
            continue;
        QPixmap picture;
        if (large)
            picture = QPixmap::fromImage(zuno::ImageFile::read(
                vx::imagePath(base + QStringLiteral("@2x"), QStringLiteral("png"), module)));
        // Falls back to the plain picture when the @2x one is missing or cannot be read.
        if (picture.isNull())
            picture =
                QPixmap::fromImage(zuno::ImageFile::read(vx::imagePath(base, QStringLiteral("png"), module)));
        if (picture.isNull())
            continue;
        if (recolour)
            picture = vx::xtheme::pixmap(picture, foreground);

        const auto frames = spriteFrames().constFind(base);
        if (frames == spriteFrames().constEnd()) {
            mobj()->set(this, QStringLiteral("pixmap.") + base, QVariant::fromValue(picture), true);
            continue;
        }
        // Frames are squares as tall as the strip: a strip 64 high gives frames at x 0, 64, 128
        // and 192.
        const int side = picture.height();
        for (int i = 0; i < frames->size(); ++i) {
            const QPixmap frame = picture.copy(i * side, 0, side, side);
            mobj()->set(this, Node::mName(QStringLiteral("pixmap"), Node::mName(base, frames->at(i))),
                        QVariant::fromValue(frame), true);
        }
    }
}
