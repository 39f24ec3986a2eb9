#include "XmlText.h"

#include "../ModuleObject.h"
#include "TreeWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>

namespace vexa {

namespace {

constexpr int MaxSkipPaths = 64;
// The text goes to the device in pieces of about this size: a file of any size needs no more memory, and
// the buffer's pages are touched once.
constexpr qsizetype FlushSize = 256 * 1024;

enum class Kind { None, Bool, Int, UInt, Double, String, Bytes, Other };

// The value kinds of the tree forms.
Kind kindOf(const QVariant& v) {
    if (!v.isValid())
        return Kind::None;
    switch (v.userType()) {
    case QMetaType::Bool:
        return Kind::Bool;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return Kind::Int;
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return Kind::UInt;
    case QMetaType::Double:
    case QMetaType::Float:
        return Kind::Double;
    case QMetaType::QString:
    case QMetaType::QChar:
        return Kind::String;
    case QMetaType::QByteArray:
        return Kind::Bytes;
    default:
        return Kind::Other;
    }
}

// Run-time pointers (a trigger's node, a module) mean nothing outside this process.
bool isPointer(const QVariant& v) {
    const int type = v.userType();
    if (type == QMetaType::VoidStar || type == QMetaType::QObjectStar || type == QMetaType::Nullptr)
        return true;
    return (QMetaType::typeFlags(type) & (QMetaType::PointerToQObject | QMetaType::PointerToGadget)) != 0;
}

QByteArray utf16Base64(const QString& s) {
    return QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2).toBase64();
}

// The digits of \a magnitude and the place of its decimal point when it is a decimal of at most 15
// significant digits from 1e-4 on, as people type them and as controllers report positions; false for any
// other. r / 10^k rounds to the nearest double, as reading "r" with k places does, so the first k for which
// it gives \a magnitude back is its text; and two decimals of at most 15 digits never read as one double, so
// no shorter text reads back to it. This is several times quicker than the general shortest search.
bool shortDecimal(double magnitude, char* digits, int* count, int* point) {
    static constexpr double Pow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    constexpr double Limit = 1e15;
    if (!(magnitude >= 1e-4 && magnitude < Limit))
        return false;
    for (int k = 0; k < int(std::size(Pow10)); ++k) {
        const double scaled = magnitude * Pow10[k];
        if (scaled >= Limit)
            return false;
        const double whole = std::nearbyint(scaled);
        if (whole / Pow10[k] != magnitude)
            continue;
        const int length = int(std::to_chars(digits, digits + 20, quint64(whole)).ptr - digits);
        *point = length - k;
        *count = length;
        while (*count > 1 && digits[*count - 1] == '0')
            --*count;
        return true;
    }
    return false;
}

// \a count significant \a digits with \a point of them before the decimal point, written out positionally.
char* positional(char* o, const char* digits, int count, int point) {
    if (point <= 0) {
        *o++ = '0';
        *o++ = '.';
        o = std::fill_n(o, -point, '0');
        return std::copy_n(digits, count, o);
    }
    if (point < count) {
        o = std::copy_n(digits, point, o);
        *o++ = '.';
        return std::copy_n(digits + point, count - point, o);
    }
    o = std::copy_n(digits, count, o);
    return std::fill_n(o, point - count, '0');
}

// The shortest text that reads back to the same double, in Qt's 'g' layout: positional from 1e-4 up to five
// places past the last significant digit, else "d.ddde+XX". Zero keeps its sign, which Qt would drop.
int doubleText(char* out, double d) {
    if (std::isnan(d)) {
        std::memcpy(out, "nan", 3);
        return 3;
    }
    if (d == 0) {
        if (std::signbit(d)) {
            std::memcpy(out, "-0", 2);
            return 2;
        }
        out[0] = '0';
        return 1;
    }
    char digits[20];
    int count = 0;
    int point = 0;
    if (shortDecimal(std::fabs(d), digits, &count, &point) && point <= count + 5) {
        char* o = out;
        if (d < 0)
            *o++ = '-';
        return int(positional(o, digits, count, point) - out);
    }
    count = 0;
    char sci[32];
    const int size = int(std::to_chars(sci, sci + sizeof sci, d, std::chars_format::scientific).ptr - sci);
    if (std::isinf(d)) {
        std::memcpy(out, sci, size_t(size));
        return size;
    }
    const char* at = sci;
    char* o = out;
    if (*at == '-')
        *o++ = *at++;
    const char* const e = static_cast<const char*>(std::memchr(at, 'e', size_t(sci + size - at)));
    for (const char* p = at; p < e; ++p) {
        if (*p != '.')
            digits[count++] = *p;
    }
    int exponent = 0;
    for (const char* p = e + 2; p < sci + size; ++p)
        exponent = exponent * 10 + (*p - '0');
    point = (e[1] == '-' ? -exponent : exponent) + 1; // digits before the decimal point
    if (point < -3 || point > count + 5) {
        std::memcpy(out, sci, size_t(size));
        return size;
    }
    return int(positional(o, digits, count, point) - out);
}

} // namespace

