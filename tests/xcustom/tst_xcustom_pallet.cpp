// The pallet: where its slots are, what keeps a calibration from being used, the program its build writes
// as the virtual controller runs it, and the calibration dialog teaching corners from a jogged robot.

#include "JogFixture.h"

#include <xcustom/BlockContext.h>
#include <xcustom/CalibrationDialog.h>
#include <xcustom/DashboardScene.h>
#include <xcustom/PalletModule.h>
#include <xcustom/PalletPattern.h>
#include <xcustom/PalletView.h>

#include <vexa/sim/RobotModel.h>
#include <vexax/Grammar.h>
#include <vexax/MorlanGrammar.h>

#include <QDoubleSpinBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>

#include <cmath>

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr int MotionTimeoutMs = 90000;
/// The arm's inverse is solved numerically: a straight motion ends within micrometres of its target.
constexpr double ArrivalTolerance = 1e-5;

Eigen::Vector3d degreesDirection(double degrees) {
    return {std::cos(degrees * Pi / 180.0), std::sin(degrees * Pi / 180.0), 0.0};
}

/// A pallet of \a rows x \a columns x \a layers whose first row runs along \a along and first column along
/// \a across (steps between slots), from \a origin; the far corner where they close.
PalletPattern laidOut(int rows, int columns, int layers, const Eigen::Vector3d& origin,
                      const Eigen::Vector3d& along, const Eigen::Vector3d& across) {
    PalletPattern p;
    p.rows = rows;
    p.columns = columns;
    p.layers = layers;
    p.layerHeight = 0.05;
    p.approach = 0.1;
    p.corner[PalletPattern::Origin] = origin;
    p.corner[PalletPattern::RowEnd] = origin + (columns - 1) * along;
    p.corner[PalletPattern::ColumnEnd] = origin + (rows - 1) * across;
    p.corner[PalletPattern::Check] = origin + (columns - 1) * along + (rows - 1) * across;
    for (bool& t : p.taught)
        t = true;
    p.near = {0, 0.3, 0.5, 0, 0.6, 0};
    return p;
}

Eigen::Vector3d transOf(const QJsonValue& posture) {
    const QJsonArray t = posture.toObject().value(QStringLiteral("trans")).toArray();
    return {t.at(0).toDouble(), t.at(1).toDouble(), t.at(2).toDouble()};
}

} // namespace

class TestXCustomPallet : public QObject {
    Q_OBJECT
private slots:
    void slotPositions_data();
    void slotPositions();
    void storedAsCalibrated();
    void problems_data();
    void problems();
    void topViewMarksTheNextSlot();
    void builtProgramVisitsEverySlotInOrder();
    void calibrationTeachesFromTheJoggedRobot();
    void resetSetsTheControllersCounter();
};

void TestXCustomPallet::slotPositions_data() {
    QTest::addColumn<QString>("order");
    QTest::addColumn<double>("rowAngle"); // degrees of the first row from the base's X
    QTest::addColumn<double>("columnAngle");
    QTest::addColumn<int>("slot");
    QTest::addColumn<double>("x"); // millimetres, worked out by hand
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("z");
    // 2 rows x 3 columns x 2 layers from (500, 0, 200), 60 mm along a row, 80 mm down a column.
    // Turned by 30 degrees: u = (0.866025, 0.5), v = (-0.5, 0.866025).
    QTest::newRow("rotated, first slot") << "row" << 30.0 << 120.0 << 1 << 500.0 << 0.0 << 200.0;
    QTest::newRow("rotated, row first: second row") // row 2, column 2: 60 u + 80 v
        << "row" << 30.0 << 120.0 << 5 << 511.961524 << 99.282032 << 200.0;
    QTest::newRow("rotated, second layer") // row 1, column 3, layer 2: 120 u + 50 z
        << "row" << 30.0 << 120.0 << 9 << 603.923048 << 60.0 << 250.0;
    QTest::newRow("rotated, column first") // slot 2 is row 2, column 1: 80 v
        << "column" << 30.0 << 120.0 << 2 << 460.0 << 69.282032 << 200.0;
    // Skewed by 1.5 degrees: the column runs at 88.5 degrees, v = (0.0261769, 0.9996573).
    QTest::newRow("skewed, end of the first column") // row 2, column 1: 80 v
        << "row" << 0.0 << 88.5 << 4 << 502.094156 << 79.972586 << 200.0;
    QTest::newRow("skewed, last slot") // row 2, column 3, layer 2: 120 u + 80 v + 50 z
        << "row" << 0.0 << 88.5 << 12 << 622.094156 << 79.972586 << 250.0;
}

