// Start-up to idle of vexaProgram with the default profile, offscreen, against startup_bare, in one run.
// Each start is a fresh process; the figure is the ratio of the medians.
#include "BenchTiming.h"

#include <vexa/host/Program.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstring>

namespace {

constexpr int kRuns = 7;

double startOnce(const QString& program, const QStringList& arguments, const QString& directory) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(directory);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    process.waitForFinished(120000);
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 ? ms : -1.0;
}

} // namespace

int main(int argc, char** argv) {
    // The measured child: the program's own start-up, quitting once every module is idle.
    if (argc > 1 && std::strcmp(argv[1], "--vexa") == 0) {
        Program::Options options;
        options.profilePath = QString::fromLocal8Bit(argv[2]);
        options.quitWhenIdle = true;
        return Program::run(argc, argv, options);
    }

    QCoreApplication app(argc, argv);
    const QString bin = QCoreApplication::applicationDirPath();
    const QString profile = bin + QStringLiteral("/vexaProgram.profile");
    QTextStream out(stdout);
    if (!QFile::exists(profile)) {
        out << "no profile at " << profile << ": build vexaProgramProfile first\n";
        return 1;
    }
    // The program runs from its own folder (plug-in paths are relative to it); logs go there too.
    QList<double> vexa;
    QList<double> bare;
    startOnce(bin + QStringLiteral("/startup_bare"), {}, bin); // warm the file cache
    for (int i = 0; i < kRuns; ++i) {
        bare.append(startOnce(bin + QStringLiteral("/startup_bare"), {}, bin));
        vexa.append(
            startOnce(QCoreApplication::applicationFilePath(), {QStringLiteral("--vexa"), profile}, bin));
    }
    if (vexa.contains(-1.0) || bare.contains(-1.0)) {
        out << "a start failed\n";
        return 1;
    }
    const double v = bench::median(vexa);
    const double b = bench::median(bare);
    out << QStringLiteral("startup to idle, offscreen, median of %1 runs\n").arg(kRuns);
    out << QStringLiteral("  bare main window with a text:    %1 ms\n").arg(b, 0, 'f', 1);
    out << QStringLiteral("  vexaProgram, default profile:    %1 ms\n").arg(v, 0, 'f', 1);
    out << QStringLiteral("  ratio: %1 (target <= 3)\n").arg(v / b, 0, 'f', 2);
    return 0;
}
