/*
 * Builds ModuleObject trees from four inputs: a JSON value, a QVariant, XML text and the binary
 * CBOR form with a header from TreeWriter. The JSON and QVariant readers recurse and pass a depth
 * counter. The XML and binary readers walk their input with an explicit stack of open nodes and
 * first check the input size against maxInput(). Every reader makes a node, attaches it to its
 * parent at once, then fills it. On the first problem a reader logs it through fail() and returns
 * null. The root is held in a unique_ptr until the end, so a tree that fails is deleted with its
 * root instead of being returned.
 */
#include "TreeReader.h"

#include "../ModuleObject.h"
#include "../QLog.h"
#include "TreeWriter.h"

#include <QCborStreamReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopedPointer>
#include <QXmlStreamReader>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <memory>

namespace vexa {

namespace {

// Only logs; callers still return null themselves.
void fail(const QString& form, const QString& why) {
    logE() << "<core> cannot read " << form << " tree: " << why;
}

// Keeps the smallest fitting type: 5 becomes an int, 3000000000 a qlonglong.
QVariant integer(qint64 v) {
    if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
        return QVariant(int(v));
    return QVariant(qlonglong(v));
}

// The decoded bytes are taken as raw UTF-16 code units in host byte order. With
// AbortOnBase64DecodingErrors, bad input decodes to an empty array, so an empty result is accepted
// only for empty text. An odd byte count fails: text that decodes to 3 bytes gives ok == false and
// an empty string.
QString fromUtf16Base64(const QString& text, bool* ok) {
    const QByteArray raw = QByteArray::fromBase64(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    *ok = raw.size() % 2 == 0 && (!raw.isEmpty() || text.isEmpty());
    return *ok ? QString(reinterpret_cast<const QChar*>(raw.constData()), raw.size() / 2) : QString();
}

} // namespace

// JSON carries every number as a double. A whole number in int range becomes an int (3.0 gives int
// 3). 2.5, 1e10 (outside int), NaN and infinities stay doubles.
QVariant TreeReader::jsonNumber(double d) {
    if (std::isfinite(d) && d == std::floor(d) && d >= std::numeric_limits<int>::min() &&
        d <= std::numeric_limits<int>::max())
        return QVariant(int(d));
    return QVariant(d);
}

// A '#' followed by at least one digit: "#3" and "#12" match, "#" and "#a" do not. QChar::isDigit
// also accepts non-ASCII decimal digits.
bool TreeReader::isPositionName(QStringView name) {
    if (name.size() < 2 || name.at(0) != QLatin1Char('#'))
        return false;
    for (int i = 1; i < name.size(); ++i) {
        if (!name.at(i).isDigit())
            return false;
    }
    return true;
}

void TreeReader::attach(ModuleObject* parent, ModuleObject* child) {
    // -1 appends, so children keep the order in which the readers meet them.
    parent->attach(child, -1);
}

// ---- JSON ---------------------------------------------------------------------------------------

// Members or elements of \a value: a node made with room for them keeps them beside it.
static qsizetype memberCount(const QJsonValue& value) {
    // Only a capacity hint for ModuleObject::make; scalars need no room.
    if (value.isObject())
        return value.toObject().size();
    if (value.isArray())
        return value.toArray().size();
    return 0;
}

bool TreeReader::buildJson(ModuleObject* node, const QJsonValue& value, int depth) {
    // The root is depth 0, so a tree may nest maxDepth() levels below it before the reader gives
    // up.
    if (depth > TreeReader::maxDepth()) {
        fail(QStringLiteral("JSON"),
             QStringLiteral("nested deeper than %1 levels").arg(TreeReader::maxDepth()));
        return false;
    }
    switch (value.type()) {
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        // QJsonObject keeps its keys sorted, so children come out in key order, not in the order
        // of the source text.
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (!isChildName(it.key()))
                continue; // "" and "#3" cannot name a child: such members are dropped
            ModuleObject* child = ModuleObject::make(it.key(), false, memberCount(it.value()));
            attach(node, child);
            // A failure stops at once. The child is already attached and the remaining siblings
            // are never read.
            if (!buildJson(child, it.value(), depth + 1))
                return false;
        }
        return true;
    }
    case QJsonValue::Array: {
        // The node becomes a list, and its children are made without names.
        node->setList(true);
        const QJsonArray array = value.toArray();
        for (const QJsonValue& item : array) {
            ModuleObject* child = ModuleObject::make(QString(), false, memberCount(item));
            attach(node, child);
            if (!buildJson(child, item, depth + 1))
                return false;
        }
        return true;
    }
    case QJsonValue::Bool:
        node->m_value = value.toBool();
        return true;
    case QJsonValue::Double:
        node->m_value = TreeReader::jsonNumber(value.toDouble());
        return true;
    case QJsonValue::String:
        node->m_value = value.toString();
        return true;
    case QJsonValue::Null:
    // The node keeps its default QVariant, so JSON null and a missing value both read as no value.
    case QJsonValue::Undefined:
        return true;
    }
    // Not reached for the listed types; other enum values leave the node empty.
    return true;
}

