#include "GrammarFixture.h"

#include <vexax/Calc.h>
#include <vexax/Format.h>
#include <vexax/Grammar.h>
#include <vexax/MorlanGrammar.h>
#include <vexax/XNode.h>

#include <QRandomGenerator>
#include <QtTest>

#include <cmath>

using vx::Node;

namespace {

// pi/180; turns the degrees written in a literal into the radians a node holds, e.g. 90 degrees
// gives 1.5707963…
constexpr double DegreeToRadian = 0.017453292519943295;

// Reads every child of a list node as a double, in child order; an empty list gives an empty
// result.
QList<double> values(Node* list) {
    QList<double> out;
    for (Node* child : list->cmobjs())
        out << child->getDouble();
    return out;
}

// The integer twin of values(), used for the conf lists.
QList<int> integers(Node* list) {
    QList<int> out;
    for (Node* child : list->cmobjs())
        out << child->getInt();
    return out;
}

/// The quaternion of a "rot" node (three angles or four entries), sign fixed so w >= 0.
QList<double> quaternionOf(Node* rot) {
    // Holds the four quaternion entries in w, x, y, z order, either copied from a four-entry rot
    // or computed from angles.
    Node q;
    // Only a four-entry rot is taken as a quaternion as it stands; any other count is handed to
    // rot2Quaternion.
    if (rot->cmobjCount() == 4)
        q.copyFrom(nullptr, rot, true, true);
    else
        vx::calc::rot2Quaternion(rot, &q);
    QList<double> out = values(&q);
    // Dividing by the length lets a stored {2,0,0,0} and {1,0,0,0} compare equal, since both are
    // the same rotation.
    const double norm = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2] + out[3] * out[3]);
    // q and -q are one rotation, so w is forced non-negative before an entrywise compare; for
    // example {-0.5,0.5,0.5,-0.5} becomes {0.5,-0.5,-0.5,0.5}.
    const double sign = out[0] < 0 ? -1.0 : 1.0;
    for (double& v : out)
        v *= sign / norm;
    return out;
}

// Fails at the first entry whose absolute difference exceeds the tolerance and prints both values
// to 17 significant digits, so a difference in the last bits is visible.
void compareClose(const QList<double>& actual, const QList<double>& expected, double tolerance) {
    QCOMPARE(actual.size(), expected.size());
    for (int i = 0; i < actual.size(); ++i) {
        if (std::abs(actual[i] - expected[i]) > tolerance)
            QFAIL(qPrintable(QStringLiteral("entry %1: %2 != %3")
                                 .arg(i)
                                 .arg(actual[i], 0, 'g', 17)
                                 .arg(expected[i], 0, 'g', 17)));
    }
}

} // namespace

// QtTest runs each slot in declaration order, feeding it every row from its _data slot.
class TestGrammarLiteral : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void write_data();
    void write();
    void readCartesian_data();
    void readCartesian();
    void readJoint_data();
    void readJoint();
    void readSetsEntriesByPosition();
    void readOfAbsurdInput_data();
    void readOfAbsurdInput();
    void roundTripCartesian_data();
    void roundTripCartesian();
    void roundTripJoint_data();
    void roundTripJoint();

private:
    // Parented to the test object, so it is deleted with it.
    MorlanGrammar* m_grammar = nullptr;
};

void TestGrammarLiteral::initTestCase() {
    m_grammar = new MorlanGrammar(this);
    vx::grammar::setActiveGrammar(m_grammar);
}

// Runs once after all tests, so the active grammar no longer points at m_grammar when the test
// object deletes it.
void TestGrammarLiteral::cleanupTestCase() {
    vx::grammar::setActiveGrammar(nullptr);
}

