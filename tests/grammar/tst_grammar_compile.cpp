#include "GrammarFixture.h"

#include <vexax/Grammar.h>
#include <vexax/MorlanGrammar.h>

#include <QtTest>

#include <cmath>
#include <limits>

using vx::Node;

class TestGrammarCompile : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void completeOutput_data();
    void completeOutput();
    void values_data();
    void values();
    void nodeIsNeverChanged();
    void outIsReplacedOrLeftAlone();

private:
    MorlanGrammar* m_grammar = nullptr;
};

void TestGrammarCompile::initTestCase() {
    m_grammar = new MorlanGrammar(this);
    vx::grammar::setActiveGrammar(m_grammar);
}

void TestGrammarCompile::cleanupTestCase() {
    vx::grammar::setActiveGrammar(nullptr);
}

void TestGrammarCompile::completeOutput_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QJsonObject>("children");
    QTest::addColumn<QString>("text");

    QTest::newRow("int declared") << "n"
                                  << QJsonObject{{"type", "int"},
                                                 {"value", 5},
                                                 {"define", QJsonObject{{"name", "count"}}}}
                                  << "GLOBAL VAR int count = 5\n";
    QTest::newRow("string with scope, storage and tag")
        << "n"
        << QJsonObject{{"type", "string"},
                       {"value", "abc"},
                       {"define", QJsonObject{{"scope", "local"}, {"storage", "pers"}, {"name", "s"}}},
                       {"tag", "note"}}
        << "LOCAL PERS string s = \"abc\" //note\n";
    QTest::newRow("tool without value")
        << "n" << QJsonObject{{"type", "tool"}, {"define", QJsonObject{{"name", "t1"}}}}
        << "GLOBAL VAR tool t1\n";
    QTest::newRow("bare double") << "n" << QJsonObject{{"type", "double"}, {"value", 0.25}} << "0.25";
    QTest::newRow("cart declared")
        << "n"
        << QJsonObject{{"type", "cart"},
                       {"define", QJsonObject{{"name", "tmp"}}},
                       {"trans", QJsonArray{0.1, 0.2, 0.3}},
                       {"rot", QJsonArray{1, 0, 0, 0}},
                       {"conf", QJsonArray{0, 0, 0, 0}}}
        << "GLOBAL VAR robtarget tmp = p:{{100,200,300},{1,0,0,0}}{cfg 0,0,0,0}{EJ 0,0,0,0,0,0}\n";
    QTest::newRow("joint declared") << "n"
                                    << QJsonObject{{"type", "joint"},
                                                   {"define", QJsonObject{{"name", "tmp"}}},
                                                   {"near", QJsonArray{0, M_PI / 2, 0, 0, 0, 0}}}
                                    << "GLOBAL VAR jointtarget tmp = j:{0,90,0,0,0,0}{EJ 0,0,0,0,0,0}\n";

    // Header words.
    QTest::newRow("define without children: defaults and the node's own name")
        << "speedy"
        << QJsonObject{{"type", "speed"}, {"value", "[100,500,5000,1000]"}, {"define", QJsonObject{}}}
        << "GLOBAL VAR speed speedy = [100,500,5000,1000]\n";
    QTest::newRow("only scope and storage are upper-cased")
        << "n"
        << QJsonObject{{"type", "trigg_data"},
                       {"value", "x"},
                       {"define", QJsonObject{{"scope", "Local"}, {"storage", "const"}, {"name", "myTrig"}}}}
        << "LOCAL CONST trigg_data myTrig = x\n";
    QTest::newRow("empty scope keeps its blank")
        << "n"
        << QJsonObject{{"type", "int"}, {"value", 1}, {"define", QJsonObject{{"scope", ""}, {"name", "i"}}}}
        << " VAR int i = 1\n";
    QTest::newRow("type under define is replaced by the canonical name")
        << "n" << QJsonObject{{"type", "cart"}, {"define", QJsonObject{{"type", "cart"}, {"name", "p"}}}}
        << "GLOBAL VAR robtarget p = p:{{0,0,0},{1,0,0,0}}{cfg 0,0,0,0}{EJ 0,0,0,0,0,0}\n";
    QTest::newRow("empty string still has its quotes")
        << "n" << QJsonObject{{"type", "string"}, {"define", QJsonObject{{"name", "s"}}}}
        << "GLOBAL VAR string s = \"\"\n";

    // Values and tags.
    QTest::newRow("quote inside a string is not escaped")
        << "n" << QJsonObject{{"type", "string"}, {"value", "say \"hi\""}} << "\"say \"hi\"\"";
    QTest::newRow("tag without define has no line end")
        << "n" << QJsonObject{{"type", "bool"}, {"value", true}, {"tag", "flag"}} << "true //flag";
    QTest::newRow("tag without value") << "n" << QJsonObject{{"type", "zone"}, {"tag", "t"}} << " //t";
    QTest::newRow("point with its display name as tag")
        << "p1"
        << QJsonObject{{"type", "joint"},
                       {"define", QJsonObject{{"name", "p1_j"}}},
                       {"near", QJsonArray{0, 0, 0, 0, 0, 0}},
                       {"tag", "Pick up"}}
        << "GLOBAL VAR jointtarget p1_j = j:{0,0,0,0,0,0}{EJ 0,0,0,0,0,0} //Pick up\n";
    QTest::newRow("verbatim value keeps its spacing")
        << "n" << QJsonObject{{"type", "wobj"}, {"value", "[ FALSE,  TRUE ]"}} << "[ FALSE,  TRUE ]";
}

