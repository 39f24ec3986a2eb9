#include <xcustom/DashboardDocument.h>

#include "internal/EntryEditCommand.h"
#include "internal/ListInsertCommand.h"
#include "internal/ListMoveCommand.h"
#include "internal/ValueCommand.h"

#include <xcustom/ControllerAnswers.h>
#include <xcustom/Definitions.h>

#include <vexa/core/EditOrigin.h>
#include <vexa/core/FileCommit.h>
#include <vexa/core/ModuleManager.h>
#include <vexa/core/QLog.h>
#include <vexa/core/WorkspaceReach.h>
#include <vexax/MobjHandler.h>
#include <vexax/XService.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QTimer>
#include <QUndoStack>

#include <future>
#include <limits>
#include <system_error>

using vx::Node;
using namespace xcustom::Internal;

namespace {

const QString ReloadCommand = QStringLiteral("project.reload");

/// The reload's own answer: a code on the request's node is the service's own (time-out, controller away);
/// else the controller's answer under the key, where nothing at all is "done" too.
Node* reloadResult(Node* answer) {
    Node* result = answer->c(ReloadCommand);
    if (result->isEmptyMobj())
        result = answer->r(ReloadCommand);
    return result->isEmptyMobj() || answer->hasValue() ? answer : result;
}
const QString Pages = QStringLiteral("pages");

/// A build trigger that holds true builds without the success message.
bool holdsTrue(const QVariant& value) {
    if (value.userType() == QMetaType::Bool)
        return value.toBool();
    return value.userType() == QMetaType::QString && value.toString() == QLatin1String("true");
}

/// The documents alive now: a dialog finds the one whose tree it edits.
QList<DashboardDocument*>& liveDocuments() {
    static QList<DashboardDocument*> documents;
    return documents;
}

QString modulesPath(int pageIndex) {
    return Pages + QLatin1Char('.') + Node::mIndex(pageIndex) + QStringLiteral(".modules");
}

/// Why \a document cannot be opened; empty when it can.
QString problemOf(Node* document) {
    // The api is a whole number of the int range: a text, a fraction or a number past the range is no api
    // (2147483648 must not wrap round to a negative one). A document without one has api 0, which the
    // minimum refuses.
    const QVariant stored = document->c(QStringLiteral("api"))->get();
    const QVariant apiValue = stored.isValid() ? stored : QVariant(0);
    bool apiOk = false;
    const qlonglong apiNumber = apiValue.toLongLong(&apiOk);
    const int apiType = apiValue.userType();
    if (!apiOk ||
        (apiType != QMetaType::Int && apiType != QMetaType::LongLong && apiType != QMetaType::UInt &&
         apiType != QMetaType::ULongLong) ||
        apiNumber > std::numeric_limits<int>::max()) {
        vexa::logE(QLatin1String(xcustom::LogFile))
            << "<xcustom> api " << apiValue.toString() << " is no api";
        return DashboardDocument::tr("its api \"%1\" is not a whole number")
            .arg(apiValue.toString().left(40));
    }
    const int api = int(qMax<qlonglong>(apiNumber, std::numeric_limits<int>::min()));
    if (api < DashboardDocument::minimumApi()) {
        vexa::logE(QLatin1String(xcustom::LogFile)) << "<xcustom> api " << api << " is no longer support";
        return DashboardDocument::tr("its api %1 is below the lowest supported api %2")
            .arg(api)
            .arg(DashboardDocument::minimumApi());
    }
    Node* pages = document->c(Pages);
    if (!pages->isEmptyMobj() && !pages->isList() && (pages->hasValue() || pages->cmobjCount() > 0)) {
        vexa::logE(QLatin1String(xcustom::LogFile)) << "<xcustom> pages are not a list";
        return DashboardDocument::tr("its pages are not a list");
    }
    return QString();
}

} // namespace