XmlText::XmlText(int indent, const QStringList& skip)
    : m_indent(indent) {
    if (skip.size() > MaxSkipPaths) {
        m_error = QStringLiteral("more than %1 skip paths").arg(MaxSkipPaths);
        return;
    }
    for (const QString& path : skip) {
        const QStringList segments = path.split(QLatin1Char('.'));
        if (segments.contains(QString())) {
            m_error = QStringLiteral("bad skip path \"%1\"").arg(path);
            return;
        }
        m_skip.push_back(segments);
    }
}

XmlText::Result XmlText::write(QIODevice* device, const QString& name, const ModuleObject* node) {
    return writeTree(device, name, node, nullptr);
}

XmlText::Result XmlText::write(QIODevice* device, const QString& name,
                               const QVector<ModuleManager::XmlPart>& parts) {
    return writeTree(device, name, nullptr, &parts);
}

XmlText::Result XmlText::writeTree(QIODevice* device, const QString& name, const ModuleObject* node,
                                   const QVector<ModuleManager::XmlPart>* parts) {
    m_device = device;
    m_out.resize(int(FlushSize + 64 * 1024));
    m_at = m_out.data();
    m_end = m_at + m_out.size();
    m_stack.clear();
    literal("<?xml version=\"1.0\"?>");

    Frame root{node,
               parts,
               0,
               parts ? parts->size() : node->cmobjCount(),
               0,
               m_skip.size() == MaxSkipPaths ? ~quint64(0) : (quint64(1) << m_skip.size()) - 1,
               node && node->isList(),
               QString()};
    if (open(root, name, false, node ? node->get() : QVariant(), hasChildren(root)))
        m_stack.push_back(std::move(root));
    while (!m_stack.empty()) {
        if (m_at - m_out.constData() >= FlushSize && !flush())
            return Failed;
        Frame& top = m_stack.back();
        if (top.next == top.count) {
            close(top);
            m_stack.pop_back();
            continue;
        }
        const int index = top.next++;
        const ModuleObject* child = nullptr;
        const QString childName = nameOf(top, index, &child);
        quint64 active = 0;
        if (top.active && skipped(top, index, childName, &active))
            continue;
        Frame frame{child,  nullptr,         0,        child->cmobjCount(), top.depth + 1,
                    active, child->isList(), QString()};
        // Indentation grows with the depth: a tree deeper than the tree forms indent is written compact,
        // as the export writes it.
        if (m_indent >= 0 && frame.depth > TreeWriter::MaxIndentedDepth)
            return TooDeep;
        const bool children = hasChildren(frame);
        // An element that held only what is skipped (a run-time link) is left out whole, as if the skipped
        // part had never been there; an element of a list keeps its place.
        if (!children && frame.count > 0 && !top.list && !child->get().isValid())
            continue;
        if (open(frame, childName, top.list, child->get(), children))
            m_stack.push_back(std::move(frame));
    }
    literal("\n");
    return flush() ? Written : Failed;
}

bool XmlText::flush() {
    const qsizetype size = m_at - m_out.constData();
    m_at = m_out.data();
    return m_device->write(m_out.constData(), size) == size;
}

QString XmlText::nameOf(const Frame& frame, int index, const ModuleObject** child) const {
    if (frame.parts) {
        const ModuleManager::XmlPart& part = frame.parts->at(index);
        *child = part.node ? part.node : m().emptyMobj();
        return part.name;
    }
    *child = frame.node->c(index);
    // Elements of a list are written unnamed.
    return frame.list ? QString() : (*child)->name();
}

