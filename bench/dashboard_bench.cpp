// Opening a dashboard document of 100 pages x 50 blocks, offscreen, against reading the same file into a free
// tree without views (the floor), in one run. The parts of the load are timed too, to show what the rest goes
// to.
#include "BenchTiming.h"
#include "DashboardBench.h"

#include <xcustom/DashboardScene.h>
#include <xcustom/DashboardWidget.h>
#include <xcustom/XCustom.h>

#include <vexa/core/ModuleManager.h>
#include <vexa/zuno/BModule.h>

#include <QApplication>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTextStream>

#include <memory>

using vx::Node;

namespace {

constexpr int Pages = 100;
constexpr int Blocks = 50;
constexpr int Runs = 5;

/// Blocks of the kinds a cell uses, with their parameters, so each item reads real templates.
std::unique_ptr<Node> makeDocument() {
    const QStringList kinds{QStringLiteral("move"), QStringLiteral("io"), QStringLiteral("var"),
                            QStringLiteral("comment"), QStringLiteral("testrun")};
    std::unique_ptr<Node> doc = DashboardDocument::newDocument();
    Node* pages = doc->c(QStringLiteral("pages"));
    for (int p = 0; p < Pages; ++p) {
        Node* page = pages->append(nullptr, QString());
        page->set(nullptr, QStringLiteral("title"), QStringLiteral("page %1").arg(p), true);
        page->insert(nullptr, QStringLiteral("modules"), true);
        Node* modules = page->c(QStringLiteral("modules"));
        for (int b = 0; b < Blocks; ++b) {
            const QString kind = kinds.at(b % kinds.size());
            Node* entry = modules->append(nullptr, QString());
            entry->set(nullptr, QStringLiteral("key"), kind, true);
            entry->set(nullptr, QStringLiteral("tag"), QStringLiteral("block %1.%2").arg(p).arg(b), true);
            entry->insert(nullptr, QStringLiteral("param"));
            entry->c(QStringLiteral("param"))
                ->copyFrom(
                    nullptr,
                    vexa::m(QStringLiteral("xcustom.default.template"))->r(kind + QStringLiteral(".param")),
                    true, false);
        }
    }
    return doc;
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

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.xml"));
    if (!vexa::ModuleManager::writeToXmlFile(path, makeDocument().get(), true, false)) {
        out << "cannot write " << path << "\n";
        return 1;
    }

    // The floor: the file into a free tree, nothing watching it.
    const double floor = bench::timeIt(
        [&] {
            Node scratch(QStringLiteral("xc_file_node"));
            vexa::ModuleManager::readFromXmlFile(nullptr, &scratch, path);
        },
        Runs);

    bool loaded = true;
    const double load = bench::timeIt([&] { loaded = widget->document()->open(path) && loaded; }, Runs);
    if (!loaded || widget->pageStack()->count() != Pages) {
        out << "the document did not open\n";
        return 1;
    }

    // Where the rest goes: the blocks of every page made again (items, their watchers, button layout) ...
    const double items = bench::timeIt(
        [&] {
            for (int i = 0; i < widget->pageStack()->count(); ++i)
                widget->scene(i)->reloadAll();
        },
        Runs);
    // ... of which the event loop's turns between blocks ...
    const double turns = bench::timeIt(
        [&] {
            for (int i = 0; i < Pages * Blocks; ++i)
                QCoreApplication::processEvents();
        },
        Runs);
    // ... and the open document's pages cleared and taken over with their views and scenes.
    const double pages = load - items;

    out << QStringLiteral("dashboard document, %1 pages x %2 blocks, offscreen, median of %3 runs\n")
               .arg(Pages)
               .arg(Blocks)
               .arg(Runs);
    out << QStringLiteral("  file into a free tree (floor):          %1 ms\n").arg(floor, 0, 'f', 1);
    out << QStringLiteral("  load into the dashboard:                %1 ms\n").arg(load, 0, 'f', 1);
    out << QStringLiteral("  ratio: %1 (target <= 10)\n").arg(load / floor, 0, 'f', 2);
    out << QStringLiteral("  of the load: blocks made and placed     %1 ms (event loop turns %2 ms)\n")
               .arg(items, 0, 'f', 1)
               .arg(turns, 0, 'f', 1);
    out << QStringLiteral("               file, pages, views, scenes %1 ms\n").arg(pages, 0, 'f', 1);
    return 0;
}