DashboardDocument::DashboardDocument(QObject* parent)
    : QObject(parent)
    , m_handler(new MobjHandler(this))
    , m_stack(new QUndoStack(this)) {
    m_stack->setUndoLimit(MaxHistory);
    connect(m_stack, &QUndoStack::cleanChanged, this, [this] { emit dirtyChanged(isDirty()); });
    connect(m_stack, &QUndoStack::indexChanged, this, &DashboardDocument::edited);
    // Whether the controller still runs what the document defines is looked at once a burst of edits is over.
    m_builtCheck = new QTimer(this);
    m_builtCheck->setSingleShot(true);
    m_builtCheck->setInterval(200);
    connect(m_stack, &QUndoStack::indexChanged, this, [this] {
        m_editedSinceBuild = true;
        m_builtCheck->start();
    });
    connect(m_builtCheck, &QTimer::timeout, this, [this] {
        if (!m_openPath.isEmpty() && m_reloading == 0)
            setBuilt(definitionsText(m_openPath) == m_builtText);
    });

    liveDocuments().append(this);
    Node* dash = node();
    Node* trigger = dash->c(QStringLiteral("trigger"));
    // The history's triggers come with the document; the document's template names the others.
    for (const char* path : {"edit.undo", "edit.redo"})
        trigger->set(this, QLatin1String(path), QVariant(), true);
    if (!dash->hasCmobj(QStringLiteral("locked")))
        dash->set(this, QStringLiteral("locked"), false, true);
    // A terminal changes the tables and pages around the history: that is an unsaved change too, which
    // closing asks about.
    for (Node* part : {dash->c(QStringLiteral("define")), pages()}) {
        part->watch(true);
        connect(part, &Node::activated, this, [this](Node*, int, QObject* sender) {
            if (!vexa::fromTerminal(sender) || m_editedOutside)
                return;
            const bool was = isDirty();
            m_editedOutside = true;
            if (!was)
                emit dirtyChanged(true);
        });
    }
    // Who named the path matters: a remote terminal outside root mode may not make a save write elsewhere.
    connect(trigger->r(QStringLiteral("reload")), &Node::changed, this,
            [this](const QVariant&, const QVariant&, QObject* sender) { reloadRequested(sender); });
    m_handler->watchChanged(trigger->r(QStringLiteral("file.save")), [this](Node*) { saveRequested(); });
    m_handler->watchChanged(trigger->r(QStringLiteral("file.build")), [this](Node* n) { buildRequested(n); });
    // No step is undone on a document that is not open yet: the step is of the one open.
    m_handler->watchChanged(trigger->r(QStringLiteral("edit.undo")), [this](Node*) {
        if (ensureOpen())
            undo();
    });
    m_handler->watchChanged(trigger->r(QStringLiteral("edit.redo")), [this](Node*) {
        if (ensureOpen())
            redo();
    });
}

DashboardDocument::~DashboardDocument() {
    liveDocuments().removeAll(this);
    // The steps hold pages and blocks out of the tree; they go before the views that may watch them.
    m_stack->clear();
}

Node* DashboardDocument::node() const {
    return vexa::m(QLatin1String(NodePath));
}

Node* DashboardDocument::pages() const {
    return node()->c(Pages);
}

Node* DashboardDocument::page(int index) const {
    return index < 0 ? vexa::m().emptyMobj() : pages()->c(index);
}

// ---- files ----------------------------------------------------------------------------------------

int DashboardDocument::minimumApi() {
    return vexa::m(QStringLiteral("xcustom.min_api"))->getInt(0);
}

std::unique_ptr<Node> DashboardDocument::newDocument() {
    auto file = std::make_unique<Node>(QStringLiteral("xc_file_node"));
    file->copyFrom(nullptr, vexa::m(QStringLiteral("xcustom.default.file")), true, false);
    // The template comes in JSON's key order; a file lists its parts in this one.
    file->reorder(nullptr,
                  {QStringLiteral("version"), QStringLiteral("api"), QStringLiteral("define"), Pages});
    file->c(QStringLiteral("define"))
        ->reorder(nullptr, {QStringLiteral("var"), QStringLiteral("point"), QStringLiteral("toolset")});
    return file;
}

void DashboardDocument::refuse(const QString& path, const QString& reason) {
    emit notice(tr("%1 was not opened: %2").arg(QDir::toNativeSeparators(path), reason));
    // The path goes back to the document that stays open, so a save or build cannot write it over the
    // refused file; the watcher must not open it again.
    m_settingPath = true;
    node()->set(this, QStringLiteral("trigger.reload"), m_openPath, true);
    m_settingPath = false;
}

