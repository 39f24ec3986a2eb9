/*
 * Keeps named pages in a stacked widget and mirrors them in the shared tree: each page name gets a
 * node below ItemPath, and CurrentPath holds the name of the page shown. m_pages maps names to
 * widgets and records which pages exist; adding goes through mirrorAdd(), removal through forget()
 * and mirrorRemove(), and each is followed by syncCurrent() so the tree follows the stack. Pages
 * deleted elsewhere reach forget() through their destroyed signal. A process-wide list holds live
 * instances for instantiatedCenterWidget().
 */
#include <vexa/zuno/CenterWidget.h>

#include <vexa/zuno/Registrar.h>

#include <vexa/core/ModuleManager.h>
#include <vexa/core/QLog.h>

#include <QStackedWidget>
#include <QVBoxLayout>

namespace zuno {

namespace {

// Kept in construction order, so instantiatedCenterWidget() returns the earliest one still alive.
QList<CenterWidget*>& liveCenterWidgets() {
    static QList<CenterWidget*> widgets;
    return widgets;
}

QString itemPath() {
    return QString::fromLatin1(CenterWidget::ItemPath);
}

} // namespace

CenterWidget::CenterWidget(QWidget* parent)
    : BUnit(parent) {
    setObjectName(QStringLiteral("zunoCenterWidget"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("stkWgt"));
    layout->addWidget(m_stack);
    vexa::m().regist(this, itemPath());
    liveCenterWidgets().append(this);
}

CenterWidget::~CenterWidget() {
    liveCenterWidgets().removeOne(this);
    // The pages die with the stack after this body; they must not call back into a half-destroyed widget.
    const QStringList names = m_pages.keys();
    for (const QString& name : names) {
        // take() empties m_pages as it goes, and disconnecting first keeps the destroyed handler
        // from calling forget() on this widget during teardown.
        disconnect(m_pages.take(name), nullptr, this, nullptr);
        mirrorRemove(this, name);
    }
    // Only clear the page name: the tree may be gone already at shutdown and must not be made again.
    vexa::ModuleObject* current = vexa::m(QString::fromLatin1(CurrentPath));
    if (!current->isEmptyMobj())
        current->set(this, QString());
}

bool CenterWidget::addPage(QObject* owner, const QString& name, QWidget* page) {
    if (name.isEmpty() || !page) {
        vexa::logW() << "<zuno> centre widget page of " << ownerName(owner) << " needs a name and a widget";
        return false;
    }
    // nameOf() finds a widget already added under another name, so one page can't be added twice.
    if (m_pages.contains(name) || !nameOf(page).isEmpty()) {
        vexa::logW() << "<zuno> centre widget cannot take page \"" << name << "\" of " << ownerName(owner)
                     << ": the name or the widget is in use";
        return false;
    }
    m_pages.insert(name, page);
    // A page deleted elsewhere leaves the stack before Qt's own clean-up, so the page shown next is known.
    connect(page, &QObject::destroyed, this, [this, page] {
        // The name is looked up before forget() drops the entry; an empty name, for a page already
        // removed, makes forget() do nothing.
        const QString gone = nameOf(page);
        m_stack->removeWidget(page);
        forget(this, gone);
    });
    m_stack->addWidget(page);
    mirrorAdd(owner, name);
    // The first page added becomes the stack's current widget, so its name is written; later adds
    // only write when the shown page differs.
    syncCurrent(owner);
    return true;
}

bool CenterWidget::switchTo(QObject* owner, const QString& name) {
    QWidget* target = m_pages.value(name);
    if (!target) {
        vexa::logW() << "<zuno> centre widget has no page \"" << name << "\" to show for "
                     << ownerName(owner);
        return false;
    }
    m_stack->setCurrentWidget(target);
    syncCurrent(owner);
    return true;
}

bool CenterWidget::removeItem(QObject* owner, const QString& name, bool deleteLater) {
    QWidget* target = m_pages.value(name);
    if (!target)
        return false;
    // Disconnecting first means a later deletion of the page no longer reaches this widget.
    disconnect(target, nullptr, this, nullptr);
    m_stack->removeWidget(target);
    target->hide();
    forget(owner, name);
    if (deleteLater)
        target->deleteLater();
    return true;
}

void CenterWidget::forget(QObject* owner, const QString& name) {
    // An empty or unknown name stops here, so repeated calls for one page touch the tree once.
    if (name.isEmpty() || !m_pages.remove(name))
        return;
    mirrorRemove(owner, name);
    syncCurrent(owner);
}

bool CenterWidget::hasItem(const QString& name) const {
    return m_pages.contains(name);
}

QWidget* CenterWidget::page(const QString& name) const {
    return m_pages.value(name);
}

QStringList CenterWidget::pageNames() const {
    QStringList names;
    // Walks the stack, not the unordered hash, to give stack order; widgets missing from m_pages
    // are left out.
    for (int i = 0; i < m_stack->count(); ++i) {
        const QString name = nameOf(m_stack->widget(i));
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

QString CenterWidget::currentName() const {
    return nameOf(m_stack->currentWidget());
}

QString CenterWidget::nameOf(const QWidget* page) const {
    if (!page)
        return QString();
    // Reverse lookup by scanning the hash; a null or unknown widget gives an empty name.
    for (auto it = m_pages.cbegin(); it != m_pages.cend(); ++it) {
        if (it.value() == page)
            return it.key();
    }
    return QString();
}

void CenterWidget::mirrorAdd(QObject* owner, const QString& name) {
    vexa::m().regist(this, itemPath())->set(owner, name, QVariant(), true);
}

void CenterWidget::mirrorRemove(QObject* owner, const QString& name) {
    vexa::ModuleObject* items = vexa::m(itemPath());
    // For "xcustom.dashboard" the dashboard node is removed from xcustom; xcustom then goes too
    // unless it is the item node, passes the hasCmobj() test, or is itself a page name. node ==
    // items keeps the item node itself.
    vexa::ModuleObject* node = items->r(name);
    // A node that leads to other pages stays.
    if (items->isEmptyMobj() || node->isEmptyMobj() || node == items || node->hasCmobj(QString()))
        return;
    // Ancestors made only to lead to this page go with it.
    for (;;) {
        vexa::ModuleObject* up = node->parentMobj();
        up->remove(owner, node);
        if (up == items || up->hasCmobj(QString()) || m_pages.contains(up->fullName(items)))
            break;
        node = up;
    }
}

void CenterWidget::syncCurrent(QObject* owner) {
    const QString current = currentName();
    vexa::ModuleObject* node = vexa::m(QString::fromLatin1(CurrentPath));
    // Writes only when the node is missing or differs, so switching to the page already shown
    // makes no edit; an empty stack writes an empty name.
    if (node->isEmptyMobj() || node->getString() != current)
        vexa::m().rootMobj()->set(owner, QString::fromLatin1(CurrentPath), current, true);
}

CenterWidget* instantiatedCenterWidget() {
    // Null when no centre widget is alive.
    return liveCenterWidgets().value(0, nullptr);
}

} // namespace zuno

ZUNO_REGISTER_BUNIT("centerwidget", zuno::CenterWidget);