void TestGrammarCompile::completeOutput() {
    QFETCH(QString, name);
    QFETCH(QJsonObject, children);
    QFETCH(QString, text);
    auto node = dataNode(name, children);
    QCOMPARE(vx::grammar::compile(node.get()), text);
    QVERIFY(m_grammar->lastResult());
}

void TestGrammarCompile::values_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("int from int") << "int" << QVariant(-42) << "-42";
    QTest::newRow("int from double rounds") << "int" << QVariant(2.6) << "3";
    QTest::newRow("int from text") << "int" << QVariant("12") << "12";
    QTest::newRow("int from other text") << "int" << QVariant("twelve") << "0";
    QTest::newRow("int missing") << "int" << QVariant() << "0";
    QTest::newRow("int from huge double") << "int" << QVariant(1e300) << "0";
    QTest::newRow("int from NaN") << "int" << QVariant(std::numeric_limits<double>::quiet_NaN()) << "0";
    QTest::newRow("double whole") << "double" << QVariant(2.0) << "2";
    QTest::newRow("double tiny") << "double" << QVariant(1e-13) << "0";
    QTest::newRow("double from text") << "double" << QVariant("-1.50") << "-1.5";
    QTest::newRow("double missing") << "double" << QVariant() << "0";
    QTest::newRow("bool true") << "bool" << QVariant(true) << "true";
    QTest::newRow("bool from text") << "bool" << QVariant("false") << "false";
    QTest::newRow("bool missing") << "bool" << QVariant() << "false";
    QTest::newRow("string from number") << "string" << QVariant(3) << "\"3\"";
    QTest::newRow("verbatim missing") << "load" << QVariant() << "";
}

void TestGrammarCompile::values() {
    QFETCH(QString, type);
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    Node node(QStringLiteral("v"));
    node.set(nullptr, QStringLiteral("type"), type, true);
    if (value.isValid())
        node.set(nullptr, QStringLiteral("value"), value, true);
    QCOMPARE(vx::grammar::compile(&node), text);
}

void TestGrammarCompile::nodeIsNeverChanged() {
    // Euler angles are converted for the text only; the header words come from a copy.
    auto node = dataNode(QStringLiteral("p"), {{"type", "cart"},
                                               {"define", QJsonObject{{"scope", "local"}, {"type", "x"}}},
                                               {"rot", QJsonArray{0.1, 0.2, 0.3}},
                                               {"trans", QJsonArray{1, 2}},
                                               {"conf", QJsonArray{1.5, "2", "x"}}});
    const QByteArray before = node->exportToBin();
    QVERIFY(!vx::grammar::compile(node.get()).isEmpty());
    QCOMPARE(node->exportToBin(), before);
}

void TestGrammarCompile::outIsReplacedOrLeftAlone() {
    auto node = dataNode(QStringLiteral("n"), {{"type", "int"}, {"value", 1}});
    QString out = QStringLiteral("previous");
    QVERIFY(m_grammar->compileKnown(QStringLiteral("int"), node.get(), out));
    QCOMPARE(out, QStringLiteral("1"));
    out = QStringLiteral("previous");
    QVERIFY(!m_grammar->compileKnown(QStringLiteral("num"), node.get(), out));
    QCOMPARE(out, QStringLiteral("previous"));
    QVERIFY(!m_grammar->compileKnown(QStringLiteral("int"), nullptr, out));
    QCOMPARE(out, QStringLiteral("previous"));
}

QTEST_GUILESS_MAIN(TestGrammarCompile)
#include "tst_grammar_compile.moc"