ModuleObject* TreeReader::fromJson(const QJsonValue& value) {
    if (value.isUndefined()) {
        // What a failed parse hands on: importing it must not wipe the target.
        fail(QStringLiteral("JSON"), QStringLiteral("no value"));
        return nullptr;
    }
    // The root is an unnamed node; the value fills it, not a child of it.
    auto root = std::make_unique<ModuleObject>();
    if (!buildJson(root.get(), value, 0))
        return nullptr;
    return root.release();
}

// ---- QVariant -----------------------------------------------------------------------------------

bool TreeReader::buildVariant(ModuleObject* node, const QVariant& value, int depth) {
    // Same limit and depth counting as buildJson, which the JSON cases below continue with the
    // same depth.
    if (depth > TreeReader::maxDepth()) {
        fail(QStringLiteral("variant"),
             QStringLiteral("nested deeper than %1 levels").arg(TreeReader::maxDepth()));
        return false;
    }
    switch (value.userType()) {
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        // QVariantMap iterates in key order, so child order is deterministic.
        for (auto it = map.begin(); it != map.end(); ++it) {
            auto* child = new ModuleObject(it.key());
            attach(node, child);
            if (!buildVariant(child, it.value(), depth + 1))
                return false;
        }
        return true;
    }
    case QMetaType::QVariantHash: {
        const QVariantHash hash = value.toHash();
        QStringList keys = hash.keys();
        // QHash order varies between runs; sorting the keys gives the same child order a
        // QVariantMap would.
        keys.sort();
        for (const QString& key : keys) {
            auto* child = new ModuleObject(key);
            attach(node, child);
            if (!buildVariant(child, hash.value(key), depth + 1))
                return false;
        }
        return true;
    }
    case QMetaType::QVariantList:
    // toList() turns each string of a QStringList into a QVariant item.
    case QMetaType::QStringList: {
        node->setList(true);
        const QVariantList list = value.toList();
        for (const QVariant& item : list) {
            auto* child = new ModuleObject();
            attach(node, child);
            if (!buildVariant(child, item, depth + 1))
                return false;
        }
        return true;
    }
    case QMetaType::QJsonValue:
        // A JSON value describes this node itself, so it is built into the node at the same depth
        // rather than into a child.
        return buildJson(node, value.toJsonValue(), depth);
    case QMetaType::QJsonObject:
        return buildJson(node, value.toJsonObject(), depth);
    case QMetaType::QJsonArray:
        return buildJson(node, value.toJsonArray(), depth);
    case QMetaType::QJsonDocument: {
        const QJsonDocument doc = value.toJsonDocument();
        // A document that is neither an array nor an object gives an empty QJsonObject here: the
        // node gets no children.
        return buildJson(node, doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object()), depth);
    }
    default:
        // Any other type becomes the node's value as it stands.
        node->m_value = value;
        return true;
    }
}

ModuleObject* TreeReader::fromVariant(const QVariant& value) {
    auto root = std::make_unique<ModuleObject>();
    if (!buildVariant(root.get(), value, 0))
        return nullptr;
    return root.release();
}

// ---- XML ----------------------------------------------------------------------------------------