void TestXCustomPallet::slotPositions() {
    QFETCH(QString, order);
    QFETCH(double, rowAngle);
    QFETCH(double, columnAngle);
    QFETCH(int, slot);
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(double, z);
    PalletPattern p = laidOut(2, 3, 2, {0.5, 0.0, 0.2}, 0.06 * degreesDirection(rowAngle),
                              0.08 * degreesDirection(columnAngle));
    p.order =
        order == QLatin1String("column") ? PalletPattern::Order::ColumnFirst : PalletPattern::Order::RowFirst;
    QVERIFY2(p.problems().isEmpty(), qPrintable(p.problems().join(' ')));
    const Eigen::Vector3d at = p.position(slot) * 1000.0;
    QVERIFY2(
        (at - Eigen::Vector3d(x, y, z)).norm() < 1e-5,
        qPrintable(
            QStringLiteral("%1 %2 %3").arg(at.x(), 0, 'f', 6).arg(at.y(), 0, 'f', 6).arg(at.z(), 0, 'f', 6)));
    QCOMPARE(p.slotNumber(p.slotAt(slot)), slot);
}

void TestXCustomPallet::storedAsCalibrated() {
    PalletPattern p = laidOut(3, 2, 2, {0.4, -0.1, 0.3}, {0.0, 0.07, 0.0}, {0.09, 0.0, 0.0});
    p.order = PalletPattern::Order::ColumnFirst;
    p.rotation = {0.1, 0.2, 0.3};
    vx::Node param(QStringLiteral("param"));
    p.store(&param, nullptr);
    const PalletPattern back = PalletPattern::fromParam(&param);
    QCOMPARE(back.rows, 3);
    QCOMPARE(back.layers, 2);
    QVERIFY(back.order == PalletPattern::Order::ColumnFirst);
    for (int i = 0; i < PalletPattern::CornerCount; ++i)
        QCOMPARE(back.corner[i], p.corner[i]); // exactly: nothing rounded on the way
    QCOMPARE(back.rotation, p.rotation);
    QCOMPARE(back.near, p.near);
}

void TestXCustomPallet::problems_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("words");
    QTest::newRow("not square") << "skew"
                                << "not square";
    QTest::newRow("far corner off") << "far corner"
                                    << "far corner lies 10.0 mm";
    QTest::newRow("corner not taught") << "untaught"
                                       << "Teach the end of the first column.";
    QTest::newRow("row end on the origin") << "same point"
                                           << "end of the first row is where the origin is";
    QTest::newRow("layers without height") << "no height"
                                           << "layer height";
    QTest::newRow("an infinite layer height") << "infinite height"
                                              << "layer height";
    QTest::newRow("too many rows") << "rows"
                                   << "between 1 and 50";
}

