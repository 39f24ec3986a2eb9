/*
 * Checks the vx::calc frame and rotation helpers on Node trees holding lists of doubles, with
 * Eigen as the reference. A rotation is either three Euler angles with R = Rz·Ry·Rx, or a
 * quaternion in w, x, y, z order; a frame has trans and rot children. The tests convert known
 * angles to quaternions and compare quaternion-to-angle results with Eigen over random and
 * pitch-singular rotations. They also check that a frame composed with its inverse is zero, that
 * composition matches matrix products, and where results are written.
 */
#include <vexax/Calc.h>
#include <vexax/Format.h>
#include <vexax/XNode.h>

#include <Eigen/Geometry>

#include <QRandomGenerator>
#include <QtTest>

#include <cmath>

using vx::Node;

namespace {

void setValues(Node* node, const QList<double>& values) {
    vx::format::toNode(values, node);
}

QList<double> valuesOf(Node* node) {
    QList<double> values;
    vx::format::fromNode(node, values);
    return values;
}

Eigen::Matrix3d eulerMatrix(double rx, double ry, double rz) {
    using Eigen::AngleAxisd;
    using Eigen::Vector3d;
    // R = Rz(rz)·Ry(ry)·Rx(rx) turns a vector about x first, then y, then z; every angle list in
    // this file is judged against this convention.
    return (AngleAxisd(rz, Vector3d::UnitZ()) * AngleAxisd(ry, Vector3d::UnitY()) *
            AngleAxisd(rx, Vector3d::UnitX()))
        .toRotationMatrix();
}

Eigen::Matrix3d eulerMatrix(const QList<double>& v) {
    // value() gives 0.0 for a missing index, so a short list reads as zero angles instead of
    // asserting.
    return eulerMatrix(v.value(0), v.value(1), v.value(2));
}

/// A random frame with Euler angles in (-pi, pi), or a quaternion "rot" when asked.
void randomFrame(QRandomGenerator& random, Node* frame, bool quaternion) {
    // generateDouble lies in [0, 1), so this spans [lo, hi).
    auto uniform = [&random](double lo, double hi) { return lo + (hi - lo) * random.generateDouble(); };
    setValues(vx::createNodeAt(frame, QStringLiteral("trans")),
              {uniform(-2, 2), uniform(-2, 2), uniform(-2, 2)});
    Node* rot = vx::createNodeAt(frame, QStringLiteral("rot"));
    if (quaternion) {
        // UnitRandom does not draw from random, so quaternion frames are not fixed by the caller's
        // seed.
        Eigen::Quaterniond q = Eigen::Quaterniond::UnitRandom();
        setValues(rot, {q.w(), q.x(), q.y(), q.z()});
    } else {
        setValues(rot, {uniform(-M_PI, M_PI), uniform(-M_PI, M_PI), uniform(-M_PI, M_PI)});
    }
}

} // namespace

class TestCalc : public QObject {
    Q_OBJECT
private slots:
    void rot2QuaternionKnown_data();
    void rot2QuaternionKnown();
    void anglesAgreeWithEigen_data();
    void anglesAgreeWithEigen();
    void frameRoundTrip_data();
    void frameRoundTrip();
    void composeMatchesMatrices();
    void quaternionFrameReadAsIs();
    void outputNode();
};

void TestCalc::rot2QuaternionKnown_data() {
    QTest::addColumn<QList<double>>("rot");
    QTest::addColumn<QList<double>>("quaternion");
    // A quarter turn has half-angle pi/4, so w and that axis's component both equal h = cos(pi/4)
    // = sin(pi/4), about 0.7071.
    const double h = std::cos(M_PI / 4);
    QTest::newRow("identity") << QList<double>{0, 0, 0} << QList<double>{1, 0, 0, 0};
    QTest::newRow("quarter about z") << QList<double>{0, 0, M_PI / 2} << QList<double>{h, 0, 0, h};
    QTest::newRow("quarter about x") << QList<double>{M_PI / 2, 0, 0} << QList<double>{h, h, 0, 0};
    QTest::newRow("quarter about y") << QList<double>{0, M_PI / 2, 0} << QList<double>{h, 0, h, 0};
}

