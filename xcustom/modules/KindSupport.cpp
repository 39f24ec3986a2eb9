#include <xcustom/KindSupport.h>

#include <xcustom/BaseModule.h>

#include <vexa/core/ModuleManager.h>
#include <vexa/core/QLog.h>
#include <vexa/zuno/BModule.h>
#include <vexax/XService.h>

#include <QCoreApplication>
#include <QMessageBox>

using vx::Node;

namespace xcustom {

namespace {

Node* templateParam(const BaseModule* module) {
    return vexa::m(QStringLiteral("xcustom.default.template"))->c(module->key())->c(QStringLiteral("param"));
}

} // namespace

XNode kindParam(const BaseModule* module) {
    return XNode(module->param(), templateParam(module));
}

Node* kindParamNode(const BaseModule* module, const QString& path) {
    Node* own = module->param()->r(path);
    return own->isEmptyMobj() ? templateParam(module)->r(path) : own;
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
