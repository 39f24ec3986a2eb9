#include <xcustom/DashboardEditor.h>

#include <xcustom/BaseModule.h>
#include <xcustom/DashboardScene.h>
#include <xcustom/DashboardWidget.h>
#include <xcustom/Definitions.h>
#include <xcustom/McWidget.h>
#include <xcustom/ModuleDialog.h>
#include <xcustom/PageDialog.h>
#include <xcustom/Prompt.h>
#include <xcustom/TitleWidget.h>

#include <vexa/core/ModuleManager.h>
#include <vexa/core/QLog.h>
#include <vexax/MobjHandler.h>
#include <vexax/XService.h>

#include <QDir>
#include <QFileInfo>
#include <QStackedWidget>
#include <QTableWidget>

using vx::Node;
namespace prompt = xcustom::prompt;

namespace {

const QString DashboardPath = QStringLiteral("xcustom.dashboard");
const QString ReloadCommand = QStringLiteral("project.reload");
/// The parts of the document a snapshot keeps.
const QStringList SnapshotParts{QStringLiteral("define"), QStringLiteral("pages"), QStringLiteral("template"),
                                QStringLiteral("logo")};

/// A build trigger that holds true builds without the success message.
bool holdsTrue(const QVariant& value) {
    if (value.userType() == QMetaType::Bool)
        return value.toBool();
    return value.userType() == QMetaType::QString && value.toString() == QLatin1String("true");
}

} // namespace

DashboardEditor::DashboardEditor(DashboardWidget* widget)
    : QObject(widget)
    , m_widget(widget)
    , m_handler(new MobjHandler(this)) {
    Node* trigger = dashboard()->c(QStringLiteral("trigger"));
    // The history's triggers come with the editor; the document's template names the Part's ones.
    for (const char* path : {"edit.undo", "edit.redo"})
        trigger->set(this, QLatin1String(path), QVariant(), true);
    // No edit runs on a document that is not open yet: it would be lost to the load, or saved over the file.
    auto on = [this, trigger](const char* path, void (DashboardEditor::*fn)()) {
        m_handler->watchChanged(trigger->r(QLatin1String(path)), [this, fn](Node*) {
            dispatch([this, fn] {
                if (m_widget->ensureOpen())
                    (this->*fn)();
            });
        });
    };
    m_handler->watchChanged(trigger->r(QStringLiteral("file.build")),
                            [this](Node* node) { dispatch([this, node] { onBuildTrigger(node); }); });
    on("page.add", &DashboardEditor::addPage);
    on("page.edit", &DashboardEditor::editPage);
    on("page.del", &DashboardEditor::deletePage);
    on("module.add", &DashboardEditor::addModule);
    on("module.del", &DashboardEditor::deleteModule);
    on("module.move_up", &DashboardEditor::moveUp);
    on("module.move_down", &DashboardEditor::moveDown);
    m_handler->watchChanged(trigger->r(QStringLiteral("edit.undo")), [this](Node*) { undo(); });
    m_handler->watchChanged(trigger->r(QStringLiteral("edit.redo")), [this](Node*) { redo(); });
    connect(m_widget, &DashboardWidget::documentOpened, this, &DashboardEditor::onReload);

    connect(m_widget->configWidget(), &McWidget::aboutToEdit, this,
            [this](BaseModule* module, const QString& what) { record(what, module); });
}

DashboardEditor::~DashboardEditor() = default;

Node* DashboardEditor::dashboard() const {
    return vexa::m(DashboardPath);
}

Node* DashboardEditor::pageAt(int index) const {
    return index < 0 ? vexa::m().emptyMobj() : dashboard()->c(QStringLiteral("pages"))->c(index);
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

// ---- build ----------------------------------------------------------------------------------------

void DashboardEditor::onBuildTrigger(Node* node) {
    const bool silent = holdsTrue(node->get());
    if (silent) {
        // Back to no value, so a later plain firing (menu, button) shows its message again.
        node->quiet(true);
        node->set(m_widget, QVariant());
        node->quiet(false);
    }
    build(silent);
}

void DashboardEditor::fail(const QString& text) {
    m_lastError = text;
    vexa::logE(QLatin1String(xcustom::LogFile)) << "<xcustom> build failed: " << text;
    // The bar is read, not scrolled: a document with thousands of faults names the first ones and the count.
    QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.size() > MaxShownLines) {
        const int rest = lines.size() - MaxShownLines;
        lines = lines.mid(0, MaxShownLines);
        lines.append(tr("... and %n more.", nullptr, rest));
    }
    // Shown as a failed save is: in the bar until read, without holding the window or a terminal line.
    m_widget->showNotice(tr("Build failed!") + QLatin1Char('\n') + lines.join(QLatin1Char('\n')));
}

