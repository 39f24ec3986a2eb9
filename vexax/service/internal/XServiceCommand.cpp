/*
 * Implements the terminal command that turns a typed line such as "get <key> -ref" into one
 * request on the service and prints the answer or an error. execute() parses the request word, the
 * flags and the key, and matches the key against the keys listed under proto.vexa.command or
 * proto.vexa.data. It builds an optional value from "-data =", calls the matching service method,
 * and reports a missing connection or a known failure code before it prints JSON or text.
 * complete() and hint() count the blanks in the same text: the first word is a request, the second
 * a key looked up in the service's command or data tree, and later words are options.
 */
#include "XServiceCommand.h"

#include "ServiceAnswerText.h"

#include <vexax/XService.h>

#include <vexa/core/ModuleManager.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <memory>

using vexa::ModuleObject;

namespace vx::Internal {

namespace {

/// Completion looks only at short texts and short last words: options are short.
constexpr int MaxCompletedText = 128;
// No option is longer than 7 characters ("-data =" is exactly 7), so a last word of that size has
// nothing left to complete.
constexpr int MaxOptionWord = 7;

/// The node under which a key part is completed, and the name prefix looked for there.
ModuleObject* keyParent(ModuleObject* root, const QString& keyPart, QString* prefix) {
    // For "a.b.c" the parent is the node at "a.b" and the prefix is "c"; with no dot, the whole
    // part is the prefix under the root.
    const int dot = keyPart.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) {
        *prefix = keyPart;
        return root;
    }
    *prefix = keyPart.mid(dot + 1);
    return root->r(keyPart.left(dot));
}

/// Whether nothing at all came into \a answer: no value and no children.
bool isBlank(const ModuleObject* answer) {
    return !answer->hasValue() && answer->cmobjCount() == 0;
}

/// A scalar typed after "-data =": boolean, integer, floating number, else the text itself.
QVariant scalarOf(const QString& text) {
    // Only the exact lowercase words are booleans. "12" gives int 12, "5000000000" gives a
    // qlonglong because it is above INT_MAX, "1.5" gives a double, and "abc" stays text.
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    bool ok = false;
    const qlonglong integer = text.toLongLong(&ok);
    if (ok)
        return integer >= INT_MIN && integer <= INT_MAX ? QVariant(int(integer)) : QVariant(integer);
    const double floating = text.toDouble(&ok);
    if (ok)
        return floating;
    return text;
}

} // namespace

// The order of both lists matters for completion, because the first entry that starts with the
// typed text is the one offered.
XServiceCommand::XServiceCommand(XService* service)
    : vexa::BaseCommand(QStringLiteral("xservice"), true, service)
    , m_requests{QStringLiteral("get"), QStringLiteral("set"), QStringLiteral("command"),
                 QStringLiteral("watch")}
    , m_options{QStringLiteral("-async"), QStringLiteral("-ref"), QStringLiteral("-data =")} {}

QString XServiceCommand::usage() const {
    return QStringLiteral("xservice <cmd> <key> [-async] [-ref | -data = <json>]");
}

QString XServiceCommand::description() const {
    return tr("Run a command (get, set, command, watch) from the remote host");
}

XService* XServiceCommand::service() const {
    return qobject_cast<XService*>(parent());
}

ModuleObject* XServiceCommand::completionRoot(const QString& text) const {
    XService* xs = service();
    if (!xs)
        return vexa::m().emptyMobj();
    return text.startsWith(QLatin1Char('c')) ? xs->commandNode(QString()) : xs->dataNode(QString());
}

