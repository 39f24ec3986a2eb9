#include <xcustom/PPSetModule.h>

#include <xcustom/KindSupport.h>

#include <vexa/core/VersionManager.h>
#include <vexax/MobjHandler.h>
#include <vexax/XService.h>

#include <QFileInfo>

using vx::Node;
using xcustom::qtr;

namespace {

[[maybe_unused]] const bool revision = vexa::ver().regist(QStringLiteral("xcustom.ppset"), 1);

/// Runs \a key; false (and the error line) when the controller refuses or does not answer.
bool run(const QString& key, Node* param, const QString& failure) {
    XService* client = xcustom::service();
    if (!client || xcustom::failed(client->execCommand(nullptr, key, param))) {
        xcustom::logError(failure);
        return false;
    }
    return true;
}

} // namespace

PPSetModule::PPSetModule(Node* entry, QGraphicsItem* parent)
    : BaseModule(entry, parent) {
    handler()->watchChanged(buttonNode(0)->c(QStringLiteral("clicked")), [this](Node*) {
        const XNode p = xcustom::kindParam(this);
        const QString type = p.at(QStringLiteral("type")).getString();
        if (type == QLatin1String("Main")) {
            xcustom::logInfo(QStringLiteral("begin pp to main"));
            if (!run(QStringLiteral("project.pp.main"), nullptr, QStringLiteral("pp to main failed")))
                return;
            if (run(QStringLiteral("project.pp.refresh"), nullptr, QStringLiteral("pp refresh failed")))
                xcustom::logInfo(QStringLiteral("pp to main success"));
        } else if (type == QLatin1String("Func")) {
            const QString dir = QFileInfo(xcustom::documentPath()).absolutePath();
            const QString path = dir + QLatin1Char('/') + p.at(QStringLiteral("routine.path")).getString();
            xcustom::logInfo(QStringLiteral("begin pp to func"));
            Node routine(QStringLiteral("routine"));
            routine.set(nullptr, QStringLiteral("path"), path, true);
            routine.set(nullptr, QStringLiteral("func"), p.at(QStringLiteral("routine.func")).getString(),
                        true);
            if (!run(QStringLiteral("project.pp.routine"), &routine, QStringLiteral("pp to func failed")))
                return;
            if (run(QStringLiteral("project.pp.refresh"), nullptr, QStringLiteral("pp refresh failed")))
                xcustom::logInfo(QStringLiteral("pp to func success"));
        }
    });
}

bool PPSetModule::build() {
    return true;
}

void PPSetModule::refreshState() {
    const QString type = xcustom::kindParam(this).at(QStringLiteral("type")).getString();
    QObject* changer = mobj();
    buttonNode(0)->set(changer, QStringLiteral("text.str"), QString(QStringLiteral("PPTo") + type), true);
    if (type == QLatin1String("Main"))
        XNode(graphics()).set(changer, QStringLiteral("detail"), qtr("Program Pointer to Main"));
    else if (type == QLatin1String("Func"))
        XNode(graphics()).set(changer, QStringLiteral("detail"), qtr("Program Pointer to Function"));
    else if (type == QLatin1String("Line"))
        XNode(graphics()).set(changer, QStringLiteral("detail"), qtr("Program Pointer to Line"));
}