// Each row gives the children of a node called "p" and the exact line compile() must produce.
void TestGrammarLiteral::write_data() {
    QTest::addColumn<QJsonObject>("children");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty Cartesian node")
        << QJsonObject{{"type", "cart"}} << "p:{{0,0,0},{1,0,0,0}}{cfg 0,0,0,0}{EJ 0,0,0,0,0,0}";
    // 0.0005 m is written as 0.5 mm. Conf doubles round with halves going up (2.5 to 3, -1.5 to
    // -1), and 1e300, beyond int, becomes 0.
    QTest::newRow("half a millimetre, conf from doubles")
        << QJsonObject{{"type", "robtarget"},
                       {"trans", QJsonArray{0.0005}},
                       {"conf", QJsonArray{2.0, 2.5, -1.5, 1e300}}}
        << "p:{{0.5,0,0},{1,0,0,0}}{cfg 2,3,-1,0}{EJ 0,0,0,0,0,0}";
    // Only the text "2" counts as an integer; "2.0" and "x" give 0, and true gives 1.
    QTest::newRow("conf texts that are not integers read as 0")
        << QJsonObject{{"type", "cart"}, {"conf", QJsonArray{"2", "2.0", "x", true}}}
        << "p:{{0,0,0},{1,0,0,0}}{cfg 2,0,0,1}{EJ 0,0,0,0,0,0}";
    QTest::newRow("quaternion written as stored, not normalised")
        << QJsonObject{{"type", "cart"}, {"rot", QJsonArray{2, 0, 0, 0}}}
        << "p:{{0,0,0},{2,0,0,0}}{cfg 0,0,0,0}{EJ 0,0,0,0,0,0}";
    // Yaw pi/2 gives w = z = cos(pi/4), written to 12 significant digits.
    QTest::newRow("three angles become a quaternion")
        << QJsonObject{{"type", "cart"}, {"rot", QJsonArray{0, 0, M_PI / 2}}}
        << "p:{{0,0,0},{0.707106781187,0,0,0.707106781187}}{cfg 0,0,0,0}{EJ 0,0,0,0,0,0}";
    // Only the first three of five entries count, so yaw pi gives {0,0,0,1}.
    QTest::newRow("five rot entries read as three angles")
        << QJsonObject{{"type", "cart"}, {"rot", QJsonArray{0, 0, M_PI, 7, 7}}}
        << "p:{{0,0,0},{0,0,0,1}}{cfg 0,0,0,0}{EJ 0,0,0,0,0,0}";
    // A four-entry trans is written with all four entries; "x" gives 0, and pi radians is written
    // as 180; external is padded to six entries.
    QTest::newRow("long lists written whole, unreadable entries as 0")
        << QJsonObject{{"type", "cart"},
                       {"trans", QJsonArray{1, 2, 3, 4}},
                       {"external", QJsonArray{"x", M_PI}}}
        << "p:{{1000,2000,3000,4000},{1,0,0,0}}{cfg 0,0,0,0}{EJ 0,180,0,0,0,0}";
    QTest::newRow("external axes are angles")
        << QJsonObject{{"type", "cart"}, {"external", QJsonArray{1}}}
        << "p:{{0,0,0},{1,0,0,0}}{cfg 0,0,0,0}{EJ 57.295779513082,0,0,0,0,0}";
    QTest::newRow("empty joint node")
        << QJsonObject{{"type", "jointtarget"}} << "j:{0,0,0,0,0,0}{EJ 0,0,0,0,0,0}";
    // Near angles -pi/4, pi/2 and 0.5 are written in degrees; the seven external entries are all
    // written, and 1e-15 rounds to 0.
    QTest::newRow("joint") << QJsonObject{{"type", "joint"},
                                          {"near", QJsonArray{-M_PI / 4, M_PI / 2, 0.5}},
                                          {"external", QJsonArray{0, 0, 0, 0, 0, 0, 1e-15}}}
                           << "j:{-45,90,28.647889756541,0,0,0}{EJ 0,0,0,0,0,0,0}";
}

// The "p" name does not decide the prefix: joint rows also use "p" yet expect "j:", so the type
// child picks the form.
void TestGrammarLiteral::write() {
    QFETCH(QJsonObject, children);
    QFETCH(QString, text);
    QCOMPARE(vx::grammar::compile(dataNode(QStringLiteral("p"), children).get()), text);
}

