// vexa-vcontroller: the virtual robot controller's TCP service, so the program runs without a robot.

#include <vexa/sim/ControllerServer.h>
#include <vexa/sim/RobotModel.h>

#include <vexa/core/QLog.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

// Options are read and checked, then the model's mode, power and project are set before the server
// is built and starts listening. Bad arguments end with 2, a failed listen ends with 1, and
// otherwise the event loop's result is returned.
int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vexa-vcontroller"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0"));
    // It runs in the user's workspace (often its own project folder): warnings go to the console only.
    vexa::setLogFilesEnabled(false);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Virtual robot controller serving the controller protocol over TCP."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("TCP port (default 6666)."),
                                  QStringLiteral("port"),
                                  QString::number(vsim::ControllerServer::DefaultPort));
    const QCommandLineOption listen(
        QStringLiteral("listen"),
        QStringLiteral("Address to listen on (default 127.0.0.1; 0.0.0.0 for every one)."),
        QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption project(QStringLiteral("project"),
                                     QStringLiteral("Project folder whose module files are loaded at start."),
                                     QStringLiteral("dir"));
    const QCommandLineOption postureDelay(
        QStringLiteral("posture-delay"),
        QStringLiteral("Answer reads of sys.posture this many milliseconds late (a slow controller)."),
        QStringLiteral("ms"), QStringLiteral("0"));
    const QCommandLineOption answerDelay(
        QStringLiteral("answer-delay"),
        QStringLiteral("Answer every request but the handshake this many milliseconds late."),
        QStringLiteral("ms"), QStringLiteral("0"));
    const QCommandLineOption traceCommands(
        QStringLiteral("trace-commands"),
        QStringLiteral("Print each command received with the steady clock in microseconds."));
    const QCommandLineOption mode(QStringLiteral("mode"),
                                  QStringLiteral("Operating mode at start: manual (default) or auto."),
                                  QStringLiteral("manual|auto"), QStringLiteral("manual"));
    const QCommandLineOption power(QStringLiteral("power"),
                                   QStringLiteral("Drive power at start: on (default) or off."),
                                   QStringLiteral("on|off"), QStringLiteral("on"));
    parser.addOptions({port, listen, project, postureDelay, answerDelay, traceCommands, mode, power});
    // process() itself prints the help or version and exits, and it also exits on an unknown
    // option or a missing option value.
    parser.process(app);

    QTextStream err(stderr);
    // Every complaint goes out at once: the controller usually runs in the background of a cell's start
    // script.
    auto fail = [&err](const QString& text) {
        err << "vexa-vcontroller: " << text << Qt::endl;
        return 2;
    };
    // Stray words on the command line are refused rather than ignored.
    if (!parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("unexpected argument: ") +
                    parser.positionalArguments().join(QLatin1Char(' ')) + QStringLiteral(" (see --help)"));
    bool ok = false;
    const int portNumber = parser.value(port).toInt(&ok);
    // A non-number fails toInt, and the range check keeps the quint16 cast at the listen call
    // exact.
    if (!ok || portNumber < 0 || portNumber > 65535)
        return fail(QStringLiteral("invalid port: ") + parser.value(port));
    // QHostAddress takes only a numeric address, so a host name such as "localhost" comes out null
    // and is refused.
    const QHostAddress address(parser.value(listen));
    if (address.isNull())
        return fail(QStringLiteral("invalid address: ") + parser.value(listen));

    vsim::RobotModel model;
    // The model checks the words itself; a start script's typo must not leave the robot in another mode.
    if (model.setData(QStringLiteral("sys.mode"), parser.value(mode)) < 0)
        return fail(QStringLiteral("invalid mode: %1 (manual or auto)").arg(parser.value(mode)));
    if (model.setData(QStringLiteral("sys.power"), parser.value(power)) < 0)
        return fail(QStringLiteral("invalid power: %1 (on or off)").arg(parser.value(power)));
    if (parser.isSet(project)) {
        // The project is checked before the service listens, so a client never meets a controller without
        // one.
        const QString folder = parser.value(project);
        const QFileInfo info(folder);
        if (!info.exists())
            return fail(QStringLiteral("the project folder %1 does not exist").arg(folder));
        if (!info.isDir())
            return fail(QStringLiteral("the project %1 is not a folder").arg(folder));
        // The folder must be both readable and executable, so that it can be listed and entered.
        if (!info.isReadable() || !info.isExecutable())
            return fail(QStringLiteral("the project folder %1 cannot be read").arg(folder));
        model.setOwnProject(folder);
        // The reload runs to its end here with no client, so the project's state is known before
        // anyone connects.
        const int loaded = model.command(QStringLiteral("project.reload"), QJsonValue()).toInt();
        // A project it cannot run is refused, as a real controller refuses it: it listens all the same, and a
        // build or a reload of a mended project is answered.
        if (loaded == vsim::RobotModel::LoadRefused)
            QTextStream(stderr) << "vexa-vcontroller: the project is refused:\n"
                                << model.data(QStringLiteral("project.error")).toString() << '\n';
        else if (loaded < 0)
            return fail(QStringLiteral("cannot read the declarations of the project folder %1 (code %2)")
                            .arg(folder)
                            .arg(loaded));
    }
    vsim::ControllerServer server(&model);
    // The delays are checked after the server exists but before it listens, so a bad value still
    // stops the program before any client is served.
    const int delayMs = parser.value(postureDelay).toInt(&ok);
    if (!ok || delayMs < 0)
        return fail(QStringLiteral("invalid posture delay: ") + parser.value(postureDelay));
    server.setPostureDelay(delayMs);
    const int answerDelayMs = parser.value(answerDelay).toInt(&ok);
    if (!ok || answerDelayMs < 0)
        return fail(QStringLiteral("invalid answer delay: ") + parser.value(answerDelay));
    server.setAnswerDelay(answerDelayMs);
    // --trace-commands takes no value; being present switches tracing on.
    server.setTraceCommands(parser.isSet(traceCommands));
    QString error;
    // Exit code 1 keeps a failed listen apart from argument errors, which end with 2.
    if (!server.listen(address, quint16(portNumber), &error)) {
        err << "vexa-vcontroller: cannot listen on " << address.toString() << ':' << portNumber << ": "
            << error << Qt::endl;
        return 1;
    }
    // The line is printed only once the server is listening, so whatever reads stdout can take it
    // as the signal that the service is up.
    QTextStream(stdout) << "vexa-vcontroller listening on " << address.toString() << ':' << server.port()
                        << Qt::endl;
    return app.exec();
}