namespace {

// Type letters: s text, b exactly "true" or "false", i signed (narrowed by integer()), u unsigned,
// d double, S base64 UTF-16, x base64 bytes. An unknown letter, an empty one included, fails. *out
// is written even when the text is bad; only the return value tells. For example "b" with "yes"
// stores false and returns false.
bool xmlValue(const QString& type, const QString& text, QVariant* out) {
    bool ok = true;
    if (type == QLatin1String("s")) {
        *out = text;
    } else if (type == QLatin1String("b")) {
        ok = text == QLatin1String("true") || text == QLatin1String("false");
        *out = text == QLatin1String("true");
    } else if (type == QLatin1String("i")) {
        // toLongLong also fails on overflow, so an out-of-range number is refused rather than
        // clamped.
        const qlonglong v = text.toLongLong(&ok);
        *out = integer(v);
    } else if (type == QLatin1String("u")) {
        *out = QVariant(qulonglong(text.toULongLong(&ok)));
    } else if (type == QLatin1String("d")) {
        *out = text.toDouble(&ok);
    } else if (type == QLatin1String("S")) {
        *out = fromUtf16Base64(text, &ok);
    } else if (type == QLatin1String("x")) {
        // The result converts to true only when the whole text decoded.
        const auto r =
            QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        ok = bool(r);
        *out = r.decoded;
    } else {
        ok = false;
    }
    return ok;
}

/*!
 * The line of the first start tag of \a text with more than \a max attributes, or 0 when there is none.
 * Checked on the raw text before parsing: the XML reader compares every attribute of an element with every
 * other, so one element with a hundred thousand of them would hold the reader for many seconds.
 */
int overcrowdedTag(const QString& text, int max) {
    const QChar* c = text.constData();
    const int n = text.size();
    int line = 1;
    auto skipTo = [&](int i, const QLatin1String& end) {
        // An unterminated construct runs to the end of the text and ends the scan; its newlines
        // are still counted.
        const int found = text.indexOf(end, i);
        for (int k = i; k < (found < 0 ? n : found); ++k)
            line += c[k] == QLatin1Char('\n');
        return found < 0 ? n : found + end.size();
    };
    for (int i = 0; i < n;) {
        if (c[i] != QLatin1Char('<')) {
            line += c[i] == QLatin1Char('\n');
            ++i;
            continue;
        }
        // Comments, CDATA sections and processing instructions are skipped whole, so an '=' inside
        // them is not counted.
        if (text.midRef(i, 4) == QLatin1String("<!--")) {
            i = skipTo(i + 4, QLatin1String("-->"));
        } else if (text.midRef(i, 9) == QLatin1String("<![CDATA[")) {
            i = skipTo(i + 9, QLatin1String("]]>"));
        } else if (i + 1 < n && c[i + 1] == QLatin1Char('?')) {
            i = skipTo(i + 2, QLatin1String("?>"));
        } else {
            // A start or end tag, or a declaration: count the '=' outside quoted values up to its end.
            int attributes = 0;
            QChar quote;
            ++i;
            for (; i < n; ++i) {
                line += c[i] == QLatin1Char('\n');
                if (!quote.isNull()) {
                    if (c[i] == quote)
                        quote = QChar();
                } else if (c[i] == QLatin1Char('"') || c[i] == QLatin1Char('\'')) {
                    quote = c[i];
                } else if (c[i] == QLatin1Char('=')) {
                    if (++attributes > max)
                        return line;
                } else if (c[i] == QLatin1Char('>')) {
                    // The scan resumes after the tag's '>'; quotes keep a '>' inside a value from
                    // ending the tag.
                    ++i;
                    break;
                }
            }
        }
    }
    return 0;
}

// One open element. type comes from the "t" attribute, empty when there is none. text collects its
// character data. valueFromAttribute is set when "v" already gave the value, and any text is then
// ignored.
struct XmlFrame {
    ModuleObject* node;
    QString type;
    QString text;
    bool valueFromAttribute;
};

} // namespace