void TestXCustomPallet::problems() {
    QFETCH(QString, fault);
    QFETCH(QString, words);
    PalletPattern p = laidOut(2, 3, 2, {0.5, 0.0, 0.2}, {0.06, 0, 0}, {0, 0.08, 0});
    QVERIFY(p.problems().isEmpty());
    if (fault == QLatin1String("skew"))
        p = laidOut(2, 3, 2, {0.5, 0.0, 0.2}, {0.06, 0, 0}, 0.08 * degreesDirection(85.0));
    else if (fault == QLatin1String("far corner"))
        p.corner[PalletPattern::Check] += Eigen::Vector3d(0, 0, 0.01);
    else if (fault == QLatin1String("untaught"))
        p.taught[PalletPattern::ColumnEnd] = false;
    else if (fault == QLatin1String("same point"))
        p.corner[PalletPattern::RowEnd] = p.corner[PalletPattern::Origin];
    else if (fault == QLatin1String("no height"))
        p.layerHeight = 0;
    else if (fault == QLatin1String("infinite height"))
        p.layerHeight = std::numeric_limits<double>::infinity();
    else if (fault == QLatin1String("rows"))
        p.rows = 51;
    const QString found = p.problems().join(' ');
    QVERIFY2(found.contains(words), qPrintable(found));
    QString error;
    QVERIFY(p.programText(QStringLiteral("pal"), &error).isEmpty());
    QVERIFY(!error.isEmpty());
}

void TestXCustomPallet::topViewMarksTheNextSlot() {
    PalletView view;
    view.resize(300, 220);
    const PalletPattern p = laidOut(2, 3, 2, {0.5, 0.0, 0.2}, {0.06, 0, 0}, {0, 0.08, 0});
    view.setPattern(p);
    view.setNextSlot(8); // second layer, first row, second column
    QCOMPARE(view.layer(), 1);
    const QImage image = view.grab().toImage();
    QList<QRectF> cells;
    for (int r = 0; r < p.rows; ++r) {
        for (int c = 0; c < p.columns; ++c) {
            const QRectF cell = view.cellRect(r, c);
            QVERIFY(QRectF(view.rect()).contains(cell));
            for (const QRectF& other : qAsConst(cells))
                QVERIFY(!other.intersects(cell));
            cells.append(cell);
            // Away from the number in the middle.
            const QPoint inside =
                (cell.topLeft() + QPointF(cell.width() * 0.2, cell.height() * 0.8)).toPoint();
            const int k = p.slotNumber({r, c, 1});
            const QRgb expected = k < 8    ? PalletView::FilledColour
                                  : k == 8 ? PalletView::NextColour
                                           : PalletView::EmptyColour;
            QCOMPARE(QColor(image.pixel(inside)).name(), QColor(expected).name());
        }
    }
}

