// The module object tree against the raw Qt baselines, measured side by side in one run.
#include "BenchTiming.h"

#include <vexa/core/ModuleManager.h>
#include <vexa/core/ModuleObject.h>

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using vexa::ModuleObject;

namespace {

long residentKb() {
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts.at(1).toLong() * 4 : 0;
}

// About 100 000 nodes: points of a cell, each an object of scalars, a pose and a few flags.
QByteArray makeDocument(int* nodes) {
    QJsonArray points;
    const int count = 7143;
    for (int i = 0; i < count; ++i) {
        QJsonObject pose{{"x", i * 0.5}, {"y", -i * 0.25}, {"z", 100.0 + i}};
        points.append(QJsonObject{{"name", QStringLiteral("p%1").arg(i)},
                                  {"speed", 100 + i % 7},
                                  {"enabled", i % 2 == 0},
                                  {"trans", pose},
                                  {"conf", QJsonArray{0, 0, i % 4, 1}},
                                  {"comment", QStringLiteral("taught by operator %1").arg(i % 13)}});
    }
    *nodes = 1 + 1 + count * 14;
    return QJsonDocument(QJsonObject{{"points", points}}).toJson(QJsonDocument::Compact);
}

// About 50 KB of JSON in which every key comes twice, holding an object: what a careless or hostile peer
// sends.
QByteArray repeatedKeys() {
    QByteArray text = "{";
    for (int i = 0; i < 1250; ++i) {
        const QByteArray member = "\"key" + QByteArray::number(i) + "\":{\"a\":[1,2]},";
        text += member + member;
    }
    text.chop(1);
    return text + "}";
}

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Median CPU time of this thread over a few runs, in milliseconds: on a machine shared with builds, wall
// time measures the neighbours as much as the import.
double cpuTimeIt(const std::function<void()>& work, int runs = 9, const std::function<void()>& after = {}) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const double start = threadCpuMs();
        work();
        times.push_back(threadCpuMs() - start);
        if (after)
            after();
    }
    return bench::median(times);
}

void row(const char* what, double ours, double base) {
    std::printf("%-44s %9.2f ms %9.2f ms %7.2fx\n", what, ours, base, base > 0 ? ours / base : 0.0);
}

// A row with its limit: the ratio of the medians, whether it is within the limit, and the smallest and
// largest ratio of single pairs.
void row(const char* what, const bench::SideBySide& r, double limit) {
    std::printf("%-44s %9.2f ms %9.2f ms %7.2fx  limit %.1fx %s  (pairs min %.2fx max %.2fx)\n", what, r.ours,
                r.base, r.ratio, limit, r.ratio <= limit ? "ok  " : "OVER", r.minRatio, r.maxRatio);
}

// ---- fresh processes ----------------------------------------------------------------------------------

// The C library keeps freed memory as the program does.
void asTheProgram() {
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Anonymous memory the process holds: the C library's heap as far as it is used, and the node pool's regions,
// which the pool maps itself (the C library's own counts do not see them).
double residentAnonBytes() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("RssAnon:"))
            return double(line.mid(8).trimmed().split(' ').value(0).toLongLong()) * 1024;
    }
    return 0;
}

// Child modes: each runs in a process of its own and prints one number.
// "--first-import FILE": CPU time of the first JSON import of FILE into a node, in ms.
// "--first-parse FILE": CPU time of the first QJsonDocument::fromJson of FILE, in ms.
// "--heap FILE": memory a node of the tree of FILE takes (resident, anonymous), the reader's buffers
// excluded.
int childMode(const QStringList& args) {
    const int at =
        int(args.indexOf(QRegularExpression(QStringLiteral("^--(first-import|first-parse|heap)$"))));
    if (at < 0 || at + 1 >= args.size())
        return -1;
    asTheProgram();
    const QString mode = args.at(at);
    const QByteArray text = readFile(args.at(at + 1));
    if (text.isEmpty())
        return 2;
    if (mode == QLatin1String("--first-parse")) {
        const double start = threadCpuMs();
        const QJsonDocument doc = QJsonDocument::fromJson(text);
        std::printf("%.3f\n", threadCpuMs() - start);
        return doc.isNull() ? 3 : 0;
    }
    ModuleObject tree;
    if (mode == QLatin1String("--first-import")) {
        const double start = threadCpuMs();
        const bool ok = tree.importFromJsonText(nullptr, text);
        std::printf("%.3f\n", threadCpuMs() - start);
        return ok ? 0 : 3;
    }
    // The reader keeps its parser buffers for texts of this size: a document of one string as long sizes
    // them first and fills their string buffer, so that what is counted is the tree, with the node pool's
    // regions as far as they are committed, and of the parser only what this document's structure fills.
    ModuleObject sizing;
    const QByteArray oneString = QByteArray("[\"") + QByteArray(text.size(), 'x') + QByteArray("\"]");
    sizing.importFromJsonText(nullptr, oneString);
    const double before = residentAnonBytes();
    const bool ok = tree.importFromJsonText(nullptr, text);
    const double after = residentAnonBytes();
    std::printf("%.1f\n", (after - before) / tree.size());
    return ok ? 0 : 3;
}

