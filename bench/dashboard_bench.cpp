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
#include <QElapsedTimer>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTextStream>

#include <memory>

using vx::Node;

namespace {

constexpr int Pages = 100;
constexpr int Blocks = 50;
constexpr int Runs = 5;
constexpr int Pairs = 7;

/// Blocks of the kinds a cell uses, with their parameters, so each item reads real templates.
std::unique_ptr<Node> makeDocument(int pageCount = Pages) {
    const QStringList kinds{QStringLiteral("move"), QStringLiteral("io"), QStringLiteral("var"),
                            QStringLiteral("comment"), QStringLiteral("testrun")};
    std::unique_ptr<Node> doc = DashboardDocument::newDocument();
    Node* pages = doc->c(QStringLiteral("pages"));
    for (int p = 0; p < pageCount; ++p) {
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

    // The floor: the file into a free tree, nothing watching it. The load: the same file opened by the
    // dashboard, the page shown made. Timed in alternation, so both see the same machine.
    QElapsedTimer clock;
    clock.start();
    const auto wall = [&clock] { return double(clock.nsecsElapsed()) / 1e6; };
    bool loaded = true;
    const bench::SideBySide load =
        bench::sideBySide([&] { loaded = widget->document()->open(path) && loaded; },
                          [&] {
                              Node scratch(QStringLiteral("xc_file_node"));
                              vexa::ModuleManager::readFromXmlFile(nullptr, &scratch, path);
                          },
                          Pairs, wall);
    if (!loaded || widget->pageStack()->count() != Pages) {
        out << "the document did not open\n";
        return 1;
    }

    // Where the load's time goes: the shown page's blocks made and placed ...
    const double shown = bench::timeIt([&] { widget->currentScene()->reloadAll(); }, Runs);
    // ... and, for comparison, what making every page's blocks at the opening would cost.
    const double every = bench::timeIt(
        [&] {
            for (int i = 0; i < widget->pageStack()->count(); ++i)
                widget->scene(i)->reloadAll();
        },
        Runs);

    out << QStringLiteral("dashboard document, %1 pages x %2 blocks, offscreen, %3 pairs in alternation\n")
               .arg(Pages)
               .arg(Blocks)
               .arg(Pairs);
    out << QStringLiteral("  file into a free tree (floor), median:   %1 ms\n").arg(load.base, 0, 'f', 1);
    out << QStringLiteral("  opened by the dashboard, median:         %1 ms\n").arg(load.ours, 0, 'f', 1);
    out << QStringLiteral("  ratio min / median / max: %1 / %2 / %3 (limit <= 3)\n")
               .arg(load.minRatio, 0, 'f', 2)
               .arg(load.ratio, 0, 'f', 2)
               .arg(load.maxRatio, 0, 'f', 2);
    out << QStringLiteral("  of the opening: the shown page's blocks made and placed %1 ms\n")
               .arg(shown, 0, 'f', 1);
    out << QStringLiteral(
               "                  the rest (file read, pages moved in, a place for each view) %1 ms\n")
               .arg(load.ours - shown, 0, 'f', 1);
    out << QStringLiteral(
               "  not at the opening: every page's blocks made %1 ms (each page's when it is first "
               "shown)\n")
               .arg(every, 0, 'f', 1);

    // Growth: the opening's time per page at a sixteenth, a quarter and all of the pages.
    out << QStringLiteral("  growth (opening time per page, median of %1):").arg(Runs);
    double first = 0;
    double last = 0;
    for (const int count : {Pages / 16, Pages / 4, Pages}) {
        const QString file = dir.filePath(QStringLiteral("growth%1.xml").arg(count));
        if (!vexa::ModuleManager::writeToXmlFile(file, makeDocument(count).get(), true, false) ||
            !widget->document()->open(file)) {
            out << "\ncannot open " << file << "\n";
            return 1;
        }
        const double perPage = bench::timeIt([&] { widget->document()->open(file); }, Runs) / count;
        if (first == 0)
            first = perPage;
        last = perPage;
        out << QStringLiteral(" %1 pages %2 ms").arg(count).arg(perPage, 0, 'f', 3);
    }
    out << QStringLiteral("; 16x per page / 1x per page = %1\n").arg(last / first, 0, 'f', 2);
    return 0;
}
