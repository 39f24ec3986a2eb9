#pragma once

#include <vexa/core/VexaCoreGlobal.h>

#include <QByteArray>
#include <QJsonValue>
#include <QString>

namespace vexa {

class ModuleObject;

/*!
 * The one reader for JSON text that comes from outside: files, the terminal and both ends of the controller
 * protocol. It validates the whole text (UTF-8 included) before anything is built, and goes straight into a
 * scratch tree or into the Qt value a caller needs, without a QJsonDocument in between.
 *
 * A document is an object or an array; a bare scalar is refused. Nesting deeper than maxDepth() is refused.
 * A key given twice in one object: the last one wins. Object members come out in sorted key order, as from a
 * QJsonObject. Numbers follow the tree's rule: integral values that fit an int become int, others double;
 * numbers past the double range are refused.
 *
 * Thread-safe: each thread keeps its own parser memory, given back after a large input.
 */
class VEXACORE_EXPORT JsonReader {
public:
    static constexpr int maxDepth() { return 1024; }

    /// A free tree (owned by the caller) for \a text; null on bad input, with the reason in \a error.
    static ModuleObject* toTree(const QByteArray& text, QString* error = nullptr);
    /// The object or array \a text holds; undefined on bad input, with the reason in \a error.
    static QJsonValue toValue(const QByteArray& text, QString* error = nullptr);
};

} // namespace vexa
