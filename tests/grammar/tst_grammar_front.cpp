#include "GrammarFixture.h"

#include <vexax/BaseGrammar.h>
#include <vexax/Grammar.h>
#include <vexax/MorlanGrammar.h>

#include <QMetaEnum>
#include <QtTest>

using vx::Node;

namespace {

/// Takes every type through the second chance, to show the dispatch order.
class OtherGrammar : public BaseGrammar {
public:
    // Counts calls of both Other hooks, so a test can tell whether the second chance ran.
    int otherCalls = 0;
    // Accepts any type and replaces out with "other:" followed by the type.
    bool compileOther(const QString& type, Node*, QString& out) override {
        ++otherCalls;
        out = QStringLiteral("other:") + type;
        return true;
    }
    bool decompileOther(const QString&, const QString&, Node*) override {
        ++otherCalls;
        return true;
    }
};

/// Declines with a reason, which skips the second chance and the warning.
class RefusingGrammar : public OtherGrammar {
public:
    // Setting a last error before returning false is what marks a refusal with a reason.
    bool compileKnown(const QString&, Node*, QString&) override {
        setLastError(QStringLiteral("no tools here"));
        return false;
    }
    bool decompileKnown(const QString&, const QString&, Node*) override {
        setLastError(QStringLiteral("no tools here"));
        return false;
    }
};

} // namespace

class TestGrammarFront : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void typeNames_data();
    void typeNames();
    void typeMapComesFromEnumerators();
    void aliasesWriteLikeTheirTypes_data();
    void aliasesWriteLikeTheirTypes();
    void missingTypeIsUnsupported();
    void errNode();
    void baseGrammarSupportsNothing();
    void decompileOfUnknownTypeStillWritesValue();
    void dispatchOrder();
    void reasonSkipsSecondChanceAndWarning();
    void withoutGrammarEveryCallIsUnsupported();
    void destroyedGrammarIsUninstalled();

private:
    // Created in init and deleted in cleanup, so it lives for one slot only.
    MorlanGrammar* m_grammar = nullptr;
};

// init and cleanup run around every slot, so each slot starts with its own installed grammar.
void TestGrammarFront::init() {
    m_grammar = new MorlanGrammar(this);
    vx::grammar::setActiveGrammar(m_grammar);
}

// Uninstalls before deleting, although destroyedGrammarIsUninstalled shows that deletion alone
// also clears it.
void TestGrammarFront::cleanup() {
    vx::grammar::setActiveGrammar(nullptr);
    delete m_grammar;
    m_grammar = nullptr;
}

// Only lower-case enumerator names without the DATA_ prefix match, plus the aliases cart and
// joint. The enumerators none and total_num are not types.
void TestGrammarFront::typeNames_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("supported");
    QTest::addColumn<QString>("text");
    QTest::newRow("int") << "int" << true << "7";
    // trigg_data is known but has no special form, so the value text 7 is written as it stands.
    QTest::newRow("trigg_data keeps its underscore, value verbatim") << "trigg_data" << true << "7";
    QTest::newRow("byte") << "byte" << true << "7";
    QTest::newRow("cart") << "cart" << true << "p:{{0,0,0},{1,0,0,0}}{cfg 0,0,0,0}{EJ 0,0,0,0,0,0}";
    QTest::newRow("joint") << "joint" << true << "j:{0,0,0,0,0,0}{EJ 0,0,0,0,0,0}";
    QTest::newRow("upper case") << "INT" << false << "";
    QTest::newRow("mixed case") << "Robtarget" << false << "";
    QTest::newRow("enumerator name") << "DATA_INT" << false << "";
    QTest::newRow("blank for underscore") << "trigg data" << false << "";
    QTest::newRow("no underscore") << "triggdata" << false << "";
    QTest::newRow("language type not in the table") << "num" << false << "";
    QTest::newRow("first enumerator") << "none" << false << "";
    QTest::newRow("count of kinds") << "total_num" << false << "";
    QTest::newRow("empty") << "" << false << "";
}

// lastType records the type even when it is unsupported, and typeMap membership must agree with
// the compile result.
void TestGrammarFront::typeNames() {
    QFETCH(QString, type);
    QFETCH(bool, supported);
    QFETCH(QString, text);
    auto node = dataNode(QStringLiteral("d"), {{"type", type}, {"value", "7"}});
    UnsupportedLog log;
    QCOMPARE(vx::grammar::compile(node.get()), text);
    QCOMPARE(m_grammar->lastResult(), supported);
    QCOMPARE(m_grammar->lastType(), type);
    QCOMPARE(m_grammar->typeMap().contains(type), supported);
    QCOMPARE(log.types(), supported ? QStringList() : QStringList{type});
}