void TestGrammarLiteral::readCartesian_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<double>>("trans");
    QTest::addColumn<QList<double>>("quaternion");
    QTest::addColumn<QList<int>>("conf");
    QTest::addColumn<QList<double>>("external");
    // 9E9 degrees is kept as it is in radians, not wrapped into one turn.
    const double e = 9E9 * DegreeToRadian;
    QTest::newRow("9E9 external axes") << "p:{{1,2,3},{1,0,0,0}}{cfg 0,-1,0,1}{EJ 9E9,9E9,9E9,9E9,9E9,9E9}"
                                       << QList<double>{0.001, 0.002, 0.003} << QList<double>{1, 0, 0, 0}
                                       << QList<int>{0, -1, 0, 1} << QList<double>{e, e, e, e, e, e};
    // Numbers are taken in order from any text: 3 for trans, 4 for the quaternion, 4 for conf,
    // then 6 external; 7, 8 and 9 are left over. In "-.5" the sign has no digit after it, so it is
    // dropped and 0.5 is read.
    QTest::newRow("any text with the numbers in order; a sign needs a digit after it")
        << "x 1 y 2 z 3; 0.5 .5 -0.5 -.5 conf 1 2 3 4 e 0 0 0 0 0 90 and more 7 8 9"
        << QList<double>{0.001, 0.002, 0.003} << QList<double>{0.5, 0.5, -0.5, 0.5} << QList<int>{1, 2, 3, 4}
        << QList<double>{0, 0, 0, 0, 0, 90 * DegreeToRadian};
    // A short literal leaves the rest of the entries 0.
    QTest::newRow("missing numbers read as 0")
        << "p:{{10,20}}" << QList<double>{0.01, 0.02, 0} << QList<double>{0, 0, 0, 0}
        << QList<int>{0, 0, 0, 0} << QList<double>{0, 0, 0, 0, 0, 0};
    // +1e3 mm gives 1 m and -2. gives -0.002 m. Conf accepts only integer texts, so 2.5 and 1e1
    // give 0. "-.5e1" drops its sign and reads 5.
    QTest::newRow("signs, exponents and bare fractions")
        << "p:{{+1e3,-2.,3E-3},{0,0,0,1}}{cfg +2,2.5,1e1,-0}{EJ 5.,-.5e1,0,0,0,0}"
        << QList<double>{1, -0.002, 0.000003} << QList<double>{0, 0, 0, 1} << QList<int>{2, 0, 0, 0}
        << QList<double>{5 * DegreeToRadian, 5 * DegreeToRadian, 0, 0, 0, 0};
    // A double that overflows (1e400) or underflows (1e-400) reads as 0, as does a conf beyond
    // int.
    QTest::newRow("numbers out of range read as 0")
        << "p:{{1e400,-1e400,1e-400},{1,0,0,0}}{cfg 99999999999,0,0,0}{EJ 0,0,0,0,0,0}"
        << QList<double>{0, 0, 0} << QList<double>{1, 0, 0, 0} << QList<int>{0, 0, 0, 0}
        << QList<double>{0, 0, 0, 0, 0, 0};
    QTest::newRow("zero quaternion is no rotation")
        << "p:{{0,0,0},{0,0,0,0}}" << QList<double>{0, 0, 0} << QList<double>{1, 0, 0, 0}
        << QList<int>{0, 0, 0, 0} << QList<double>{0, 0, 0, 0, 0, 0};
    // The sign of "-inf" is followed by a letter and is dropped; only 1, 2 and 3 are read.
    QTest::newRow("NaN and infinity texts are no numbers")
        << "p:{{nan,1,inf,2,-inf,3},{1,0,0,0}}" << QList<double>{0.001, 0.002, 0.003}
        << QList<double>{1, 0, 0, 0} << QList<int>{0, 0, 0, 0} << QList<double>{0, 0, 0, 0, 0, 0};
    // The characters given here as UTF-8 bytes are not read as numbers, so trans is 1, 2, 3.
    QTest::newRow("digits of other scripts are no numbers")
        << QString::fromUtf8("p:{{\xd9\xa1,1,\xef\xbc\x92,2,3}}") << QList<double>{0.001, 0.002, 0.003}
        << QList<double>{0, 0, 0, 0} << QList<int>{0, 0, 0, 0} << QList<double>{0, 0, 0, 0, 0, 0};
    // A lone surrogate only separates numbers: conf still reads 1, 2, 3, 4.
    QTest::newRow("stray half of a character pair")
        << QStringLiteral("p:{{1,2,") + QChar(0xD800) + QStringLiteral("3},{1,0,0,0}}{cfg 1,") +
               QChar(0xDC00) + QStringLiteral("2,3,4}")
        << QList<double>{0.001, 0.002, 0.003} << QList<double>{1, 0, 0, 0} << QList<int>{1, 2, 3, 4}
        << QList<double>{0, 0, 0, 0, 0, 0};
}

