#include <xcustom/IoModule.h>

#include <xcustom/KindSupport.h>

#include <vexax/MobjHandler.h>
#include <vexax/XService.h>

using vx::Node;
using xcustom::qtr;

IoModule::IoModule(Node* entry, QGraphicsItem* parent)
    : BaseModule(entry, parent) {
    handler()->watchChanged(buttonNode(0)->c(QStringLiteral("clicked")), [this](Node*) {
        const XNode p = xcustom::kindParam(this);
        const int value = p.at(QStringLiteral("value")).getInt();
        const QString name = p.at(QStringLiteral("name")).getString();
        const int target = value == 0 ? 1 : 0;
        XService* client = xcustom::service();
        if (!client)
            return;
        // A refused or unanswered write changes nothing: the block keeps showing the state it knows.
        Node* answer = client->set(nullptr, QStringLiteral("device.io"), name, QVariant(target));
        if (xcustom::failed(answer)) {
            const int code = xcustom::answerCode(answer);
            xcustom::notify(
                code == XService::TimeoutCode
                    ? qtr("The controller did not answer the switch of the signal %1.").arg(name)
                : code == -2
                    ? qtr("The controller has no signal %1.").arg(name)
                    : qtr("The controller refused to switch the signal %1 (code %2).").arg(name).arg(code));
            return;
        }
        param()->set(mobj(), QStringLiteral("value"), target, true);
        refreshState();
        update();
    });
}

void IoModule::refreshState() {
    const XNode p = xcustom::kindParam(this);
    const QString name = p.at(QStringLiteral("name")).getString();
    const bool on = p.at(QStringLiteral("value")).getInt() == 1;
    QObject* changer = mobj();
    XNode(graphics()).set(changer, QStringLiteral("default_tag"), qtr("Current Name : %1").arg(name));
    XNode(graphics())
        .set(changer, QStringLiteral("detail"), qtr("Current Status : %1").arg(on ? qtr("ON") : qtr("OFF")));
    // The button names what a click does.
    buttonNode(0)->set(changer, QStringLiteral("text.str"), on ? qtr("OFF") : qtr("ON"), true);
}