void DashboardDocument::reloadRequested(QObject* sender) {
    if (m_settingPath)
        return;
    const QString path = node()->r(QStringLiteral("trigger.reload"))->getString();
    if (vexa::confinedToWorkspace(sender) && !path.isEmpty() && !vexa::insideWorkspace(path)) {
        refuse(path, tr("it is outside the workspace, and a remote terminal reaches only the workspace "
                        "outside root mode"));
        return;
    }
    open(path);
}

bool DashboardDocument::open(const QString& path) {
    if (path.isEmpty())
        return false; // no document named: the open one stays
    const QFileInfo info(path);
    std::unique_ptr<Node> document;
    if (!info.exists()) {
        // Nothing to lose: a new empty document that a save creates at this path.
        document = newDocument();
        vexa::logI() << "<xcustom> new file: " << path;
    } else {
        document = std::make_unique<Node>(QStringLiteral("xc_file_node"));
        if (!info.isFile() || !vexa::ModuleManager::readFromXmlFile(this, document.get(), path)) {
            vexa::logE(QLatin1String(xcustom::LogFile)) << "<xcustom> cannot read file: " << path;
            refuse(path, tr("the file cannot be read or is not a dashboard document"));
            return false;
        }
    }
    const QString problem = problemOf(document.get());
    if (!problem.isEmpty()) {
        refuse(path, problem);
        return false;
    }
    vexa::logI() << "<xcustom> load file: " << path
                 << ", version: " << document->c(QStringLiteral("version"))->getString();

    // The steps of the document before are of no use on this one, and hold its pages.
    const bool wasDirty = isDirty();
    m_editedOutside = false;
    m_stack->clear();
    if (wasDirty && !isDirty())
        emit dirtyChanged(false);
    Node* dash = node();
    // A document without a template or logo must not keep the previous document's: a save would write it.
    for (const QString& part : {QStringLiteral("template"), QStringLiteral("logo")}) {
        Node* own = dash->c(part);
        own->clear(this, true, false);
        if (document->hasCmobj(part))
            own->copyFrom(this, document->c(part), true, true);
    }
    Node* define = dash->c(QStringLiteral("define"));
    define->clear(this, true, false);
    define->copyFrom(this, document->c(QStringLiteral("define")), true, false);
    // What the document's last build wrote, as the build recorded it.
    dash->set(this, QLatin1String(BuiltKey), document->c(QLatin1String(BuiltKey))->get(), true);

    // Earlier versions stored what a block showed in its entry; it is the view's now, and the next save
    // leaves it out.
    static const QStringList Derived{
        QStringLiteral("detail"), QStringLiteral("default_tag"), QStringLiteral("graphics.label.text.str"),
        QStringLiteral("graphics.label.bkg.painter.brush"), QStringLiteral("graphics.label.icon.path")};
    for (Node* page : document->c(Pages)->cmobjs()) {
        for (Node* entry : page->c(QStringLiteral("modules"))->cmobjs()) {
            Node* own = entry->c(QStringLiteral("_p"));
            if (own->isEmptyMobj())
                continue;
            QList<Node*> stale;
            for (const QString& derived : Derived)
                stale << own->r(derived);
            for (Node* button : own->r(QStringLiteral("graphics.buttons"))->cmobjs())
                stale << button->c(QStringLiteral("clicked")) << button->c(QStringLiteral("text"));
            for (Node* node : stale) {
                // Gone with the parts that only held it, up to the entry.
                // (An element of a list keeps its place: the positions name the buttons.)
                while (!node->isEmptyMobj() && node != entry && node->pmobj() && !node->pmobj()->isList()) {
                    Node* parent = node->pmobj();
                    parent->remove(nullptr, node);
                    if (parent->cmobjCount() > 0 || parent->get().isValid() || parent == entry)
                        break;
                    node = parent;
                }
            }
        }
    }

    Node* openPages = pages();
    openPages->clear(this, true, false);
    // The pages move over from the scratch tree, not copied; each arrival is a page for the views.
    Node* read = document->c(Pages);
    while (read->cmobjCount() > 0) {
        Node* page = read->take(this, read->c(0));
        if (!openPages->insert(this, page, false, -1))
            delete page;
    }
    m_openPath = path;
    // Save, build and the terminal name the open document by this path: opened here, it names this one,
    // or the next save or build would open the one before again over it.
    if (node()->r(QStringLiteral("trigger.reload"))->getString() != path) {
        m_settingPath = true;
        node()->set(this, QStringLiteral("trigger.reload"), path, true);
        m_settingPath = false;
    }
    emit opened();
    checkDefinitions(path);
    return true;
}