bool DashboardEditor::build(bool silent) {
    m_lastError.clear();
    const QString path = dashboard()->r(QStringLiteral("trigger.reload"))->getString();
    if (path.isEmpty()) {
        m_lastError = tr("No document is open.");
        return false;
    }
    if (!m_widget->ensureOpen()) {
        m_lastError = m_widget->isLoading()
                          ? tr("Not built: the dashboard is still loading.")
                          : tr("Not built: %1 could not be opened.").arg(QDir::toNativeSeparators(path));
        vexa::logW(QLatin1String(xcustom::LogFile)) << "<xcustom> not built while " << path << " is loading";
        // A document refused at its load keeps its reason in the bar.
        if (m_widget->isLoading() || m_widget->notice().isEmpty())
            m_widget->showNotice(m_lastError);
        return false;
    }
    Node* define = dashboard()->c(QStringLiteral("define"));
    // Names and values the controller cannot read are refused before anything is written.
    const QStringList problems = Definitions::problems(define);
    if (!problems.isEmpty()) {
        fail(problems.join(QLatin1Char('\n')));
        return false;
    }
    QStringList blockErrors;
    const QString blockText =
        Definitions::blockPrograms(dashboard()->c(QStringLiteral("pages")), &blockErrors);
    if (!blockErrors.isEmpty()) {
        fail(blockErrors.join(QLatin1Char('\n')));
        return false;
    }
    const bool declares = !define->c(QStringLiteral("var"))->cmobjs().isEmpty() ||
                          !define->c(QStringLiteral("point"))->cmobjs().isEmpty() || !blockText.isEmpty();
    if (declares && !Definitions::languageWrites()) {
        fail(tr("This controller kind has no program language: the dashboard cannot build for it."));
        return false;
    }
    if (!m_widget->save(path)) {
        m_lastError = tr("Save to %1 failed!").arg(path);
        m_widget->showNotice(m_lastError);
        return false;
    }

    const QFileInfo document(path);
    const QString folder = document.absolutePath();
    QStringList stayed;
    if (!Definitions::removeTemporaries(folder, &stayed)) {
        fail(tr("Cannot remove %1 in %2.")
                 .arg(stayed.join(QStringLiteral(", ")), QDir::toNativeSeparators(folder)));
        return false;
    }
    if (define->hasCmobj(QString(), false) || !blockText.isEmpty()) {
        QStringList errors;
        const QString text =
            Definitions::moduleText(define, document.baseName(), m_widget, &errors, blockText);
        if (!errors.isEmpty()) {
            fail(errors.join(QLatin1Char('\n')));
            return false;
        }
        const QString file = QDir(folder).filePath(Definitions::fileName(path));
        QString error;
        if (!Definitions::writeFile(file, text, &error)) {
            fail(tr("Cannot write %1: %2").arg(QDir::toNativeSeparators(file), error));
            return false;
        }
    }
    markSaved();
    // The files are written; the controller's reload completes the build through its answer, without
    // holding the window.
    reloadProject(path, silent);
    return true;
}

void DashboardEditor::reloadProject(const QString& path, bool silent) {
    XService* service = xservice();
    if (!service) {
        fail(tr("There is no controller service to reload the project."));
        emit buildFinished(false);
        return;
    }
    ++m_reloading;
    emit buildingChanged(true);
    service->commandAsync(m_widget, ReloadCommand, nullptr, [this, path, silent](Node* answer) {
        --m_reloading;
        QString error;
        const bool ok = reloadAnswered(answer, &error);
        if (ok) {
            vexa::logI() << "<xcustom> built: " << path;
            if (!silent)
                m_widget->showOutcome(tr("Build successfully!"));
        } else {
            fail(error);
        }
        if (m_reloading == 0)
            emit buildingChanged(false);
        emit buildFinished(ok);
    });
}

