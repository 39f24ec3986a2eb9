#include <xcustom/DashboardEditor.h>

#include <xcustom/BaseModule.h>
#include <xcustom/DashboardDocument.h>
#include <xcustom/DashboardScene.h>
#include <xcustom/DashboardWidget.h>
#include <xcustom/DefinitionsTableModel.h>
#include <xcustom/McWidget.h>
#include <xcustom/ModuleDialog.h>
#include <xcustom/PageDialog.h>
#include <xcustom/Prompt.h>
#include <xcustom/TitleWidget.h>

#include <vexa/core/ModuleManager.h>
#include <vexa/core/QLog.h>
#include <vexax/MobjHandler.h>

#include <QPointer>
#include <QStackedWidget>
#include <QTableView>

#include <memory>

using vx::Node;
namespace prompt = xcustom::prompt;

DashboardEditor::DashboardEditor(DashboardDocument* document, DashboardWidget* widget)
    : QObject(widget)
    , m_document(document)
    , m_widget(widget)
    , m_handler(new MobjHandler(this)) {
    Node* trigger = dashboard()->c(QStringLiteral("trigger"));
    // No edit runs on a document that is not open yet: it would be lost to the opening, or saved over the
    // file.
    auto on = [this, trigger](const char* path, void (DashboardEditor::*fn)()) {
        m_handler->watchChanged(trigger->r(QLatin1String(path)), [this, fn](Node*) {
            dispatch([this, fn] {
                if (m_document->ensureOpen())
                    (this->*fn)();
            });
        });
    };
    on("page.add", &DashboardEditor::addPage);
    on("page.edit", &DashboardEditor::editPage);
    on("page.del", &DashboardEditor::deletePage);
    on("module.add", &DashboardEditor::addModule);
    on("module.del", &DashboardEditor::deleteModule);
    on("module.move_up", &DashboardEditor::moveUp);
    on("module.move_down", &DashboardEditor::moveDown);

    connect(m_widget, &DashboardWidget::blockAboutToEdit, this,
            [this](BaseModule* module, const QString& what) {
                if (module)
                    m_document->aboutToEditBlock(module->mobj(), what);
            });
}

DashboardEditor::~DashboardEditor() = default;

Node* DashboardEditor::dashboard() const {
    return m_document->node();
}

void DashboardEditor::dispatch(const std::function<void()>& fn) {
    const bool before = m_ordered;
    m_ordered = !m_widget->fromWindow(m_handler->lastChanger());
    fn();
    m_ordered = before;
}

bool DashboardEditor::confirm(const QString& title, const QString& text) {
    if (!m_ordered)
        return prompt::question(m_widget, title, text);
    // A terminal line waits for its answer: the order itself is the confirmation (and undo is there).
    vexa::logI() << "<xcustom> ordered without asking: " << text;
    return true;
}

// ---- pages ----------------------------------------------------------------------------------------

void DashboardEditor::addPage() {
    if (m_document->refusedWhileLocked())
        return;
    Node* pages = dashboard()->c(QStringLiteral("pages"));
    // Ordered, the page comes as the form's defaults make it: untitled (it shows the logo's text).
    std::unique_ptr<Node> page;
    if (m_ordered) {
        page.reset(PageDialog::makePage(pages, QString()));
    } else {
        PageDialog dialog(m_widget);
        page.reset(dialog.newPage(pages));
    }
    if (!page || !m_document->addPage(std::move(page)))
        return;
    // Added from a table, the new page is shown: the user sees what was made. On the pages the shown one
    // stays.
    if (m_widget->mainStack()->currentIndex() != 0) {
        m_widget->pageStack()->setCurrentIndex(pages->cmobjCount() - 1);
        m_widget->showGraphicalPage();
    }
}

void DashboardEditor::editPage() {
    if (m_document->refusedWhileLocked())
        return;
    const int index = m_widget->pageStack()->currentIndex();
    Node* page = m_document->page(index);
    if (page->isEmptyMobj())
        return;
    if (m_ordered) {
        // A title comes only from the form, and a form would hold the order's answer until someone closes it.
        m_widget->showNotice(tr("Not edited: a page's title is edited in the window (Edit, Edit Page)."));
        return;
    }
    PageDialog dialog(m_widget);
    if (!dialog.editPage(page) || !m_document->setPageTitle(index, dialog.title()))
        return;
    m_widget->showGraphicalPage();
    m_widget->changePageNum(index);
}

