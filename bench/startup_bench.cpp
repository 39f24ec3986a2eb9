// Start-up to idle of vexaProgram with the default profile, offscreen, against startup_bare (a main window
// with a line of text), in one run. Each start is a fresh process; the two are started in alternation, and
// the figure is the ratio of each pair: min / median / max over the pairs, in wall time and in the CPU time
// of the process. With --ir, one start of each also runs under callgrind and their instruction counts are
// compared, which the load of a shared machine does not move.
#include "BenchTiming.h"

#include <vexa/host/Profile.h>
#include <vexa/host/Program.h>

#include <vexa/core/ModuleObject.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <sys/resource.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr int kPairs = 7;
constexpr double kLimit = 2.0;

struct Start {
    double wall = -1; // ms
    double cpu = -1;  // ms of user and system time of the process
};

double childrenCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

QProcessEnvironment offscreen() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

Start startOnce(const QString& program, const QStringList& arguments, const QString& directory) {
    QProcess process;
    process.setProcessEnvironment(offscreen());
    process.setWorkingDirectory(directory);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const double cpuBefore = childrenCpuMs();
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    process.waitForFinished(120000);
    Start s;
    s.wall = double(timer.nsecsElapsed()) / 1e6;
    s.cpu = childrenCpuMs() - cpuBefore;
    process.readAllStandardOutput();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        s.wall = s.cpu = -1;
    return s;
}

// The instructions one start executes, counted by callgrind; 0 when it cannot be counted.
double instructions(const QString& program, const QStringList& arguments, const QString& directory) {
    const QString valgrind = QStandardPaths::findExecutable(QStringLiteral("valgrind"));
    QTemporaryDir out;
    if (valgrind.isEmpty() || !out.isValid())
        return 0;
    const QString file = out.filePath(QStringLiteral("callgrind.out"));
    QProcess process;
    process.setProcessEnvironment(offscreen());
    process.setWorkingDirectory(directory);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(valgrind, QStringList{QStringLiteral("--tool=callgrind"), QStringLiteral("-q"),
                                        QStringLiteral("--callgrind-out-file=") + file, program} +
                                arguments);
    process.waitForFinished(-1);
    process.readAllStandardOutput();
    QFile dump(file);
    if (!dump.open(QIODevice::ReadOnly))
        return 0;
    const QRegularExpression total(QStringLiteral("^(?:summary|totals): (\\d+)"),
                                   QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = total.match(QString::fromLatin1(dump.readAll()));
    return match.hasMatch() ? match.captured(1).toDouble() : 0;
}

// Medians of both sides and the ratios of the pairs, as bench::sideBySide() gives them.
bench::SideBySide pairRatios(const std::vector<double>& ours, const std::vector<double>& base) {
    bench::SideBySide r;
    std::vector<double> ratios;
    for (size_t i = 0; i < ours.size(); ++i) {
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

QString line(const char* name, const bench::SideBySide& r, const char* unit) {
    return QStringLiteral("  %1 %2 ms vs %3 ms %4: ratio %5 / %6 / %7 (min / median / max, limit <= %8) %9\n")
        .arg(QLatin1String(name), -10)
        .arg(r.ours, 0, 'f', 1)
        .arg(r.base, 0, 'f', 1)
        .arg(QLatin1String(unit))
        .arg(r.minRatio, 0, 'f', 2)
        .arg(r.ratio, 0, 'f', 2)
        .arg(r.maxRatio, 0, 'f', 2)
        .arg(kLimit, 0, 'f', 1)
        .arg(r.ratio <= kLimit ? QStringLiteral("met") : QStringLiteral("NOT MET"));
}

} // namespace

int main(int argc, char** argv) {
    // The measured child: the program's own start-up, quitting once every module is idle.
    if (argc > 2 && std::strcmp(argv[1], "--vexa") == 0) {
        Program::Options options;
        options.profilePath = QString::fromLocal8Bit(argv[2]);
        options.quitWhenIdle = true;
        return Program::run(argc, argv, options);
    }
    const bool countInstructions = argc > 1 && std::strcmp(argv[1], "--ir") == 0;

    QCoreApplication app(argc, argv);
    const QString bin = QCoreApplication::applicationDirPath();
    const QString profile = bin + QStringLiteral("/vexaProgram.profile");
    QTextStream out(stdout);
    if (!QFile::exists(profile)) {
        out << "no profile at " << profile << ": build vexaProgramProfile first\n";
        return 1;
    }
    // The program runs from its own folder (plug-in paths are relative to it); logs go there too.
    const QString bare = bin + QStringLiteral("/startup_bare");
    const QString self = QCoreApplication::applicationFilePath();
    const QStringList vexaArguments{QStringLiteral("--vexa"), profile};
    // The baseline's window is as large as the one the profile gives the program: painting more pixels is
    // the screen's size, not start-up work.
    Profile product;
    if (!product.load(profile)) {
        out << "cannot read the profile " << profile << "\n";
        return 1;
    }
    const QString windowSize = QStringLiteral("%1x%2")
                                   .arg(product.mobj()->r(QStringLiteral("size.width"))->getInt(1024))
                                   .arg(product.mobj()->r(QStringLiteral("size.height"))->getInt(640));
    const QStringList bareArguments{QStringLiteral("--size"), windowSize};
    startOnce(bare, bareArguments, bin); // warm the file cache
    startOnce(self, vexaArguments, bin);

    // Alternating starts; each start is timed on the wall clock and by the CPU time it took.
    std::vector<Start> vexa;
    std::vector<Start> base;
    for (int i = 0; i < kPairs; ++i) {
        vexa.push_back(startOnce(self, vexaArguments, bin));
        base.push_back(startOnce(bare, bareArguments, bin));
        if (vexa.back().wall < 0 || base.back().wall < 0) {
            out << "a start failed\n";
            return 1;
        }
    }
    auto pairs = [&](double Start::*field) {
        std::vector<double> ours;
        std::vector<double> theirs;
        for (int i = 0; i < kPairs; ++i) {
            ours.push_back(vexa[size_t(i)].*field);
            theirs.push_back(base[size_t(i)].*field);
        }
        return pairRatios(ours, theirs);
    };
    out << QStringLiteral(
               "start-up to idle, vexaProgram with the default profile vs a main window with a line "
               "of text, both %1, offscreen, %2 alternating pairs\n")
               .arg(windowSize)
               .arg(kPairs);
    out << line("wall", pairs(&Start::wall), "");
    out << line("cpu", pairs(&Start::cpu), "(process CPU time)");
    if (countInstructions) {
        const double ours = instructions(self, vexaArguments, bin);
        const double theirs = instructions(bare, bareArguments, bin);
        if (ours > 0 && theirs > 0)
            out << QStringLiteral("  instructions %1 M vs %2 M: ratio %3 (limit <= %4) %5\n")
                       .arg(ours / 1e6, 0, 'f', 0)
                       .arg(theirs / 1e6, 0, 'f', 0)
                       .arg(ours / theirs, 0, 'f', 2)
                       .arg(kLimit, 0, 'f', 1)
                       .arg(ours / theirs <= kLimit ? QStringLiteral("met") : QStringLiteral("NOT MET"));
        else
            out << "  instructions: callgrind (valgrind) is not available\n";
    }
    return 0;
}