bool DashboardEditor::reloadAnswered(Node* answer, QString* error) {
    // A code on the request's node is the service's own (time-out); else the controller's answer.
    int code = XService::TimeoutCode;
    bool answered = false;
    if (answer->hasValue() && answer->getInt(0) < 0) {
        code = answer->getInt();
        answered = true;
    } else {
        Node* result = answer->c(ReloadCommand);
        if (result->isEmptyMobj())
            result = answer->r(ReloadCommand);
        if (result->hasValue()) {
            code = result->getInt(XService::TimeoutCode);
            answered = true;
        } else if (answer->hasValue()) {
            code = answer->getInt(XService::TimeoutCode);
            answered = true;
        }
    }
    if (!answered || code == XService::TimeoutCode) {
        *error = tr("The controller did not answer the project reload (%1).").arg(XService::TimeoutCode);
        return false;
    }
    if (code < 0) {
        *error = tr("The controller refused the project reload (%1).").arg(code);
        return false;
    }
    return true;
}

// ---- pages ----------------------------------------------------------------------------------------

void DashboardEditor::addPage() {
    if (refusedWhileLocked())
        return;
    Node* pages = dashboard()->c(QStringLiteral("pages"));
    // Ordered, the page comes as the form's defaults make it: untitled (it shows the logo's text).
    Node* page = nullptr;
    if (m_ordered) {
        page = PageDialog::makePage(pages, QString());
    } else {
        PageDialog dialog(m_widget);
        page = dialog.newPage(pages);
    }
    if (!page)
        return;
    if (refusedWhileLocked()) {
        delete page;
        return;
    }
    record(QStringLiteral("page.add"));
    if (!pages->insert(m_widget, page, false, -1)) {
        delete page;
        return;
    }
    // Added from a table, the new page is shown: the user sees what was made. On the pages the shown one
    // stays.
    if (m_widget->mainStack()->currentIndex() != 0) {
        m_widget->pageStack()->setCurrentIndex(pages->cmobjCount() - 1);
        m_widget->showGraphicalPage();
    }
}

void DashboardEditor::editPage() {
    if (refusedWhileLocked())
        return;
    const int index = m_widget->pageStack()->currentIndex();
    Node* page = pageAt(index);
    if (page->isEmptyMobj())
        return;
    if (m_ordered) {
        // A title comes only from the form, and a form would hold the order's answer until someone closes it.
        m_widget->showNotice(tr("Not edited: a page's title is edited in the window (Edit, Edit Page)."));
        return;
    }
    // The snapshot is taken before the dialog may write; it is dropped when the dialog is cancelled.
    Snapshot before = snapshot();
    PageDialog dialog(m_widget);
    if (!dialog.editPage(page))
        return;
    m_widget->showGraphicalPage();
    m_undo.push_back(std::move(before));
    m_redo.clear();
    m_lastWhat.clear();
    m_widget->changePageNum(index);
}

void DashboardEditor::deletePage() {
    if (refusedWhileLocked())
        return;
    const int index = m_widget->pageStack()->currentIndex();
    Node* page = pageAt(index);
    if (index < 0 || page->isEmptyMobj()) {
        m_widget->showNotice(tr("No valid page!"));
        return;
    }
    QString name = page->c(QStringLiteral("title"))->getString();
    if (name.isEmpty())
        name = QString::number(index);
    if (!confirm(tr("Delete page"), tr("Are you sure to remove page %1?").arg(name)) || refusedWhileLocked())
        return;
    record(QStringLiteral("page.del"));
    dashboard()->c(QStringLiteral("pages"))->remove(m_widget, Node::mIndex(index));
    // From a table the pages come back, on the page that took the removed one's place.
    m_widget->showGraphicalPage();
}

// ---- modules --------------------------------------------------------------------------------------