// Runs this program in \a mode on \a file and reads the number it prints; negative on failure.
double inFreshProcess(const char* mode, const QString& file) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QLatin1String(mode), file});
    if (!child.waitForFinished(60000) || child.exitCode() != 0)
        return -1;
    bool ok = false;
    const double value = child.readAllStandardOutput().trimmed().toDouble(&ok);
    return ok ? value : -1;
}

struct Spread {
    double min = 0;
    double median = 0;
    double max = 0;
};

Spread spread(const std::vector<double>& values) {
    Spread s;
    if (values.empty())
        return s;
    s.min = *std::min_element(values.begin(), values.end());
    s.max = *std::max_element(values.begin(), values.end());
    s.median = bench::median(values);
    return s;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int child = childMode(app.arguments());
    if (child >= 0)
        return child;
    // "--document FILE" writes the document the fresh processes read, to profile one of them on its own:
    // perf stat -e page-faults tree_bench --first-import FILE
    const int documentAt = int(app.arguments().indexOf(QStringLiteral("--document")));
    if (documentAt >= 0 && documentAt + 1 < app.arguments().size()) {
        int count = 0;
        QFile out(app.arguments().at(documentAt + 1));
        const QByteArray document = makeDocument(&count);
        return out.open(QIODevice::WriteOnly) && out.write(document) == document.size() ? 0 : 1;
    }
    // As in the program: freed tree memory stays with the process instead of going back to the OS and being
    // faulted in again on the next import (which costs more than the import itself here). "--trim" keeps
    // the C library's default to show that cost.
    const bool trim = app.arguments().contains(QStringLiteral("--trim"));
    if (!trim)
        mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    std::printf("memory returned to the OS after frees: %s\n", trim ? "yes (C library default)" : "no");
    int nodes = 0;
    const QByteArray text = makeDocument(&nodes);
    std::printf("document: %d nodes, %d bytes of JSON\n\n", nodes, int(text.size()));
    std::printf("%-44s %12s %12s %8s\n", "operation", "tree", "baseline", "ratio");
    std::printf("(CPU time of this thread, medians)\n");

    ModuleObject tree;
    tree.importFromJsonText(nullptr, text);

    // JSON import: parse and build the tree, against parsing alone. Trees are dropped outside the timed
    // part: an import is measured, not a destruction.
    const double parse = cpuTimeIt([&] { QJsonDocument::fromJson(text); });
    std::vector<std::unique_ptr<ModuleObject>> keep;
    // Freeing a tree leaves the C library a hundred thousand small blocks to sort, which it does at the next
    // allocations, whoever makes them (about as long as an import here). That is the cost of the drop, so the
    // drop pays it with an untimed parse, and every timed run, baseline included, starts from the same
    // allocator state.
    auto drop = [&keep, &text] {
        keep.clear();
        QJsonDocument::fromJson(text);
    };
    const double import = cpuTimeIt(
        [&] {
            keep.emplace_back(new ModuleObject);
            keep.back()->importFromJsonText(nullptr, text);
        },
        9, drop);
    const double importViaQt = cpuTimeIt(
        [&] {
            keep.emplace_back(new ModuleObject);
            keep.back()->importFromJson(nullptr, QJsonDocument::fromJson(text).object());
        },
        9, drop);
    row("JSON import vs QJsonDocument::fromJson", import, parse);
    row("import through a QJsonDocument vs fromJson", importViaQt, parse);

    // JSON export: the tree's text written straight from the tree, against Qt writing the same document.
    const QJsonDocument parsed = QJsonDocument::fromJson(text);
    const double toJsonBase = cpuTimeIt([&] { parsed.toJson(QJsonDocument::Compact); });
    if (tree.exportToJsonText() !=
        QJsonDocument(tree.exportToJson().toObject()).toJson(QJsonDocument::Compact))
        std::printf("JSON export: the text differs from QJsonDocument's\n");
    row("JSON export vs QJsonDocument::toJson",
        bench::sideBySide([&] { tree.exportToJsonText(); }, [&] { parsed.toJson(QJsonDocument::Compact); }, 9,
                          threadCpuMs),
        2.0);

    const QByteArray bin = tree.exportToBin();
    const QString xml = tree.exportToXmlStr(-1, false);
    const double binOut = cpuTimeIt([&] { tree.exportToBin(); });
    const double binIn = cpuTimeIt(
        [&] {
            keep.emplace_back(new ModuleObject);
            keep.back()->importFromBin(nullptr, bin);
        },
        5, drop);
    const double xmlOut = cpuTimeIt([&] { tree.exportToXmlStr(-1, false); });
    const double xmlIn = cpuTimeIt(
        [&] {
            keep.emplace_back(new ModuleObject);
            keep.back()->importFromXmlStr(nullptr, xml);
        },
        5, drop);
    row("binary load vs JSON import", binIn, import);
    row("binary round trip vs JSON parse+toJson", binOut + binIn, parse + toJsonBase);
    row("XML round trip vs JSON parse+toJson", xmlOut + xmlIn, parse + toJsonBase);

    // Resolving dotted paths (a list position and named children on the way) against a flat hash of the same
    // full paths.
    long sink = 0;
    auto lookups = [&sink](const ModuleObject& root, const QStringList& paths,
                           const QHash<QString, int>& flat) {
        return bench::sideBySide(
            [&] {
                for (int r = 0; r < 1000; ++r) {
                    for (const QString& p : paths)
                        sink += root.r(p)->isEmptyMobj() ? 0 : 1;
                }
            },
            [&] {
                for (int r = 0; r < 1000; ++r) {
                    for (const QString& p : paths)
                        sink += flat.value(p);
                }
            },
            7, threadCpuMs);
    };
    QStringList paths;
    QHash<QString, int> flat;
    for (int i = 0; i < 1000; ++i) {
        const QString p = QStringLiteral("points.#%1.trans.%2").arg(i * 7).arg(QLatin1Char("xyz"[i % 3]));
        paths << p;
        flat.insert(p, i);
    }
    row("1 000 000 dotted paths vs flat QHash", lookups(tree, paths, flat), 3.0);

    // The same through a wide node: a cell's variables by name.
    ModuleObject cell;
    for (int i = 0; i < 5000; ++i)
        cell.set(nullptr, QStringLiteral("vars.v%1.value").arg(i), i, true);
    QStringList wide;
    QHash<QString, int> wideFlat;
    for (int i = 0; i < 1000; ++i) {
        const QString p = QStringLiteral("vars.v%1.value").arg(i * 5);
        wide << p;
        wideFlat.insert(p, i);
    }
    row("1 000 000 paths through a wide node vs QHash", lookups(cell, wide, wideFlat), 3.0);

    // Memory over 1 000 imports of 50 KB with every key twice (as the terminal's "import JSON" does them),
    // against the same through a QJsonDocument.
    const QByteArray repeated = repeatedKeys();
    auto growth = [&repeated](bool viaQt) {
        ModuleObject target;
        auto importOnce = [&] {
            if (viaQt)
                target.importFromJson(nullptr, QJsonDocument::fromJson(repeated).object());
            else
                target.importFromJsonText(nullptr, repeated);
        };
        importOnce(); // the tree itself, which stays
        const long start = residentKb();
        for (int i = 0; i < 1000; ++i)
            importOnce();
        return double(residentKb() - start) / 1024.0;
    };
    const double readerGrowth = growth(false);
    const double qtGrowth = growth(true);
    std::printf(
        "\n1 000 imports of %d KB with repeated keys: resident memory %+.1f MB (through a QJsonDocument "
        "%+.1f MB)\n",
        int(repeated.size() / 1024), readerGrowth, qtGrowth);

    std::printf("\nbinary %d bytes, XML %d characters\n", int(bin.size()), int(xml.size()));

    // A fresh process for each run: the first import against the first QJsonDocument::fromJson, both taking
    // their memory from the OS, interleaved; and the heap a node takes.
    QTemporaryFile file;
    if (!file.open() || file.write(text) != text.size() || !file.flush()) {
        std::printf("cannot write the document for the fresh processes\n");
        return 1;
    }
    std::vector<double> firstImport;
    std::vector<double> firstParse;
    std::vector<double> pairRatios;
    std::vector<double> heap;
    for (int i = 0; i < 7; ++i) {
        const double ours = inFreshProcess("--first-import", file.fileName());
        const double base = inFreshProcess("--first-parse", file.fileName());
        const double bytes = inFreshProcess("--heap", file.fileName());
        if (ours < 0 || base <= 0 || bytes < 0) {
            std::printf("a fresh process failed\n");
            return 1;
        }
        firstImport.push_back(ours);
        firstParse.push_back(base);
        pairRatios.push_back(ours / base);
        heap.push_back(bytes);
    }
    const Spread ours = spread(firstImport);
    const Spread base = spread(firstParse);
    const Spread ratios = spread(pairRatios);
    const double firstRatio = ours.median / base.median;
    std::printf("\nfresh processes, 7 of each, min/median/max:\n");
    std::printf("%-44s %6.2f/%6.2f/%6.2f ms vs %6.2f/%6.2f/%6.2f ms %5.2fx  limit 1.5x %s  (pairs min %.2fx "
                "max %.2fx)\n",
                "first JSON import vs first fromJson", ours.min, ours.median, ours.max, base.min, base.median,
                base.max, firstRatio, firstRatio <= 1.5 ? "ok  " : "OVER", ratios.min, ratios.max);
    const Spread bytes = spread(heap);
    std::printf("%-44s %6.1f/%6.1f/%6.1f B (%d nodes)  limit 300 B %s\n",
                "memory a tree node takes (resident)", bytes.min, bytes.median, bytes.max, nodes,
                bytes.median <= 300 ? "ok" : "OVER");
    return sink == 42 ? 1 : 0;
}
