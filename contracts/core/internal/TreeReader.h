#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QStringView>
#include <QVariant>

namespace vexa {

class ModuleObject;

/*!
 * Parses the tree forms into free scratch trees. Each returns null (after a log line) on bad input and never
 * reads past its input; the caller owns the result. Nesting deeper than maxDepth() is refused.
 */
class TreeReader {
public:
    static constexpr int maxDepth() { return 1024; }
    /// Largest text or binary input accepted.
    static constexpr qint64 maxInput() { return qint64(256) * 1024 * 1024; }
    /// The most attributes one XML element may carry (the tree's own form writes at most four).
    static constexpr int maxAttributes() { return 16; }

    static ModuleObject* fromJson(const QJsonValue& value);
    static ModuleObject* fromVariant(const QVariant& value);
    static ModuleObject* fromXml(const QString& text);
    static ModuleObject* fromBin(const QByteArray& bytes);

    /// The JSON number rule of the tree: integral values that fit an int become int, others double.
    static QVariant jsonNumber(double d);
    /// "#" and digits: the name lookups give to the child at that position.
    static bool isPositionName(QStringView name);
    /// Whether \a name can name a child of a node that is not a list: not empty and not a position.
    static bool isChildName(QStringView name) { return !name.isEmpty() && !isPositionName(name); }

private:
    static void attach(ModuleObject* parent, ModuleObject* child);
    static bool buildJson(ModuleObject* node, const QJsonValue& value, int depth);
    static bool buildVariant(ModuleObject* node, const QVariant& value, int depth);
};

} // namespace vexa
