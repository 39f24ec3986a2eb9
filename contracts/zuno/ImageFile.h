#pragma once

#include <vexa/zuno/VexaZunoGlobal.h>

#include <QIcon>
#include <QImage>
#include <QString>

namespace zuno {

/*!
 * An image file of the program's own: the splash, the icons of the window. Qt's image reader first asks
 * every image format plug-in whether it might read the file, and decodes through a general reader; the
 * program's images are plain PNGs (8 bits per channel, RGB or RGBA, not interlaced), which this reader
 * decodes straight with zlib, a row at a time into the format the screen takes. Any other file, or one it
 * does not understand, goes through QImage as before; either way only after its declared size was checked.
 */
class VEXAZUNO_EXPORT ImageFile {
public:
    /// The most pixels an image may declare: its size is checked before any memory is taken for it, so a
    /// few bytes declaring 16384 x 16384 cost nothing.
    static constexpr qint64 MaxPixels = 8192LL * 8192LL;
    /// Whether the image file \a path declares a size of at most MaxPixels (read from its header only).
    static bool fits(const QString& path);
    /// The image at \a path (a file or a resource); a null image when it cannot be read.
    static QImage read(const QString& path);
    /// The same for the bytes of a PNG file; a null image when they are not one this reader takes.
    static QImage decodePng(const QByteArray& bytes);
    /// The image at \a path as an icon; a null icon when it cannot be read.
    static QIcon icon(const QString& path);
};

} // namespace zuno
