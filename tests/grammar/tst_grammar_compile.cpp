/*
 * Checks the exact text the active grammar writes for data nodes. One MorlanGrammar is installed
 * for the whole run, nodes are built with dataNode or Node::set, and vx::grammar::compile is
 * compared against fixed strings: whole declaration lines, single values, numbers at the edges of
 * the library's double form, and integers. Each number is checked three ways, alone, as a joint
 * angle and as a position coordinate, against vx::format::toString, so a change in either
 * formatter shows up here. The last two tests check that compile leaves the node as it was and
 * that compileKnown only writes its output on success.
 */
#include "GrammarFixture.h"

#include <vexax/Format.h>
#include <vexax/Grammar.h>
#include <vexax/MorlanGrammar.h>

#include <QRandomGenerator>
#include <QtTest>

#include <climits>
#include <cmath>
#include <cstring>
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
    void numbersInTheDoubleForm_data();
    void numbersInTheDoubleForm();
    void randomNumbersInTheDoubleForm();
    void integers_data();
    void integers();
    void nodeIsNeverChanged();
    void outIsReplacedOrLeftAlone();

private:
    // Owned by the test object through its QObject parent. It is kept to read lastResult after a
    // compile and to call compileKnown directly.
    MorlanGrammar* m_grammar = nullptr;
};

// Installed once for all slots, so every compile in this file goes through this one instance.
void TestGrammarCompile::initTestCase() {
    m_grammar = new MorlanGrammar(this);
    vx::grammar::setActiveGrammar(m_grammar);
}

// Uninstalls the grammar before the test object, which owns m_grammar, is destroyed.
void TestGrammarCompile::cleanupTestCase() {
    vx::grammar::setActiveGrammar(nullptr);
}

// A define child turns the value into a declaration line ending in a newline: scope (default
// GLOBAL), storage (default VAR), the canonical type name, the name (default the node's own name)
// and " = value" when there is a value. A tag adds " //tag". Without define, only the value text
// is written, with no newline.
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
    // cart is written as robtarget. Each trans entry is multiplied by 1000, so 0.1,0.2,0.3 appears
    // as 100,200,300, and the external part is six zeros.
    QTest::newRow("cart declared")
        << "n"
        << QJsonObject{{"type", "cart"},
                       {"define", QJsonObject{{"name", "tmp"}}},
                       {"trans", QJsonArray{0.1, 0.2, 0.3}},
                       {"rot", QJsonArray{1, 0, 0, 0}},
                       {"conf", QJsonArray{0, 0, 0, 0}}}
        << "GLOBAL VAR robtarget tmp = p:{{100,200,300},{1,0,0,0}}{cfg 0,0,0,0}{EJ 0,0,0,0,0,0}\n";
    // joint is written as jointtarget with its near angles in degrees, so M_PI / 2 appears as 90.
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
    // Only the header words are normalised: "Local" becomes LOCAL and "const" becomes CONST, while
    // the name myTrig keeps its case.
    QTest::newRow("only scope and storage are upper-cased")
        << "n"
        << QJsonObject{{"type", "trigg_data"},
                       {"value", "x"},
                       {"define", QJsonObject{{"scope", "Local"}, {"storage", "const"}, {"name", "myTrig"}}}}
        << "LOCAL CONST trigg_data myTrig = x\n";
    // An empty scope is written as empty text, but the blank after it stays, so the line starts
    // with a space.
    QTest::newRow("empty scope keeps its blank")
        << "n"
        << QJsonObject{{"type", "int"}, {"value", 1}, {"define", QJsonObject{{"scope", ""}, {"name", "i"}}}}
        << " VAR int i = 1\n";
    // A type given under define is ignored. The header takes robtarget from the node's own type.
    QTest::newRow("type under define is replaced by the canonical name")
        << "n" << QJsonObject{{"type", "cart"}, {"define", QJsonObject{{"type", "cart"}, {"name", "p"}}}}
        << "GLOBAL VAR robtarget p = p:{{0,0,0},{1,0,0,0}}{cfg 0,0,0,0}{EJ 0,0,0,0,0,0}\n";
    // A string without a value still gets a value part, made of two quotes.
    QTest::newRow("empty string still has its quotes")
        << "n" << QJsonObject{{"type", "string"}, {"define", QJsonObject{{"name", "s"}}}}
        << "GLOBAL VAR string s = \"\"\n";

    // Values and tags.
    QTest::newRow("quote inside a string is not escaped")
        << "n" << QJsonObject{{"type", "string"}, {"value", "say \"hi\""}} << "\"say \"hi\"\"";
    // Without define, the tag is appended after a blank, and no newline follows.
    QTest::newRow("tag without define has no line end")
        << "n" << QJsonObject{{"type", "bool"}, {"value", true}, {"tag", "flag"}} << "true //flag";
    // With neither define nor value, the text is only the tag part, including its leading blank.
    QTest::newRow("tag without value") << "n" << QJsonObject{{"type", "zone"}, {"tag", "t"}} << " //t";
    // The declared name p1_j comes from define and not from the node name p1, and the tag follows
    // the whole point text.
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

