/*
 * Page navigation helpers: switchTo() writes a page key to the root node "xnav._current", and
 * registerPage() creates, or reuses, a labelled page node in the "xnav.page" tree.
 */
#include <vexax/Nav.h>

#include <vexax/XNode.h>

#include <vexa/core/ModuleManager.h>
#include <vexa/core/QLog.h>
#include <vexa/zuno/CenterWidget.h>

using vx::Node;

namespace vx::xnav {

bool switchTo(QObject* changer, const QString& key, bool force) {
    // Without force, a key must already be an item of the centre widget's node.
    if (!force && !vexa::m(QLatin1String(zuno::CenterWidget::ItemPath))->hasRmobj(key))
        return false;
    vexa::m().rootMobj()->set(changer, QLatin1String(Current), key, true);
    return true;
}

Node* registerPage(QObject* changer, const QString& label, const QString& parentPath, const QString& id,
                   int index) {
    Node* parent = vx::createNodeAt(vexa::m().rootMobj(), QLatin1String(PageTree));
    if (!parentPath.isEmpty()) {
        QString path = parentPath;
        // These two replacements normalise the path: both "a.b" and "a.page.b" become "a.page.b".
        path.replace(QLatin1String(".page."), QLatin1String("."));
        path.replace(QLatin1Char('.'), QLatin1String(".page."));
        parent = vx::createNodeAt(parent, Node::mName(path, QStringLiteral("page")));
    }
    const QString pageId = id.isEmpty() ? parent->generateId() : id;

    Node* page = parent->c(pageId);
    if (page->isEmptyMobj()) {
        auto* created = new Node(pageId);
        // An index outside 0..count appends. For example, index 5 with three children becomes -1.
        const int at = index >= 0 && index <= parent->cmobjCount() ? index : -1;
        if (parent->insert(changer, created, false, at)) {
            page = created;
        } else {
            delete created;
            // If the insert fails, the new node is freed and the empty child from c() is returned
            // without a label.
            return page;
        }
    } else {
        vexa::logW(QStringLiteral("./log/vexax"))
            << "<xnav> register an existing page: " << id << " at: " << QString::number(index);
    }
    // The label is written for new and reused pages alike.
    page->set(changer, QStringLiteral("label"), label, true);
    return page;
}

} // namespace vx::xnav
