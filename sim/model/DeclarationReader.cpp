#include <vexa/sim/DeclarationReader.h>

#include <vexax/MorlanGrammar.h>

namespace vsim {

QJsonObject readDeclaration(const QString& type, const QString& text) {
    // The client's own grammar, so the virtual controller reads declarations exactly as the program writes
    // them.
    static MorlanGrammar grammar;
    vx::Node node(QStringLiteral("data"));
    node.set(nullptr, QStringLiteral("type"), type, true);
    grammar.decompileKnown(type, text, &node);
    node.remove(nullptr, QStringLiteral("type"));
    return node.exportToJson(true).toObject();
}

} // namespace vsim
