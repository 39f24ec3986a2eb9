#include <vexax/MorlanGrammar.h>

#include "internal/DecimalText.h"
#include "internal/PositionLiteral.h"

#include <vexax/Format.h>

#include <QMetaEnum>

#include <climits>

using vx::Node;
namespace literal = vx::grammar::Internal;

namespace {

const QString Type = QStringLiteral("type");
const QString Value = QStringLiteral("value");
const QString Define = QStringLiteral("define");
const QString Tag = QStringLiteral("tag");
const QString Scope = QStringLiteral("scope");
const QString Storage = QStringLiteral("storage");
const QString Name = QStringLiteral("name");

/// Every enumerator name begins with this prefix, which the type names drop.
constexpr int EnumPrefixLength = 5; // "DATA_"

/// The "value" child as an integer: a floating value is rounded, one out of the int range reads as 0.
int intValue(Node* value) {
    const int type = value->get().userType();
    if (type == QMetaType::Double || type == QMetaType::Float)
        return literal::integerOf(value->get());
    return value->getInt(0);
}

} // namespace

MorlanGrammar::MorlanGrammar(QObject* parent)
    : BaseGrammar(parent) {
    const QMetaEnum kinds = QMetaEnum::fromType<DataType>();
    // The vector is indexed by kind. Slot 0 (DATA_NONE) is never filled by the loop and stays
    // empty.
    m_typeNames.resize(DATA_TOTAL_NUM);
    for (int kind = DATA_INT; kind < DATA_TOTAL_NUM; ++kind) {
        // For example, DATA_ROBTARGET becomes "ROBTARGET" after dropping five characters, then
        // "robtarget"; DATA_TRIGG_DATA becomes "trigg_data".
        const QString name = QString::fromLatin1(kinds.valueToKey(kind)).mid(EnumPrefixLength).toLower();
        m_typeNames[kind] = name;
        m_typeMap.insert(name, DataType(kind));
    }
    // The names the dashboard uses for its points.
    m_typeMap.insert(QStringLiteral("cart"), DATA_ROBTARGET);
    m_typeMap.insert(QStringLiteral("joint"), DATA_JOINTTARGET);
}

MorlanGrammar::~MorlanGrammar() = default;

QString MorlanGrammar::typeName(DataType type) const {
    // The range check keeps at() inside the vector; DATA_NONE, DATA_TOTAL_NUM and any cast value
    // outside the enum give an empty name.
    return type > DATA_NONE && type < DATA_TOTAL_NUM ? m_typeNames.at(type) : QString();
}

bool MorlanGrammar::compileKnown(const QString& type, Node* node, QString& out) {
    // The type is checked before the node, so an unknown type returns false with out untouched and
    // the dispatch can try its second chance.
    const auto found = m_typeMap.constFind(type);
    if (found == m_typeMap.constEnd())
        return false;
    if (!node)
        return false;
    const DataType kind = found.value();

    QString text;
    const bool declare = node->hasCmobj(Define);
    if (declare) {
        Node* define = node->c(Define);
        // Omitted parts fall back to their defaults. With scope "local", no storage, name "p1" and
        // type "cart", this gives "LOCAL VAR robtarget p1": the written type is always the
        // canonical name, never the alias.
        text = define->c(Scope)->getString(QStringLiteral("GLOBAL")).toUpper() % QLatin1Char(' ') %
               define->c(Storage)->getString(QStringLiteral("VAR")).toUpper() % QLatin1Char(' ') %
               typeName(kind) % QLatin1Char(' ') % define->c(Name)->getString(node->name());
    }

    Node* value = node->c(Value);
    QString v;
    switch (kind) {
    case DATA_INT:
        // Floating values are rounded by intValue(), so 2.6 is written as "3".
        literal::DecimalText::appendInteger(v, intValue(value));
        break;
    case DATA_DOUBLE:
        literal::DecimalText::appendDouble(v, value->getDouble(0.0));
        break;
    case DATA_BOOL:
        v = vx::format::toString(value->getBool(false));
        break;
    case DATA_STRING:
        // The text goes between double quotes exactly as stored: hello becomes "hello".
        v = QLatin1Char('"') % value->getString() % QLatin1Char('"');
        break;
    case DATA_ROBTARGET:
        // Both position kinds are built from the node's position children; "value" is not read for
        // them.
        v = literal::cartesianLiteral(node);
        break;
    case DATA_JOINTTARGET:
        v = literal::jointLiteral(node);
        break;
    // Every other kind (tool, speed, zone, ...) writes the stored value text unchanged.
    default:
        v = value->getString();
        break;
    }

    // With an empty value, a declaration has no " = value" part, e.g. "GLOBAL VAR tool t1".
    if (!v.isEmpty()) {
        if (declare)
            text += QLatin1String(" = ") % v;
        else
            text += v;
    }
    const QString tag = node->c(Tag)->getString();
    if (!tag.isEmpty())
        text += QLatin1String(" //") % tag;
    if (declare)
        text += QLatin1Char('\n');
    out = text;
    return true;
}

bool MorlanGrammar::decompileKnown(const QString& type, const QString& text, Node* node) {
    if (!node)
        return false;
    QString code = text;
    // The tag is written before the type is looked up, so an unknown type still changes "tag".
    const int comment = text.indexOf(QLatin1String("//"));
    if (comment >= 0) {
        code = text.left(comment);
        node->set(this, Tag, text.mid(comment + 2), true);
    }

    const auto found = m_typeMap.constFind(type);
    // An unknown type runs as DATA_NONE: it reaches the default branch, writes "value" and then
    // makes the call return false.
    const DataType kind = found == m_typeMap.constEnd() ? DATA_NONE : found.value();

    const bool position = kind == DATA_ROBTARGET || kind == DATA_JOINTTARGET;
    QString valueText = code;
    // Only the first "=" counts. Without one, the whole code part is the value and is left
    // untrimmed. Example: "GLOBAL VAR int n = 5 //count" gives tag "count" and value "5".
    const int equals = code.indexOf(QLatin1Char('='));
    if (equals >= 0) {
        // For a string, the quotes stay in the stored value: ` "a  b" ` is trimmed to "a  b" with
        // its quote characters.
        valueText = code.mid(equals + 1);
        // Spacing inside a quoted text is part of the value; elsewhere runs of white space are not.
        // A position literal is read for its numbers only, which white space never joins or splits.
        if (!position)
            valueText = valueText.contains(QLatin1Char('"')) ? valueText.trimmed() : valueText.simplified();
    }

    switch (kind) {
    case DATA_ROBTARGET:
        literal::readCartesianLiteral(valueText, node, this);
        break;
    case DATA_JOINTTARGET:
        literal::readJointLiteral(valueText, node, this);
        break;
    default:
        // The value is stored as text for every non-position kind, numbers included.
        node->set(this, Value, valueText, true);
        break;
    }
    // A known type reports success even when the literal reader found fewer numbers than it needs.
    return kind != DATA_NONE;
}