bool XmlText::skipped(const Frame& frame, int index, const QString& name, quint64* active) const {
    bool skip = false;
    for (quint64 bits = frame.active; bits; bits &= bits - 1) {
        const int path = qCountTrailingZeroBits(bits);
        const QStringList& segments = m_skip[size_t(path)];
        const QString& segment = segments.at(frame.depth);
        const bool match = segment == QLatin1String("*") ||
                           (frame.list ? segment == ModuleObject::mIndex(index) : segment == name);
        if (!match)
            continue;
        if (segments.size() == frame.depth + 1)
            skip = true;
        else
            *active |= quint64(1) << path;
    }
    return skip;
}

bool XmlText::hasChildren(const Frame& frame) const {
    if (frame.count == 0)
        return false;
    // Only a skip path that ends with this element's children can leave it without any.
    bool endsBelow = false;
    for (quint64 bits = frame.active; bits && !endsBelow; bits &= bits - 1)
        endsBelow = m_skip[size_t(qCountTrailingZeroBits(bits))].size() == frame.depth + 1;
    if (!endsBelow)
        return true;
    for (int i = 0; i < frame.count; ++i) {
        const ModuleObject* child = nullptr;
        const QString name = nameOf(frame, i, &child);
        quint64 active = 0;
        if (!skipped(frame, i, name, &active))
            return true;
    }
    return false;
}

bool XmlText::open(Frame& frame, const QString& name, bool inList, const QVariant& value, bool hasChildren) {
    indent(frame.depth);
    if (inList) {
        frame.tag = QStringLiteral("item");
        literal("<item");
    } else if (TreeWriter::isXmlName(name)) {
        frame.tag = name;
        reserve(name.size() + 1);
        *m_at++ = '<';
        // An XML name here is ASCII.
        const QChar* c = name.constData();
        for (int i = 0; i < name.size(); ++i)
            *m_at++ = char(c[i].unicode());
    } else {
        frame.tag = QStringLiteral("_");
        literal("<_");
        const qsizetype mark = m_at - m_out.constData();
        literal(" n=\"");
        if (!escaped(name, true)) {
            m_at = m_out.data() + mark;
            literal(" N=\"");
            const QByteArray encoded = utf16Base64(name);
            append(encoded.constData(), encoded.size());
        }
        literal("\"");
    }
    if (frame.list)
        literal(" l=\"1\"");
    writeValue(value, hasChildren, frame.tag);
    if (!hasChildren)
        return false;
    literal(">");
    return true;
}

void XmlText::close(const Frame& frame) {
    indent(frame.depth);
    endTag(frame.tag);
}

void XmlText::writeValue(const QVariant& v, bool asAttribute, const QString& tag) {
    char text[40];
    // What trees hold most, read in place.
    switch (v.userType()) {
    case QMetaType::Double:
        typed('d', text, doubleText(text, *static_cast<const double*>(v.constData())), asAttribute, tag);
        return;
    case QMetaType::Int:
        typed(
            'i', text,
            int(std::to_chars(text, text + sizeof text, *static_cast<const int*>(v.constData())).ptr - text),
            asAttribute, tag);
        return;
    case QMetaType::QString:
        textValue(*static_cast<const QString*>(v.constData()), asAttribute, tag);
        return;
    default:
        break;
    }
    switch (kindOf(v)) {
    case Kind::None:
        break;
    case Kind::Bool:
        if (v.toBool())
            typed('b', "true", 4, asAttribute, tag);
        else
            typed('b', "false", 5, asAttribute, tag);
        return;
    case Kind::Int:
        typed('i', text, int(std::to_chars(text, text + sizeof text, v.toLongLong()).ptr - text), asAttribute,
              tag);
        return;
    case Kind::UInt:
        typed('u', text, int(std::to_chars(text, text + sizeof text, v.toULongLong()).ptr - text),
              asAttribute, tag);
        return;
    case Kind::Double:
        typed('d', text, doubleText(text, v.toDouble()), asAttribute, tag);
        return;
    case Kind::String:
        textValue(v.toString(), asAttribute, tag);
        return;
    case Kind::Bytes: {
        const QByteArray encoded = v.toByteArray().toBase64();
        typed('x', encoded.constData(), encoded.size(), asAttribute, tag);
        return;
    }
    case Kind::Other:
        // Other types as text where Qt knows how, else nothing.
        if (!isPointer(v) && v.canConvert<QString>()) {
            textValue(v.toString(), asAttribute, tag);
            return;
        }
        break;
    }
    if (!asAttribute)
        literal("/>");
}

