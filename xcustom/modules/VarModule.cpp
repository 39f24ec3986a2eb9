#include <xcustom/VarModule.h>

#include <xcustom/BlockContext.h>
#include <xcustom/ControllerAnswers.h>
#include <xcustom/DashboardDocument.h>
#include <xcustom/KindHelpers.h>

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
}

void VarModule::contextChanged() {
    // Read without waiting: a page of blocks must not hold the window while the controller answers.
    if (!watchController(
            VarKey, [this] { readControllerValue(); },
            [this](bool reachable) { connectionChanged(reachable); }))
        return;
    // A build declares the document's variables anew: their values are read again once it is done.
    if (DashboardDocument* document = context()->document())
        QObject::connect(document, &DashboardDocument::buildFinished, handler(),
                         [this] { connectionChanged(xcustom::controllerReachable(context()->service())); });
    const bool reachable = xcustom::controllerReachable(context()->service());
    if (reachable != m_reachable) {
        m_reachable = reachable;
        refresh();
    }
    QTimer::singleShot(0, handler(),
                       [this] { connectionChanged(xcustom::controllerReachable(context()->service())); });
}

bool VarModule::showsController() const {
    // The value a variable has now is the controller's, also for one the document declares: the document
    // holds only the value a build starts it with.
    return !xcustom::kindParam(this).at(QStringLiteral("name")).getString().isEmpty();
}

void VarModule::connectionChanged(bool reachable) {
    m_reachable = reachable;
    m_controllerValue.clear();
    if (reachable && showsController())
        if (XService* client = context()->service())
            client->post(nullptr, VarKey);
    refresh();
}

void VarModule::readControllerValue() {
    XService* client = context()->service();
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

namespace {

/// The value after one step of the variable \a node, invalid (the operator told why through \a context)
/// when it has no step.
QVariant stepped(BlockContext* context, const Node* node, const QString& name, const QVariant& step,
                 bool up) {
    const QString value = node->c(QStringLiteral("value"))->getString();
    const QString type = node->c(QStringLiteral("type"))->getString();
    if (type == QLatin1String("int")) {
        bool ok = false;
        int current = value.toInt(&ok, 10);
        if (!ok)
            current = 0;
        const int delta = int(std::lround(step.toDouble()));
        return up ? current + delta : current - delta;
    }
    if (type == QLatin1String("double"))
        return up ? step.toDouble() + value.toDouble() : value.toDouble() - step.toDouble();
    // Strings have no step; a variable that could not be read has no type.
    context->notify(type.isEmpty()
                        ? qtr("The variable %1 is neither in the document nor in the controller.").arg(name)
                        : qtr("The variable %1 of type %2 has no step.").arg(name, type));
    return QVariant();
}

} // namespace

void VarModule::stepValue(const QString& name, const QVariant& step, bool up) {
    // A controller action, also for a variable the document declares: it steps the live value the program
    // counts with, never the document's starting value (which a build would reset it to). Read it, step it,
    // and show the new value once the controller took it.
    XService* client = context()->service();
    if (!client || isBusy())
        return;
    setBusy(true);
    auto variable = std::make_shared<Node>(name);
    client->getAsync(handler(), QStringLiteral("data.var"), name, variable.get(),
                     [this, client, variable, name, step, up](Node*) {
                         const QVariant next = stepped(context(), variable.get(), name, step, up);
                         if (!next.isValid()) {
                             setBusy(false);
                             return;
                         }
                         variable->set(nullptr, QStringLiteral("value"), next, true);
                         client->setAsync(
                             handler(), QStringLiteral("data.var"), name, variable.get(),
                             [this, variable, name, next](Node* answer) {
                                 setBusy(false);
                                 if (xcustom::failed(answer, xcustom::Needs::Nothing)) {
                                     context()->notify(
                                         qtr("The controller did not take the new value "
                                             "of the variable %1: %2.")
                                             .arg(name, xcustom::answerWords(answer, context()->service())));
                                     return;
                                 }
                                 m_controllerValue = next.toString();
                                 refreshState();
                                 update();
                             });
                     });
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
        const QString value = unknown ? xcustom::unknownValue() : m_controllerValue;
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