void TestXCustomPallet::builtProgramVisitsEverySlotInOrder() {
    // The language the virtual controller reads, as the shipped profile chooses it.
    MorlanGrammar grammar;
    vx::grammar::setActiveGrammar(&grammar);
    vsim::RobotModel model;
    model.setStepInterval(2);
    // The origin where the robot stands, its orientation as taught there; the pallet turned by 20 degrees.
    const QJsonObject posture = model.data(QStringLiteral("sys.posture")).toObject();
    PalletPattern p =
        laidOut(2, 3, 2, transOf(posture), 0.05 * degreesDirection(20.0), 0.06 * degreesDirection(110.0));
    const QJsonArray rot = posture.value(QStringLiteral("rot")).toArray();
    p.rotation = {rot.at(0).toDouble(), rot.at(1).toDouble(), rot.at(2).toDouble()};

    vx::Node entry(QStringLiteral("item"));
    entry.set(nullptr, QStringLiteral("key"), QStringLiteral("pallet"), true);
    entry.set(nullptr, QStringLiteral("param.name"), QStringLiteral("pal"), true);
    p.store(entry.c(QStringLiteral("param")), nullptr);
    QString error;
    const QString text = PalletModule::programText(&entry, &error);
    QVERIFY2(!text.isEmpty(), qPrintable(error));

    QTemporaryDir dir;
    QFile module(dir.filePath(QStringLiteral("pallets.mod")));
    QVERIFY(module.open(QIODevice::WriteOnly));
    module.write(("MODULE pallets\n" + text + "ENDMODULE").toUtf8());
    module.close();
    model.setOwnProject(dir.path());
    QCOMPARE(model.command(QStringLiteral("project.reload"), QJsonValue()).toInt(), 0);
    QCOMPARE(model
                 .command(QStringLiteral("project.pp.routine"),
                          QJsonObject{{"path", module.fileName()}, {"func", "pal_fill"}})
                 .toInt(),
             0);
    // The count goes on once the part is placed and the gripper is back above the slot.
    QList<Eigen::Vector3d> above;
    connect(&model, &vsim::RobotModel::dataChanged, this, [&](const QString& key) {
        const QString k = model.project().variables().value("pal_k").value("value").toString();
        if (key == QLatin1String("data.var") && k != QLatin1String("1"))
            above.append(transOf(model.data(QStringLiteral("sys.posture"))));
        else if (key == QLatin1String("data.var") && above.size() == p.slotCount() - 1)
            above.append(transOf(model.data(QStringLiteral("sys.posture")))); // the last one starts over at 1
    });
    QCOMPARE(model.command(QStringLiteral("project.start"), QJsonValue()).toInt(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(model.data(QStringLiteral("sys.state")).toString() == QLatin1String("idle"),
                             MotionTimeoutMs);
    QCOMPARE(above.size(), p.slotCount());
    for (int k = 1; k <= p.slotCount(); ++k) {
        const Eigen::Vector3d expected = p.position(k) + p.up() * p.approach;
        QVERIFY2((above.at(k - 1) - expected).norm() < ArrivalTolerance, qPrintable(p.describe(k)));
    }
    QCOMPARE(model.project().variables().value("pal_k").value("value").toString(), QStringLiteral("1"));
    vx::grammar::setActiveGrammar(nullptr);
}

void TestXCustomPallet::calibrationTeachesFromTheJoggedRobot() {
    // The client goes with the test (its owner outlives the controller): the next test makes its own.
    QObject owner;
    fixture::JogController controller;
    QVERIFY(controller.start(&owner));
    controller.ready(this);
    auto jog = [&](const char* axis, int direction) {
        const QList<double> before = controller.joints(this);
        controller.service->command(this, QStringLiteral("jog.start"),
                                    QVariantMap{{"mode", "cart"},
                                                {"axis", axis},
                                                {"dir", direction},
                                                {"frame", "base"},
                                                {"step", 10.0},
                                                {"speed", 100}});
        // The step has ended when the robot has moved and then stands still (either controller kind).
        if (!QTest::qWaitFor([&] { return controller.joints(this) != before; }))
            return false;
        return QTest::qWaitFor([&] {
            const QList<double> now = controller.joints(this);
            QTest::qWait(150);
            return controller.joints(this) == now;
        });
    };

    vx::Node entry(QStringLiteral("item"));
    entry.set(nullptr, QStringLiteral("key"), QStringLiteral("pallet"), true);
    entry.set(nullptr, QStringLiteral("param.name"), QStringLiteral("pal"), true);
    // The dialog goes away by itself once it stored the pattern, as in the window.
    QPointer<CalibrationDialog> dialog = new CalibrationDialog(&entry, controller.service);
    dialog->findChild<QSpinBox*>(QStringLiteral("spnRows"))->setValue(2);
    dialog->findChild<QSpinBox*>(QStringLiteral("spnColumns"))->setValue(2);
    dialog->findChild<QSpinBox*>(QStringLiteral("spnLayers"))->setValue(1);
    dialog->findChild<QDoubleSpinBox*>(QStringLiteral("dspnApproach"))->setValue(100.0);
    dialog->show();
    QVERIFY(dialog->problemText().contains(QStringLiteral("Teach the origin.")));

    // Teaching reads the posture without holding the window: the corner is taken once the answer is in.
    auto teach = [dialog](PalletPattern::Corner corner) {
        dialog->teach(corner);
        return QTest::qWaitFor([dialog] { return !dialog->isWaiting(); }, 5000) &&
               dialog->pattern().taught[corner];
    };
    // Origin, 10 mm along X to the end of the row, 10 mm along Y to the far corner, back along X.
    QVERIFY(teach(PalletPattern::Origin));
    QVERIFY(jog("X", 1));
    QVERIFY(teach(PalletPattern::RowEnd));
    QVERIFY(jog("Y", 1));
    QVERIFY(teach(PalletPattern::Check));
    QVERIFY(jog("X", -1));
    QVERIFY(teach(PalletPattern::ColumnEnd));
    QVERIFY2(dialog->problemText().isEmpty(), qPrintable(dialog->problemText()));
    const PalletPattern taught = dialog->pattern();
    QVERIFY((taught.columnStep() - Eigen::Vector3d(0.01, 0, 0)).norm() < ArrivalTolerance);
    QVERIFY((taught.rowStep() - Eigen::Vector3d(0, 0.01, 0)).norm() < ArrivalTolerance);

    // Two metres above the pallet is beyond the arm: refused with the reason, nothing stored.
    dialog->findChild<QDoubleSpinBox*>(QStringLiteral("dspnApproach"))->setValue(2000.0);
    dialog->work();
    QTRY_VERIFY(!dialog->isWaiting());
    QVERIFY2(dialog->problemText().contains(QStringLiteral("cannot reach the approach above slot 1")),
             qPrintable(dialog->problemText()));
    QVERIFY(dialog->isVisible());
    QVERIFY(entry.r(QStringLiteral("param.corners"))->isEmptyMobj());

    dialog->findChild<QDoubleSpinBox*>(QStringLiteral("dspnApproach"))->setValue(50.0);
    dialog->work();
    QTRY_VERIFY(!dialog || !dialog->isWaiting());
    QVERIFY2(!dialog || !dialog->isVisible(), qPrintable(dialog ? dialog->problemText() : QString()));
    const PalletPattern stored = PalletPattern::fromParam(entry.c(QStringLiteral("param")));
    QCOMPARE(stored.corner[PalletPattern::Check], taught.corner[PalletPattern::Check]);
    QCOMPARE(stored.approach, 0.05);
    delete dialog.data();
}

void TestXCustomPallet::resetSetsTheControllersCounter() {
    QObject owner;
    fixture::JogController controller;
    QFile module(controller.dir.filePath(QStringLiteral("cell.mod")));
    QVERIFY(module.open(QIODevice::WriteOnly));
    module.write("MODULE cell\nGLOBAL VAR int pal_k = 5\nENDMODULE\n");
    module.close();
    // The folder is the project: the controller program is given it, the in-process driver takes its
    // working folder.
    QDir::setCurrent(controller.dir.path());
    QVERIFY(controller.start(&owner));
    controller.service->command(this, QStringLiteral("project.reload"), QVariant());
    auto counter = [&] {
        return controller.service->get(this, QStringLiteral("data.var"), QStringLiteral("pal_k"))
            ->c(QStringLiteral("value"))
            ->getString();
    };
    QCOMPARE(counter(), QStringLiteral("5"));

    vx::Node entry(QStringLiteral("item"));
    entry.set(nullptr, QStringLiteral("key"), QStringLiteral("pallet"), true);
    entry.set(nullptr, QStringLiteral("param.name"), QStringLiteral("pal"), true);
    // On a page whose blocks reach the controller through its client.
    BlockContext blocks;
    blocks.setServiceSource([&controller] { return controller.service; });
    DashboardScene page(nullptr, &blocks, nullptr);
    PalletModule block(&entry);
    page.addItem(&block);
    int outcome = -1;
    auto reset = [&] {
        outcome = -1;
        block.resetCounter([&](bool ok) { outcome = ok; });
        QVERIFY(block.isBusy());
        QTRY_VERIFY_WITH_TIMEOUT(outcome >= 0, 5000);
        QVERIFY(!block.isBusy());
    };
    reset();
    QCOMPARE(outcome, 1);
    QCOMPARE(counter(), QStringLiteral("1"));
    QTest::qWait(50);
    QCOMPARE(block.nextSlot(), 1);
    // A pallet the controller has not been given (not built yet): refused, the count not made up.
    entry.set(nullptr, QStringLiteral("param.name"), QStringLiteral("other"), true);
    reset();
    QCOMPARE(outcome, 0);
}

QTEST_MAIN(TestXCustomPallet)
#include "tst_xcustom_pallet.moc"