QString DashboardDocument::writeProblem(const QString& path) {
    if (QFileInfo(path).isDir())
        return tr("it is a folder");
    QSaveFile probe(path);
    if (probe.open(QIODevice::WriteOnly)) {
        probe.cancelWriting();
        return tr("it cannot be written");
    }
    return probe.errorString();
}

bool DashboardDocument::save(const QString& path, QString* why) const {
    const std::unique_ptr<QSaveFile> file = writeDocument(path);
    if (!file) {
        if (why)
            *why = writeProblem(path);
        return false;
    }
    QString reason;
    if (!vexa::commitWhole(*file, &reason)) {
        vexa::logE(QLatin1String(xcustom::LogFile)) << "<xcustom> cannot save " << path << ": " << reason;
        if (why)
            *why = reason;
        return false;
    }
    return true;
}

std::unique_ptr<QSaveFile> DashboardDocument::writeDocument(const QString& path) const {
    // Written straight from the open tree: this version's marks, the document's parts in the order a file
    // lists them, and none of the links from the blocks to their items.
    const Node* defaults = vexa::m(QStringLiteral("xcustom.default.file"));
    Node* dash = node();
    // A file lists its tables first, in this order, also when empty; the rare document opened without
    // them (written by hand) is written from a copy of its definitions over a new document's.
    const Node* define = dash->c(QStringLiteral("define"));
    std::unique_ptr<Node> completed;
    const QStringList tables{QStringLiteral("var"), QStringLiteral("point"), QStringLiteral("toolset")};
    if (define->cmobjNames().mid(0, tables.size()) != tables) {
        completed = newDocument();
        completed->c(QStringLiteral("define"))->copyFrom(nullptr, define, true, false);
        define = completed->c(QStringLiteral("define"));
    }
    QVector<vexa::ModuleManager::XmlPart> parts{
        {QStringLiteral("version"), defaults->c(QStringLiteral("version"))},
        {QStringLiteral("api"), defaults->c(QStringLiteral("api"))},
        {QStringLiteral("define"), define},
        {Pages, pages()}};
    for (const QString& part : {QStringLiteral("template"), QStringLiteral("logo")}) {
        if (dash->c(part)->hasCmobj(QString(), false))
            parts.append({part, dash->c(part)});
    }
    const Node* built = dash->c(QLatin1String(BuiltKey));
    if (!built->getString().isEmpty())
        parts.append({QLatin1String(BuiltKey), built});
    return vexa::ModuleManager::writeToXmlFileUncommitted(path, QStringLiteral("xc_file_node"), parts,
                                                          {QStringLiteral("pages.*.modules.*._p.ref")}, true,
                                                          false);
}

bool DashboardDocument::ensureOpen() {
    const QString path = node()->r(QStringLiteral("trigger.reload"))->getString();
    if (path.isEmpty())
        return false;
    if (path == m_openPath)
        return true;
    // Saving the empty tree of a document not opened yet would write over the user's file.
    return open(path) && node()->r(QStringLiteral("trigger.reload"))->getString() == m_openPath;
}

void DashboardDocument::saveRequested() {
    const QString path = node()->r(QStringLiteral("trigger.reload"))->getString();
    // A document refused at its opening has said why already.
    if (path.isEmpty() || !ensureOpen())
        return;
    QString why;
    if (save(path, &why)) {
        markSaved();
        emit outcome(tr("Save to %1 successfully!").arg(path));
    } else {
        // The system's reason: a full disk, a missing right, a folder where the file should be.
        emit notice(tr("Save to %1 failed: %2").arg(path, why));
    }
}

namespace {

QString digestOf(const QString& text) {
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex());
}

} // namespace

QString DashboardDocument::definitionsText(const QString& path) const {
    const Node* define = node()->c(QStringLiteral("define"));
    QStringList unwritable; // a build refuses them; here they only make the text differ
    const QString blocks = Definitions::blockPrograms(pages(), &unwritable);
    if (!define->hasCmobj(QString(), false) && blocks.isEmpty())
        return QString();
    return Definitions::moduleText(define, QFileInfo(path).baseName(), nullptr, blocks);
}

