/*
 * Turns one request, as a JSON object or as raw bytes off the wire, into one answer object over
 * the robot model. answer() walks the request's sections: "g" goes through get(), where splitKey()
 * finds the longest matching data key, dataFor() fetches its value (only the asked-for variables
 * for "data.var"), lookup() follows the rest of the path and prune() cuts the result to the
 * asked-for shape. "s" wraps the value in one object per path segment, hands it to
 * RobotModel::setData() and reads it back through get(). "c" runs a command or only begins a long
 * one and names it in pending, and "w" edits the caller's watch set. Text that is not a JSON
 * object goes to refusal(), which relies on scanTopLevel() to recover the id and section names,
 * and push() builds the "#n" notification for a watched key.
 */
#include <vexa/sim/ServiceProtocol.h>

#include <vexa/sim/RobotModel.h>

#include <vexa/core/JsonReader.h>

#include <QJsonArray>

namespace vsim {

namespace {

/// The value at the dotted \a path below \a value ("#N" for array elements); undefined when missing.
QJsonValue lookup(const QJsonValue& value, const QString& path) {
    // Each segment goes down one level: into an object by member name, into an array only through
    // a "#N" segment. A segment that meets a scalar, or a plain number on an array, gives
    // Undefined. Example: below {"a":[5,6]}, "a.#1" gives 6 while "a.1" gives Undefined. An empty
    // path has no parts and returns the value itself.
    QJsonValue current = value;
    for (const QString& part : path.split(QLatin1Char('.'), Qt::SkipEmptyParts)) {
        if (current.isObject()) {
            const QJsonObject object = current.toObject();
            if (!object.contains(part))
                return QJsonValue(QJsonValue::Undefined);
            current = object.value(part);
        } else if (current.isArray() && part.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            // toInt fails for a bare "#" or for "#1x", so both count as missing.
            const int index = part.mid(1).toInt(&ok);
            const QJsonArray array = current.toArray();
            if (!ok || index < 0 || index >= array.size())
                return QJsonValue(QJsonValue::Undefined);
            current = array.at(index);
        } else {
            return QJsonValue(QJsonValue::Undefined);
        }
    }
    return current;
}

/// \a value cut to the children \a shape names (all of it when \a shape names none).
QJsonValue prune(const QJsonValue& value, const QJsonValue& shape) {
    // A shape that is not an object (true, null, a number) or is the empty object asks for the
    // whole value.
    if (!shape.isObject() || shape.toObject().isEmpty())
        return value;
    QJsonObject result;
    const QJsonObject wanted = shape.toObject();
    // Each key of the shape is itself a path below the value, and that key's value is the shape
    // one level further down. Example: value {"x":1,"y":{"a":2,"b":3}} with shape
    // {"y":{"a":true},"z":true} gives {"y":{"a":2},"z":NotFound}.
    for (auto it = wanted.begin(); it != wanted.end(); ++it) {
        const QJsonValue found = lookup(value, it.key());
        result.insert(it.key(),
                      found.isUndefined() ? QJsonValue(RobotModel::NotFound) : prune(found, it.value()));
    }
    return result;
}

struct Scan {
    QString id;
    QStringList sections;
};

// What can still be read of a broken message: the top-level keys up to where it breaks, and the id when it
// is a string. Strings are skipped whole, so braces inside them do not count.
Scan scanTopLevel(const QByteArray& text) {
    // depth counts open braces and brackets, so the outer '{' brings it to 1 and only keys written
    // directly inside it are taken. A key is a string followed, after any spaces, by a colon.
    Scan scan;
    int depth = 0;
    int i = 0;
    const int n = text.size();
    auto skipSpace = [&](int at) {
        while (at < n && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r'))
            ++at;
        return at;
    };
    auto stringEnd = [&](int at) { // at: the opening quote; returns one past the closing quote or -1
        for (++at; at < n; ++at) {
            // A backslash skips the character after it, so an escaped quote does not end the
            // string.
            if (text[at] == '\\')
                ++at;
            else if (text[at] == '"')
                return at + 1;
        }
        return -1;
    };
    i = skipSpace(0);
    // Text that does not start with '{' gives an empty scan, which makes refusal() send nothing.
    if (i >= n || text[i] != '{')
        return scan;
    while (i < n) {
        const char c = text[i];
        if (c == '"') {
            const int end = stringEnd(i);
            // An unterminated string ends the scan, keeping the keys and id found before it.
            if (end < 0)
                break;
            const int colon = skipSpace(end);
            if (depth == 1 && colon < n && text[colon] == ':') {
                // The key's raw text with its quotes, wrapped in brackets, parses as a one-element
                // JSON array, which decodes any escapes in it. A key that fails to parse yields an
                // empty name and is ignored.
                const QJsonValue key = vexa::JsonReader::toValue('[' + text.mid(i, end - i) + ']');
                const QString name = key.toArray().at(0).toString();
                const int value = skipSpace(colon + 1);
                // Only a string id is kept; an id given as a number leaves scan.id empty, so such
                // a message gets no refusal.
                if (name == QLatin1String("id") && value < n && text[value] == '"') {
                    const int valueEnd = stringEnd(value);
                    if (valueEnd > 0) {
                        const QJsonValue id =
                            vexa::JsonReader::toValue('[' + text.mid(value, valueEnd - value) + ']');
                        scan.id = id.toArray().at(0).toString();
                    }
                } else if (!name.isEmpty()) {
                    scan.sections << name;
                }
            }
            // Jumping past the whole string keeps brackets inside strings from changing depth.
            i = end;
            continue;
        }
        if (c == '{' || c == '[')
            ++depth;
        else if (c == '}' || c == ']')
            --depth;
        ++i;
    }
    return scan;
}

} // namespace

ServiceProtocol::ServiceProtocol(RobotModel* model, const void* client)
    : m_model(model)
    , m_client(client) {}

// Example: with data keys "sys" and "sys.posture", the name "sys.posture.x" gives key
// "sys.posture" and rest "x". A candidate must match the whole name or be followed by a dot, so
// "sys.postures" does not match "sys.posture". For an exact match, mid() past the end gives an
// empty rest.
bool ServiceProtocol::splitKey(const QString& name, QString* key, QString* rest) const {
    QString best;
    for (const QString& candidate : m_model->dataKeys()) {
        if ((name == candidate || name.startsWith(candidate + QLatin1Char('.'))) &&
            candidate.size() > best.size())
            best = candidate;
    }
    if (best.isEmpty())
        return false;
    *key = best;
    *rest = name.mid(best.size() + 1);
    return true;
}

QJsonValue ServiceProtocol::get(const QString& name, const QJsonValue& request) const {
    QString key;
    QString rest;
    if (!splitKey(name, &key, &rest))
        return RobotModel::UnknownKey;
    QJsonValue value = dataFor(key, rest, request);
    // For "data.var", dataFor() has already kept only the variable that the path's first segment
    // names, and since the path still starts with that name, lookup() finds it.
    if (!rest.isEmpty())
        value = lookup(value, rest);
    if (value.isUndefined())
        return RobotModel::NotFound;
    // The request's shape applies to what the path reached, not to the whole key.
    return prune(value, request);
}

QJsonValue ServiceProtocol::dataFor(const QString& key, const QString& rest,
                                    const QJsonValue& request) const {
    if (key != QLatin1String("data.var"))
        return m_model->data(key);
    // Only the variables asked for: the whole table of a large project costs a good part of a second.
    QStringList names;
    // With a path only its first segment names a variable, so "data.var.speed.x" reads just
    // "speed". With a shape, its keys name the variables.
    if (!rest.isEmpty())
        names.append(rest.section(QLatin1Char('.'), 0, 0));
    else if (request.isObject() && !request.toObject().isEmpty())
        names = request.toObject().keys();
    else
        return m_model->data(key);
    QJsonObject vars;
    const QMap<QString, QJsonObject>& all = m_model->project().variables();
    for (const QString& name : qAsConst(names)) {
        // A shape key may itself be a path such as "speed.x", so only its first segment is looked
        // up.
        const auto found = all.constFind(name.section(QLatin1Char('.'), 0, 0));
        if (found != all.cend())
            vars.insert(found.key(), found.value());
    }
    return vars;
}

QJsonValue ServiceProtocol::set(const QString& name, const QJsonValue& value) const {
    QString key;
    QString rest;
    if (!splitKey(name, &key, &rest))
        return RobotModel::UnknownKey;
    // "data.var.speed" = v is "data.var" = {speed: v}.
    QJsonValue wrapped = value;
    // Iterating from the last segment builds the innermost object first. Example: rest "a.b" with
    // value 5 becomes {"a":{"b":5}}.
    const QStringList parts = rest.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    for (auto it = parts.crbegin(); it != parts.crend(); ++it)
        wrapped = QJsonObject{{*it, wrapped}};
    const int result = m_model->setData(key, wrapped);
    // A negative result is the model's error code, answered as it is.
    if (result < 0)
        return result;
    // The answer reads back what the model now holds. An object value doubles as the shape, so
    // only the members just set come back, except for "sys.toolset", whose full value is returned.
    return get(name, value.isObject() && !(key == QLatin1String("sys.toolset")) ? value : QJsonValue());
}

QJsonObject ServiceProtocol::answer(const QJsonObject& request, QSet<QString>* watches,
                                    QString* pending) const {
    QJsonObject answer;
    answer.insert(QStringLiteral("id"), request.value(QStringLiteral("id")));
    // QJsonObject iterates its keys in sorted order, so sections are handled as "c", "g", "s",
    // "vexa", "w", whatever order the message wrote them in.
    for (auto section = request.begin(); section != request.end(); ++section) {
        const QString kind = section.key();
        if (kind == QLatin1String("id"))
            continue;
        if (kind == QLatin1String("vexa")) {
            answer.insert(
                kind,
                QJsonObject{{QStringLiteral("version"), RobotModel::version()},
                            {QStringLiteral("data"), QJsonArray::fromStringList(m_model->dataKeys())},
                            {QStringLiteral("command"), QJsonArray::fromStringList(m_model->commandKeys())}});
            continue;
        }
        // A section whose value is not an object reads as empty and is answered with an empty
        // object.
        const QJsonObject members = section.value().toObject();
        QJsonObject out;
        for (auto it = members.begin(); it != members.end(); ++it) {
            const QString name = it.key();
            if (kind == QLatin1String("g")) {
                out.insert(name, get(name, it.value()));
            } else if (kind == QLatin1String("s")) {
                out.insert(name, set(name, it.value()));
            } else if (kind == QLatin1String("c") && pending && pending->isEmpty() &&
                       (name == QLatin1String("project.reload") || name == QLatin1String("sys.calc.reach"))) {
                // Long work answers when it is done; the loop answers others meanwhile.
                const int begun = name == QLatin1String("project.reload")
                                      ? m_model->beginReload(it.value(), m_client)
                                      : m_model->beginReach(it.value(), m_client);
                // Only a successful begin takes the pending slot; a refused one answers its error
                // code at once and leaves the slot free.
                if (begun == RobotModel::Ok)
                    *pending = name;
                out.insert(name, begun == RobotModel::Ok ? QJsonValue() : QJsonValue(begun));
            } else if (kind == QLatin1String("c")) {
                // A name that is not a command key gets UnknownKey without reaching the model.
                out.insert(name, m_model->commandKeys().contains(name)
                                     ? m_model->command(name, it.value(), m_client)
                                     : QJsonValue(RobotModel::UnknownKey));
            } else if (kind == QLatin1String("w")) {
                if (!m_model->dataKeys().contains(name)) {
                    out.insert(name, RobotModel::UnknownKey);
                    continue;
                }
                // A bool counts as it is and anything else counts by number. A string converts to
                // 0, so true and 1 turn the watch on, while 0, null and "yes" turn it off.
                const bool on = it.value().isBool() ? it.value().toBool() : it.value().toDouble() != 0;
                if (on)
                    watches->insert(name);
                else
                    watches->remove(name);
                // The member echoes the state the watch is now in.
                out.insert(name, on);
            } else {
                // Every member of a section kind not listed above answers UnknownKey.
                out.insert(name, RobotModel::UnknownKey);
            }
        }
        answer.insert(kind, out);
    }
    return answer;
}

QJsonObject ServiceProtocol::answer(const QByteArray& message, QSet<QString>* watches, QString* error,
                                    QString* pending) const {
    QString reason;
    const QJsonValue request = vexa::JsonReader::toValue(message, &reason);
    // The error is cleared on success, so a caller can reuse one string for many messages.
    if (request.isObject()) {
        if (error)
            error->clear();
        return answer(request.toObject(), watches, pending);
    }
    // The text parsed but is not an object (an array or a number, say), so the parser had no
    // reason to give. Undefined means parsing failed, and the parser's own reason is kept.
    if (!request.isUndefined())
        reason = QStringLiteral("not a JSON object");
    if (error)
        *error = reason;
    return refusal(message, reason);
}

QJsonObject ServiceProtocol::refusal(const QByteArray& message, const QString& reason) {
    const Scan scan = scanTopLevel(message);
    // Without a readable id there is nothing the peer could match an answer to, so the empty
    // object tells the caller to send nothing.
    if (scan.id.isEmpty())
        return QJsonObject();
    QJsonObject answer{{QStringLiteral("id"), scan.id}, {QStringLiteral("e"), reason}};
    // With a "#" id each section seen holds the error code itself. Otherwise it holds an object
    // keyed by the id: for id "x7" and a "g" section, "g":{"x7":InvalidParameter}.
    const bool hash = scan.id.startsWith(QLatin1Char('#'));
    // Only these four request kinds are answered; "vexa" and any other key that was seen get
    // nothing.
    for (const char* kind : {"g", "s", "c", "w"}) {
        if (!scan.sections.contains(QLatin1String(kind)))
            continue;
        answer.insert(QLatin1String(kind), hash ? QJsonValue(RobotModel::InvalidParameter)
                                                : QJsonObject{{scan.id, RobotModel::InvalidParameter}});
    }
    return answer;
}

QJsonObject ServiceProtocol::push(const QString& key) const {
    // The whole current value goes out under the key, never pruned to a shape.
    return QJsonObject{{QStringLiteral("id"), QStringLiteral("#n")},
                       {QStringLiteral("n"), QJsonObject{{key, m_model->data(key)}}}};
}

} // namespace vsim