void DashboardEditor::addModule() {
    if (refusedWhileLocked())
        return;
    const int index = dashboard()->c(QStringLiteral("cur_page"))->getInt(-1);
    Node* page = pageAt(index);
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
    Node* modules = page->c(QStringLiteral("modules"));
    if (modules->isEmptyMobj()) {
        page->insert(m_widget, QStringLiteral("modules"), true);
        modules = page->c(QStringLiteral("modules"));
    }
    ModuleDialog dialog(m_widget);
    Node* entry = dialog.newModule(modules);
    if (!entry || entry->isEmptyMobj())
        return;
    if (refusedWhileLocked()) {
        delete entry;
        return;
    }
    const int i = scene->currentIndex();
    const int position = i >= 0 ? i + 1 : -1;
    record(QStringLiteral("module.add"));
    if (!modules->insert(m_widget, entry, false, position)) {
        delete entry;
        return;
    }
    scene->addModule(entry, true);
    if (i >= 0)
        scene->relayoutFrom(i + 2);
    // The new block is the one the user goes on with: selected, its configuration in the frame.
    if (BaseModule* item = DashboardScene::itemOf(entry)) {
        scene->clearSelection();
        item->setSelected(true);
    }
}

void DashboardEditor::deleteModule() {
    if (refusedWhileLocked())
        return;
    Node* dash = dashboard();
    if (m_widget->mainStack()->currentIndex() == 0) {
        const int pageIndex = dash->c(QStringLiteral("cur_page"))->getInt(-1);
        Node* modules = pageAt(pageIndex)->c(QStringLiteral("modules"));
        BaseModule* m = BaseModule::fromValue(dash->c(QStringLiteral("cur_module"))->get());
        if (!m || modules->isEmptyMobj() || m->mobj()->pmobj() != modules) {
            m_widget->showNotice(tr("Please select a module!"));
            return;
        }
        Node* entry = m->mobj();
        QString name = entry->c(QStringLiteral("tag"))->getString();
        if (!entry->c(QStringLiteral("tag"))->hasValue())
            name = entry->c(QStringLiteral("key"))->getString();
        if (!confirm(tr("Delete module"), tr("Are you sure to remove module %1?").arg(name)) ||
            refusedWhileLocked())
            return;
        record(QStringLiteral("module.del"));
        const int index = entry->indexInPmobj();
        delete m;
        modules->remove(m_widget, entry);
        if (DashboardScene* scene = m_widget->scene(pageIndex))
            scene->relayoutFrom(index);
        return;
    }

    const QString table = dash->c(QStringLiteral("cur_table"))->getString();
    const int page = qMax(0, m_widget->titleWidget()->num());
    const int row = m_widget->tableWidget()->currentRow();
    Node* entry =
        row < 0 || table.isEmpty()
            ? vexa::m().emptyMobj()
            : dash->c(QStringLiteral("define"))->c(table)->c(page * DashboardWidget::TableRows + row);
    if (entry->isEmptyMobj()) {
        m_widget->showNotice(tr("Please select an item in table!"));
        return;
    }
    QString name = entry->c(QStringLiteral("tag"))->getString();
    if (name.isEmpty())
        name = entry->name();
    if (!confirm(tr("Delete item"), tr("Are you sure to remove item %1?").arg(name)) || refusedWhileLocked())
        return;
    record(QStringLiteral("item.del"));
    entry->pmobj()->remove(m_widget, entry);
    m_widget->changePageNum(page);
}

void DashboardEditor::moveUp() {
    moveBy(-1);
}

void DashboardEditor::moveDown() {
    moveBy(1);
}

void DashboardEditor::moveBy(int step) {
    if (refusedWhileLocked())
        return;
    DashboardScene* scene = m_widget->currentScene();
    if (!scene) {
        m_widget->showNotice(tr("No available page, please add a new page!"));
        return;
    }
    const int i = scene->currentIndex();
    const int to = i + step;
    Node* modules = scene->modules();
    // At either end the block stays where it is.
    if (i < 0 || i >= modules->cmobjCount() || to < 0 || to >= modules->cmobjCount())
        return;
    Node* cur = modules->c(i);
    Node* other = modules->c(to);
    record(QStringLiteral("module.move"));
    modules->reorder(m_widget, i, to);
    scene->place(other, i);
    scene->place(cur, to);
}