ModuleObject* TreeReader::fromXml(const QString& text) {
    const QString form = QStringLiteral("XML");
    if (text.size() > maxInput()) {
        fail(form, QStringLiteral("input larger than %1 bytes").arg(maxInput()));
        return nullptr;
    }
    // Runs before the QXmlStreamReader is built, so an overcrowded element never reaches it.
    if (const int line = overcrowdedTag(text, maxAttributes())) {
        fail(form, QStringLiteral("an element with more than %1 attributes (line %2)")
                       .arg(maxAttributes())
                       .arg(line));
        return nullptr;
    }
    QXmlStreamReader xml(text);
    std::unique_ptr<ModuleObject> root;
    std::vector<XmlFrame> stack;
    // Reports the reader's current line and returns null, which drops root and with it everything
    // attached so far.
    auto bad = [&](const QString& why) {
        fail(form, QStringLiteral("%1 (line %2)").arg(why).arg(xml.lineNumber()));
        return nullptr;
    };
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement: {
            // The stack holds the open elements, so its size is the new element's depth; the root
            // has depth 0.
            if (int(stack.size()) >= maxDepth())
                return bad(QStringLiteral("nested deeper than %1 levels").arg(maxDepth()));
            const QXmlStreamAttributes attrs = xml.attributes();
            QString name = xml.name().toString();
            // The name comes from "N" (base64 UTF-16), else "n", else the tag name. This lets
            // names that are not valid XML names round-trip.
            if (attrs.hasAttribute(QLatin1String("N"))) {
                bool ok = false;
                name = fromUtf16Base64(attrs.value(QLatin1String("N")).toString(), &ok);
                if (!ok)
                    return bad(QStringLiteral("bad encoded name"));
            } else if (attrs.hasAttribute(QLatin1String("n"))) {
                name = attrs.value(QLatin1String("n")).toString();
            }
            ModuleObject* parent = stack.empty() ? nullptr : stack.back().node;
            // Children of a list are unnamed, so the name checks below apply only outside lists.
            // The "l" attribute equal to "1" makes the new node a list.
            const bool inList = parent && parent->isList();
            auto* node = new ModuleObject(inList ? QString() : name,
                                          attrs.value(QLatin1String("l")) == QLatin1String("1"));
            if (parent) {
                if (!inList && !isChildName(name)) {
                    delete node;
                    return bad(QStringLiteral("\"%1\" cannot name a child").arg(name));
                }
                if (!inList && parent->childByName(name)) {
                    delete node;
                    return bad(QStringLiteral("duplicate child \"%1\"").arg(name));
                }
                attach(parent, node);
            } else {
                // The first element has no parent and becomes the root.
                root.reset(node);
            }
            XmlFrame frame{node, attrs.value(QLatin1String("t")).toString(), QString(), false};
            if (attrs.hasAttribute(QLatin1String("v"))) {
                frame.valueFromAttribute = true;
                // A value in "v" is parsed at once, before the element's children are read.
                if (!xmlValue(frame.type, attrs.value(QLatin1String("v")).toString(), &node->m_value))
                    return bad(QStringLiteral("bad value of type \"%1\"").arg(frame.type));
            }
            stack.push_back(std::move(frame));
            break;
        }
        case QXmlStreamReader::Characters:
            // Text is collected only for typed elements whose value is not in "v"; the text of an
            // untyped element is ignored.
            if (!stack.empty() && !stack.back().type.isEmpty() && !stack.back().valueFromAttribute)
                stack.back().text += xml.text();
            break;
        case QXmlStreamReader::EndElement: {
            XmlFrame& f = stack.back();
            if (!f.type.isEmpty() && !f.valueFromAttribute) {
                if (f.node->hasCmobj(QString()))
                    f.text = f.text.trimmed(); // indentation around children
                // When the trim above does not apply, whitespace is kept, so the spaces around a
                // string value survive.
                if (!xmlValue(f.type, f.text, &f.node->m_value))
                    return bad(QStringLiteral("bad value of type \"%1\"").arg(f.type));
            }
            stack.pop_back();
            break;
        }
        default:
            break;
        }
    }
    // After an error atEnd() is true, so the loop has stopped and the error is reported here with
    // its line.
    if (xml.hasError())
        return bad(xml.errorString());
    if (!root)
        return bad(QStringLiteral("no root element"));
    return root.release();
}

// ---- binary -------------------------------------------------------------------------------------

