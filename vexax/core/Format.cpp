/*
 * Implements the declared text and node conversions as explicit specializations. Each list
 * specialization hands off to a shared helper, so the int, double and string variants take one
 * code path: joinList for text, readList and writeList for nodes. Node reads never fail; text
 * parses report failure only through their return value.
 */
#include <vexax/Format.h>

#include <QPoint>
#include <QPointF>
#include <QStringList>

using vx::Node;

namespace vx::format {

// ---- text -------------------------------------------------------------------------------------

template <> VEXAX_EXPORT bool fromString<int>(const QString& text, int& out) {
    bool ok = false;
    // On failure QString::toInt yields 0, so out is 0 whenever false is returned.
    out = text.toInt(&ok);
    return ok;
}

template <> VEXAX_EXPORT bool fromString<double>(const QString& text, double& out) {
    bool ok = false;
    out = text.toDouble(&ok);
    return ok;
}

template <> VEXAX_EXPORT bool fromString<bool>(const QString& text, bool& out) {
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
        out = true;
        return true;
    }
    // Any text other than "true" clears out. Only "false" (in any case) counts as a successful
    // parse, so "yes" gives false and a false out.
    out = false;
    return text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0;
}

template <> VEXAX_EXPORT QString toString<int>(const int& value) {
    return QString::number(value);
}

template <> VEXAX_EXPORT QString toString<double>(const double& value) {
    // Fixed notation with 12 decimals, then trailing zeros and a bare point are cut: 2.5 gives
    // "2.500000000000" then "2.5"; 2.0 gives "2." then "2"; 0 gives "0".
    QString text = QString::number(value, 'f', 12);
    int end = text.size();
    while (end > 0 && text.at(end - 1) == QLatin1Char('0'))
        --end;
    if (end > 0 && text.at(end - 1) == QLatin1Char('.'))
        --end;
    text.truncate(end);
    // A tiny negative value rounds to "-0"; it is zero.
    if (text == QLatin1String("-0"))
        return QStringLiteral("0");
    return text;
}

template <> VEXAX_EXPORT QString toString<bool>(const bool& value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

namespace {

template <typename T> QString joinList(const QList<T>& values) {
    QStringList parts;
    parts.reserve(values.size());
    for (const T& value : values)
        parts.append(toString<T>(value));
    return parts.join(QLatin1String(", "));
}

} // namespace

template <> VEXAX_EXPORT QString toString<QList<int>>(const QList<int>& value) {
    return joinList(value);
}

template <> VEXAX_EXPORT QString toString<QList<double>>(const QList<double>& value) {
    return joinList(value);
}

// ---- nodes ------------------------------------------------------------------------------------

namespace {

template <typename T> void readList(Node* node, QList<T>& out, T (*convert)(const QVariant&)) {
    // out is cleared first, so earlier contents never survive. Each child's value is converted
    // through QVariant, so a child with no value or a non-numeric one reads as 0 (or an empty
    // string).
    out.clear();
    out.reserve(node->cmobjCount());
    for (Node* child : node->cmobjs())
        out.append(convert(child->get()));
}

int toInt(const QVariant& v) {
    return v.toInt();
}
double toDouble(const QVariant& v) {
    return v.toDouble();
}
QString toText(const QVariant& v) {
    return v.toString();
}

template <typename T> Node* writeList(const QList<T>& values, Node* node) {
    // Writing to the empty node changes nothing; it is returned as is.
    if (node->isEmptyMobj())
        return node;
    // Unnamed elements need a list node; a plain node that must grow becomes one.
    if (!node->isList() && node->cmobjCount() < values.size())
        node->setList(true);
    // New children get empty names and surplus ones are removed from the end, so writing {1, 2}
    // over three children keeps the first two and drops the third.
    while (node->cmobjCount() < values.size())
        node->append(node, QString());
    while (node->cmobjCount() > values.size())
        node->remove(node, node->last());
    for (int i = 0; i < values.size(); ++i) {
        Node* child = node->c(i);
        // A child that has its own children is cleared first, so it ends up a plain value. Its
        // quiet flag is set for the clear and then restored to what it was.
        if (child->cmobjCount() > 0) {
            const bool wasQuiet = child->isQuiet();
            child->quiet(true);
            child->clear(node);
            child->quiet(wasQuiet);
        }
        child->set(node, QVariant::fromValue(values.at(i)));
    }
    return node;
}

} // namespace

template <> VEXAX_EXPORT bool fromNode<QPoint>(Node* node, QPoint& out) {
    out = QPoint(node->c(QStringLiteral("x"))->getInt(0), node->c(QStringLiteral("y"))->getInt(0));
    return true;
}

template <> VEXAX_EXPORT bool fromNode<QPointF>(Node* node, QPointF& out) {
    out = QPointF(node->c(QStringLiteral("x"))->getDouble(0), node->c(QStringLiteral("y"))->getDouble(0));
    return true;
}

template <> VEXAX_EXPORT bool fromNode<QList<int>>(Node* node, QList<int>& out) {
    readList(node, out, &toInt);
    return true;
}

template <> VEXAX_EXPORT bool fromNode<QList<double>>(Node* node, QList<double>& out) {
    readList(node, out, &toDouble);
    return true;
}

template <> VEXAX_EXPORT bool fromNode<QStringList>(Node* node, QStringList& out) {
    readList<QString>(node, out, &toText);
    return true;
}

template <> VEXAX_EXPORT Node* toNode<QPoint>(const QPoint& value, Node* node) {
    // Both coordinates go to named children through the path form of set, with the same true flag
    // that XNode::set passes to create missing nodes.
    node->set(node, QStringLiteral("x"), value.x(), true);
    node->set(node, QStringLiteral("y"), value.y(), true);
    return node;
}

template <> VEXAX_EXPORT Node* toNode<QPointF>(const QPointF& value, Node* node) {
    node->set(node, QStringLiteral("x"), value.x(), true);
    node->set(node, QStringLiteral("y"), value.y(), true);
    return node;
}

template <> VEXAX_EXPORT Node* toNode<QList<int>>(const QList<int>& value, Node* node) {
    return writeList(value, node);
}

template <> VEXAX_EXPORT Node* toNode<QList<double>>(const QList<double>& value, Node* node) {
    return writeList(value, node);
}

template <> VEXAX_EXPORT Node* toNode<QStringList>(const QStringList& value, Node* node) {
    return writeList<QString>(value, node);
}

} // namespace vx::format
