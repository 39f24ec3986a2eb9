/*
 * Turns a ModuleObject tree into a QJsonValue, JSON text, XML text or a flat CBOR binary form.
 * Every writer first sorts a node's QVariant into a Kind through kindOf() and then writes that
 * kind in its own way. toJson() builds Qt JSON values recursively, and JsonText writes the same
 * JSON straight into a growing byte buffer. XmlWriter walks the tree recursively and tags each
 * value with a type attribute. toBin() walks the tree in pre-order with an explicit stack, and
 * toXml() uses depthOf() to decide whether indented output is worth writing.
 */
#include "TreeWriter.h"

#include "../ModuleObject.h"

#include <QCborStreamWriter>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace vexa {

namespace {

// The small set of value shapes the writers tell apart; None is an invalid QVariant, and Other is
// any type not listed in kindOf().
enum class Kind { None, Bool, Int, UInt, Double, String, Bytes, Other };

// Groups all signed integer types (including Long and Char) under Int, and all unsigned ones under
// UInt, so each writer needs only one case for each.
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
    // Besides the plain pointer types, any QObject or gadget pointer also counts as a pointer,
    // through its meta-type flags.
    const int type = v.userType();
    if (type == QMetaType::VoidStar || type == QMetaType::QObjectStar || type == QMetaType::Nullptr)
        return true;
    return (QMetaType::typeFlags(type) & (QMetaType::PointerToQObject | QMetaType::PointerToGadget)) != 0;
}

// Other types as text where Qt knows how, else nothing.
QString otherAsText(const QVariant& v, bool* ok) {
    *ok = !isPointer(v) && v.canConvert<QString>();
    // Pointers are refused even when Qt could convert them, so a process address never reaches the
    // output.
    return *ok ? v.toString() : QString();
}

// Shortest text that reads back to the same double; Qt writes negative zero as "0", which would lose its
// sign.
QString doubleText(double d) {
    // Negative zero compares equal to 0, so the sign bit is tested separately. Any other value
    // takes Qt's shortest round-trip form, for example 0.1 gives "0.1".
    if (d == 0 && std::signbit(d))
        return QStringLiteral("-0");
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

// Characters that XML 1.0 cannot carry, even escaped, or that its readers normalise away.
bool needsEncoding(const QString& s) {
    // Tab and newline pass, but carriage return and other controls do not. For example "a\x01" and
    // "a\r" both need encoding, while "a\tb" does not.
    for (int i = 0; i < s.size(); ++i) {
        const ushort c = s.at(i).unicode();
        if ((c < 0x20 && c != '\t' && c != '\n') || c == 0xFFFE || c == 0xFFFF)
            return true;
        // A high surrogate is fine only when a low surrogate follows it, and then the pair is
        // skipped as one character. A lone low surrogate always needs encoding.
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= s.size() || !QChar::isLowSurrogate(s.at(i + 1).unicode()))
                return true;
            ++i;
        } else if (QChar::isLowSurrogate(c)) {
            return true;
        }
    }
    return false;
}

// Base64 of the string's raw UTF-16 code units as they lie in memory, two bytes per unit, so
// controls and lone surrogates survive XML untouched.
QString utf16Base64(const QString& s) {
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2).toBase64());
}

// Without typedText, bytes and other types become null instead of text, so a reader never mistakes
// them for plain strings.
QJsonValue jsonValue(const QVariant& v, bool typedText) {
    switch (kindOf(v)) {
    case Kind::None:
        return QJsonValue::Null;
    case Kind::Bool:
        return v.toBool();
    case Kind::Int:
        return v.toLongLong();
    case Kind::UInt:
        // Unsigned values go through double, so values above 2^53 can lose their low bits.
        return double(v.toULongLong());
    case Kind::Double:
        return v.toDouble();
    case Kind::String:
        return v.toString();
    case Kind::Bytes:
        return typedText ? QJsonValue(QString::fromLatin1(v.toByteArray().toBase64())) : QJsonValue::Null;
    case Kind::Other: {
        bool ok = false;
        const QString text = otherAsText(v, &ok);
        return typedText && ok ? QJsonValue(text) : QJsonValue::Null;
    }
    }
    return QJsonValue::Null;
}