void DashboardEditor::deletePage() {
    if (m_document->refusedWhileLocked())
        return;
    const int index = m_widget->pageStack()->currentIndex();
    Node* page = m_document->page(index);
    if (index < 0 || page->isEmptyMobj()) {
        m_widget->showNotice(tr("No valid page!"));
        return;
    }
    QString name = page->c(QStringLiteral("title"))->getString();
    if (name.isEmpty())
        name = QString::number(index);
    if (!confirm(tr("Delete page"), tr("Are you sure to remove page %1?").arg(name)))
        return;
    if (!m_document->deletePage(index))
        return;
    // From a table the pages come back, on the page that took the removed one's place.
    m_widget->showGraphicalPage();
}

// ---- modules --------------------------------------------------------------------------------------

void DashboardEditor::addModule() {
    if (m_document->refusedWhileLocked())
        return;
    const int index = dashboard()->c(QStringLiteral("cur_page"))->getInt(-1);
    Node* page = m_document->page(index);
    DashboardScene* scene = m_widget->scene(index);
    if (page->isEmptyMobj() || !scene) {
        m_widget->showNotice(tr("No available page, please add a new page!"));
        return;
    }
    if (m_ordered) {
        // The kind and tag come only from the form, which would hold the order's answer until closed.
        m_widget->showNotice(tr("Not added: a block's kind is chosen in the window (Edit, Add Module)."));
        return;
    }
    ModuleDialog dialog(m_widget);
    std::unique_ptr<Node> entry(dialog.newModule(page->c(QStringLiteral("modules"))));
    if (!entry || entry->isEmptyMobj()) {
        if (entry && entry->isEmptyMobj())
            entry.release(); // the tree's own empty node, not the dialog's
        return;
    }
    const int i = scene->currentIndex();
    Node* added = entry.get();
    if (!m_document->addBlock(index, std::move(entry), i >= 0 ? i + 1 : -1))
        return;
    // The new block is the one the user goes on with: selected, its configuration in the frame.
    if (BaseModule* item = DashboardScene::itemOf(added)) {
        scene->clearSelection();
        item->setSelected(true);
    }
}

void DashboardEditor::deleteModule() {
    if (m_document->refusedWhileLocked())
        return;
    Node* dash = dashboard();
    if (m_widget->mainStack()->currentIndex() == 0) {
        const int pageIndex = dash->c(QStringLiteral("cur_page"))->getInt(-1);
        Node* modules = m_document->page(pageIndex)->c(QStringLiteral("modules"));
        BaseModule* m = BaseModule::fromValue(dash->c(QStringLiteral("cur_module"))->get());
        if (!m || modules->isEmptyMobj() || m->mobj()->pmobj() != modules) {
            m_widget->showNotice(tr("Please select a module!"));
            return;
        }
        const QPointer<Node> entry = m->mobj();
        QString name = entry->c(QStringLiteral("tag"))->getString();
        if (!entry->c(QStringLiteral("tag"))->hasValue())
            name = entry->c(QStringLiteral("key"))->getString();
        if (!confirm(tr("Delete module"), tr("Are you sure to remove module %1?").arg(name)))
            return;
        // The question let the event loop run: the block may have gone or moved meanwhile.
        if (entry && entry->pmobj() == modules)
            m_document->deleteBlock(pageIndex, entry->indexInPmobj());
        return;
    }

    const QString table = dash->c(QStringLiteral("cur_table"))->getString();
    const int row = m_widget->tableView() ? m_widget->tableView()->currentIndex().row() : -1;
    const int index = m_widget->tableModel() ? m_widget->tableModel()->entryIndex(row) : -1;
    Node* entry = index < 0 || table.isEmpty() ? vexa::m().emptyMobj()
                                               : dash->c(QStringLiteral("define"))->c(table)->c(index);
    if (entry->isEmptyMobj()) {
        m_widget->showNotice(tr("Please select an item in table!"));
        return;
    }
    QString name = entry->c(QStringLiteral("tag"))->getString();
    if (name.isEmpty())
        name = entry->name();
    if (!confirm(tr("Delete item"), tr("Are you sure to remove item %1?").arg(name)))
        return;
    if (m_document->deleteTableEntry(table, index))
        m_widget->changePageNum(m_widget->tableModel()->page());
}

void DashboardEditor::moveUp() {
    moveBy(-1);
}

void DashboardEditor::moveDown() {
    moveBy(1);
}

void DashboardEditor::moveBy(int step) {
    if (m_document->refusedWhileLocked())
        return;
    DashboardScene* scene = m_widget->currentScene();
    if (!scene) {
        m_widget->showNotice(tr("No available page, please add a new page!"));
        return;
    }
    const int i = scene->currentIndex();
    m_document->moveBlock(m_widget->pageStack()->currentIndex(), i, i + step);
}