void DashboardDocument::setBuilt(bool built) {
    if (built == m_built)
        return;
    m_built = built;
    emit builtChanged(built);
}

void DashboardDocument::checkDefinitions(const QString& path) {
    const QFileInfo document(path);
    const QDir folder = document.absoluteDir();
    // A move-to that a crash left open: its module must not ride along with every later reload.
    QFile::remove(folder.filePath(QLatin1String(Definitions::MoveToModule)));
    QFile file(folder.filePath(Definitions::fileName(path)));
    const QString current = Definitions::languageWrites() ? definitionsText(path) : QString();
    m_builtText.clear();
    if (!file.exists() || !Definitions::languageWrites() || file.size() > 64 * 1024 * 1024 ||
        !file.open(QIODevice::ReadOnly)) {
        // Nothing built beside it: a document that defines something has yet to be built.
        setBuilt(current.isEmpty());
        return;
    }
    m_builtText = QString::fromUtf8(file.readAll());
    if (m_builtText == current) {
        setBuilt(true);
        return;
    }
    setBuilt(false);
    // Why the controller's definitions are not this document's: the build records what it wrote.
    const QString recorded = node()->c(QLatin1String(BuiltKey))->getString();
    const QString module = Definitions::fileName(path);
    if (!recorded.isEmpty() && recorded == digestOf(m_builtText))
        emit notice(tr("%1 was changed after its last build: build before running the robot.")
                        .arg(document.fileName()));
    else if (!recorded.isEmpty() && recorded == digestOf(current))
        emit notice(tr("The last build of %1 was cut short before it wrote %2: build again before running "
                       "the robot.")
                        .arg(document.fileName(), module));
    else
        emit notice(tr("The definitions module %1 was not written from %2: build before running the robot.")
                        .arg(module, document.fileName()));
}

// ---- the lock -------------------------------------------------------------------------------------

bool DashboardDocument::isLocked() const {
    return node()->c(QStringLiteral("locked"))->getBool(false);
}

void DashboardDocument::setLocked(QObject* changer, bool locked) {
    node()->set(changer, QStringLiteral("locked"), locked, true);
}

QString DashboardDocument::lockedText() {
    return tr("The dashboard is locked: unlock it to change the document.");
}

bool DashboardDocument::refusedWhileLocked() {
    if (!isLocked())
        return false;
    vexa::logW(QLatin1String(xcustom::LogFile)) << "<xcustom> edit refused while locked";
    emit notice(lockedText());
    return true;
}

// ---- edits ----------------------------------------------------------------------------------------

bool DashboardDocument::push(QUndoCommand* step) {
    // The callers checked the step's place: a step that still cannot run makes itself obsolete, and the
    // stack drops it.
    m_stack->push(step);
    return true;
}

bool DashboardDocument::addPage(std::unique_ptr<Node> page) {
    if (!page || refusedWhileLocked())
        return false;
    return push(
        new ListInsertCommand(node(), Pages, pages()->cmobjCount(), std::move(page), this, tr("Add page")));
}

bool DashboardDocument::deletePage(int index) {
    if (page(index)->isEmptyMobj() || refusedWhileLocked())
        return false;
    return push(new ListInsertCommand(node(), Pages, index, this, tr("Delete page")));
}

bool DashboardDocument::setPageTitle(int index, const QString& title) {
    Node* edited = page(index);
    if (edited->isEmptyMobj() || refusedWhileLocked())
        return false;
    const QVariant before = edited->c(QStringLiteral("title"))->get();
    return push(new ValueCommand(node(),
                                 Pages + QLatin1Char('.') + Node::mIndex(index) + QStringLiteral(".title"),
                                 before, title, this, tr("Edit page")));
}

bool DashboardDocument::addBlock(int pageIndex, std::unique_ptr<Node> entry, int position) {
    Node* target = page(pageIndex);
    if (!entry || target->isEmptyMobj() || refusedWhileLocked())
        return false;
    if (target->c(QStringLiteral("modules"))->isEmptyMobj())
        target->insert(this, QStringLiteral("modules"), true);
    const int count = target->c(QStringLiteral("modules"))->cmobjCount();
    const int at = position < 0 || position > count ? count : position;
    return push(
        new ListInsertCommand(node(), modulesPath(pageIndex), at, std::move(entry), this, tr("Add module")));
}