// Writes one element per node. Value types are marked in the "t" attribute: b, i, u, d, s, x for
// base64 bytes, and S for base64 UTF-16.
class XmlWriter {
public:
    explicit XmlWriter(QString* out)
        : w(out) {}
    QXmlStreamWriter w;

    // An invalid value writes no "t" attribute at all, which is how it stays distinct from an
    // empty string (t="s" with no text).
    void value(const QVariant& v, bool asAttribute) {
        QString type;
        QString text;
        switch (kindOf(v)) {
        case Kind::None:
            return;
        case Kind::Bool:
            type = QStringLiteral("b");
            text = v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
            break;
        case Kind::Int:
            type = QStringLiteral("i");
            text = QString::number(v.toLongLong());
            break;
        case Kind::UInt:
            type = QStringLiteral("u");
            text = QString::number(v.toULongLong());
            break;
        case Kind::Double:
            type = QStringLiteral("d");
            text = doubleText(v.toDouble());
            break;
        case Kind::String:
            text = v.toString();
            // Text that XML cannot carry is sent as UTF-16 base64 under type "S"; for example
            // "a\r" is written this way, because a reader would normalise the carriage return.
            type = needsEncoding(text) ? QStringLiteral("S") : QStringLiteral("s");
            if (type == QLatin1String("S"))
                text = utf16Base64(text);
            break;
        case Kind::Bytes:
            type = QStringLiteral("x");
            text = QString::fromLatin1(v.toByteArray().toBase64());
            break;
        case Kind::Other: {
            bool ok = false;
            text = otherAsText(v, &ok);
            if (!ok)
                return;
            type = needsEncoding(text) ? QStringLiteral("S") : QStringLiteral("s");
            if (type == QLatin1String("S"))
                text = utf16Base64(text);
            break;
        }
        }
        // With children present, the value goes into attribute "v", so character text is never
        // mixed with child elements. A leaf writes its value as element text, and empty text
        // writes nothing.
        w.writeAttribute(QStringLiteral("t"), type);
        if (asAttribute)
            w.writeAttribute(QStringLiteral("v"), text);
        else if (!text.isEmpty())
            w.writeCharacters(text);
    }

    // The element is named "item" inside a list, where the child's name is not written. A name
    // that isXmlName() accepts becomes the tag itself. Any other name is written as "_" with the
    // name in "n", or in base64 UTF-16 under "N" when XML cannot carry it.
    void node(const ModuleObject* n, const QString& name, bool inList) {
        if (inList) {
            w.writeStartElement(QStringLiteral("item"));
        } else if (TreeWriter::isXmlName(name)) {
            w.writeStartElement(name);
        } else {
            w.writeStartElement(QStringLiteral("_"));
            if (needsEncoding(name))
                w.writeAttribute(QStringLiteral("N"), utf16Base64(name));
            else
                w.writeAttribute(QStringLiteral("n"), name);
        }
        // l="1" marks a list even when it has no children, so an empty list and an empty leaf stay
        // apart.
        if (n->isList())
            w.writeAttribute(QStringLiteral("l"), QStringLiteral("1"));
        const QList<ModuleObject*> children = n->cmobjs();
        value(n->get(), !children.isEmpty());
        for (const ModuleObject* child : children)
            node(child, child->name(), n->isList());
        w.writeEndElement();
    }
};

// An invalid value becomes CBOR undefined, which keeps it distinct from the null that toBin()
// writes for names inside lists.
void cborValue(QCborStreamWriter& w, const QVariant& v) {
    switch (kindOf(v)) {
    case Kind::None:
        w.append(QCborSimpleType::Undefined);
        return;
    case Kind::Bool:
        w.append(v.toBool());
        return;
    case Kind::Int:
        w.append(qint64(v.toLongLong()));
        return;
    case Kind::UInt:
        w.append(quint64(v.toULongLong()));
        return;
    case Kind::Double:
        w.append(v.toDouble());
        return;
    case Kind::String:
        w.append(v.toString());
        return;
    case Kind::Bytes:
        w.append(v.toByteArray());
        return;
    case Kind::Other: {
        bool ok = false;
        const QString text = otherAsText(v, &ok);
        if (ok)
            w.append(text);
        else
            w.append(QCborSimpleType::Undefined);
        return;
    }
    }
}

} // namespace