void TestGrammarLiteral::readCartesian() {
    QFETCH(QString, text);
    QFETCH(QList<double>, trans);
    QFETCH(QList<double>, quaternion);
    QFETCH(QList<int>, conf);
    QFETCH(QList<double>, external);
    auto node = dataNode(QStringLiteral("p"), {{"type", "cart"}});
    QVERIFY(vx::grammar::decompile(text, node.get()));
    QCOMPARE(values(node->c(QStringLiteral("trans"))), trans);
    // A read rotation is stored as three angles, so it is compared as a quaternion. The expected
    // one goes through the same normalising and sign fix.
    QCOMPARE(node->c(QStringLiteral("rot"))->cmobjCount(), 3);
    compareClose(
        quaternionOf(node->c(QStringLiteral("rot"))),
        quaternionOf(dataNode("q", {{"rot", QJsonArray::fromVariantList({quaternion[0], quaternion[1],
                                                                         quaternion[2], quaternion[3]})}})
                         ->c(QStringLiteral("rot"))),
        1e-12);
    QCOMPARE(integers(node->c(QStringLiteral("conf"))), conf);
    QCOMPARE(values(node->c(QStringLiteral("external"))), external);
}

void TestGrammarLiteral::readJoint_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<double>>("near");
    QTest::addColumn<QList<double>>("external");
    const double d = DegreeToRadian;
    QTest::newRow("three numbers") << "j:{10,-20,30}" << QList<double>{10 * d, -20 * d, 30 * d, 0, 0, 0}
                                   << QList<double>{0, 0, 0, 0, 0, 0};
    // Text before the literal is skipped; the 1 in "j1" is not read, since near starts with 0, so
    // a digit right after a letter starts no number.
    QTest::newRow("full") << "GLOBAL VAR jointtarget j1 = j:{0,90,0,0,0,0}{EJ 1,2,3,4,5,6}"
                          << QList<double>{0, 90 * d, 0, 0, 0, 0}
                          << QList<double>{1 * d, 2 * d, 3 * d, 4 * d, 5 * d, 6 * d};
    QTest::newRow("no numbers") << "j:{}{EJ }" << QList<double>{0, 0, 0, 0, 0, 0}
                                << QList<double>{0, 0, 0, 0, 0, 0};
    QTest::newRow("negative zero") << "j:{-0,-0.0}" << QList<double>{-0.0, -0.0, 0, 0, 0, 0}
                                   << QList<double>{0, 0, 0, 0, 0, 0};
}

void TestGrammarLiteral::readJoint() {
    QFETCH(QString, text);
    QFETCH(QList<double>, near);
    QFETCH(QList<double>, external);
    // The node is typed "joint" here, while write rows also use "jointtarget"; both name the joint
    // form.
    auto node = dataNode(QStringLiteral("j"), {{"type", "joint"}});
    QVERIFY(vx::grammar::decompile(text, node.get()));
    QCOMPARE(values(node->c(QStringLiteral("near"))), near);
    QCOMPARE(values(node->c(QStringLiteral("external"))), external);
    // A negative zero is zero on the way back out.
    QVERIFY(!vx::grammar::compile(node.get()).contains(QLatin1String("-0")));
}

// Reading overwrites list entries by position and leaves children outside the literal's lists
// alone.
void TestGrammarLiteral::readSetsEntriesByPosition() {
    auto node = dataNode(QStringLiteral("p"), {{"type", "cart"},
                                               {"value", 5},
                                               {"trans", QJsonArray{9, 9, 9, 9, 9}},
                                               {"rot", QJsonArray{0.5, 0.5, 0.5, 0.5}},
                                               {"conf", QJsonObject{{"a", 7}, {"b", 7}}},
                                               {"other", "x"}});
    QVERIFY(vx::grammar::decompile(QStringLiteral("p:{{1,2,3},{1,0,0,0}}{cfg 1,2,3,4}{EJ 0,0,0,0,0,0}"),
                                   node.get()));
    // Entries beyond the literal's stay; a quaternion becomes three angles.
    QCOMPARE(values(node->c(QStringLiteral("trans"))), (QList<double>{0.001, 0.002, 0.003, 9, 9}));
    QCOMPARE(values(node->c(QStringLiteral("rot"))), (QList<double>{0, 0, 0}));
    QCOMPARE(integers(node->c(QStringLiteral("conf"))), (QList<int>{1, 2, 3, 4}));
    // value and other are not part of the literal and keep their values.
    QCOMPARE(node->c(QStringLiteral("value"))->getInt(), 5);
    QCOMPARE(node->c(QStringLiteral("other"))->getString(), QStringLiteral("x"));
}