namespace {

// A CBOR string may come in chunks. They are joined until EndOfString, which also advances past
// the string; an Error status gives false.
bool readText(QCborStreamReader& r, QString* out) {
    auto part = r.readString();
    *out = std::move(part.data);
    while (part.status == QCborStreamReader::Ok) {
        part = r.readString();
        *out += part.data;
    }
    return part.status == QCborStreamReader::EndOfString;
}

// Same chunk loop as readText, for byte strings.
bool readBytes(QCborStreamReader& r, QByteArray* out) {
    out->clear();
    auto part = r.readByteArray();
    while (part.status == QCborStreamReader::Ok) {
        *out += part.data;
        part = r.readByteArray();
    }
    return part.status == QCborStreamReader::EndOfString;
}

// Maps one CBOR item to a QVariant and moves past it. Arrays, maps, tags and unknown simple values
// give false.
bool readValue(QCborStreamReader& r, QVariant* out) {
    switch (r.type()) {
    case QCborStreamReader::UnsignedInteger: {
        // Values up to the qint64 maximum go through integer(); larger ones stay qulonglong.
        const quint64 v = r.toUnsignedInteger();
        *out =
            v <= quint64(std::numeric_limits<qint64>::max()) ? integer(qint64(v)) : QVariant(qulonglong(v));
        return r.next();
    }
    case QCborStreamReader::NegativeInteger: {
        // The reader gives the magnitude: -5 arrives as 5, and ~(5 - 1) yields -5. A magnitude
        // above 2^63 does not fit qint64 and is refused.
        const quint64 magnitude = quint64(r.toNegativeInteger());
        if (magnitude > quint64(std::numeric_limits<qint64>::max()) + 1)
            return false;
        *out = integer(qint64(~(magnitude - 1)));
        return r.next();
    }
    // Every float width is widened to a double.
    case QCborStreamReader::Float16:
        *out = double(r.toFloat16());
        return r.next();
    case QCborStreamReader::Float:
        *out = double(r.toFloat());
        return r.next();
    case QCborStreamReader::Double:
        *out = r.toDouble();
        return r.next();
    case QCborStreamReader::SimpleType:
        if (r.isBool()) {
            *out = r.toBool();
            return r.next();
        }
        // Null and undefined both become an empty QVariant, the same as a node without a value.
        if (r.isUndefined() || r.isNull()) {
            *out = QVariant();
            return r.next();
        }
        return false;
    case QCborStreamReader::String: {
        QString s;
        if (!readText(r, &s))
            return false;
        *out = s;
        return true;
    }
    case QCborStreamReader::ByteArray: {
        QByteArray b;
        if (!readBytes(r, &b))
            return false;
        *out = b;
        return true;
    }
    default:
        return false;
    }
}

} // namespace