// DataType has 26 keys. DATA_NONE and DATA_TOTAL_NUM are not in the map, which leaves 24 kinds,
// and the aliases cart and joint bring the count back to 26, mapping to DATA_ROBTARGET and
// DATA_JOINTTARGET.
void TestGrammarFront::typeMapComesFromEnumerators() {
    const QMetaEnum kinds = QMetaEnum::fromType<MorlanGrammar::DataType>();
    QCOMPARE(QString::fromLatin1(kinds.name()), QStringLiteral("DataType"));
    QCOMPARE(kinds.keyCount(), 26);
    const auto& map = m_grammar->typeMap();
    QCOMPARE(map.size(), 26);
    QCOMPARE(map.value(QStringLiteral("int")), MorlanGrammar::DATA_INT);
    QCOMPARE(map.value(QStringLiteral("fccylindervol")), MorlanGrammar::DATA_FCCYLINDERVOL);
    QCOMPARE(map.value(QStringLiteral("trigg_data")), MorlanGrammar::DATA_TRIGG_DATA);
    QCOMPARE(map.value(QStringLiteral("byte")), MorlanGrammar::DATA_BYTE);
    QCOMPARE(map.value(QStringLiteral("cart")), MorlanGrammar::DATA_ROBTARGET);
    QCOMPARE(map.value(QStringLiteral("joint")), MorlanGrammar::DATA_JOINTTARGET);
    // DATA_BYTE is the last kind, at 24, just before the DATA_TOTAL_NUM count at 25.
    QCOMPARE(int(MorlanGrammar::DATA_BYTE), 24);
    QCOMPARE(int(MorlanGrammar::DATA_TOTAL_NUM), 25);
    QCOMPARE(m_grammar->typeName(MorlanGrammar::DATA_JOINTTARGET), QStringLiteral("jointtarget"));
    // DATA_NONE has no name, so typeName returns a null QString.
    QCOMPARE(m_grammar->typeName(MorlanGrammar::DATA_NONE), QString());
}

// Each alias must compile exactly like its canonical type, with and without define.
void TestGrammarFront::aliasesWriteLikeTheirTypes_data() {
    QTest::addColumn<QString>("alias");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QJsonObject>("children");
    const QJsonObject cart{{"define", QJsonObject{{"name", "p"}}},
                           {"trans", QJsonArray{0.1, 0.2, 0.3}},
                           {"rot", QJsonArray{0.1, 0.2, 0.3}},
                           {"conf", QJsonArray{1, 0, -1, 0}},
                           {"tag", "home"}};
    const QJsonObject joint{{"near", QJsonArray{0.5, 1, 1.5}}, {"external", QJsonArray{0.25}}};
    QTest::newRow("cart declared") << "cart"
                                   << "robtarget" << cart;
    QTest::newRow("joint bare") << "joint"
                                << "jointtarget" << joint;
    QJsonObject declared = joint;
    declared.insert(QStringLiteral("define"), QJsonObject{{"scope", "local"}});
    QTest::newRow("joint declared") << "joint"
                                    << "jointtarget" << declared;
}

// A non-empty viaAlias rules out a false match in which both types fail and both give empty text.
void TestGrammarFront::aliasesWriteLikeTheirTypes() {
    QFETCH(QString, alias);
    QFETCH(QString, type);
    QFETCH(QJsonObject, children);
    QJsonObject a = children, b = children;
    a.insert(QStringLiteral("type"), alias);
    b.insert(QStringLiteral("type"), type);
    const QString viaAlias = vx::grammar::compile(dataNode(QStringLiteral("n"), a).get());
    QVERIFY(!viaAlias.isEmpty());
    QCOMPARE(viaAlias, vx::grammar::compile(dataNode(QStringLiteral("n"), b).get()));
}

// A node without a type child counts as the empty type. The warning names an empty string,
// lastType is empty, and no error text is set because the grammar gave no reason.
void TestGrammarFront::missingTypeIsUnsupported() {
    auto node = dataNode(QStringLiteral("d"), {{"value", 5}});
    UnsupportedLog log;
    QCOMPARE(vx::grammar::compile(node.get()), QString());
    QCOMPARE(log.types(), QStringList{QString()});
    QCOMPARE(m_grammar->lastType(), QString());
    QVERIFY(!m_grammar->lastResult());
    QVERIFY(m_grammar->lastError().isEmpty());
    // A null node reads like a node without children.
    QCOMPARE(vx::grammar::compile(nullptr), QString());
    QVERIFY(!vx::grammar::decompile(QStringLiteral("5"), nullptr));
    QCOMPARE(log.types().size(), 3);
}

// A successful compile clears err of both its children and its value.
void TestGrammarFront::errNode() {
    Node err(QStringLiteral("err"));
    err.set(nullptr, QStringLiteral("old"), 1, true);
    err.set(nullptr, QStringLiteral("stale"));
    auto good = dataNode(QStringLiteral("d"), {{"type", "int"}, {"value", 5}});
    QCOMPARE(vx::grammar::compile(good.get(), &err), QStringLiteral("5"));
    QCOMPARE(err.cmobjCount(), 0);
    QVERIFY(!err.hasValue());

    // The type Int differs from int only in case, so it is unsupported and err gets a QString
    // value.
    auto bad = dataNode(QStringLiteral("d"), {{"type", "Int"}, {"value", 5}});
    UnsupportedLog log;
    QCOMPARE(vx::grammar::compile(bad.get(), &err), QString());
    QVERIFY(err.hasValue());
    QCOMPARE(err.get().userType(), int(QMetaType::QString));
    QCOMPARE(err.getString(QStringLiteral("x")), QString());

    QVERIFY(vx::grammar::decompile(QStringLiteral("6"), good.get(), &err));
    QVERIFY(!err.hasValue());
    QVERIFY(!vx::grammar::decompile(QStringLiteral("6"), bad.get(), &err));
    QCOMPARE(err.getString(QStringLiteral("x")), QString());
    QCOMPARE(log.types(), (QStringList{"Int", "Int"}));
}