bool DashboardEditor::refusedWhileLocked() {
    if (!m_widget->isLocked())
        return false;
    const QString text = tr("The dashboard is locked: unlock it to change the document.");
    vexa::logW(QLatin1String(xcustom::LogFile)) << "<xcustom> edit refused while locked";
    m_widget->showNotice(text);
    return true;
}

// ---- history --------------------------------------------------------------------------------------

DashboardEditor::Snapshot DashboardEditor::snapshot() const {
    auto snap = std::make_unique<Node>(QStringLiteral("snapshot"));
    Node* dash = dashboard();
    for (const QString& part : SnapshotParts)
        snap->append(nullptr, part)->copyFrom(nullptr, dash->c(part), true, true);
    return snap;
}

void DashboardEditor::setDirty(bool dirty) {
    if (m_dirty == dirty)
        return;
    m_dirty = dirty;
    emit dirtyChanged(dirty);
}

void DashboardEditor::markSaved() {
    setDirty(false);
}

void DashboardEditor::record(const QString& what, const void* subject) {
    // Every edit records itself first: from here on the document differs from its file.
    setDirty(true);
    if (m_restoring)
        return;
    // The keystrokes of one note are one step.
    if (!what.isEmpty() && what == m_lastWhat && subject == m_lastSubject && what == QLatin1String("note"))
        return;
    m_lastWhat = what;
    m_lastSubject = subject;
    m_undo.push_back(snapshot());
    if (int(m_undo.size()) > MaxHistory)
        m_undo.erase(m_undo.begin());
    m_redo.clear();
}

void DashboardEditor::clearHistory() {
    m_undo.clear();
    m_redo.clear();
    setDirty(false); // a document just opened is its file
    m_lastWhat.clear();
    m_lastSubject = nullptr;
}

void DashboardEditor::onReload() {
    // A document opened (or opened again) starts a new history; a refused one leaves the open one's.
    if (!m_restoring)
        clearHistory();
}

bool DashboardEditor::undo() {
    if (m_undo.empty() || m_widget->isLoading() || refusedWhileLocked())
        return false;
    m_redo.push_back(snapshot());
    Snapshot snap = std::move(m_undo.back());
    m_undo.pop_back();
    restore(std::move(snap));
    setDirty(true);
    return true;
}

bool DashboardEditor::redo() {
    if (m_redo.empty() || m_widget->isLoading() || refusedWhileLocked())
        return false;
    m_undo.push_back(snapshot());
    Snapshot snap = std::move(m_redo.back());
    m_redo.pop_back();
    restore(std::move(snap));
    setDirty(true);
    return true;
}

void DashboardEditor::restore(Snapshot snap) {
    m_restoring = true;
    m_lastWhat.clear();
    m_lastSubject = nullptr;
    Node* dash = dashboard();
    const int shown = m_widget->pageStack()->currentIndex();
    for (const QString& part :
         {QStringLiteral("define"), QStringLiteral("template"), QStringLiteral("logo")}) {
        Node* own = dash->c(part);
        own->clear(m_widget, true, false);
        own->copyFrom(m_widget, snap->c(part), true, true);
    }
    Node* pages = dash->c(QStringLiteral("pages"));
    pages->clear(m_widget, true, false);
    Node* saved = snap->c(QStringLiteral("pages"));
    // Each page that arrives gets its view and scene; the blocks come when every page is there.
    while (saved->cmobjCount() > 0) {
        Node* page = saved->take(m_widget, saved->c(0));
        if (!pages->insert(m_widget, page, false, -1))
            delete page;
    }
    for (int i = 0; i < m_widget->pageStack()->count(); ++i) {
        if (DashboardScene* scene = m_widget->scene(i))
            scene->reloadAll(true);
    }
    QStackedWidget* stack = m_widget->pageStack();
    if (stack->count() > 0)
        stack->setCurrentIndex(qBound(0, shown, stack->count() - 1));
    if (m_widget->mainStack()->currentIndex() == 0)
        m_widget->changePageNum(stack->currentIndex());
    else
        m_widget->changePageNum(qMax(0, m_widget->titleWidget()->num()));
    m_restoring = false;
}