void TestCalc::rot2QuaternionKnown() {
    QFETCH(QList<double>, rot);
    QFETCH(QList<double>, quaternion);
    Node node(QStringLiteral("rot"), true);
    setValues(&node, rot);
    // Given one node, the result replaces the input's three angles with four values and the same
    // node is returned.
    QCOMPARE(vx::calc::rot2Quaternion(&node), &node);
    const QList<double> got = valuesOf(&node);
    QCOMPARE(got.size(), 4);
    for (int i = 0; i < 4; ++i)
        QVERIFY2(std::abs(got.at(i) - quaternion.at(i)) < 1e-12, qPrintable(QString::number(i)));
}

void TestCalc::anglesAgreeWithEigen_data() {
    QTest::addColumn<double>("pitchRange"); // 0: uniform over all rotations; otherwise |pitch| near 90 deg
    QTest::newRow("uniform") << 0.0;
    QTest::newRow("near +-90 deg pitch") << 1e-7;
    // A negative range means pitch exactly ±90 degrees, where roll and yaw are not separable;
    // comparing matrices rather than angles accepts any valid split.
    QTest::newRow("at +-90 deg pitch") << -1.0;
}

void TestCalc::anglesAgreeWithEigen() {
    QFETCH(double, pitchRange);
    // The seed fixes the rows near ±90 degrees; the uniform row draws from Eigen's own source.
    QRandomGenerator random(20240611);
    Node rot(QStringLiteral("rot"), true);
    Node quaternion(QStringLiteral("q"), true);
    for (int n = 0; n < 1000; ++n) {
        Eigen::Quaterniond reference;
        if (pitchRange == 0.0) {
            reference = Eigen::Quaterniond::UnitRandom();
        } else {
            // Odd samples sit near +90 degrees and even ones near -90; with range 1e-7 the offset
            // lies within ±5e-8 rad.
            const double sign = (n % 2) ? 1.0 : -1.0;
            const double offset = pitchRange > 0 ? pitchRange * (random.generateDouble() - 0.5) : 0.0;
            const double pitch = sign * (M_PI / 2 + offset);
            reference = Eigen::Quaterniond(eulerMatrix((random.generateDouble() - 0.5) * 2 * M_PI, pitch,
                                                       (random.generateDouble() - 0.5) * 2 * M_PI));
        }
        setValues(&quaternion, {reference.w(), reference.x(), reference.y(), reference.z()});
        vx::calc::quaternion2Rot(&quaternion, &rot);
        const QList<double> angles = valuesOf(&rot);
        QCOMPARE(angles.size(), 3);
        // Largest entry difference between the matrices, so any angle set giving the same rotation
        // passes.
        const double angleError = (eulerMatrix(angles) - reference.toRotationMatrix()).cwiseAbs().maxCoeff();
        QVERIFY2(angleError < 1e-9,
                 qPrintable(QStringLiteral("rotation %1 off by %2").arg(n).arg(angleError)));

        // And back: the quaternion of the angles is the same rotation (q or -q).
        vx::calc::rot2Quaternion(&rot, &quaternion);
        const QList<double> q = valuesOf(&quaternion);
        const Eigen::Quaterniond back(q.at(0), q.at(1), q.at(2), q.at(3));
        // |back·reference| is 1 exactly when back is reference or its negation, which are the same
        // rotation.
        QVERIFY2(std::abs(std::abs(back.dot(reference)) - 1.0) < 1e-9, qPrintable(QString::number(n)));
    }
}

void TestCalc::frameRoundTrip_data() {
    QTest::addColumn<bool>("quaternion");
    QTest::newRow("euler rot") << false;
    QTest::newRow("quaternion rot") << true;
}

void TestCalc::frameRoundTrip() {
    QFETCH(bool, quaternion);
    QRandomGenerator random(77);
    for (int n = 0; n < 200; ++n) {
        Node a(QStringLiteral("a"));
        Node inverse(QStringLiteral("inv"));
        Node out(QStringLiteral("out"));
        randomFrame(random, &a, quaternion);
        // A composed with its inverse must be the identity frame: zero translation and zero
        // angles. rot comes out as three angles even when a's rot was a quaternion.
        vx::calc::inverseFrame(&a, &inverse);
        QCOMPARE(vx::calc::transformFrame(&a, &inverse, &out), &out);
        const QList<double> trans = valuesOf(out.c(QStringLiteral("trans")));
        const QList<double> rot = valuesOf(out.c(QStringLiteral("rot")));
        QCOMPARE(trans.size(), 3);
        QCOMPARE(rot.size(), 3);
        for (double v : trans + rot)
            QVERIFY2(std::abs(v) < 1e-12, qPrintable(QStringLiteral("frame %1: %2").arg(n).arg(v)));
    }
}

