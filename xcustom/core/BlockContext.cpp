/*
 * The service client is looked up through the stored function on every call. The document and
 * window are guarded pointers that read as null once those objects are destroyed.
 */
#include <xcustom/BlockContext.h>

#include <xcustom/DashboardDocument.h>

#include <vexa/core/QLog.h>

#include <QWidget>

BlockContext::BlockContext(QObject* parent)
    : QObject(parent) {}

BlockContext::~BlockContext() = default;

XService* BlockContext::service() const {
    return m_service ? m_service() : nullptr;
}

void BlockContext::setServiceSource(std::function<XService*()> source) {
    m_service = std::move(source);
}

DashboardDocument* BlockContext::document() const {
    return m_document.data();
}

void BlockContext::setDocument(DashboardDocument* document) {
    m_document = document;
}

QWidget* BlockContext::window() const {
    return m_window.data();
}

void BlockContext::setWindow(QWidget* window) {
    m_window = window;
}

BlockContext* BlockContext::none() {
    // One function-local static, made on first use and shared by every block outside a dashboard.
    static BlockContext empty;
    return &empty;
}

void BlockContext::notify(const QString& text) {
    vexa::logE(QLatin1String(xcustom::LogFile)) << text;
    emit notice(text);
}
