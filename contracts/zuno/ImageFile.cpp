#include <vexa/zuno/ImageFile.h>

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPixmap>
#include <QtEndian>

#include <sys/mman.h>
#include <zlib.h>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr char Signature[] = "\x89PNG\r\n\x1a\n";
constexpr int SignatureSize = 8;
// Larger images are not splash screens; Qt's reader has its own limits for them.
constexpr int MaxSide = 16384;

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

// Undoes the filter of one row in place, given the row above it; false for an unknown filter.
bool unfilterRow(uchar filter, uchar* line, const uchar* up, int stride, int channels) {
    switch (filter) {
    case 0:
        return true;
    case 1:
        for (int x = channels; x < stride; ++x)
            line[x] = uchar(line[x] + line[x - channels]);
        return true;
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
        return true;
    }
    case 3:
        for (int x = 0; x < channels; ++x)
            line[x] = uchar(line[x] + (up[x] >> 1));
        for (int x = channels; x < stride; ++x)
            line[x] = uchar(line[x] + ((line[x - channels] + up[x]) >> 1));
        return true;
    case 4:
        for (int x = 0; x < channels; ++x)
            line[x] = uchar(line[x] + up[x]);
        for (int x = channels; x < stride; ++x)
            line[x] = uchar(line[x] + paeth(line[x - channels], up[x], up[x - channels]));
        return true;
    default:
        return false;
    }
}

// The screen's pixels (0xAARRGGBB in memory order B, G, R, A) from a row of R, G, B(, A) bytes; returns how
// many pixels it wrote. Sixteen bytes are read at a time, so it stops while a whole load still fits in the
// row.
#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("ssse3"))) int toScreenSsse3(const uchar* in, QRgb* out, int width, int channels) {
    int x = 0;
    if (channels == 4) {
        const __m128i order = _mm_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15);
        for (; x + 4 <= width; x += 4) {
            const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * x));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_shuffle_epi8(pixels, order));
        }
        return x;
    }
    const __m128i order = _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
    const __m128i opaque = _mm_set1_epi32(int(0xff000000u));
    for (; 3 * x + 16 <= 3 * width; x += 4) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 3 * x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                         _mm_or_si128(_mm_shuffle_epi8(pixels, order), opaque));
    }
    return x;
}

bool hasSsse3() {
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}
#endif

void toScreen(const uchar* in, QRgb* out, int width, int channels) {
    int x = 0;
#if defined(__x86_64__) || defined(__i386__)
    if (hasSsse3())
        x = toScreenSsse3(in, out, width, channels);
#endif
    in += x * channels;
    if (channels == 4) {
        for (; x < width; ++x, in += 4)
            out[x] = qRgba(in[0], in[1], in[2], in[3]);
        return;
    }
    for (; x < width; ++x, in += 3)
        out[x] = qRgb(in[0], in[1], in[2]);
}

// The pixels of a large image in memory committed at once: the first write to a fresh page costs a fault,
// and committing the pages together costs about half of that. Small images come from the heap as usual.
constexpr size_t kMappedBytes = 256 * 1024;

struct Mapping {
    void* data;
    size_t bytes;
};

void unmap(void* info) {
    auto* mapping = static_cast<Mapping*>(info);
    munmap(mapping->data, mapping->bytes);
    delete mapping;
}

QImage newImage(int width, int height, QImage::Format format) {
    const qsizetype bytesPerLine = qsizetype(width) * 4; // both formats are 32 bits a pixel
    const size_t bytes = size_t(bytesPerLine) * size_t(height);
    if (bytes >= kMappedBytes) {
        void* data =
            mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (data != MAP_FAILED)
            return QImage(static_cast<uchar*>(data), width, height, bytesPerLine, format, &unmap,
                          new Mapping{data, bytes});
    }
    return QImage(width, height, format);
}

// The image data of the IDAT chunks, inflated a block of rows at a time: zlib's fast path needs room for a
// whole match (258 bytes) in the output, so a narrow icon row, or a wide row's last bytes, would go through
// its slow path a byte at a time.
class RowStream {
public:
    explicit RowStream(std::vector<std::pair<const uchar*, uInt>> pieces)
        : m_pieces(std::move(pieces)) {
        // The deflate data alone, behind the stream's two header bytes: the checksum after it sums every
        // byte of the image again, and the chunks' CRCs have already checked the bytes it was made from.
        uchar header[2];
        for (uchar& byte : header) {
            while (m_next < m_pieces.size() && m_pieces[m_next].second == 0)
                ++m_next;
            if (m_next == m_pieces.size())
                return;
            byte = *m_pieces[m_next].first++;
            --m_pieces[m_next].second;
        }
        const bool deflate = (header[0] & 0x0f) == 8 && (header[0] >> 4) <= 7;
        const bool noDictionary = !(header[1] & 0x20);
        if (deflate && noDictionary && (header[0] * 256 + header[1]) % 31 == 0)
            m_ok = inflateInit2(&m_zlib, -MAX_WBITS) == Z_OK;
        m_initialised = m_ok;
    }
    ~RowStream() {
        if (m_initialised)
            inflateEnd(&m_zlib);
    }
    RowStream(const RowStream&) = delete;
    RowStream& operator=(const RowStream&) = delete;

