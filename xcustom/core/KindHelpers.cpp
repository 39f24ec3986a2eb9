#include <xcustom/KindHelpers.h>

#include <xcustom/BaseModule.h>

#include <vexa/core/QLog.h>

#include <QCoreApplication>
#include <QMessageBox>

namespace xcustom {

// A new block gets its kind's parameters copied in when it is added; a field an entry lacks (an older or
// hand-written document) reads as nothing, the same way the block's configuration form reads it, so the
// block never acts on values the form does not show.
XNode kindParam(const BaseModule* module) {
    return XNode(module->param());
}

vx::Node* kindParamNode(const BaseModule* module, const QString& path) {
    return module->param()->r(path);
}

QString qtr(const char* source) {
    return QCoreApplication::translate("QObject", source);
}

void logError(const QString& line) {
    vexa::logE(QLatin1String(LogFile)) << line;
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