void TestGrammarLiteral::readOfAbsurdInput_data() {
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("compiled");
    // "0,1,2,…,9999," which is about 49 000 characters.
    QString many;
    for (int i = 0; i < 10000; ++i)
        many += QString::number(i) + QLatin1Char(',');
    // Trans is 0, 1, 2 mm and the quaternion 3, 4, 5, 6 is written normalised (3/sqrt(86) ≈
    // 0.3235) because it was stored as angles. Conf is 7 to 10 and external is 11 to 16; the rest
    // is ignored.
    QTest::newRow("10 000 numbers, Cartesian")
        << "cart" << many
        << "p:{{0,1,2},{0.32349831961,0.431331092814,0.539163866017,0.646996639221}}{cfg 7,8,9,10}"
           "{EJ 11,12,13,14,15,16}";
    QTest::newRow("10 000 numbers, joint") << "joint" << many << "j:{0,1,2,3,4,5}{EJ 6,7,8,9,10,11}";
    // 5000 sevens make one number beyond double range, which reads as 0.
    QTest::newRow("digits only") << "joint" << QString(5000, QLatin1Char('7'))
                                 << "j:{0,0,0,0,0,0}{EJ 0,0,0,0,0,0}";
    QTest::newRow("signs and dots") << "joint" << QStringLiteral("+-.e.+-E").repeated(1000)
                                    << "j:{0,0,0,0,0,0}{EJ 0,0,0,0,0,0}";
    // Text after // is not searched for numbers, and compile() writes it back after the literal,
    // following a space.
    QTest::newRow("comment only") << "cart"
                                  << "//p:{{1,2,3}}"
                                  << "p:{{0,0,0},{1,0,0,0}}{cfg 0,0,0,0}{EJ 0,0,0,0,0,0} //p:{{1,2,3}}";
}

void TestGrammarLiteral::readOfAbsurdInput() {
    QFETCH(QString, type);
    QFETCH(QString, text);
    QFETCH(QString, compiled);
    // Built directly rather than through dataNode, so it starts with only its type child.
    Node node(QStringLiteral("p"));
    node.set(nullptr, QStringLiteral("type"), type, true);
    QVERIFY(vx::grammar::decompile(text, &node));
    QCOMPARE(vx::grammar::compile(&node), compiled);
}

void TestGrammarLiteral::roundTripCartesian_data() {
    QTest::addColumn<QList<double>>("trans");
    QTest::addColumn<QList<double>>("rot");
    QTest::addColumn<QList<int>>("conf");
    QTest::addColumn<QList<double>>("external");
    // A fixed seed keeps the 200 rows the same on every run.
    QRandomGenerator random(20261216);
    auto uniform = [&random](double low, double high) {
        return low + (high - low) * random.generateDouble();
    };
    for (int row = 0; row < 200; ++row) {
        QList<double> trans{uniform(-3, 3), uniform(-3, 3), uniform(-3, 3)};
        QList<double> rot;
        if (row % 2) {
            // Odd rows store three angles, and the middle angle stays within ±1.5.
            rot = {uniform(-M_PI, M_PI), uniform(-1.5, 1.5), uniform(-M_PI, M_PI)};
        } else {
            Node angles;
            vx::format::toNode(QList<double>{uniform(-M_PI, M_PI), uniform(-1.5, 1.5), uniform(-M_PI, M_PI)},
                               &angles);
            // Even rows turn the same kind of angles into a quaternion in place, so both stored
            // forms of rot are covered.
            vx::calc::rot2Quaternion(&angles);
            rot = values(&angles);
        }
        // bounded(-4, 5) excludes 5, so each conf entry is -4 to 4.
        QList<int> conf{random.bounded(-4, 5), random.bounded(-4, 5), random.bounded(-4, 5),
                        random.bounded(-4, 5)};
        QList<double> external;
        for (int i = 0; i < 6; ++i)
            external << uniform(-10, 10);
        QTest::addRow("point %d (%s)", row, row % 2 ? "angles" : "quaternion")
            << trans << rot << conf << external;
    }
}