    /// Fills \a size bytes at \a out; false when the data ends before them or is damaged.
    bool read(uchar* out, uInt size) {
        while (size > 0) {
            if (m_begin == m_end && !refill())
                return false;
            const uInt n = std::min(size, m_end - m_begin);
            std::memcpy(out, m_block.get() + m_begin, n);
            m_begin += n;
            out += n;
            size -= n;
        }
        return true;
    }

    /// True when the data ends here, with nothing after the last row.
    bool atEnd() {
        if (m_begin == m_end && !m_finished)
            refill();
        return m_begin == m_end && m_finished;
    }

private:
    static constexpr uInt BlockSize = 16 * 1024;

    // Inflates the next block; false when nothing more comes: the end of the data, or damage.
    bool refill() {
        m_begin = m_end = 0;
        if (!m_ok || m_finished)
            return false;
        m_zlib.next_out = m_block.get();
        m_zlib.avail_out = BlockSize;
        while (m_zlib.avail_out > 0 && fed()) {
            const int result = inflate(&m_zlib, Z_NO_FLUSH);
            if (result == Z_STREAM_END) {
                m_finished = true;
                break;
            }
            if (result != Z_OK) {
                m_ok = false; // what came out before the damage still counts, nothing after it
                break;
            }
        }
        m_end = BlockSize - m_zlib.avail_out;
        return m_end > 0;
    }

    // Input for the next inflate() call: the next piece when this one is used up; false when none is left.
    bool fed() {
        if (m_zlib.avail_in > 0)
            return true;
        if (m_next == m_pieces.size())
            return false;
        m_zlib.next_in = const_cast<uchar*>(m_pieces[m_next].first);
        m_zlib.avail_in = m_pieces[m_next].second;
        ++m_next;
        return true;
    }

    std::vector<std::pair<const uchar*, uInt>> m_pieces;
    size_t m_next = 0;
    z_stream m_zlib{};
    bool m_initialised = false;
    bool m_ok = false;
    bool m_finished = false;
    std::unique_ptr<uchar[]> m_block{new uchar[BlockSize]};
    uInt m_begin = 0;
    uInt m_end = 0;
};

} // namespace

namespace zuno {

namespace {

bool fitsBytes(QByteArray* bytes) {
    QBuffer buffer(bytes);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    return size.isValid() && qint64(size.width()) * size.height() <= ImageFile::MaxPixels;
}

} // namespace

bool ImageFile::fits(const QString& path) {
    QImageReader reader(path);
    const QSize size = reader.size();
    return size.isValid() && qint64(size.width()) * size.height() <= MaxPixels;
}

QImage ImageFile::read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QImage(); // Qt's reader would not find it either
    QByteArray bytes = file.readAll();
    const QImage image = decodePng(bytes);
    if (!image.isNull())
        return image;
    return fitsBytes(&bytes) ? QImage::fromData(bytes) : QImage();
}

QImage ImageFile::decodePng(const QByteArray& bytes) {
    const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype size = bytes.size();
    if (size < SignatureSize || !bytes.startsWith(QByteArray::fromRawData(Signature, SignatureSize)))
        return QImage();
    int width = 0;
    int height = 0;
    int channels = 0;
    std::vector<std::pair<const uchar*, uInt>> pieces;
    for (qsizetype at = SignatureSize; at + 12 <= size;) {
        const quint32 length = qFromBigEndian<quint32>(data + at);
        if (length > quint32(size - at - 12))
            return QImage();
        const uchar* type = data + at + 4;
        const uchar* content = type + 4;
        if (quint32(crc32(0, type, uInt(length) + 4)) != qFromBigEndian<quint32>(content + length))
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
            if (width <= 0 || height <= 0 || width > MaxSide || height > MaxSide ||
                qint64(width) * height > MaxPixels)
                return QImage();
        } else if (name == "IDAT") {
            pieces.emplace_back(content, uInt(length));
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

    // Each row goes straight into the format the screen takes, through two row buffers: the whole image is
    // written once, and no other image-sized buffer is made (each would be hundreds of fresh pages).
    QImage image = newImage(width, height, channels == 4 ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        return QImage();
    const int stride = width * channels;
    std::vector<uchar> buffers(2 * size_t(stride + 1), 0);
    uchar* row = buffers.data();
    uchar* above = row + stride + 1; // zeros: the row above the first
    RowStream stream(std::move(pieces));
    for (int y = 0; y < height; ++y) {
        if (!stream.read(row, uInt(stride + 1)) || !unfilterRow(row[0], row + 1, above + 1, stride, channels))
            return QImage();
        toScreen(row + 1, reinterpret_cast<QRgb*>(image.scanLine(y)), width, channels);
        std::swap(row, above);
    }
    if (!stream.atEnd())
        return QImage();
    return image;
}

QIcon ImageFile::icon(const QString& path) {
    const QImage image = read(path);
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

} // namespace zuno