void TestGrammarFront::baseGrammarSupportsNothing() {
    // The grammar of the "zorva" controller kind.
    BaseGrammar zorva;
    vx::grammar::setActiveGrammar(&zorva);
    auto node = dataNode(QStringLiteral("d"), {{"type", "int"}, {"value", 5}, {"define", QJsonObject{}}});
    const QByteArray before = node->exportToBin();
    UnsupportedLog log;
    QCOMPARE(vx::grammar::compile(node.get()), QString());
    QVERIFY(!vx::grammar::decompile(QStringLiteral("x = 1 //c"), node.get()));
    QCOMPARE(node->exportToBin(), before);
    QCOMPARE(zorva.lastType(), QStringLiteral("int"));
    QCOMPARE(log.types(), (QStringList{"int", "int"}));
}

// With MorlanGrammar, an unknown type still gets value b and tag c from the line, even though the
// call returns false and warns once.
void TestGrammarFront::decompileOfUnknownTypeStillWritesValue() {
    auto node = dataNode(QStringLiteral("d"), {{"type", "num"}});
    UnsupportedLog log;
    QVERIFY(!vx::grammar::decompile(QStringLiteral("a = b //c"), node.get()));
    QCOMPARE(node->c(QStringLiteral("value"))->getString(), QStringLiteral("b"));
    QCOMPARE(node->c(QStringLiteral("tag"))->getString(), QStringLiteral("c"));
    QCOMPARE(log.types(), QStringList{"num"});
}

void TestGrammarFront::dispatchOrder() {
    OtherGrammar grammar;
    auto node = dataNode(QStringLiteral("d"), {{"type", "whatever"}});
    QString out = QStringLiteral("old");
    UnsupportedLog log;
    QVERIFY(grammar.compile(node.get(), out));
    QCOMPARE(out, QStringLiteral("other:whatever"));
    QVERIFY(grammar.decompile(QString(), node.get()));
    QCOMPARE(grammar.otherCalls, 2);
    QVERIFY(grammar.lastResult());
    QVERIFY(log.types().isEmpty());
}

// A refusal with a reason stops the chain. The reason reaches err and error(), the Other hooks are
// never called, and no warning is logged.
void TestGrammarFront::reasonSkipsSecondChanceAndWarning() {
    RefusingGrammar grammar;
    vx::grammar::setActiveGrammar(&grammar);
    auto node = dataNode(QStringLiteral("d"), {{"type", "tool"}});
    Node err;
    UnsupportedLog log;
    QCOMPARE(vx::grammar::compile(node.get(), &err), QString());
    QCOMPARE(err.getString(), QStringLiteral("no tools here"));
    QCOMPARE(grammar.error(), QStringLiteral("no tools here"));
    QVERIFY(!vx::grammar::decompile(QStringLiteral("1"), node.get()));
    QCOMPARE(grammar.otherCalls, 0);
    QVERIFY(log.types().isEmpty());
}

// With no active grammar, both calls fail and warn, err gets a value, and the node's value 5 stays
// as it was.
void TestGrammarFront::withoutGrammarEveryCallIsUnsupported() {
    vx::grammar::setActiveGrammar(nullptr);
    QCOMPARE(vx::grammar::activeGrammar(), nullptr);
    auto node = dataNode(QStringLiteral("d"), {{"type", "int"}, {"value", 5}});
    Node err;
    UnsupportedLog log;
    QCOMPARE(vx::grammar::compile(node.get(), &err), QString());
    QVERIFY(err.hasValue());
    QVERIFY(!vx::grammar::decompile(QStringLiteral("6"), node.get()));
    QCOMPARE(node->c(QStringLiteral("value"))->getInt(), 5);
    QCOMPARE(log.types(), (QStringList{"int", "int"}));
}

// Deleting the installed grammar resets activeGrammar to nullptr, so a later compile gives empty
// text instead of calling into the deleted object.
void TestGrammarFront::destroyedGrammarIsUninstalled() {
    auto* grammar = new MorlanGrammar;
    vx::grammar::setActiveGrammar(grammar);
    QCOMPARE(vx::grammar::activeGrammar(), grammar);
    delete grammar;
    QCOMPARE(vx::grammar::activeGrammar(), nullptr);
    UnsupportedLog log;
    auto node = dataNode(QStringLiteral("d"), {{"type", "int"}, {"value", 5}});
    QCOMPARE(vx::grammar::compile(node.get()), QString());
}

// Runs the slots without a GUI application object.
QTEST_GUILESS_MAIN(TestGrammarFront)
#include "tst_grammar_front.moc"