// Layout: TreeWriter::binMagic(), one version byte, one flags byte, then the CBOR payload, which
// may be qCompress'ed.
ModuleObject* TreeReader::fromBin(const QByteArray& bytes) {
    const QString form = QStringLiteral("binary");
    const QByteArray magic = TreeWriter::binMagic();
    if (bytes.size() > maxInput()) {
        fail(form, QStringLiteral("input larger than %1 bytes").arg(maxInput()));
        return nullptr;
    }
    // Requires at least the version and flags bytes after the magic.
    if (bytes.size() < magic.size() + 2 || !bytes.startsWith(magic)) {
        fail(form, QStringLiteral("not a tree file (bad header)"));
        return nullptr;
    }
    if (bytes.at(magic.size()) != TreeWriter::binVersion()) {
        fail(form, QStringLiteral("unknown version %1").arg(int(bytes.at(magic.size()))));
        return nullptr;
    }
    const int flags = bytes.at(magic.size() + 1);
    QByteArray payload = bytes.mid(magic.size() + 2);
    if (flags & TreeWriter::Compressed) {
        // qUncompress trusts the size in its header: check it before it allocates.
        if (payload.size() < 4) {
            fail(form, QStringLiteral("truncated compressed data"));
            return nullptr;
        }
        // qCompress puts the uncompressed size first, as 4 big-endian bytes.
        const quint32 claimed = (quint32(uchar(payload[0])) << 24) | (quint32(uchar(payload[1])) << 16) |
                                (quint32(uchar(payload[2])) << 8) | quint32(uchar(payload[3]));
        // zlib cannot expand more than about 1032 times: a larger claim is a lie, not a tree.
        if (claimed > maxInput() || claimed > quint64(payload.size()) * 1100) {
            fail(form, QStringLiteral("compressed data claims %1 bytes").arg(claimed));
            return nullptr;
        }
        payload = qUncompress(payload);
        if (payload.isEmpty()) {
            fail(form, QStringLiteral("corrupt compressed data"));
            return nullptr;
        }
    }

    QCborStreamReader r(payload);
    auto bad = [&](const QString& why) {
        fail(form, QStringLiteral("%1 at byte %2").arg(why).arg(r.currentOffset()));
        return nullptr;
    };
    // The payload is one array of nodes in preorder, each given as three consecutive items.
    if (!r.isArray() || !r.enterContainer())
        return bad(QStringLiteral("not a node list"));
    // Reads one node's three items: name, value and (child count << 1 | list).
    quint64 childCount = 0;
    // The name is a text string or null; inside a list it is dropped. The header's low bit marks a
    // list: header 7 means three children and a list. The capacity hint is capped at INT_MAX.
    auto read = [&](bool inList) -> ModuleObject* {
        // The end of the array comes back as null and is reported as a malformed node.
        if (!r.hasNext())
            return nullptr;
        QString name;
        if (r.isString()) {
            if (!readText(r, &name))
                return nullptr;
        } else if (r.isNull()) {
            // A null name leaves name empty.
            r.next();
        } else {
            return nullptr;
        }
        QVariant value;
        if (!readValue(r, &value) || !r.isUnsignedInteger())
            return nullptr;
        const quint64 header = r.toUnsignedInteger();
        r.next();
        childCount = header >> 1;
        ModuleObject* node = ModuleObject::make(inList ? QString() : name, (header & 1) != 0,
                                                qsizetype(std::min<quint64>(childCount, INT_MAX)));
        node->m_value = value;
        return node;
    };

    struct Frame {
        ModuleObject* node;
        quint64 remaining;
    };
    // Read with inList false, so the root keeps its name.
    std::unique_ptr<ModuleObject> root(read(false));
    if (!root)
        return bad(QStringLiteral("malformed node"));
    std::vector<Frame> stack;
    // A root without children leaves the stack empty, and the loop below is skipped.
    if (childCount > 0)
        stack.push_back({root.get(), childCount});
    // Each turn reads one child of the top frame and pushes it when it has children of its own.
    // Finished frames are then popped. With root:2 whose first child A has one child, the reader
    // goes root:2, A read (root:1, push A:1), A's child read (A:0, popped), B read (root:0,
    // popped), and stops.
    while (!stack.empty()) {
        if (r.lastError() != QCborError::NoError)
            return bad(r.lastError().toString());
        Frame& f = stack.back();
        ModuleObject* child = read(f.node->isList());
        if (!child)
            return bad(QStringLiteral("malformed node"));
        if (!f.node->isList() && !isChildName(child->m_name)) {
            delete child;
            return bad(QStringLiteral("a name that cannot name a child"));
        }
        if (!f.node->isList() && f.node->childByName(child->m_name)) {
            delete child;
            return bad(QStringLiteral("duplicate child name"));
        }
        attach(f.node, child);
        --f.remaining;
        // childCount now belongs to the child just read, because read() overwrote it.
        if (childCount > 0) {
            if (int(stack.size()) >= maxDepth())
                return bad(QStringLiteral("nested deeper than %1 levels").arg(maxDepth()));
            stack.push_back({child, childCount});
        }
        while (!stack.empty() && stack.back().remaining == 0)
            stack.pop_back();
    }
    // After the last node the array must be exhausted and close cleanly.
    if (r.lastError() != QCborError::NoError || r.hasNext() || !r.leaveContainer())
        return bad(QStringLiteral("trailing data"));
    // After the array closes the stream must be at its end, so any bytes after the array are
    // refused.
    if (r.type() != QCborStreamReader::Invalid || r.currentOffset() != payload.size())
        return bad(QStringLiteral("trailing data"));
    return root.release();
}

} // namespace vexa
