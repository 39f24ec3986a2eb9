#include <xcustom/KindSupport.h>

#include <xcustom/BaseModule.h>

#include <vexa/core/ModuleManager.h>
#include <vexa/core/QLog.h>
#include <vexa/zuno/BModule.h>
#include <vexax/BaseSupporter.h>
#include <vexax/MobjHandler.h>
#include <vexax/XService.h>
#include <vexax/XSupport.h>

#include <QCoreApplication>
#include <QMessageBox>
#include <QTimer>

using vx::Node;

namespace xcustom {

namespace {} // namespace

// A new block gets its kind's parameters copied in when it is added; a field an entry lacks (an older or
// hand-written document) reads as nothing, the same way the block's configuration form reads it, so the
// block never acts on values the form does not show.
XNode kindParam(const BaseModule* module) {
    return XNode(module->param());
}

Node* kindParamNode(const BaseModule* module, const QString& path) {
    return module->param()->r(path);
}

QString qtr(const char* source) {
    return QCoreApplication::translate("QObject", source);
}

QWidget* dashboardWidget() {
    zuno::BModule* dashboard = zuno::bModule(QStringLiteral("xcustom.dashboard"));
    return dashboard ? dashboard->wgt() : nullptr;
}

XService* service() {
    return xservice();
}

bool failed(const Node* answer) {
    // An answer that holds nothing at all is no answer: a sub-key the controller does not know comes back
    // as an error on its parent key, and leaves the node waiting for it empty.
    return !answer || answer->getInt(0) < 0 || (!answer->hasValue() && answer->cmobjCount() == 0);
}

Node* commandResult(Node* answer, const QString& key) {
    if (!answer)
        return nullptr;
    Node* result = answer->c(key);
    return result->isEmptyMobj() ? answer : result;
}

void clearQuietly(QObject* changer, Node* node) {
    node->quiet(true);
    node->clear(changer, true, true);
    node->quiet(false);
}

int answerCode(const Node* answer) {
    if (!answer || (!answer->hasValue() && answer->cmobjCount() == 0))
        return XService::TimeoutCode;
    const int code = answer->getInt(0);
    return code < 0 ? code : 0;
}

bool kindCannot(const QString& key) {
    XService* client = xservice();
    if (client && client->isConnected())
        return false;
    const BaseSupporter* supporter = XSupport::supporter();
    return supporter && !supporter->serves(QStringLiteral("c.") + key);
}

bool controllerReachable() {
    XService* client = xservice();
    if (!client)
        return false;
    if (client->isConnected())
        return true;
    const BaseSupporter* supporter = XSupport::supporter();
    return supporter && supporter->serves(QStringLiteral("g.device.io"));
}

void watchConnection(MobjHandler* handler, const std::function<void(bool)>& changed) {
    handler->watchChanged(vexa::m(QLatin1String(XService::ConnectedPath)),
                          [changed](Node*) { changed(controllerReachable()); });
}

void watchAnswer(MobjHandler* handler, const QString& key, const std::function<void()>& read) {
    XService* client = xservice();
    if (!client)
        return;
    handler->watchChanged(client->dataNode(key),
                          [handler, read](Node*) { QTimer::singleShot(0, handler, read); });
}

QString unknownValue() {
    return QStringLiteral("—");
}

void notify(const QString& text) {
    logError(text);
    if (QWidget* widget = dashboardWidget())
        QMetaObject::invokeMethod(widget, "showNotice", Q_ARG(QString, text));
}

QString documentPath() {
    return vexa::m(QStringLiteral("xcustom.dashboard.trigger.reload"))->getString();
}

void logError(const QString& line) {
    vexa::logE(QStringLiteral("./log/xcustom")) << line;
}

void logInfo(const QString& line) {
    vexa::logI() << line;
}

void showMessage(QWidget* parent, bool critical, const QString& title, const QString& text) {
    auto* box = new QMessageBox(critical ? QMessageBox::Critical : QMessageBox::Warning, title, text,
                                QMessageBox::Ok, parent);
    box->setObjectName(QStringLiteral("xcustomMessage"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

} // namespace xcustom