bool XServiceCommand::execute(ModuleObject* node, const QString& text) {
    // Flags are found as substrings that follow a blank anywhere in the text, not as separate
    // words.
    const bool async = text.contains(QLatin1String(" -async"));
    const bool ref = text.contains(QLatin1String(" -ref"));
    const bool data = text.contains(QLatin1String(" -data"));
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString word = words.value(0);
    const QString typedKey = words.value(1);

    // "vexa" is accepted besides the four listed requests but is not offered as a candidate;
    // because it does not start with 'c', its key is checked against the data list.
    if (word != QLatin1String("vexa") && !m_requests.contains(word)) {
        emit error(tr("unknown cmd '%1', candidates are: %2").arg(word, m_requests.join(QLatin1Char(','))));
        return false;
    }
    if (async && word != QLatin1String("command")) {
        emit error(tr("asynchronous only valid for command"));
        return false;
    }
    if (ref && data) {
        emit error(tr("conflict parameters -ref and -data"));
        return false;
    }
    XService* xs = service();
    if (!xs)
        return false;

    const QString list = word.startsWith(QLatin1Char('c')) ? QStringLiteral("proto.vexa.command")
                                                           : QStringLiteral("proto.vexa.data");
    QString key;
    bool found = false;
    // The first announced key that the typed key starts with wins, so the order of the entries
    // decides between overlapping keys. Empty entries are skipped because every text starts with
    // an empty string.
    for (const ModuleObject* entry : xs->mobj()->r(list)->cmobjs()) {
        const QString announced = entry->getString();
        if (!announced.isEmpty() && typedKey.startsWith(announced)) {
            key = announced;
            found = true;
            break;
        }
    }
    if (!found) {
        // No key is known before the first handshake: the connection is what is missing.
        const bool noKeys = xs->mobj()->r(list)->cmobjCount() == 0;
        emit error(noKeys && !xs->isConnected() ? tr("not connected to the controller")
                                                : tr("invalid key: %1").arg(typedKey));
        return false;
    }
    // Typing "m.speed.max" when "m.speed" is announced gives the sub key "max", since the +1 skips
    // the dot. A typed key equal to the announced one gives an empty sub key.
    const QString subKey = typedKey.size() > key.size() ? typedKey.mid(key.size() + 1) : QString();

    std::unique_ptr<ModuleObject> tmp;
    if (data) {
        // The value starts after the last "-data =" in the line, with any blanks around the '='
        // allowed.
        static const QRegularExpression marker(QStringLiteral("-data\\s*=\\s*"));
        QRegularExpressionMatch last;
        for (auto it = marker.globalMatch(text); it.hasNext();)
            last = it.next();
        const QString value = last.hasMatch() ? text.mid(last.capturedEnd()).trimmed() : QString();
        tmp = std::make_unique<ModuleObject>(QStringLiteral("tmp"));
        const QString whole = text.trimmed();
        // The end of the whole line picks how the value is read: '}' requires a JSON object, ']'
        // requires an array, and anything else becomes a scalar through scalarOf().
        if (whole.endsWith(QLatin1Char('}')) || whole.endsWith(QLatin1Char(']'))) {
            QJsonParseError parseError;
            const QJsonDocument document = QJsonDocument::fromJson(value.toUtf8(), &parseError);
            const bool object = whole.endsWith(QLatin1Char('}'));
            if (parseError.error != QJsonParseError::NoError ||
                (object ? !document.isObject() : !document.isArray())) {
                emit error(tr("invalid json: %1")
                               .arg(parseError.error != QJsonParseError::NoError ? parseError.errorString()
                                                                                 : value));
                return false;
            }
            const QJsonValue json = object ? QJsonValue(document.object()) : QJsonValue(document.array());
            tmp->importFromJson(this, json);
        } else {
            tmp->set(this, scalarOf(value));
        }
    }

    ModuleObject* answer = nullptr;
    if (word == QLatin1String("get")) {
        // With -ref, the request reads from or writes into the current terminal node instead of
        // using a -data value.
        answer = ref ? xs->getAt(this, key, subKey, node) : xs->get(this, key, subKey);
    } else if (word == QLatin1String("set")) {
        answer = ref ? xs->setAt(this, key, subKey, node) : xs->set(this, key, subKey, tmp.get());
    } else if (word == QLatin1String("command")) {
        if (async) {
            // Nothing is printed for an asynchronous command, unless it could not even leave.
            const ModuleObject* target = xs->command(this, key, tmp.get());
            // A request that could not leave shows up as a blank target or a target holding
            // XService::TimeoutCode while the connection is down.
            if (!xs->isConnected() && (isBlank(target) || target->getInt(0) == XService::TimeoutCode)) {
                emit error(tr("not connected to the controller"));
                return false;
            }
            return true;
        }
        answer = ref ? xs->execCommandAt(this, key, node) : xs->execCommand(this, key, tmp.get());
    } else if (word == QLatin1String("watch")) {
        // Without -data the service receives true; with -data it receives the value read as a
        // boolean, or false when it cannot be read as one.
        answer = xs->watch(this, key, tmp ? tmp->getBool(false) : true);
    }
    // Without an answer object, for example for "vexa", which no branch handles, the command ends
    // successfully and prints nothing.
    if (!answer)
        return true;
    // Without a connection only a supporter (an in-process controller) can have answered; a command nobody
    // serves carries the service's own code.
    if (!xs->isConnected() &&
        (isBlank(answer) || (answer->cmobjCount() == 0 && answer->getInt(0) == XService::TimeoutCode))) {
        emit error(tr("not connected to the controller"));
        return false;
    }
    // A failure code says what went wrong, also when the answer went into the current node.
    if (answer->cmobjCount() == 0) {
        const QString failure = ServiceAnswerText::failure(answer->get());
        if (!failure.isEmpty()) {
            emit error(failure);
            return false;
        }
    }
    // With -ref the answer has already gone into the current node, so nothing is printed.
    if (ref)
        return true;

    // Objects and arrays are printed as compact JSON and scalars as their text.
    const QJsonValue json = answer->exportToJson(true);
    if (json.isObject())
        emit output(QString::fromUtf8(QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact)));
    else if (json.isArray())
        emit output(QString::fromUtf8(QJsonDocument(json.toArray()).toJson(QJsonDocument::Compact)));
    else
        emit output(answer->get().toString());
    return true;
}