bool DashboardDocument::deleteBlock(int pageIndex, int index) {
    const Node* modules = page(pageIndex)->c(QStringLiteral("modules"));
    if (index < 0 || index >= modules->cmobjCount() || refusedWhileLocked())
        return false;
    return push(new ListInsertCommand(node(), modulesPath(pageIndex), index, this, tr("Delete module")));
}

bool DashboardDocument::moveBlock(int pageIndex, int from, int to) {
    const Node* modules = page(pageIndex)->c(QStringLiteral("modules"));
    const int count = modules->cmobjCount();
    // At either end the block stays where it is.
    if (from < 0 || from >= count || to < 0 || to >= count || from == to || refusedWhileLocked())
        return false;
    return push(new ListMoveCommand(node(), modulesPath(pageIndex), from, to, this, tr("Move module")));
}

bool DashboardDocument::deleteTableEntry(const QString& table, int index) {
    const QString path = QStringLiteral("define.") + table;
    const Node* entries = node()->r(path);
    if (table.isEmpty() || index < 0 || index >= entries->cmobjCount() || refusedWhileLocked())
        return false;
    return push(new ListInsertCommand(node(), path, index, this, tr("Delete item")));
}

namespace {

/// Where a block of \a kind names an entry of \a table, below its "param"; empty for a kind that names none.
QStringList referencesOf(const QString& table, const Node* entry) {
    const QString kind = entry->c(QStringLiteral("key"))->getString();
    QStringList paths;
    if (table == QLatin1String("point") && kind == QLatin1String("move")) {
        const Node* waypoints = entry->r(QStringLiteral("param.waypoints"));
        for (int i = 0; i < waypoints->cmobjCount(); ++i)
            paths << QStringLiteral("param.waypoints.%1.name").arg(Node::mIndex(i));
    } else if (table == QLatin1String("var") && kind == QLatin1String("var")) {
        paths << QStringLiteral("param.name");
    }
    return paths;
}

} // namespace

DashboardDocument* DashboardDocument::owning(const Node* node) {
    for (DashboardDocument* document : liveDocuments()) {
        for (const Node* n = node; n; n = n->pmobj())
            if (n == document->node())
                return document;
    }
    return nullptr;
}

bool DashboardDocument::storeTableEntry(const QString& table, const QString& oldName, const Node* entry,
                                        QString* why) {
    auto refused = [why](const QString& text) {
        if (why)
            *why = text;
        return false;
    };
    const QString path = QStringLiteral("define.") + table;
    Node* entries = node()->r(path);
    if (!entry || entry->isEmptyMobj() || entries->isEmptyMobj())
        return refused(tr("The document has no table %1.").arg(table));
    if (refusedWhileLocked())
        return refused(lockedText());
    const QString name = entry->name();
    const Node* old = oldName.isEmpty() ? nullptr : entries->c(oldName);
    if (old && old->isEmptyMobj())
        return refused(tr("%1 is no longer in the document.").arg(oldName));
    if (name != oldName && entries->hasCmobj(name))
        return refused(tr("%1 is already in the document.").arg(name));

    auto copy = std::make_unique<Node>(name);
    copy->copyFrom(nullptr, entry, true, true);
    if (!old) {
        return push(new ListInsertCommand(node(), path, entries->cmobjCount(), std::move(copy), this,
                                          table == QLatin1String("point") ? tr("Teach point %1").arg(name)
                                                                          : tr("Add variable %1").arg(name)));
    }
    const bool renames = name != oldName;
    const int index = old->indexInPmobj();
    m_stack->beginMacro(renames ? tr("Rename %1 to %2").arg(oldName, name) : tr("Edit %1").arg(name));
    m_stack->push(new ListInsertCommand(node(), path, index, this, QString()));
    m_stack->push(new ListInsertCommand(node(), path, index, std::move(copy), this, QString()));
    if (renames) {
        // The blocks that name the entry follow it: a rename must not leave them pointing at nothing.
        const Node* allPages = pages();
        for (int p = 0; p < allPages->cmobjCount(); ++p) {
            Node* modules = allPages->c(p)->c(QStringLiteral("modules"));
            for (int b = 0; b < modules->cmobjCount(); ++b) {
                Node* block = modules->c(b);
                QStringList naming;
                for (const QString& reference : referencesOf(table, block))
                    if (block->r(reference)->getString() == oldName)
                        naming << reference;
                if (naming.isEmpty())
                    continue;
                m_stack->push(
                    new EntryEditCommand(node(), modulesPath(p), b, QStringLiteral("form"), this, QString()));
                // Pushed before the write, as for a form: undo puts the block back as it was.
                Node* current = modules->c(b);
                for (const QString& reference : naming)
                    current->r(reference)->set(this, name);
            }
        }
    }
    m_stack->endMacro();
    return true;
}

