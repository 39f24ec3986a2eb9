#include <vexa/sim/DeclarationReader.h>

#include <vexax/MorlanGrammar.h>

namespace vsim {

namespace {

const QString Tag = QStringLiteral("tag");
const QString Value = QStringLiteral("value");

/// A character that \a text does not hold, from the private use area: it stands in for the slashes of
/// quoted text while the grammar reads the line.
QChar unusedCharacter(const QString& text) {
    char16_t c = 0xE000;
    while (c < 0xF8FF && text.contains(QChar(c)))
        ++c;
    return QChar(c);
}

} // namespace

int commentStart(QStringView line) {
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted && c == QLatin1Char('/') && i + 1 < line.size() &&
                 line.at(i + 1) == QLatin1Char('/'))
            return int(i);
    }
    return -1;
}

QJsonObject readDeclaration(const QString& type, const QString& text) {
    // The client's own grammar, so the virtual controller reads declarations exactly as the program writes
    // them.
    static MorlanGrammar grammar;
    const int comment = commentStart(text);
    QString code = comment < 0 ? text : text.left(comment);
    // The grammar takes any "//" for the comment, also inside a string: there the slashes are hidden from it.
    QChar mask;
    if (code.contains(QLatin1String("//"))) {
        mask = unusedCharacter(code);
        bool quoted = false;
        for (QChar& c : code) {
            if (c == QLatin1Char('"'))
                quoted = !quoted;
            else if (quoted && c == QLatin1Char('/'))
                c = mask;
        }
    }
    vx::Node node(QStringLiteral("data"));
    node.set(nullptr, QStringLiteral("type"), type, true);
    grammar.decompileKnown(type, code, &node);
    node.remove(nullptr, QStringLiteral("type"));
    if (comment >= 0)
        node.set(nullptr, Tag, text.mid(comment + 2), true);
    QJsonObject data = node.exportToJson(true).toObject();
    if (!mask.isNull() && data.value(Value).isString())
        data.insert(Value, data.value(Value).toString().replace(mask, QLatin1Char('/')));
    return data;
}

} // namespace vsim