// Accepts only ASCII names: the first character must be a letter or '_', the rest letters, digits,
// '_', '-' or '.'. Names beginning "xml" in any case are refused, so "Xml1" fails and "a.b-c"
// passes.
bool TreeWriter::isXmlName(const QString& name) {
    const auto letter = [](ushort u) { return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z'); };
    const auto lower = [](ushort u) { return ushort(u | 0x20); };
    if (name.isEmpty())
        return false;
    const QChar* c = name.constData();
    if (!letter(c[0].unicode()) && c[0] != QLatin1Char('_'))
        return false;
    // Names starting with "xml" in any case are reserved.
    if (name.size() >= 3 && lower(c[0].unicode()) == 'x' && lower(c[1].unicode()) == 'm' &&
        lower(c[2].unicode()) == 'l')
        return false;
    for (int i = 0, size = name.size(); i < size; ++i) {
        const ushort u = c[i].unicode();
        if (!letter(u) && !(u >= '0' && u <= '9') && u != '_' && u != '-' && u != '.')
            return false;
    }
    return true;
}

// A list becomes an array and a childless node becomes its value. Any other node becomes an
// object, where a repeated child name keeps only the last child, because QVariantMap::insert
// replaces.
QJsonValue TreeWriter::toJson(const ModuleObject* node, bool typedText) {
    if (node->isList()) {
        QVariantList items;
        items.reserve(node->cmobjCount());
        for (const ModuleObject* child : node->m_children)
            items.append(QVariant::fromValue(toJson(child, typedText)));
        return QJsonArray::fromVariantList(items);
    }
    if (node->m_children.empty())
        return jsonValue(node->m_value, typedText);
    // A sorted map lets Qt append the object's members in one pass.
    QVariantMap members;
    for (const ModuleObject* child : node->m_children)
        members.insert(child->m_name, QVariant::fromValue(toJson(child, typedText)));
    return QJsonObject::fromVariantMap(members);
}

// JSON text written straight from the tree, byte for byte what QJsonDocument::toJson() writes for the value
// that toJson() builds: members in QString order (a repeated name keeps its last child, as a QVariantMap
// does), every number through a double, whole numbers up to 2^64 without an exponent, the rest in their
// shortest 'g' form, non-finite numbers as null, strings as UTF-8 with only the escapes JSON requires.
class TreeWriter::JsonText {
public:
    // Starts with a 4096-byte buffer. m_at and m_end point into m_out and are valid only until the
    // next resize, which reserve() handles.
    JsonText(bool typedText, bool indented)
        : m_typedText(typedText)
        , m_indented(indented) {
        m_out.resize(4096);
        m_at = m_out.data();
        m_end = m_at + m_out.size();
    }

    // Shrinks the buffer to the bytes actually written before handing it over.
    QByteArray take() {
        m_out.resize(int(m_at - m_out.constData()));
        return std::move(m_out);
    }

    // Takes the same three branches as toJson(), so both produce the same structure; level only
    // sets the indentation.
    void node(const ModuleObject* n, int level) {
        if (n->m_list) {
            const auto& children = n->m_children;
            open('[');
            for (size_t i = 0; i < children.size(); ++i) {
                indent(level + 1);
                node(children[i], level + 1);
                next(i + 1 == children.size());
            }
            close(']', level);
        } else if (n->m_children.empty()) {
            value(n->m_value);
        } else {
            object(n, level);
        }
    }

    void put(char c) {
        reserve(1);
        *m_at++ = c;
    }

private:
    // The order test is strict, so any two equal names next to each other send the node to the
    // sorting path, where duplicates are handled.
    void object(const ModuleObject* n, int level) {
        // Children usually come in name order already (readers and writers keep it); others are sorted
        // in a scratch range shared by the whole walk.
        const auto& children = n->m_children;
        bool ordered = true;
        for (size_t i = 1; ordered && i < children.size(); ++i)
            ordered = children[i - 1]->m_name < children[i]->m_name;
        // Nested objects push their own sorted ranges above base, and the resize at the end pops
        // them off. Elements are reached by index, so reallocation during a nested insert does no
        // harm.
        const size_t base = m_sorted.size();
        if (!ordered) {
            m_sorted.insert(m_sorted.end(), children.begin(), children.end());
            // A stable sort keeps children with the same name in their original order, so the last
            // of each run is the one written, as with toJson().
            std::stable_sort(
                m_sorted.begin() + base, m_sorted.end(),
                [](const ModuleObject* a, const ModuleObject* b) { return a->m_name < b->m_name; });
        }
        const size_t count = children.size();
        auto at = [&](size_t i) -> const ModuleObject* {
            return ordered ? children[i].node : m_sorted[base + i];
        };
        open('{');
        for (size_t i = 0; i < count; ++i) {
            const ModuleObject* child = at(i);
            // The last element is never skipped, so next(true) always closes the list without a
            // trailing comma.
            if (!ordered && i + 1 < count && at(i + 1)->m_name == child->m_name)
                continue; // a later child of the same name replaces this one
            indent(level + 1);
            string(child->m_name);
            if (m_indented)
                append(": ", 2);
            else
                put(':');
            node(child, level + 1);
            next(i + 1 == count);
        }
        close('}', level);
        m_sorted.resize(base);
    }

    void open(char bracket) {
        put(bracket);
        if (m_indented)
            put('\n');
    }

    void next(bool last) {
        if (!last)
            put(',');
        if (m_indented)
            put('\n');
    }

    void close(char bracket, int level) {
        indent(level);
        put(bracket);
    }

    // Four spaces per level, the width QJsonDocument's indented form uses; level 0 writes nothing.
    void indent(int level) {
        if (!m_indented || level <= 0)
            return;
        reserve(4 * level);
        std::memset(m_at, ' ', size_t(4 * level));
        m_at += 4 * level;
    }

    // The most common exact types are read straight from the variant's storage, which avoids a
    // conversion. Every other type falls through to kindOf().
    void value(const QVariant& v) {
        switch (v.userType()) {
        case QMetaType::Double:
            number(*static_cast<const double*>(v.constData()));
            return;
        case QMetaType::Int:
            integer(*static_cast<const int*>(v.constData()));
            return;
        case QMetaType::Bool:
            literal(*static_cast<const bool*>(v.constData()) ? "true" : "false");
            return;
        case QMetaType::QString:
            string(*static_cast<const QString*>(v.constData()));
            return;
        default:
            break;
        }
        switch (kindOf(v)) {
        case Kind::None:
            break;
        case Kind::Bool:
            literal(v.toBool() ? "true" : "false");
            return;
        case Kind::Int:
            integer(v.toLongLong());
            return;
        case Kind::UInt: {
            const qulonglong u = v.toULongLong();
            // Unsigned values up to 2^53 are exact as integers. Larger ones go through double, as
            // toJson() would convert them.
            if (u <= kExactWhole)
                integer(qint64(u));
            else
                number(double(u));
            return;
        }
        case Kind::Double:
            number(v.toDouble());
            return;
        case Kind::String:
            string(v.toString());
            return;
        case Kind::Bytes:
            if (!m_typedText)
                break;
            string(QString::fromLatin1(v.toByteArray().toBase64()));
            return;
        case Kind::Other: {
            bool ok = false;
            const QString text = otherAsText(v, &ok);
            if (!m_typedText || !ok)
                break;
            string(text);
            return;
        }
        }
        // Reached for invalid values, and for bytes or other types when typedText is off or no
        // text form exists.
        literal("null");
    }

    // Below 2^53 a whole double's shortest text is its integer, which needs no double formatting.
    static constexpr qint64 kExactWhole = qint64(1) << 53;

    // Values beyond ±2^53 take the double path first, so output matches a value that went through
    // double. For example 2^53+1 rounds to 2^53 and is written 9007199254740992.
    void integer(qint64 v) {
        if (v > kExactWhole || v < -kExactWhole) {
            number(double(v));
            return;
        }
        char digits[24];
        char* end = digits + sizeof digits;
        char* at = end;
        // Within ±2^53, -v cannot overflow, so the magnitude is exact.
        quint64 u = v < 0 ? quint64(-v) : quint64(v);
        do {
            *--at = char('0' + u % 10);
            u /= 10;
        } while (u);
        if (v < 0)
            *--at = '-';
        append(at, int(end - at));
    }

    // Infinities and NaN have no JSON form and become null.
    void number(double d) {
        if (!std::isfinite(d)) {
            literal("null");
            return;
        }
        const bool whole = std::trunc(d) == d;
        // Whole doubles within ±2^53 reuse the integer digit writer, for example 3.0 gives "3".
        if (whole && std::fabs(d) <= double(kExactWhole)) {
            integer(qint64(d)); // -0 included: written "0"
            return;
        }
        // Whole numbers up to 2^64 are written positionally, the rest in the shortest 'g' form.
        const bool positional = whole && std::fabs(d) <= 18446744073709551616.0;
        const QByteArray text = QByteArray::number(d, positional ? 'f' : 'g', QLocale::FloatingPointShortest);
        append(text.constData(), text.size());
    }

    void literal(const char* text) { append(text, int(std::strlen(text))); }

    static char hex(uint u) { return char(u < 10 ? '0' + u : 'a' + u - 10); }

    void string(const QString& s) {
        const qsizetype size = s.size();
        reserve(6 * size + 2); // "\uXXXX" is the longest a UTF-16 unit gets
        char* out = m_at;
        *out++ = '"';
        const ushort* src = reinterpret_cast<const ushort*>(s.constData());
        const ushort* const end = src + size;
        while (src != end) {
            const uint u = *src++;
            if (u >= 0x20 && u < 0x80 && u != '"' && u != '\\') {
                *out++ = char(u);
            } else if (u < 0x80) {
                *out++ = '\\';
                switch (u) {
                case '"':
                    *out++ = '"';
                    break;
                case '\\':
                    *out++ = '\\';
                    break;
                case '\b':
                    *out++ = 'b';
                    break;
                case '\f':
                    *out++ = 'f';
                    break;
                case '\n':
                    *out++ = 'n';
                    break;
                case '\r':
                    *out++ = 'r';
                    break;
                case '\t':
                    *out++ = 't';
                    break;
                default:
                    *out++ = 'u';
                    *out++ = '0';
                    *out++ = '0';
                    *out++ = hex(u >> 4);
                    *out++ = hex(u & 0xf);
                }
            } else if (u < 0x800) {
                *out++ = char(0xc0 | (u >> 6));
                *out++ = char(0x80 | (u & 0x3f));
            } else if (!QChar::isSurrogate(u)) {
                *out++ = char(0xe0 | (u >> 12));
                *out++ = char(0x80 | ((u >> 6) & 0x3f));
                *out++ = char(0x80 | (u & 0x3f));
            } else if (QChar::isHighSurrogate(u) && src != end && QChar::isLowSurrogate(*src)) {
                // A valid surrogate pair becomes one four-byte UTF-8 sequence and uses up both
                // units.
                const uint c = QChar::surrogateToUcs4(ushort(u), *src++);
                *out++ = char(0xf0 | (c >> 18));
                *out++ = char(0x80 | ((c >> 12) & 0x3f));
                *out++ = char(0x80 | ((c >> 6) & 0x3f));
                *out++ = char(0x80 | (c & 0x3f));
            } else {
                // A lone surrogate has no UTF-8 form: it is escaped.
                *out++ = '\\';
                *out++ = 'u';
                *out++ = hex(u >> 12);
                *out++ = hex((u >> 8) & 0xf);
                *out++ = hex((u >> 4) & 0xf);
                *out++ = hex(u & 0xf);
            }
        }
        *out++ = '"';
        m_at = out;
    }

    void append(const char* text, int size) {
        reserve(size);
        std::memcpy(m_at, text, size_t(size));
        m_at += size;
    }

    // Grows to at least double the old size, or enough for this write plus 4096 spare, whichever
    // is larger. The raw pointers are then rebuilt from the used length, because resize may move
    // the data.
    void reserve(qsizetype size) {
        if (m_end - m_at >= size)
            return;
        const qsizetype used = m_at - m_out.constData();
        m_out.resize(int(std::max<qsizetype>(qsizetype(m_out.size()) * 2, used + size + 4096)));
        m_at = m_out.data() + used;
        m_end = m_out.data() + m_out.size();
    }

    const bool m_typedText;
    const bool m_indented;
    QByteArray m_out;
    char* m_at = nullptr;
    char* m_end = nullptr;
    std::vector<const ModuleObject*> m_sorted;
};

// Indented output ends with a newline after the root value, and compact output ends with none.
QByteArray TreeWriter::toJsonText(const ModuleObject* node, bool typedText, bool indented) {
    JsonText text(typedText, indented);
    text.node(node, 0);
    if (indented)
        text.put('\n');
    return text.take();
}

// Output is the magic bytes, the version, one flag byte, then the CBOR array, which is
// qCompress'ed when compress is set.
QByteArray TreeWriter::toBin(const ModuleObject* root, bool compress) {
    QByteArray cbor;
    {
        // One array of the nodes in pre-order, three items each: name (null in a list), value and
        // (child count << 1 | list). Flat, so a reader needs no nesting of its own.
        QCborStreamWriter w(&cbor);
        w.startArray();
        struct Frame {
            const ModuleObject* node;
            size_t next;
        };
        std::vector<Frame> stack;
        auto put = [&w](const ModuleObject* n, bool inList) {
            if (inList)
                w.append(nullptr);
            else
                w.append(n->m_name);
            cborValue(w, n->m_value);
            // For example, a list with three children writes 3 << 1 | 1 = 7, and a leaf that is
            // not a list writes 0.
            w.append(quint64(n->m_children.size()) << 1 | (n->m_list ? 1 : 0));
        };
        put(root, false);
        stack.push_back({root, 0});
        // The explicit stack keeps native recursion out, so very deep trees cannot overflow the
        // call stack here. Each frame remembers the next child to emit.
        while (!stack.empty()) {
            Frame& f = stack.back();
            if (f.next < f.node->m_children.size()) {
                const ModuleObject* child = f.node->m_children[f.next++];
                put(child, f.node->m_list);
                stack.push_back({child, 0});
            } else {
                stack.pop_back();
            }
        }
        w.endArray();
    }
    QByteArray out = binMagic();
    out.append(binVersion());
    out.append(char(compress ? Compressed : 0));
    out.append(compress ? qCompress(cbor) : cbor);
    return out;
}

// The root is depth 0, so a root with one child that has one child of its own gives 2. The
// explicit stack avoids recursion on deep trees.
int TreeWriter::depthOf(const ModuleObject* root) {
    int deepest = 0;
    std::vector<std::pair<const ModuleObject*, int>> stack{{root, 0}};
    while (!stack.empty()) {
        const auto [node, depth] = stack.back();
        stack.pop_back();
        deepest = std::max(deepest, depth);
        for (const ModuleObject* child : node->m_children)
            stack.emplace_back(child, depth + 1);
    }
    return deepest;
}

// A negative indent means compact output; zero or more turns on Qt's auto-formatting with that
// many spaces per level.
QString TreeWriter::toXml(const ModuleObject* node, int indent, bool declaration) {
    QString out;
    XmlWriter x(&out);
    // Indentation grows with the depth: a thousand levels would write megabytes of spaces for a few
    // kilobytes of tree. Deep trees are written compact (the same tree, read back the same).
    if (indent >= 0 && depthOf(node) > MaxIndentedDepth)
        indent = -1;
    if (indent >= 0) {
        x.w.setAutoFormatting(true);
        x.w.setAutoFormattingIndent(indent);
    }
    if (declaration)
        x.w.writeStartDocument();
    x.node(node, node->m_name, false);
    if (declaration)
        x.w.writeEndDocument();
    // Without a declaration, auto-formatting can leave a newline in front of the root element; it
    // is removed so the text starts at the root.
    if (!declaration && out.startsWith(QLatin1Char('\n')))
        out.remove(0, 1);
    return out;
}

} // namespace vexa
