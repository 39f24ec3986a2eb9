// vexa-vcontroller: the virtual robot controller's TCP service, so the program runs without a robot.

#include <vexa/sim/ControllerServer.h>
#include <vexa/sim/RobotModel.h>

#include <vexa/core/QLog.h>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>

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
    parser.addOptions({port, listen, project});
    parser.process(app);

    QTextStream err(stderr);
    bool ok = false;
    const int portNumber = parser.value(port).toInt(&ok);
    if (!ok || portNumber < 0 || portNumber > 65535) {
        err << "vexa-vcontroller: invalid port: " << parser.value(port) << '\n';
        return 2;
    }
    const QHostAddress address(parser.value(listen));
    if (address.isNull()) {
        err << "vexa-vcontroller: invalid address: " << parser.value(listen) << '\n';
        return 2;
    }

    vsim::RobotModel model;
    if (parser.isSet(project)) {
        model.setOwnProject(parser.value(project));
        if (model.command(QStringLiteral("project.reload"), QJsonValue()).toInt() < 0)
            err << "vexa-vcontroller: cannot read the project folder " << parser.value(project) << '\n';
    }
    vsim::ControllerServer server(&model);
    QString error;
    if (!server.listen(address, quint16(portNumber), &error)) {
        err << "vexa-vcontroller: cannot listen on " << address.toString() << ':' << portNumber << ": "
            << error << '\n';
        return 1;
    }
    QTextStream(stdout) << "vexa-vcontroller listening on " << address.toString() << ':' << server.port()
                        << Qt::endl;
    return app.exec();
}
