// The window never freezes for the controller: with every answer three seconds late, the longest time the
// event loop does not turn while an operator refreshes a posture, switches a signal, builds, steps a
// variable, sets the program pointer, starts a test run and prepares a move-to.

#include "EditingFixture.h"
#include "JogFixture.h"

#include <xcustom/BaseUniqueDialog.h>
#include <xcustom/IoModule.h>
#include <xcustom/MoveToDialog.h>
#include <xcustom/PPSetModule.h>
#include <xcustom/RefreshPostureDialog.h>
#include <xcustom/TestRunModule.h>
#include <xcustom/VarModule.h>

#include <StallMeter.h>

#include <vexa/core/Translator.h>
#include <vexax/Grammar.h>
#include <vexax/MorlanGrammar.h>

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>

#include <functional>

using vx::Node;

namespace {

constexpr int AnswerDelayMs = 3000;
/// The longest the window may stand still for the controller.
constexpr qint64 MaxStallMs = 100;
/// How long an action may take with every answer late: a few answers one after another.
constexpr int ActionMs = 20000;

Node* entryOn(Node* modules, const QString& key, const QJsonObject& param) {
    Node* entry = modules->append(nullptr, QString());
    entry->set(nullptr, QStringLiteral("key"), key, true);
    entry->insert(nullptr, QStringLiteral("param"));
    entry->c(QStringLiteral("param"))->importFromJson(nullptr, param);
    return entry;
}

} // namespace

class TestXCustomStall : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void windowKeepsTurning_data();
    void windowKeepsTurning();

private:
    BaseModule* blockOf(const QString& key) const;

    QObject m_owner;
    MorlanGrammar m_grammar; // the controller's program language, as the profile chooses it
    fixture::JogController m_controller;
};

void TestXCustomStall::initTestCase() {
    vexa::translator().setLanguage(QStringLiteral("en"));
    QVERIFY(fixture::widget());
    vx::grammar::setActiveGrammar(&m_grammar);
    QFile module(m_controller.dir.filePath(QStringLiteral("cell.mod")));
    QVERIFY(module.open(QIODevice::WriteOnly));
    module.write("MODULE cell\nGLOBAL VAR int parts = 7\nPROC main()\nENDPROC\nENDMODULE\n");
    module.close();
    m_controller.arguments = QStringList{QStringLiteral("--answer-delay"), QString::number(AnswerDelayMs)};
    QVERIFY(m_controller.start(&m_owner));
    // Late answers are still answers: the client waits for them longer than they take.
    m_controller.service->mobj()->set(nullptr, QStringLiteral("timeout"), 2 * AnswerDelayMs);

    // A page of the blocks an operator presses, and a point to move to, in the controller's project folder.
    std::unique_ptr<Node> doc = fixture::document(1, 0);
    Node* modules = doc->r(QStringLiteral("pages.#0.modules"));
    entryOn(modules, QStringLiteral("io"), {{QStringLiteral("name"), QStringLiteral("do1")}});
    entryOn(modules, QStringLiteral("var"),
            {{QStringLiteral("name"), QStringLiteral("parts")}, {QStringLiteral("step"), 1}});
    entryOn(modules, QStringLiteral("ppset"), {{QStringLiteral("type"), QStringLiteral("Main")}});
    entryOn(modules, QStringLiteral("testrun"), {});
    Node* point = vx::createNodeAt(doc->c(QStringLiteral("define")), QStringLiteral("point.p0"));
    point->importFromJson(nullptr, QJsonDocument::fromJson(R"({"type":"j","trans":[0.5,0,0.6],"rot":[0,0,0],
                                                             "conf":[0,0,0,0],"near":[0,0,0,0,0,0]})")
                                       .object());
    QVERIFY(fixture::open(doc.get(), m_controller.dir.filePath(QStringLiteral("cell.xml"))));
}

void TestXCustomStall::cleanupTestCase() {
    delete BaseUniqueDialog::current();
    vx::grammar::setActiveGrammar(nullptr);
}

BaseModule* TestXCustomStall::blockOf(const QString& key) const {
    for (Node* entry : fixture::modulesOf(0)->cmobjs())
        if (entry->c(QStringLiteral("key"))->getString() == key)
            return DashboardScene::itemOf(entry);
    return nullptr;
}

void TestXCustomStall::windowKeepsTurning_data() {
    QTest::addColumn<QString>("action");
    for (const char* action :
         {"posture refresh", "IO toggle", "build", "variable step", "program pointer", "test run", "move-to"})
        QTest::newRow(action) << QString::fromLatin1(action);
}

void TestXCustomStall::windowKeepsTurning() {
    QFETCH(QString, action);
    // What the operator does, and when it is done: the answer has come and the control is free again.
    std::function<bool()> done;
    QPointer<QDialog> dialog;
    auto press = [this, &done](const QString& key, int button) {
        BaseModule* block = blockOf(key);
        QVERIFY(block);
        done = [block] { return !block->isBusy(); };
        block->buttonNode(button)->c(QStringLiteral("clicked"))->trigger(nullptr);
        QVERIFY(block->isBusy());
    };

    StallMeter meter;
    QElapsedTimer took;
    took.start();
    if (action == QLatin1String("posture refresh")) {
        auto* refresh =
            new RefreshPostureDialog(false, QString(), fixture::context()->service(), fixture::widget());
        refresh->show();
        dialog = refresh;
        done = [refresh] { return !refresh->isWaiting(); };
    } else if (action == QLatin1String("IO toggle")) {
        press(QStringLiteral("io"), 0);
    } else if (action == QLatin1String("build")) {
        fixture::dash()->r(QStringLiteral("trigger.file.build"))->trigger(nullptr);
        done = [] { return !fixture::widget()->document()->isBuilding(); };
    } else if (action == QLatin1String("variable step")) {
        press(QStringLiteral("var"), 1);
    } else if (action == QLatin1String("program pointer")) {
        press(QStringLiteral("ppset"), 0);
    } else if (action == QLatin1String("test run")) {
        press(QStringLiteral("testrun"), 0);
    } else {
        Node param(QStringLiteral("param"));
        param.set(nullptr, QStringLiteral("type"), QStringLiteral("j"), true);
        auto* moveTo = new MoveToDialog(&param, QStringLiteral("p0"), fixture::context()->service(),
                                        fixture::documentPath(), fixture::widget());
        moveTo->show();
        moveTo->confirmMotion();
        dialog = moveTo;
        done = [moveTo] { return !moveTo->isPreparing(); };
    }
    if (QTest::currentTestFailed())
        return;
    const qint64 returnedMs = took.elapsed();
    QVERIFY2(QTest::qWaitFor(done, ActionMs), qPrintable(action + QStringLiteral(" never finished")));
    // The answers really were late: the action waited for them, the window did not. (The controller's
    // timers may fire a few per cent early.)
    QVERIFY2(took.elapsed() >= AnswerDelayMs * 9 / 10, qPrintable(QString::number(took.elapsed())));
    QVERIFY2(fixture::widget()->notice().isEmpty(), qPrintable(fixture::widget()->notice()));
    qInfo("%s: done after %lld ms, the call returned after %lld ms, longest stall %.1f ms",
          qPrintable(action), took.elapsed(), returnedMs, meter.worstMs());
    QVERIFY2(meter.worstMs() <= MaxStallMs, qPrintable(QStringLiteral("%1 ms").arg(meter.worstMs())));
    delete dialog.data();
}

QTEST_MAIN(TestXCustomStall)
#include "tst_xcustom_stall.moc"