// lastResult holds the outcome of the latest compile, so it must report success for every row as
// well.
void TestGrammarCompile::completeOutput() {
    QFETCH(QString, name);
    QFETCH(QJsonObject, children);
    QFETCH(QString, text);
    auto node = dataNode(name, children);
    QCOMPARE(vx::grammar::compile(node.get()), text);
    QVERIFY(m_grammar->lastResult());
}

// int rounds doubles (2.6 gives 3) and falls back to 0 for text that is no number, a missing
// value, 1e300 and NaN. double drops trailing zeros and shows 1e-13 as 0. bool reads the text
// "false". string quotes a number. A verbatim kind such as load writes nothing when there is no
// value.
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

// The node has no define, so the compiled text is the value alone. A row with an invalid QVariant
// leaves the value child out altogether rather than setting an empty one.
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

namespace {

// The texts of a double wherever the grammar writes one: alone, as a joint angle and as a position.
struct NumberTexts {
    // The value field holds the double node's text, joint holds a joint whose second angle is the
    // double, and cart holds a position whose third coordinate is the double.
    QString value;
    QString joint;
    QString cart;
};

// The joint's near list has only two entries and trans has only three with no rot, yet the
// expected texts show six angles and a full position. The parts that are not given must therefore
// come out as zeros and the identity rotation.
NumberTexts compiled(double value) {
    Node number(QStringLiteral("d"));
    number.set(nullptr, QStringLiteral("type"), QStringLiteral("double"), true);
    number.set(nullptr, QStringLiteral("value"), value, true);
    auto joint = dataNode(QStringLiteral("j"), {{"type", "joint"}, {"near", QJsonArray{0, 0}}});
    joint->c(QStringLiteral("near"))->c(1)->set(nullptr, value);
    auto cart = dataNode(QStringLiteral("p"), {{"type", "cart"}, {"trans", QJsonArray{0, 0, 0}}});
    cart->c(QStringLiteral("trans"))->c(2)->set(nullptr, value);
    return {vx::grammar::compile(&number), vx::grammar::compile(joint.get()),
            vx::grammar::compile(cart.get())};
}

// What the library's double form gives for the same numbers.
NumberTexts expected(double value) {
    using vx::format::toString;
    // Expected texts are built from toString: the joint angle is the value converted to degrees,
    // with the factor that turned M_PI / 2 into 90 above, and the coordinate is the value times
    // 1000. Both products are computed in double before formatting, so the grammar must produce
    // the same digits from the same product.
    return {
        toString(value),
        QStringLiteral("j:{0,%1,0,0,0,0}{EJ 0,0,0,0,0,0}").arg(toString(value * 57.29577951308232)),
        QStringLiteral("p:{{0,0,%1},{1,0,0,0}}{cfg 0,0,0,0}{EJ 0,0,0,0,0,0}").arg(toString(value * 1000.0))};
}

} // namespace

// The grammar writes numbers without the library's double form in between: it must give the same text at
// every edge of that form (rounding at the twelfth decimal, halves, zeros that lose their sign, whole numbers
// beyond 64 and 128 bits, the extremes and what is no number).
void TestGrammarCompile::numbersInTheDoubleForm_data() {
    QTest::addColumn<double>("value");
    using L = std::numeric_limits<double>;
    // 2^64 is written out so that nextafter can give the largest double below it.
    const double two64 = 18446744073709551616.0;
    QTest::newRow("zero") << 0.0;
    QTest::newRow("negative zero") << -0.0;
    QTest::newRow("rounds to zero, negative") << -4e-13;
    QTest::newRow("half of the last decimal rounds up") << 0.5e-12;
    QTest::newRow("half of the last decimal, negative") << -0.5e-12;
    QTest::newRow("just below half") << 0.49999999999e-12;
    // 0.0001220703125 is 2^-13, which a double holds exactly, and its thirteenth decimal is 5. It
    // is therefore a true tie at the twelfth decimal, unlike 0.5e-12, which a double can only
    // approximate.
    QTest::newRow("exact half at the 13th decimal") << 0.0001220703125;
    QTest::newRow("exact half at the 13th decimal, negative") << -0.0001220703125;
    QTest::newRow("last decimal") << 1e-12;
    QTest::newRow("tenth") << 0.1;
    QTest::newRow("third") << 1.0 / 3.0;
    QTest::newRow("all twelve decimals") << 0.123456789012;
    QTest::newRow("trailing zeros") << 1.5;
    QTest::newRow("whole") << -2.0;
    // 2^52 is 4503599627370496, so 4503599627370495.5 is among the largest doubles that still have
    // a fractional part.
    QTest::newRow("fraction near 2^53") << 4503599627370495.5;
    // Above 2^53 (9007199254740992) only even whole numbers exist, and 9007199254740994 is the
    // next one.
    QTest::newRow("2^53 + 2") << 9007199254740994.0;
    QTest::newRow("below 2^64") << std::nextafter(two64, 0.0);
    QTest::newRow("2^64") << two64;
    QTest::newRow("1e21") << 1e21;
    QTest::newRow("2^127") << std::ldexp(1.0, 127);
    QTest::newRow("beyond 128 bits") << 3.4e38;
    QTest::newRow("1e300") << 1e300;
    QTest::newRow("largest") << L::max();
    QTest::newRow("lowest") << L::lowest();
    QTest::newRow("smallest normal") << L::min();
    // -denorm_min is far below the twelfth decimal, so like -4e-13 it is a negative value that
    // rounds to zero.
    QTest::newRow("smallest denormal, negative") << -L::denorm_min();
    QTest::newRow("infinity") << L::infinity();
    QTest::newRow("negative infinity") << -L::infinity();
    // For NaN, the infinities and the extremes, the texts only have to agree with toString,
    // whatever it writes.
    QTest::newRow("NaN") << L::quiet_NaN();
}