// A value whose text needs no escaping.
void XmlText::typed(char type, const char* text, int size, bool asAttribute, const QString& tag) {
    reserve(size + 16);
    append(" t=\"", 4);
    *m_at++ = type;
    *m_at++ = '"';
    if (asAttribute) {
        append(" v=\"", 4);
        append(text, size);
        *m_at++ = '"';
    } else if (size > 0) {
        *m_at++ = '>';
        append(text, size);
        endTag(tag);
    } else {
        append("/>", 2);
    }
}

// A text as it is, or, when XML cannot carry one of its characters, as base64 of its UTF-16 ("S").
void XmlText::textValue(const QString& text, bool asAttribute, const QString& tag) {
    const qsizetype mark = m_at - m_out.constData();
    if (asAttribute) {
        literal(" t=\"s\" v=\"");
        if (escaped(text, true)) {
            literal("\"");
            return;
        }
    } else if (text.isEmpty()) {
        literal(" t=\"s\"/>");
        return;
    } else {
        literal(" t=\"s\">");
        if (escaped(text, false)) {
            endTag(tag);
            return;
        }
    }
    m_at = m_out.data() + mark;
    const QByteArray encoded = utf16Base64(text);
    typed('S', encoded.constData(), encoded.size(), asAttribute, tag);
}

bool XmlText::escaped(const QString& text, bool attribute) {
    const qsizetype size = text.size();
    reserve(6 * size); // "&quot;" is the longest a UTF-16 unit gets
    char* out = m_at;
    const ushort* src = reinterpret_cast<const ushort*>(text.constData());
    const ushort* const end = src + size;
    while (src != end) {
        const uint u = *src++;
        if (u >= 0x80) {
            if (u < 0x800) {
                *out++ = char(0xc0 | (u >> 6));
                *out++ = char(0x80 | (u & 0x3f));
            } else if (!QChar::isSurrogate(u)) {
                if (u >= 0xfffe)
                    return false;
                *out++ = char(0xe0 | (u >> 12));
                *out++ = char(0x80 | ((u >> 6) & 0x3f));
                *out++ = char(0x80 | (u & 0x3f));
            } else if (QChar::isHighSurrogate(u) && src != end && QChar::isLowSurrogate(*src)) {
                const uint c = QChar::surrogateToUcs4(ushort(u), *src++);
                *out++ = char(0xf0 | (c >> 18));
                *out++ = char(0x80 | ((c >> 12) & 0x3f));
                *out++ = char(0x80 | ((c >> 6) & 0x3f));
                *out++ = char(0x80 | (c & 0x3f));
            } else {
                return false;
            }
            continue;
        }
        switch (u) {
        case '<':
            out = std::copy_n("&lt;", 4, out);
            break;
        case '>':
            out = std::copy_n("&gt;", 4, out);
            break;
        case '&':
            out = std::copy_n("&amp;", 5, out);
            break;
        case '"':
            out = std::copy_n("&quot;", 6, out);
            break;
        case '\t':
            if (attribute)
                out = std::copy_n("&#9;", 4, out);
            else
                *out++ = '\t';
            break;
        case '\n':
            if (attribute)
                out = std::copy_n("&#10;", 5, out);
            else
                *out++ = '\n';
            break;
        default:
            if (u < 0x20)
                return false;
            *out++ = char(u);
        }
    }
    m_at = out;
    return true;
}

void XmlText::indent(int depth) {
    if (m_indent < 0)
        return;
    const int spaces = depth * m_indent;
    reserve(spaces + 1);
    *m_at++ = '\n';
    std::memset(m_at, ' ', size_t(spaces));
    m_at += spaces;
}

void XmlText::endTag(const QString& tag) {
    reserve(tag.size() + 3);
    *m_at++ = '<';
    *m_at++ = '/';
    const QChar* c = tag.constData();
    for (int i = 0; i < tag.size(); ++i)
        *m_at++ = char(c[i].unicode());
    *m_at++ = '>';
}

void XmlText::grow(qsizetype size) {
    const qsizetype used = m_at - m_out.constData();
    m_out.resize(int(std::max<qsizetype>(qsizetype(m_out.size()) * 2, used + size + 4096)));
    m_at = m_out.data() + used;
    m_end = m_out.data() + m_out.size();
}

} // namespace vexa
