#pragma once

#include <QImage>
#include <QString>

/*!
 * The splash image, read before anything else has asked for an image. Qt's image reader first scans the
 * image format plug-ins for one that might read the file; the splash is a plain PNG (8 bits per channel,
 * RGB or RGBA, not interlaced), which this reader decodes straight with zlib, a row at a time into the
 * format the screen takes. Any other file, or one it does not understand, goes through QImage as before.
 */
class SplashImage {
public:
    /// The image at \a path (a file or a resource); a null image when it cannot be read.
    static QImage read(const QString& path);
    /// The same for the bytes of a PNG file; a null image when they are not one this reader takes.
    static QImage decodePng(const QByteArray& bytes);
};
