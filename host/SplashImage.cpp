#include <vexa/host/SplashImage.h>

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr char Signature[] = "\x89PNG\r\n\x1a\n";
constexpr int SignatureSize = 8;
// Larger images are not splash screens; Qt's reader has its own limits for them.
constexpr int MaxSide = 16384;

quint32 crcOf(const uchar* data, int size) {
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 c = 0xffffffffu;
    for (int i = 0; i < size; ++i)
        c = table[(c ^ data[i]) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

// The byte of a, b or c nearest to a + b - c, ties to a, then b.
inline int paeth(int a, int b, int c) {
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    const int ab = pb < pa ? b : a;
    return pc < std::min(pa, pb) ? c : ab;
}

// Eight byte sums at once, without carries between the bytes.
inline quint64 addBytes(quint64 x, quint64 y) {
    constexpr quint64 low = 0x7f7f7f7f7f7f7f7full;
    return ((x & low) + (y & low)) ^ ((x ^ y) & ~low);
}

// Undoes the row filters in place; false for an unknown filter.
bool unfilter(uchar* rows, int height, int stride, int channels) {
    std::vector<uchar> none(size_t(stride), 0); // the row above the first
    const uchar* up = none.data();
    for (int y = 0; y < height; ++y) {
        uchar* row = rows + qsizetype(y) * (stride + 1);
        uchar* line = row + 1;
        switch (row[0]) {
        case 0:
            break;
        case 1:
            for (int x = channels; x < stride; ++x)
                line[x] = uchar(line[x] + line[x - channels]);
            break;
        case 2: {
            int x = 0;
            for (; x + 8 <= stride; x += 8) {
                quint64 a;
                quint64 b;
                std::memcpy(&a, line + x, 8);
                std::memcpy(&b, up + x, 8);
                a = addBytes(a, b);
                std::memcpy(line + x, &a, 8);
            }
            for (; x < stride; ++x)
                line[x] = uchar(line[x] + up[x]);
            break;
        }
        case 3:
            for (int x = 0; x < channels; ++x)
                line[x] = uchar(line[x] + (up[x] >> 1));
            for (int x = channels; x < stride; ++x)
                line[x] = uchar(line[x] + ((line[x - channels] + up[x]) >> 1));
            break;
        case 4:
            for (int x = 0; x < channels; ++x)
                line[x] = uchar(line[x] + up[x]);
            for (int x = channels; x < stride; ++x)
                line[x] = uchar(line[x] + paeth(line[x - channels], up[x], up[x - channels]));
            break;
        default:
            return false;
        }
        up = line;
    }
    return true;
}

} // namespace

QImage SplashImage::read(const QString& path) {
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QImage image = decodePng(file.readAll());
        if (!image.isNull())
            return image;
    }
    return QImage(path);
}

QImage SplashImage::decodePng(const QByteArray& bytes) {
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype size = bytes.size();
    if (size < SignatureSize || !bytes.startsWith(QByteArray::fromRawData(Signature, SignatureSize)))
        return QImage();
    int width = 0;
    int height = 0;
    int channels = 0;
    // qUncompress takes the zlib stream behind the size it expands to.
    QByteArray compressed(4, '\0');
    for (qsizetype at = SignatureSize; at + 12 <= size;) {
        const quint32 length = qFromBigEndian<quint32>(data + at);
        if (length > quint32(size - at - 12))
            return QImage();
        const uchar* type = data + at + 4;
        const uchar* content = type + 4;
        if (crcOf(type, int(length) + 4) != qFromBigEndian<quint32>(content + length))
            return QImage();
        const QByteArray name = QByteArray::fromRawData(reinterpret_cast<const char*>(type), 4);
        if (at == SignatureSize) {
            // Only 8 bits per channel, RGB (2) or RGBA (6), no interlacing.
            if (name != "IHDR" || length != 13 || content[8] != 8 || (content[9] != 2 && content[9] != 6) ||
                content[10] != 0 || content[11] != 0 || content[12] != 0)
                return QImage();
            width = int(qFromBigEndian<quint32>(content));
            height = int(qFromBigEndian<quint32>(content + 4));
            channels = content[9] == 6 ? 4 : 3;
            if (width <= 0 || height <= 0 || width > MaxSide || height > MaxSide)
                return QImage();
        } else if (name == "IDAT") {
            compressed.append(reinterpret_cast<const char*>(content), int(length));
        } else if (name == "IEND") {
            break;
        } else if (!(type[0] & 0x20) || name == "tRNS") {
            // A critical chunk this reader does not know (a palette, ...), or transparency it does not apply.
            return QImage();
        }
        at += 12 + qsizetype(length);
    }
    if (channels == 0)
        return QImage();
    const int stride = width * channels;
    const qsizetype expected = qsizetype(height) * (stride + 1);
    qToBigEndian<quint32>(quint32(expected), compressed.data());
    QByteArray rows = qUncompress(compressed);
    if (rows.size() != expected || !unfilter(reinterpret_cast<uchar*>(rows.data()), height, stride, channels))
        return QImage();

    // The rows as they are: byte for byte the layout of these formats, converted for the screen by Qt's own
    // vectorised code when the pixmap is made.
    QImage image(width, height, channels == 4 ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    if (image.isNull())
        return QImage();
    for (int y = 0; y < height; ++y) {
        const char* in = rows.constData() + qsizetype(y) * (stride + 1) + 1;
        std::memcpy(image.scanLine(y), in, size_t(stride));
    }
    return image;
}