void TestGrammarLiteral::roundTripCartesian() {
    QFETCH(QList<double>, trans);
    QFETCH(QList<double>, rot);
    QFETCH(QList<int>, conf);
    QFETCH(QList<double>, external);
    Node source(QStringLiteral("p"));
    source.set(nullptr, QStringLiteral("type"), QStringLiteral("cart"), true);
    vx::format::toNode(trans, vx::createNodeAt(&source, QStringLiteral("trans")));
    vx::format::toNode(rot, vx::createNodeAt(&source, QStringLiteral("rot")));
    vx::format::toNode(conf, vx::createNodeAt(&source, QStringLiteral("conf")));
    vx::format::toNode(external, vx::createNodeAt(&source, QStringLiteral("external")));
    source.set(nullptr, QStringLiteral("define.name"), QStringLiteral("p"), true);
    const QString line = vx::grammar::compile(&source);

    Node read(QStringLiteral("p"));
    // Written as "cart" and read as "robtarget", so both type names are exercised for the
    // Cartesian form.
    read.set(nullptr, QStringLiteral("type"), QStringLiteral("robtarget"), true);
    QVERIFY(vx::grammar::decompile(line, &read));
    // Half a unit of the 12th decimal of millimetres and degrees, and the rounding of the conversions.
    compareClose(values(read.c(QStringLiteral("trans"))), trans, 0.5e-15 + 1.5e-15);
    QCOMPARE(integers(read.c(QStringLiteral("conf"))), conf);
    // External is written in degrees to 12 decimals: half a unit of the last digit, in radians,
    // plus rounding of values up to 10 rad.
    compareClose(values(read.c(QStringLiteral("external"))), external, 0.6e-12 * DegreeToRadian + 1e-15 * 10);
    QCOMPARE(read.c(QStringLiteral("rot"))->cmobjCount(), 3);
    // Compared as rotations, because the angles read back can differ from the stored ones for the
    // same rotation.
    compareClose(quaternionOf(read.c(QStringLiteral("rot"))), quaternionOf(source.c(QStringLiteral("rot"))),
                 1e-11);
}

void TestGrammarLiteral::roundTripJoint_data() {
    QTest::addColumn<QList<double>>("near");
    QTest::addColumn<QList<double>>("external");
    // Fixed seed, so the 100 rows repeat.
    QRandomGenerator random(1216);
    for (int row = 0; row < 100; ++row) {
        QList<double> near, external;
        for (int i = 0; i < 6; ++i) {
            // Near is uniform in [-2pi, 2pi) and external in [-10, 10), both in radians.
            near << (random.generateDouble() - 0.5) * 4 * M_PI;
            external << (random.generateDouble() - 0.5) * 20;
        }
        QTest::addRow("joint %d", row) << near << external;
    }
}

void TestGrammarLiteral::roundTripJoint() {
    QFETCH(QList<double>, near);
    QFETCH(QList<double>, external);
    Node source(QStringLiteral("j"));
    source.set(nullptr, QStringLiteral("type"), QStringLiteral("jointtarget"), true);
    vx::format::toNode(near, vx::createNodeAt(&source, QStringLiteral("near")));
    vx::format::toNode(external, vx::createNodeAt(&source, QStringLiteral("external")));
    Node read(QStringLiteral("j"));
    // Written as "jointtarget" and read as "joint".
    read.set(nullptr, QStringLiteral("type"), QStringLiteral("joint"), true);
    QVERIFY(vx::grammar::decompile(vx::grammar::compile(&source), &read));
    const double tolerance = 0.6e-12 * DegreeToRadian + 1e-15 * 10;
    compareClose(values(read.c(QStringLiteral("near"))), near, tolerance);
    compareClose(values(read.c(QStringLiteral("external"))), external, tolerance);
}

QTEST_GUILESS_MAIN(TestGrammarLiteral)
#include "tst_grammar_literal.moc"