void XServiceCommand::complete(ModuleObject*, const QString& text) {
    // A text that ends in a dot is left alone, so nothing is completed until the next name is
    // started.
    if (text.endsWith(QLatin1Char('.')))
        return;
    const int blanks = text.count(QLatin1Char(' '));
    if (blanks == 0) {
        // Typing "g" emits "et " and completes the request word with a trailing blank; the first
        // match in m_requests wins.
        for (const QString& request : m_requests) {
            if (request.startsWith(text)) {
                emit input(request.mid(text.size()) + QLatin1Char(' '));
                return;
            }
        }
        return;
    }
    if (blanks == 1) {
        QString prefix;
        // Only the remainder of the first matching child name is emitted, with no blank after it,
        // so typing can go on with a dot and a deeper name.
        ModuleObject* parent =
            keyParent(completionRoot(text), text.mid(text.indexOf(QLatin1Char(' ')) + 1), &prefix);
        for (const ModuleObject* child : parent->cmobjs()) {
            if (child->name().startsWith(prefix)) {
                emit input(child->name().mid(prefix.size()));
                return;
            }
        }
        return;
    }
    const QString last = text.mid(text.lastIndexOf(QLatin1Char(' ')) + 1);
    // Long lines and long last words are not looked at for options.
    if (text.size() >= MaxCompletedText || last.size() >= MaxOptionWord)
        return;
    for (const QString& option : m_options) {
        if (option.startsWith(last)) {
            emit input(option.mid(last.size()) + QLatin1Char(' '));
            return;
        }
    }
}

void XServiceCommand::hint(ModuleObject*, const QString& text) {
    // Hints are given only while the key, the second word, is being typed.
    if (text.count(QLatin1Char(' ')) != 1)
        return;
    QString prefix;
    ModuleObject* parent =
        keyParent(completionRoot(text), text.mid(text.indexOf(QLatin1Char(' ')) + 1), &prefix);
    QStringList names;
    // Unlike complete(), this collects every matching name and prints them tab-separated on one
    // line.
    for (const ModuleObject* child : parent->cmobjs()) {
        if (child->name().startsWith(prefix))
            names.append(child->name());
    }
    if (!names.isEmpty())
        emit output(names.join(QLatin1Char('\t')) + QLatin1Char('\n'));
}

} // namespace vx::Internal