void TestCalc::composeMatchesMatrices() {
    QRandomGenerator random(5);
    Node a(QStringLiteral("a"));
    Node b(QStringLiteral("b"));
    randomFrame(random, &a, false);
    randomFrame(random, &b, false);
    const Eigen::Matrix3d ra = eulerMatrix(valuesOf(a.c(QStringLiteral("rot"))));
    const Eigen::Matrix3d rb = eulerMatrix(valuesOf(b.c(QStringLiteral("rot"))));
    const QList<double> ta = valuesOf(a.c(QStringLiteral("trans")));
    const QList<double> tb = valuesOf(b.c(QStringLiteral("trans")));
    const Eigen::Vector3d expected =
        Eigen::Vector3d(ta[0], ta[1], ta[2]) + ra * Eigen::Vector3d(tb[0], tb[1], tb[2]);

    // Composes into a: t = ta + Ra·tb and R = Ra·Rb.
    vx::calc::transformFrame(&a, &b); // written into a
    const QList<double> t = valuesOf(a.c(QStringLiteral("trans")));
    QVERIFY((Eigen::Vector3d(t[0], t[1], t[2]) - expected).norm() < 1e-12);
    QVERIFY((eulerMatrix(valuesOf(a.c(QStringLiteral("rot")))) - ra * rb).cwiseAbs().maxCoeff() < 1e-12);
}

void TestCalc::quaternionFrameReadAsIs() {
    // Half a turn about z as a quaternion; a turn of pi about z moves (1, 0, 0) to (-1, 0, 0).
    Node a(QStringLiteral("a"));
    Node b(QStringLiteral("b"));
    setValues(vx::createNodeAt(&a, QStringLiteral("trans")), {0, 0, 0});
    setValues(vx::createNodeAt(&a, QStringLiteral("rot")), {0, 0, 0, 1});
    setValues(vx::createNodeAt(&b, QStringLiteral("trans")), {1, 0, 0});
    setValues(vx::createNodeAt(&b, QStringLiteral("rot")), {0, 0, 0});
    vx::calc::transformFrame(&a, &b);
    const QList<double> t = valuesOf(a.c(QStringLiteral("trans")));
    QVERIFY(std::abs(t[0] + 1) < 1e-12 && std::abs(t[1]) < 1e-12 && std::abs(t[2]) < 1e-12);
    // The result is in angle form; yaw may come out as pi or -pi for the same turn, so only its
    // magnitude is checked.
    QCOMPARE(a.c(QStringLiteral("rot"))->cmobjCount(), 3);
    QVERIFY(std::abs(std::abs(a.r(QStringLiteral("rot.#2"))->getDouble()) - M_PI) < 1e-12);
}

void TestCalc::outputNode() {
    Node rot(QStringLiteral("rot"), true);
    Node out(QStringLiteral("out"), true);
    setValues(&rot, {0.1, 0.2, 0.3});
    // out starts with six values, so the counts after each call show its old contents are
    // replaced, not kept or appended to.
    setValues(&out, {9, 9, 9, 9, 9, 9});
    QCOMPARE(vx::calc::rot2Quaternion(&rot, &out), &out);
    QCOMPARE(out.cmobjCount(), 4);
    QCOMPARE(valuesOf(&rot), (QList<double>{0.1, 0.2, 0.3})); // input untouched
    // In place back to angles, which must return 0.1, 0.2, 0.3 within 1e-12.
    QCOMPARE(vx::calc::quaternion2Rot(&out), &out);
    QCOMPARE(out.cmobjCount(), 3);
    const QList<double> back = valuesOf(&out);
    for (int i = 0; i < 3; ++i)
        QVERIFY(std::abs(back.at(i) - (i + 1) * 0.1) < 1e-12);
}

QTEST_GUILESS_MAIN(TestCalc)
#include "tst_vexax_calc.moc"
