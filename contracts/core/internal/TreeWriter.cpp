#include "TreeWriter.h"

#include "../ModuleObject.h"

#include <QCborStreamWriter>
#include <QJsonArray>
#include <QJsonObject>
#include <QLocale>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vexa {

namespace {

enum class Kind { None, Bool, Int, UInt, Double, String, Bytes, Other };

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

// Other types as text where Qt knows how, else nothing.
QString otherAsText(const QVariant& v, bool* ok) {
    *ok = !isPointer(v) && v.canConvert<QString>();
    return *ok ? v.toString() : QString();
}

// Shortest text that reads back to the same double; Qt writes negative zero as "0", which would lose its
// sign.
QString doubleText(double d) {
    if (d == 0 && std::signbit(d))
        return QStringLiteral("-0");
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

// Characters that XML 1.0 cannot carry, even escaped, or that its readers normalise away.
bool needsEncoding(const QString& s) {
    for (int i = 0; i < s.size(); ++i) {
        const ushort c = s.at(i).unicode();
        if ((c < 0x20 && c != '\t' && c != '\n') || c == 0xFFFE || c == 0xFFFF)
            return true;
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

QString utf16Base64(const QString& s) {
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2).toBase64());
}

QJsonValue jsonValue(const QVariant& v, bool typedText) {
    switch (kindOf(v)) {
    case Kind::None:
        return QJsonValue::Null;
    case Kind::Bool:
        return v.toBool();
    case Kind::Int:
        return v.toLongLong();
    case Kind::UInt:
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

class XmlWriter {
public:
    explicit XmlWriter(QString* out)
        : w(out) {}
    QXmlStreamWriter w;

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
        w.writeAttribute(QStringLiteral("t"), type);
        if (asAttribute)
            w.writeAttribute(QStringLiteral("v"), text);
        else if (!text.isEmpty())
            w.writeCharacters(text);
    }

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
        if (n->isList())
            w.writeAttribute(QStringLiteral("l"), QStringLiteral("1"));
        const QList<ModuleObject*> children = n->cmobjs();
        value(n->get(), !children.isEmpty());
        for (const ModuleObject* child : children)
            node(child, child->name(), n->isList());
        w.writeEndElement();
    }
};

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

bool TreeWriter::isXmlName(const QString& name) {
    if (name.isEmpty())
        return false;
    const QChar first = name.at(0);
    if (!(first.isLetter() || first == QLatin1Char('_')) || first.unicode() > 0x7f)
        return false;
    if (name.startsWith(QLatin1String("xml"), Qt::CaseInsensitive))
        return false;
    for (const QChar c : name) {
        const ushort u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                        u == '_' || u == '-' || u == '.';
        if (!ok)
            return false;
    }
    return true;
}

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
            w.append(quint64(n->m_children.size()) << 1 | (n->m_list ? 1 : 0));
        };
        put(root, false);
        stack.push_back({root, 0});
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
    if (!declaration && out.startsWith(QLatin1Char('\n')))
        out.remove(0, 1);
    return out;
}

} // namespace vexa