bool DashboardDocument::editBlock(Node* entry, const QString& text, const std::function<void()>& change) {
    const Node* modules = entry ? entry->pmobj() : nullptr;
    const Node* owner = modules ? modules->pmobj() : nullptr;
    if (!owner || owner->pmobj() != pages() || refusedWhileLocked())
        return false;
    m_stack->push(new EntryEditCommand(node(), modulesPath(owner->indexInPmobj()), entry->indexInPmobj(),
                                       QStringLiteral("form"), this, text));
    change();
    return true;
}

void DashboardDocument::aboutToEditBlock(const Node* entry, const QString& what) {
    const Node* modules = entry ? entry->pmobj() : nullptr;
    const Node* owner = modules ? modules->pmobj() : nullptr;
    if (!owner || owner->pmobj() != pages())
        return;
    m_stack->push(new EntryEditCommand(node(), modulesPath(owner->indexInPmobj()), entry->indexInPmobj(),
                                       what, this, tr("Edit module")));
}

bool DashboardDocument::canUndo() const {
    return m_stack->canUndo();
}

bool DashboardDocument::canRedo() const {
    return m_stack->canRedo();
}

bool DashboardDocument::undo() {
    if (!m_stack->canUndo() || refusedWhileLocked())
        return false;
    m_stack->undo();
    return true;
}

bool DashboardDocument::redo() {
    if (!m_stack->canRedo() || refusedWhileLocked())
        return false;
    m_stack->redo();
    return true;
}

bool DashboardDocument::isDirty() const {
    return !m_stack->isClean() || m_editedOutside;
}

void DashboardDocument::markSaved() {
    const bool outside = m_editedOutside;
    m_editedOutside = false;
    m_stack->setClean();
    if (outside && !isDirty())
        emit dirtyChanged(false);
}

// ---- build ----------------------------------------------------------------------------------------

void DashboardDocument::buildRequested(Node* trigger) {
    const bool silent = holdsTrue(trigger->get());
    if (silent) {
        // Back to no value, so a later plain firing (menu, button) shows its outcome again.
        trigger->quiet(true);
        trigger->set(this, QVariant());
        trigger->quiet(false);
    }
    build(silent);
}

void DashboardDocument::fail(const QString& text) {
    m_lastError = text;
    vexa::logE(QLatin1String(xcustom::LogFile)) << "<xcustom> build failed: " << text;
    // The bar is read, not scrolled: a document with thousands of faults names the first ones and the count.
    QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.size() > MaxShownLines) {
        const int rest = lines.size() - MaxShownLines;
        lines = lines.mid(0, MaxShownLines);
        lines.append(tr("... and %n more.", nullptr, rest));
    }
    emit notice(tr("Build failed!") + QLatin1Char('\n') + lines.join(QLatin1Char('\n')));
}