// Compares the three texts separately, so a failure names the path that differs.
void TestGrammarCompile::numbersInTheDoubleForm() {
    QFETCH(double, value);
    const NumberTexts written = compiled(value);
    const NumberTexts wanted = expected(value);
    QCOMPARE(written.value, wanted.value);
    QCOMPARE(written.joint, wanted.joint);
    QCOMPARE(written.cart, wanted.cart);
}

// The fixed seed 7 makes the 4000 values the same on every run. Even iterations reinterpret 64
// random bits as a double, which reaches NaNs, infinities, denormals and huge magnitudes. Odd
// iterations draw from [-4, 4).
void TestGrammarCompile::randomNumbersInTheDoubleForm() {
    QRandomGenerator random(7);
    for (int i = 0; i < 4000; ++i) {
        double value;
        if (i % 2 == 0) {
            const quint64 bits = random.generate64();
            // memcpy copies the bit pattern into the double without a pointer cast.
            std::memcpy(&value, &bits, sizeof value);
        } else {
            // Positions and angles as they come from a robot.
            value = random.bounded(8.0) - 4.0;
        }
        const NumberTexts written = compiled(value);
        const NumberTexts wanted = expected(value);
        // QFAIL stops at the first mismatch. It reports the value with 17 significant digits,
        // enough to rebuild the exact double, followed by the three compiled texts.
        if (written.value != wanted.value || written.joint != wanted.joint || written.cart != wanted.cart)
            QFAIL(qPrintable(QStringLiteral("%1: %2 | %3 | %4")
                                 .arg(value, 0, 'g', 17)
                                 .arg(written.value, written.joint, written.cart)));
    }
}

// The edges of int, a negative double rounded to the nearest whole number (-2.6 gives -3), and a
// qlonglong that fits in int.
void TestGrammarCompile::integers_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("int min") << QVariant(INT_MIN) << "-2147483648";
    QTest::newRow("int max") << QVariant(INT_MAX) << "2147483647";
    QTest::newRow("zero") << QVariant(0) << "0";
    QTest::newRow("negative double rounds") << QVariant(-2.6) << "-3";
    QTest::newRow("long in range") << QVariant(qlonglong(-123456789)) << "-123456789";
}

// The same value must come out identically in an int node and as the fourth conf entry of a cart
// whose other parts keep their defaults.
void TestGrammarCompile::integers() {
    QFETCH(QVariant, value);
    QFETCH(QString, text);
    Node node(QStringLiteral("v"));
    node.set(nullptr, QStringLiteral("type"), QStringLiteral("int"), true);
    node.set(nullptr, QStringLiteral("value"), value, true);
    QCOMPARE(vx::grammar::compile(&node), text);
    // The same in a position's configuration.
    auto cart = dataNode(QStringLiteral("p"), {{"type", "cart"}, {"conf", QJsonArray{0, 0, 0, 0}}});
    cart->c(QStringLiteral("conf"))->c(3)->set(nullptr, value);
    QCOMPARE(vx::grammar::compile(cart.get()),
             QStringLiteral("p:{{0,0,0},{1,0,0,0}}{cfg 0,0,0,%1}{EJ 0,0,0,0,0,0}").arg(text));
}

void TestGrammarCompile::nodeIsNeverChanged() {
    // Euler angles are converted for the text only; the header words come from a copy.
    auto node = dataNode(QStringLiteral("p"), {{"type", "cart"},
                                               {"define", QJsonObject{{"scope", "local"}, {"type", "x"}}},
                                               {"rot", QJsonArray{0.1, 0.2, 0.3}},
                                               {"trans", QJsonArray{1, 2}},
                                               {"conf", QJsonArray{1.5, "2", "x"}}});
    // Comparing the binary export before and after the call is how this test detects a child that
    // compile adds, removes or converts.
    const QByteArray before = node->exportToBin();
    // A non-empty result shows the odd inputs (three rot angles, two trans entries, mixed conf
    // types) were compiled and not refused.
    QVERIFY(!vx::grammar::compile(node.get()).isEmpty());
    QCOMPARE(node->exportToBin(), before);
}

// compileKnown replaces out only on success. A known type with a node gives "1", while the unknown
// name num or a null node returns false and leaves "previous" in place.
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

// Creates a QCoreApplication, with no GUI, and runs every private slot in declaration order.
QTEST_GUILESS_MAIN(TestGrammarCompile)
#include "tst_grammar_compile.moc"
