// Feeds arbitrary text to the grammar's reader for every type. The reader must write only the children its
// type names, keep the position lists in shape, and what it wrote must compile again.
#include <vexa/core/ModuleObject.h>
#include <vexa/core/QLog.h>
#include <vexax/MorlanGrammar.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include <cstdint>
#include <cstdlib>

namespace {

void quietMessages(QtMsgType, const QMessageLogContext&, const QString&) {}

void check(bool condition) {
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static MorlanGrammar* grammar = [] {
        qInstallMessageHandler(quietMessages);
        vexa::setLogFilesEnabled(false); // no log folder in the corpus's working folder
        return new MorlanGrammar;
    }();
    static const QStringList types = [] {
        QStringList names = grammar->typeMap().keys();
        names.sort();
        names << QStringLiteral("num"); // not a type of the language
        return names;
    }();
    if (size < 1)
        return 0;
    const QString type = types.at(data[0] % types.size());
    // The high bit of the first byte reads the rest as raw UTF-16, so broken character pairs come in too.
    QString text;
    if (data[0] & 0x80)
        text = QString(reinterpret_cast<const QChar*>(data + 1), int((size - 1) / 2));
    else
        text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), int(size - 1));

    // Existing children of odd shapes: named entries, a long list, a quaternion, a value with children.
    vx::Node node(QStringLiteral("d"));
    node.importFromJson(nullptr, QJsonObject{{"type", type},
                                             {"trans", QJsonObject{{"x", 1}}},
                                             {"conf", QJsonArray{1, 2, 3, 4, 5, 6}},
                                             {"rot", QJsonArray{1, 0, 0, 0}},
                                             {"value", QJsonObject{{"inner", 1}}},
                                             {"keep", 1}});
    const QSet<QString> before = QSet<QString>{"type", "trans", "conf", "rot", "value", "keep"};
    const bool known = grammar->decompileKnown(type, text, &node);
    const auto kind = grammar->typeMap().value(type, MorlanGrammar::DATA_NONE);
    check(known == (kind != MorlanGrammar::DATA_NONE));

    QSet<QString> allowed = before;
    allowed << QStringLiteral("tag");
    if (kind == MorlanGrammar::DATA_ROBTARGET) {
        allowed << QStringLiteral("external");
        check(node.c(QStringLiteral("trans"))->cmobjCount() >= 3);
        check(node.c(QStringLiteral("rot"))->cmobjCount() == 3);
        check(node.c(QStringLiteral("conf"))->cmobjCount() == 6);
        check(node.c(QStringLiteral("external"))->cmobjCount() == 6);
        check(node.c(QStringLiteral("value"))->c(QStringLiteral("inner"))->getInt() == 1);
    } else if (kind == MorlanGrammar::DATA_JOINTTARGET) {
        allowed << QStringLiteral("near") << QStringLiteral("external");
        check(node.c(QStringLiteral("near"))->cmobjCount() == 6);
        check(node.c(QStringLiteral("external"))->cmobjCount() == 6);
    } else {
        check(node.c(QStringLiteral("value"))->get().userType() == QMetaType::QString);
    }
    for (const QString& name : node.cmobjNames())
        check(allowed.contains(name));
    check(node.c(QStringLiteral("keep"))->getInt() == 1);

    // What was read writes again, as a bare value and as a declaration.
    QString out;
    check(grammar->compileKnown(type, &node, out) == known);
    node.set(nullptr, QStringLiteral("define.name"), QStringLiteral("n"), true);
    if (known) {
        check(grammar->compileKnown(type, &node, out));
        check(out.endsWith(QLatin1Char('\n')));
    }
    return 0;
}
