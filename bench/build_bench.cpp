// Building a dashboard document of 10 000 points against compiling the same points with the grammar alone
// (the floor), in one run: the two alternate, and the figure is the ratio of each pair, min / median / max,
// on the wall clock and in the CPU time of the thread. The parts of the build are timed too, to show what
// the rest goes to. With --ir the bench runs itself once more under callgrind and compares the instructions
// of one build and one floor, which the load of a shared machine does not move.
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
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define VEXA_CALLGRIND 1
#endif

using vx::Node;

namespace {

constexpr int Points = 10000;
constexpr int Runs = 7;
constexpr double Limit = 2.0;
const char* const InstructionsOption = "--ir";
const char* const CountedChildOption = "--counted";

QJsonObject pointJson(int i) {
    const double x = 0.0001 * i;
    return QJsonObject{{QStringLiteral("trans"), QJsonArray{x, 0.2, 0.3}},
                       {QStringLiteral("rot"), QJsonArray{0.1, 0.2, 0.3}},
                       {QStringLiteral("near"), QJsonArray{0.1, 0.2, 0.3, 0.4, 0.5, x}},
                       {QStringLiteral("tag"), QStringLiteral("point %1").arg(i)}};
}

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double wallMs() {
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return double(clock.nsecsElapsed()) / 1e6;
}

// Medians of both sides and the ratios of the pairs, as bench::sideBySide() gives them.
bench::SideBySide pairRatios(const std::vector<double>& ours, const std::vector<double>& base) {
    bench::SideBySide r;
    std::vector<double> ratios;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        if (base[i] > 0)
            ratios.push_back(ours[i] / base[i]);
    }
    r.ours = bench::median(ours);
    r.base = bench::median(base);
    r.ratio = bench::median(ratios);
    if (!ratios.empty()) {
        r.minRatio = *std::min_element(ratios.begin(), ratios.end());
        r.maxRatio = *std::max_element(ratios.begin(), ratios.end());
    }
    return r;
}

QString ratioLine(const char* clock, const bench::SideBySide& r) {
    return QStringLiteral("  %1 build %2 ms vs floor %3 ms: ratio %4 / %5 / %6 (min / median / max, limit <= "
                          "%7) %8\n")
        .arg(QLatin1String(clock), -6)
        .arg(r.ours, 0, 'f', 1)
        .arg(r.base, 0, 'f', 1)
        .arg(r.minRatio, 0, 'f', 2)
        .arg(r.ratio, 0, 'f', 2)
        .arg(r.maxRatio, 0, 'f', 2)
        .arg(Limit, 0, 'f', 1)
        .arg(r.ratio <= Limit ? QStringLiteral("met") : QStringLiteral("NOT MET"));
}

