#include "ProfileTool.h"

#include <vexa/core/QLog.h>

#include <QCoreApplication>
#include <QTextStream>

namespace {
// The tree's own log lines would repeat the reason; the tool prints one line of its own.
void quietHandler(QtMsgType, const QMessageLogContext&, const QString&) {}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    qInstallMessageHandler(quietHandler);
    vexa::setLogFilesEnabled(false);
    QString out;
    QString error;
    const int code = ProfileTool::run(app.arguments().mid(1), &out, &error);
    if (!out.isEmpty())
        QTextStream(stdout) << out;
    if (!error.isEmpty())
        QTextStream(stderr) << "vexa-profile: " << error << '\n';
    return code;
}
