// Building a dashboard document of 10 000 points against compiling the same points with the grammar alone
// (the floor), in one run. The parts of the build are timed too, to show what the rest goes to.
#include "BenchTiming.h"
#include "DashboardBench.h"

#include <xcustom/DashboardEditor.h>
#include <xcustom/DashboardWidget.h>
#include <xcustom/Definitions.h>
#include <xcustom/Prompt.h>
#include <xcustom/XCustom.h>

#include <vexa/core/ModuleManager.h>
#include <vexa/zuno/BModule.h>
#include <vexax/Grammar.h>
#include <vexax/MorlanGrammar.h>
#include <vexax/XService.h>

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTextStream>

#include <memory>

using vx::Node;

namespace {

constexpr int Points = 10000;
constexpr int Runs = 5;

QJsonObject pointJson(int i) {
    const double x = 0.0001 * i;
    return QJsonObject{{QStringLiteral("trans"), QJsonArray{x, 0.2, 0.3}},
                       {QStringLiteral("rot"), QJsonArray{0.1, 0.2, 0.3}},
                       {QStringLiteral("near"), QJsonArray{0.1, 0.2, 0.3, 0.4, 0.5, x}},
                       {QStringLiteral("tag"), QStringLiteral("point %1").arg(i)}};
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTextStream out(stdout);

    XCustom plugin;
    DashboardWidget* widget = startDashboard(plugin);
    if (!widget) {
        out << "the dashboard did not come up\n";
        return 1;
    }
    MorlanGrammar grammar;
    vx::grammar::setActiveGrammar(&grammar);
    // The controller's part is not measured: the reload is answered at once, as by a driver in the process.
    XService service;
    service.runToState(zuno::BModule::Init);
    QObject::connect(&service, &XService::support, [](Node* target, const Node*) {
        target->set(nullptr, QStringLiteral("project.reload"), 0, true);
    });
    xcustom::prompt::setHandler([&out](xcustom::prompt::Kind, const QString&, const QString& text) {
        out << "box: " << text << "\n";
        return true;
    });

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.xml"));
    std::unique_ptr<Node> doc = DashboardWidget::newDocument();
    Node* points = doc->r(QStringLiteral("define.point"));
    for (int i = 0; i < Points; ++i)
        points->append(nullptr, QStringLiteral("p%1").arg(i))
            ->importFromJson(nullptr, pointJson(i), true, false);
    if (!vexa::ModuleManager::writeToXmlFile(path, doc.get(), true, false) || !widget->load(path)) {
        out << "cannot open " << path << "\n";
        return 1;
    }
    vexa::m(QStringLiteral("xcustom.dashboard.trigger"))->set(nullptr, QStringLiteral("reload"), path);

    // The floor: the same points, already named and typed, through the grammar into one text.
    Node floorTree(QStringLiteral("points"));
    for (int i = 0; i < Points; ++i) {
        for (const char* kind : {"cart", "joint"}) {
            Node* node = floorTree.append(nullptr, QStringLiteral("p%1%2").arg(i).arg(QLatin1String(kind)));
            node->importFromJson(nullptr, pointJson(i), true, false);
            node->set(nullptr, QStringLiteral("type"), QLatin1String(kind), true);
            node->set(nullptr, QStringLiteral("define.name"),
                      QStringLiteral("p%1_%2").arg(i).arg(QLatin1Char(kind[0] == 'c' ? 'p' : 'j')), true);
        }
    }
    qsizetype floorSize = 0;
    const double floor = bench::timeIt(
        [&] {
            QString text;
            for (Node* node : floorTree.cmobjs())
                text += vx::grammar::compile(node);
            floorSize = text.size();
        },
        Runs);

    bool built = true;
    const double build = bench::timeIt([&] { built = widget->editor()->build(true) && built; }, Runs);
    if (!built) {
        out << "the build failed: " << widget->editor()->lastError() << "\n";
        return 1;
    }

    // Where the rest goes.
    Node* define = vexa::m(QStringLiteral("xcustom.dashboard.define"));
    const double save = bench::timeIt([&] { widget->save(path); }, Runs);
    // The save itself: the file's tree made from the open document, then its XML text.
    const double copy = bench::timeIt(
        [&] {
            std::unique_ptr<Node> file = DashboardWidget::newDocument();
            file->c(QStringLiteral("define"))->copyFrom(nullptr, define, true, false);
        },
        Runs);
    const double xml = bench::timeIt([&] { define->exportToXmlStr(4, true); }, Runs);
    const double checks = bench::timeIt([&] { Definitions::problems(define); }, Runs);
    QString text;
    const double compile = bench::timeIt(
        [&] { text = Definitions::moduleText(define, QStringLiteral("bench"), nullptr, nullptr); }, Runs);
    const QString file = QDir(dir.path()).filePath(QStringLiteral("_xcdef_bench.mod"));
    const double write = bench::timeIt([&] { Definitions::writeFile(file, text, nullptr); }, Runs);

    out << QStringLiteral("build of a document with %1 points, median of %2 runs\n").arg(Points).arg(Runs);
    out << QStringLiteral("  the points through the grammar (floor): %1 ms (%2 characters)\n")
               .arg(floor, 0, 'f', 1)
               .arg(floorSize);
    out << QStringLiteral("  build:                                  %1 ms\n").arg(build, 0, 'f', 1);
    out << QStringLiteral("  ratio: %1 (target <= 3)\n").arg(build / floor, 0, 'f', 2);
    out << QStringLiteral("  of the build: document saved            %1 ms\n").arg(save, 0, 'f', 1);
    out << QStringLiteral("                  (tree copied %1 ms, XML text %2 ms)\n")
               .arg(copy, 0, 'f', 1)
               .arg(xml, 0, 'f', 1);
    out << QStringLiteral("                names and values checked  %1 ms\n").arg(checks, 0, 'f', 1);
    out << QStringLiteral("                names set and compiled    %1 ms\n").arg(compile, 0, 'f', 1);
    out << QStringLiteral("                module written            %1 ms\n").arg(write, 0, 'f', 1);
    xcustom::prompt::setHandler(nullptr);
    vx::grammar::setActiveGrammar(nullptr);
    service.startDetach();
    return 0;
}