bool DashboardDocument::build(bool silent) {
    m_lastError.clear();
    const QString path = node()->r(QStringLiteral("trigger.reload"))->getString();
    if (path.isEmpty()) {
        m_lastError = tr("No document is open.");
        return false;
    }
    if (!ensureOpen()) {
        // The refusal at its opening has said why in the notice.
        m_lastError = tr("Not built: %1 could not be opened.").arg(QDir::toNativeSeparators(path));
        vexa::logW(QLatin1String(xcustom::LogFile)) << "<xcustom> not built: " << path << " is not open";
        return false;
    }
    Node* define = node()->c(QStringLiteral("define"));
    // Names and values the controller cannot read are refused before anything is written.
    const QStringList problems = Definitions::problems(define);
    if (!problems.isEmpty()) {
        fail(problems.join(QLatin1Char('\n')));
        return false;
    }
    QStringList blockErrors;
    const QString blockText = Definitions::blockPrograms(pages(), &blockErrors);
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
    const QFileInfo document(path);
    QString text;
    QStringList errors;
    const bool compiles = define->hasCmobj(QString(), false) || !blockText.isEmpty();
    if (compiles)
        text = Definitions::moduleText(define, document.baseName(), &errors, blockText);
    // The document records what this build writes, so its opening can tell an edit since the build from a
    // build cut short; the save right after the build then writes the same bytes.
    node()->set(this, QLatin1String(BuiltKey), errors.isEmpty() ? digestOf(text) : QString(), true);
    const std::unique_ptr<QSaveFile> saving = writeDocument(path);
    // The save's flush to disk and its rename into place wait on the disk while the rest below is done. (A
    // future of std::async waits for its task when it goes, so the file outlives its commit on every
    // return.)
    QString commitProblem; // written by the commit, read once its future is done; it outlives the future
    std::future<bool> saved;
    if (saving) {
        const auto commit = [file = saving.get(), why = &commitProblem] {
            return vexa::commitWhole(*file, why);
        };
        try {
            saved = std::async(std::launch::async, commit);
        } catch (const std::system_error&) {
            saved = std::async(std::launch::deferred, commit); // no thread to be had: it runs when asked
        }
    }
    auto saveFailed = [&] {
        const QString why = saving ? commitProblem : writeProblem(path);
        if (saving)
            vexa::logE(QLatin1String(xcustom::LogFile)) << "<xcustom> cannot save " << path << ": " << why;
        m_lastError = tr("Save to %1 failed: %2").arg(path, why);
        emit notice(m_lastError);
        return false;
    };
    if (!saving)
        return saveFailed();

    // Nothing in the folder is touched before the save is in place; a failed save is told first.
    if (!saved.get())
        return saveFailed();
    const QString folder = document.absolutePath();
    QStringList stayed;
    if (!Definitions::removeTemporaries(folder, &stayed)) {
        fail(tr("Cannot remove %1 in %2.")
                 .arg(stayed.join(QStringLiteral(", ")), QDir::toNativeSeparators(folder)));
        return false;
    }
    if (compiles) {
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
    // The files are written; the controller's reload completes the build through its answer.
    m_builtText = text;
    m_editedSinceBuild = false;
    reloadProject(path, silent);
    return true;
}

void DashboardDocument::setServiceSource(std::function<XService*()> source) {
    m_service = std::move(source);
}

void DashboardDocument::reloadProject(const QString& path, bool silent) {
    XService* service = m_service ? m_service() : nullptr;
    if (!service) {
        fail(tr("There is no controller service to reload the project."));
        setBuilt(false);
        emit buildFinished(false);
        return;
    }
    ++m_reloading;
    emit buildingChanged(true);
    const QPointer<XService> client(service);
    service->commandAsync(this, ReloadCommand, nullptr, [this, path, silent, client](Node* answer) {
        QString error;
        const bool ok = reloadAnswered(answer, client.data(), &error);
        auto finish = [this, ok, path, silent](const QString& error) {
            --m_reloading;
            // Built when the controller took it and the document still defines what was written.
            setBuilt(ok && (!m_editedSinceBuild || definitionsText(m_openPath) == m_builtText));
            if (ok) {
                vexa::logI() << "<xcustom> built: " << path;
                if (!silent)
                    emit outcome(tr("Build successfully!"));
            } else {
                fail(error);
            }
            if (m_reloading == 0)
                emit buildingChanged(false);
            emit buildFinished(ok);
        };
        if (ok || !client || xcustom::answerCode(reloadResult(answer)) != XService::LoadRefusedCode) {
            finish(error);
            return;
        }
        // The controller refused what the build wrote (or another module beside it): it says where and why.
        client->getAsync(
            this, QLatin1String(XService::LoadErrorKey), QString(), nullptr, [finish, error](Node* why) {
                const QString text = why->getString();
                finish(text.isEmpty() ? error : tr("The controller refused the project:\n%1").arg(text));
            });
    });
}

bool DashboardDocument::reloadAnswered(Node* answer, const XService* client, QString* error) {
    Node* result = reloadResult(answer);
    if (!xcustom::failed(result, xcustom::Needs::Nothing))
        return true;
    *error = tr("The controller did not reload the project: %1.").arg(xcustom::answerWords(result, client));
    return false;
}