// Runs this bench under callgrind, counting one floor and one build; their instruction counts, or zeros.
std::pair<double, double> countInstructions(const QString& self) {
    const QString valgrind = QStandardPaths::findExecutable(QStringLiteral("valgrind"));
    QTemporaryDir dir;
    if (valgrind.isEmpty() || !dir.isValid())
        return {0, 0};
    const QString file = dir.filePath(QStringLiteral("callgrind.out"));
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(valgrind,
                  {QStringLiteral("--tool=callgrind"), QStringLiteral("-q"),
                   QStringLiteral("--collect-atstart=no"), QStringLiteral("--callgrind-out-file=") + file,
                   self, QLatin1String(CountedChildOption)});
    process.waitForFinished(-1);
    process.readAllStandardOutput();
    auto total = [&](int part) {
        QFile dump(file + QLatin1Char('.') + QString::number(part));
        if (!dump.open(QIODevice::ReadOnly))
            return 0.0;
        const QRegularExpression line(QStringLiteral("^(?:summary|totals): (\\d+)"),
                                      QRegularExpression::MultilineOption);
        const QRegularExpressionMatch match = line.match(QString::fromLatin1(dump.readAll()));
        return match.hasMatch() ? match.captured(1).toDouble() : 0.0;
    };
    return {total(1), total(2)};
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const bool counted = argc > 1 && std::strcmp(argv[1], CountedChildOption) == 0;
    const bool countAlso = argc > 1 && std::strcmp(argv[1], InstructionsOption) == 0;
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
    // A document of \a count points written to \a file and opened.
    auto openPoints = [widget](const QString& file, int count) {
        std::unique_ptr<Node> doc = DashboardDocument::newDocument();
        Node* points = doc->r(QStringLiteral("define.point"));
        for (int i = 0; i < count; ++i)
            points->append(nullptr, QStringLiteral("p%1").arg(i))
                ->importFromJson(nullptr, pointJson(i), true, false);
        return vexa::ModuleManager::writeToXmlFile(file, doc.get(), true, false) &&
               widget->document()->open(file);
    };
    if (!openPoints(path, Points)) {
        out << "cannot open " << path << "\n";
        return 1;
    }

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
    auto floorOnce = [&] {
        QString text;
        for (Node* node : floorTree.cmobjs())
            text += vx::grammar::compile(node);
        floorSize = text.size();
    };
    bool built = true;
    auto buildOnce = [&] { built = widget->document()->build(true) && built; };

    floorOnce();
    buildOnce(); // the first build writes files that the later ones replace

#ifdef VEXA_CALLGRIND
    if (counted) {
        // Under callgrind (see countInstructions): one floor, then one build, each in a dump of its own.
        CALLGRIND_TOGGLE_COLLECT;
        floorOnce();
        CALLGRIND_TOGGLE_COLLECT;
        CALLGRIND_DUMP_STATS_AT("floor");
        CALLGRIND_TOGGLE_COLLECT;
        buildOnce();
        CALLGRIND_TOGGLE_COLLECT;
        CALLGRIND_DUMP_STATS_AT("build");
        xcustom::prompt::setHandler(nullptr);
        vx::grammar::setActiveGrammar(nullptr);
        service.startDetach();
        return built ? 0 : 1;
    }
#else
    Q_UNUSED(counted)
#endif

    // Build and floor alternate, each pair timed on both clocks.
    std::vector<double> buildWall, floorWall, buildCpu, floorCpu;
    auto timed = [](const std::function<void()>& work, std::vector<double>& wall, std::vector<double>& cpu) {
        const double w = wallMs();
        const double c = threadCpuMs();
        work();
        cpu.push_back(threadCpuMs() - c);
        wall.push_back(wallMs() - w);
    };
    for (int i = 0; i < Runs; ++i) {
        timed(buildOnce, buildWall, buildCpu);
        timed(floorOnce, floorWall, floorCpu);
    }
    if (!built) {
        out << "the build failed: " << widget->document()->lastError() << "\n";
        return 1;
    }
    const bench::SideBySide wall = pairRatios(buildWall, floorWall);
    const bench::SideBySide cpu = pairRatios(buildCpu, floorCpu);

    // Where the rest goes: each part alone, the median of a few runs in the CPU time of the thread.
    auto cpuTimeIt = [](const std::function<void()>& work, int runs,
                        const std::function<void()>& after = {}) {
        std::vector<double> times;
        for (int i = 0; i < runs; ++i) {
            const double start = threadCpuMs();
            work();
            times.push_back(threadCpuMs() - start);
            if (after)
                after();
        }
        return bench::median(times);
    };
    Node* define = widget->document()->node()->c(QStringLiteral("define"));
    const double save = cpuTimeIt([&] { widget->document()->save(path); }, Runs);
    const double checks = cpuTimeIt([&] { Definitions::problems(define); }, Runs);
    QString text;
    const double compile =
        cpuTimeIt([&] { text = Definitions::moduleText(define, QStringLiteral("bench"), nullptr); }, Runs);
    const QString module = QDir(dir.path()).filePath(QStringLiteral("_xcdef_bench.mod"));
    const double write = cpuTimeIt([&] { Definitions::writeFile(module, text, nullptr); }, Runs);

    out << QStringLiteral("build of a document with %1 points vs the same points through the grammar alone "
                          "(%2 characters), %3 alternating pairs\n")
               .arg(Points)
               .arg(floorSize)
               .arg(Runs);
    out << ratioLine("wall", wall);
    out << ratioLine("cpu", cpu);
    if (countAlso) {
        const auto [floorIr, buildIr] = countInstructions(QCoreApplication::applicationFilePath());
        if (floorIr > 0 && buildIr > 0)
            out << QStringLiteral("  instructions build %1 M vs floor %2 M: ratio %3 (limit <= %4) %5\n")
                       .arg(buildIr / 1e6, 0, 'f', 0)
                       .arg(floorIr / 1e6, 0, 'f', 0)
                       .arg(buildIr / floorIr, 0, 'f', 2)
                       .arg(Limit, 0, 'f', 1)
                       .arg(buildIr / floorIr <= Limit ? QStringLiteral("met") : QStringLiteral("NOT MET"));
        else
            out << "  instructions: callgrind (valgrind) is not available\n";
    }
    out << QStringLiteral("  of the build (thread CPU time, median of %1 runs each):\n").arg(Runs);
    out << QStringLiteral("    document saved, straight from the tree    %1 ms\n").arg(save, 0, 'f', 1);
    out << QStringLiteral("    names and values checked                  %1 ms\n").arg(checks, 0, 'f', 1);
    out << QStringLiteral("    names set and compiled                    %1 ms\n").arg(compile, 0, 'f', 1);
    out << QStringLiteral("    module written                            %1 ms\n").arg(write, 0, 'f', 1);

    // Growth: the build's CPU time per point at a sixteenth, a quarter and all of the points.
    out << QStringLiteral("  growth (thread CPU time per point, median of %1 builds):").arg(Runs);
    double first = 0;
    double last = 0;
    for (const int count : {Points / 16, Points / 4, Points}) {
        const QString file = dir.filePath(QStringLiteral("growth%1.xml").arg(count));
        if (!openPoints(file, count)) {
            out << "\ncannot open " << file << "\n";
            return 1;
        }
        buildOnce();
        const double perPoint = cpuTimeIt(buildOnce, Runs) * 1e3 / count;
        if (first == 0)
            first = perPoint;
        last = perPoint;
        out << QStringLiteral(" %1 points %2 us").arg(count).arg(perPoint, 0, 'f', 2);
    }
    out << QStringLiteral("; 16x per point / 1x per point = %1\n").arg(last / first, 0, 'f', 2);
    xcustom::prompt::setHandler(nullptr);
    vx::grammar::setActiveGrammar(nullptr);
    service.startDetach();
    return 0;
}
