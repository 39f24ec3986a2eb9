#include <xcustom/VarModule.h>

#include <xcustom/KindSupport.h>

#include <vexa/core/ModuleManager.h>
#include <vexax/MobjHandler.h>
#include <vexax/XService.h>

#include <cmath>
#include <memory>

#include <QTimer>

using vx::Node;
using xcustom::qtr;

namespace {

const QString VarKey = QStringLiteral("data.var");

} // namespace

VarModule::VarModule(Node* entry, QGraphicsItem* parent)
    : BaseModule(entry, parent)
    , m_vars(vexa::m(QStringLiteral("xcustom.dashboard.define.var"))) {
    auto stepper = [this](bool up) {
        return [this, up](Node*) {
            const XNode p = xcustom::kindParam(this);
            stepValue(p.at(QStringLiteral("name")).getString(), p.at(QStringLiteral("step")).get(), up);
        };
    };
    handler()->watchChanged(buttonNode(0)->c(QStringLiteral("clicked")), stepper(true));
    handler()->watchChanged(buttonNode(1)->c(QStringLiteral("clicked")), stepper(false));

    XService* client = xcustom::service();
    if (!client)
        return;
    // Read without waiting: a page of blocks must not hold the window while the controller answers.
    xcustom::watchConnection(handler(), [this](bool reachable) { connectionChanged(reachable); });
    xcustom::watchAnswer(handler(), VarKey, [this] { readControllerValue(); });
    m_reachable = xcustom::controllerReachable();
    QTimer::singleShot(0, handler(), [this] { connectionChanged(xcustom::controllerReachable()); });
}

bool VarModule::showsController() const {
    const QString name = xcustom::kindParam(this).at(QStringLiteral("name")).getString();
    return !name.isEmpty() && !m_vars->hasCmobj(name);
}

void VarModule::connectionChanged(bool reachable) {
    m_reachable = reachable;
    m_controllerValue.clear();
    if (reachable && showsController())
        if (XService* client = xcustom::service())
            client->post(nullptr, VarKey);
    refresh();
}

void VarModule::readControllerValue() {
    XService* client = xcustom::service();
    if (!client || !m_reachable || !showsController())
        return;
    const QString value = client->dataNode(VarKey)
                              ->c(xcustom::kindParam(this).at(QStringLiteral("name")).getString())
                              ->c(QStringLiteral("value"))
                              ->getString();
    if (value.isEmpty() || value == m_controllerValue)
        return;
    m_controllerValue = value;
    refresh();
}

QString VarModule::displayName() const {
    return qtr("Variable Assignment");
}

void VarModule::stepValue(const QString& name, const QVariant& step, bool up) {
    Node* node = m_vars->c(name);
    std::unique_ptr<Node> fromController;
    if (node->isEmptyMobj()) {
        fromController = std::make_unique<Node>(name);
        node = fromController.get();
        if (XService* client = xcustom::service())
            client->getAt(mobj(), QStringLiteral("data.var"), name, node);
    }
    const QString value = node->c(QStringLiteral("value"))->getString();
    const QString type = node->c(QStringLiteral("type"))->getString();
    QVariant next;
    if (type == QLatin1String("int")) {
        bool ok = false;
        int current = value.toInt(&ok, 10);
        if (!ok)
            current = 0;
        const int delta = int(std::lround(step.toDouble()));
        next = up ? current + delta : current - delta;
    } else if (type == QLatin1String("double")) {
        next = up ? step.toDouble() + value.toDouble() : value.toDouble() - step.toDouble();
    } else {
        // Strings have no step; a variable that could not be read has no type.
        xcustom::notify(
            type.isEmpty()
                ? qtr("The variable %1 is neither in the document nor in the controller.").arg(name)
                : qtr("The variable %1 of type %2 has no step.").arg(name, type));
        return;
    }
    if (fromController) {
        // The controller's variable changes only when the controller takes the new value.
        Node copy(name);
        copy.copyFrom(nullptr, node, true, true);
        copy.set(nullptr, QStringLiteral("value"), next, true);
        XService* client = xcustom::service();
        Node* answer = client ? client->setAt(mobj(), QStringLiteral("data.var"), name, &copy) : nullptr;
        if (!client || xcustom::failed(answer)) {
            xcustom::notify(qtr("The controller refused the new value of the variable %1 (code %2).")
                                .arg(name)
                                .arg(xcustom::answerCode(answer)));
            return;
        }
        m_controllerValue = next.toString();
    } else {
        node->set(mobj(), QStringLiteral("value"), next, true);
    }
    refreshState();
    update();
}

void VarModule::refreshState() {
    const XNode p = xcustom::kindParam(this);
    const QString name = p.at(QStringLiteral("name")).getString();
    const QString equals = p.at(QStringLiteral("equals")).getString();
    const QString unit = p.at(QStringLiteral("unit")).getString();
    Node* def = m_vars->c(name);
    QString label = def->c(QStringLiteral("tag"))->getString();
    if (label.isEmpty())
        label = name;
    QObject* changer = mobj();
    if (!equals.isEmpty()) {
        XNode(graphics()).set(changer, QStringLiteral("detail"), qtr("%1 = %2 %3").arg(label, equals, unit));
    } else {
        const bool unknown = !m_reachable && showsController();
        const QString value =
            unknown ? xcustom::unknownValue() : def->c(QStringLiteral("value"))->getString(m_controllerValue);
        XNode(graphics())
            .set(changer, QStringLiteral("detail"),
                 value.isEmpty() ? label : qtr("%1 := %2 %3").arg(label, value, unit));
    }
    setOpacity(!m_reachable && showsController() ? xcustom::UnknownOpacity : 1.0);
    const double step = p.at(QStringLiteral("step")).getDouble();
    const bool buttons = std::fabs(step) > 1e-7;
    for (int i = 0; i < 2; ++i) {
        buttonNode(i)->set(changer, QStringLiteral("enable"), buttons, true);
        if (buttons)
            buttonNode(i)->set(changer, QStringLiteral("text.str"),
                               (i == 0 ? QStringLiteral("+%1") : QStringLiteral("-%1")).arg(step, 0, 'g', 6),
                               true);
    }
}
