#include <xcustom/DashboardWidget.h>

#include <xcustom/BaseModule.h>
#include <xcustom/BlockContext.h>
#include <xcustom/DashboardEditor.h>
#include <xcustom/DashboardScene.h>
#include <xcustom/DefinitionsTableModel.h>
#include <xcustom/JogPanel.h>
#include <xcustom/McWidget.h>
#include <xcustom/Operation.h>
#include <xcustom/TitleWidget.h>
#include <xcustom/WaitingControls.h>

#include <vexa/core/ModuleManager.h>
#include <vexa/core/QLog.h>
#include <vexa/zuno/ImageFile.h>
#include <vexax/MobjHandler.h>
#include <vexax/Theme.h>
#include <vexax/XService.h>

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QGraphicsView>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

using vx::Node;

namespace {

/// The bar above the page: red for a refusal the operator must read, green for an outcome that fades.
const char* const NoticeStyle = "background:#a31515;color:#ffffff;padding:6px;";
const char* const OutcomeStyle = "background:#2e7d32;color:#ffffff;padding:6px;";
/// The bar's property that tells an outcome from a refusal, for whoever reads the window.
const char* const OutcomeProperty = "outcome";
const char* const NavStyle =
    "QWidget#wgtNav {\nbackground: #333;\n}\nQPushButton {\nbackground: transparent;\n"
    "min-width:48px;\nmin-height:54px;\n}\nQPushButton:pressed{\npadding:2 0 0 2px;\n}";

QPushButton* navButton(QWidget* parent, const char* name, const char* icon, int side) {
    auto* button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setIcon(
        zuno::ImageFile::icon(QStringLiteral(":/xcustom/images/%1.png").arg(QLatin1String(icon))));
    button->setIconSize(QSize(side, side));
    return button;
}

void recolour(QPushButton* button) {
    const QColor foreground = vx::xtheme::color(QStringLiteral("sys.foreground"));
    if (!foreground.isValid())
        return; // no theme: the icons keep their own colour
    const QPixmap source = button->icon().pixmap(button->iconSize(), QIcon::Normal, QIcon::Off);
    if (source.isNull())
        return;
    button->setIcon(QIcon(vx::xtheme::pixmap(source, foreground)));
}

} // namespace

DashboardWidget::DashboardWidget(DashboardDocument* document, QWidget* parent)
    : QWidget(parent)
    , m_document(document)
    , m_handler(new MobjHandler(this))
    , m_template(vexa::m(QStringLiteral("xcustom.dashboard.template")),
                 vexa::m(QStringLiteral("xcustom.default.template")))
    , m_logo(vexa::m(QStringLiteral("xcustom.dashboard.logo")),
             vexa::m(QStringLiteral("xcustom.default.logo"))) {
    // What the blocks of every page work with. The one place the controller's client is looked up: the
    // blocks, their dialogs and the document's build are handed it from here.
    m_context = new BlockContext(this);
    m_context->setServiceSource([] { return xservice(); });
    m_context->setDocument(m_document);
    m_context->setWindow(this);
    connect(m_context, &BlockContext::notice, this, &DashboardWidget::showNotice);
    m_document->setServiceSource(
        [context = QPointer<BlockContext>(m_context)] { return context ? context->service() : nullptr; });
    buildForm();
    m_stkWgtMain->setCurrentWidget(m_pageGraphical);

    connect(m_wgtMenu, &TitleWidget::pageChanged, this, &DashboardWidget::changePageNum);
    connect(m_btnLock, &QPushButton::clicked, this, &DashboardWidget::lockDashboard);
    connect(m_btnExit, &QPushButton::clicked, this, &DashboardWidget::exitDashboard);
    connect(m_btnMenu, &QPushButton::clicked, this, &DashboardWidget::showGraphicalPage);
    connect(m_btnPoint, &QPushButton::clicked, this, &DashboardWidget::showPointDialog);
    connect(m_btnJog, &QPushButton::clicked, this, &DashboardWidget::toggleJogPanel);
    connect(m_btnVar, &QPushButton::clicked, this, &DashboardWidget::showVarTable);
    connect(m_btnBuild, &QPushButton::clicked, this,
            [this] { dashboard()->r(QStringLiteral("trigger.file.build"))->trigger(this); });
    watchDocument();
    m_editor = new DashboardEditor(m_document, this);
    connect(m_document, &DashboardDocument::notice, this, &DashboardWidget::showNotice);
    connect(m_document, &DashboardDocument::outcome, this, &DashboardWidget::showOutcome);
    connect(m_document, &DashboardDocument::builtChanged, m_wgtMenu, &TitleWidget::setBuilt);
    m_wgtMenu->setBuilt(m_document->isBuilt());
    connect(m_document, &DashboardDocument::opened, this, &DashboardWidget::opened);
    connect(m_document, &DashboardDocument::edited, this, &DashboardWidget::edited);
    // A page's blocks are made when it is first shown (or asked for).
    connect(m_stkWgt, &QStackedWidget::currentChanged, this, [this](int index) { scene(index); });
    // The build's reload is answered later: the build icon shows that it waits for the controller.
    connect(m_document, &DashboardDocument::buildingChanged, m_btnBuild,
            [this](bool building) { xcustom::showWaiting(building, m_btnBuild, {m_btnBuild}); });
}

DashboardWidget::~DashboardWidget() {
    // Scenes go first: their blocks clear links into the tree while the watcher can still be told.
    while (m_stkWgt->count() > 0) {
        QWidget* view = m_stkWgt->widget(0);
        m_stkWgt->removeWidget(view);
        delete view;
    }
}

Node* DashboardWidget::dashboard() const {
    return m_document->node();
}

void DashboardWidget::buildForm() {
    setObjectName(QStringLiteral("DashboardWidget"));
    resize(907, 584);
    setWindowTitle(tr("xCustom"));
    setAttribute(Qt::WA_StyledBackground);
    // The dashboard's look is a style sheet of its own, a resource beside its pictures.
    QFile style(QStringLiteral(":/xcustom/style/dashboard.qss"));
    if (style.open(QIODevice::ReadOnly))
        setStyleSheet(QString::fromUtf8(style.readAll()));

    m_gridLayout = new QGridLayout(this);
    m_gridLayout->setObjectName(QStringLiteral("gridLayout"));
    m_gridLayout->setSpacing(0);
    m_gridLayout->setContentsMargins(0, 0, 0, 0);

    m_wgtNav = new QWidget(this);
    m_wgtNav->setObjectName(QStringLiteral("wgtNav"));
    m_wgtNav->setAttribute(Qt::WA_StyledBackground);
    m_wgtNav->setStyleSheet(QLatin1String(NavStyle));
    auto* navLayout = new QVBoxLayout(m_wgtNav);
    navLayout->setObjectName(QStringLiteral("verticalLayout"));
    navLayout->setSpacing(0);
    navLayout->setContentsMargins(0, 0, 0, 0);
    m_btnLock = navButton(m_wgtNav, "btnLock", "unlock", 40);
    m_btnMenu = navButton(m_wgtNav, "btnMenu", "graphic", 36);
    m_btnPoint = navButton(m_wgtNav, "btnPoint", "point", 30);
    m_btnJog = navButton(m_wgtNav, "btnJog", "movej", 30);
    m_btnVar = navButton(m_wgtNav, "btnVar", "parameter", 30);
    m_btnBuild = navButton(m_wgtNav, "btnBuild", "build", 36);
    m_btnExit = navButton(m_wgtNav, "btnExit", "exit", 24);
    // Every icon says what it does: an operator new to the cell must not have to try them.
    m_btnLock->setToolTip(tr("Lock the dashboard against editing"));
    m_btnMenu->setToolTip(tr("Pages: show the dashboard's pages"));
    m_btnPoint->setToolTip(tr("Points: the taught points of the document"));
    m_btnJog->setToolTip(tr("Jog: move the robot by hand"));
    m_btnVar->setToolTip(tr("Variables: the document's variables"));
    m_btnBuild->setToolTip(tr("Build: write the definitions and reload the controller's project"));
    m_btnExit->setToolTip(tr("Quit the program"));
    for (QPushButton* button : {m_btnLock, m_btnMenu, m_btnPoint, m_btnJog, m_btnVar, m_btnBuild})
        navLayout->addWidget(button);
    navLayout->addItem(new QSpacerItem(20, 491, QSizePolicy::Minimum, QSizePolicy::Expanding));
    navLayout->addWidget(m_btnExit);
    for (QPushButton* button : {m_btnExit, m_btnMenu, m_btnPoint, m_btnJog, m_btnVar})
        recolour(button);
    m_gridLayout->addWidget(m_wgtNav, 0, 0, 3, 1);

    m_wgtMenu = new TitleWidget(this);
    m_wgtMenu->setObjectName(QStringLiteral("wgtMenu"));
    m_wgtMenu->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_gridLayout->addWidget(m_wgtMenu, 0, 1);

    m_stkWgtMain = new QStackedWidget(this);
    m_stkWgtMain->setObjectName(QStringLiteral("stkWgtMain"));
    m_gridLayout->addWidget(m_stkWgtMain, 2, 1);

    m_pageGraphical = new QWidget(m_stkWgtMain);
    m_pageGraphical->setObjectName(QStringLiteral("pageGraphical"));
    auto* graphicalLayout = new QVBoxLayout(m_pageGraphical);
    graphicalLayout->setObjectName(QStringLiteral("verticalLayout_2"));
    graphicalLayout->setContentsMargins(0, 0, 0, 0);
    graphicalLayout->setSpacing(0);
    // Where a refused document or edit says why: in the window, without a modal box, over the pages and
    // the tables alike.
    m_lblNotice = new QLabel(this);
    m_lblNotice->setObjectName(QStringLiteral("lblNotice"));
    m_lblNotice->setWordWrap(true);
    m_lblNotice->setTextFormat(Qt::PlainText);
    m_lblNotice->setStyleSheet(QLatin1String(NoticeStyle));
    m_outcomeFade = new QTimer(this);
    m_outcomeFade->setSingleShot(true);
    connect(m_outcomeFade, &QTimer::timeout, this, [this] {
        if (m_showsOutcome)
            m_lblNotice->hide();
        m_showsOutcome = false;
    });
    m_lblNotice->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    m_lblNotice->setToolTip(tr("Click to dismiss."));
    m_lblNotice->setCursor(Qt::PointingHandCursor);
    m_lblNotice->installEventFilter(this);
    m_lblNotice->hide();
    m_gridLayout->addWidget(m_lblNotice, 1, 1);
    m_splitter = new QSplitter(Qt::Horizontal, m_pageGraphical);
    m_splitter->setObjectName(QStringLiteral("splitter"));
    m_stkWgt = new QStackedWidget(m_splitter);
    m_stkWgt->setObjectName(QStringLiteral("stkWgt"));
    // Without pages (a new or refused document) the stack shows the page colour, not the window's.
    m_stkWgt->setStyleSheet(QStringLiteral("QStackedWidget#stkWgt {\nbackground: #2b2b2b;\n}"));
    m_splitter->addWidget(m_stkWgt);
    graphicalLayout->addWidget(m_splitter);
    m_stkWgtMain->addWidget(m_pageGraphical);
}

McWidget* DashboardWidget::configWidget() {
    // Made when a block is first selected: until then the pane stays away, and a session that only runs
    // the cell never needs it.
    if (m_wgtConfig)
        return m_wgtConfig;
    m_wgtConfig = new McWidget(m_splitter);
    m_wgtConfig->setObjectName(QStringLiteral("wgtConfig"));
    m_wgtConfig->setEnabled(!isLocked());
    m_splitter->addWidget(m_wgtConfig);
    m_splitter->setSizes({600, 400});
    connect(m_wgtConfig, &McWidget::aboutToEdit, this, &DashboardWidget::blockAboutToEdit);
    return m_wgtConfig;
}

QWidget* DashboardWidget::tablePage() {
    // Made when the points or variables are first shown: most sessions never open them, and a table view
    // is a large part of the window's start-up.
    if (m_pageTable)
        return m_pageTable;
    m_pageTable = new QWidget(m_stkWgtMain);
    m_pageTable->setObjectName(QStringLiteral("pageTable"));
    m_pageTable->setStyleSheet(QStringLiteral("QTableWidget {}"));
    auto* tableLayout = new QVBoxLayout(m_pageTable);
    tableLayout->setObjectName(QStringLiteral("verticalLayout_3"));
    tableLayout->setContentsMargins(0, 0, 0, 0);
    // A view over the document's tables.
    m_tableModel = new DefinitionsTableModel(m_document, this);
    m_tableView = new QTableView(m_pageTable);
    m_tableView->setObjectName(QStringLiteral("tableWidget"));
    m_tableView->setModel(m_tableModel);
    m_tableView->setFrameShape(QFrame::NoFrame);
    m_tableView->setAlternatingRowColors(true);
    m_tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableView->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_tableView->horizontalHeader()->setStretchLastSection(true);
    m_tableView->verticalHeader()->setVisible(false);
    // A view of the tables: what a cell would take is never stored. Points and variables change through
    // their dialogs, which store through the document.
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableLayout->addWidget(m_tableView);
    m_stkWgtMain->addWidget(m_pageTable);
    return m_pageTable;
}

void DashboardWidget::watchDocument() {
    Node* dash = dashboard();
    auto onChange = [this, dash](const char* path, std::function<void()> fn) {
        m_handler->watchChanged(dash->r(QLatin1String(path)), [fn](Node*) { fn(); });
    };
    onChange("trigger.file.new", [this] { newFile(); });
    onChange("trigger.file.open", [this] { openFile(); });
    Node* pages = dash->c(QStringLiteral("pages"));
    m_handler->watchAdded(pages, [this](Node*, const QString& name) { pageAdded(name); });
    m_handler->watchRemoved(pages, [this](Node*, const QString& name) { pageRemoved(name); });
    m_handler->watchChanged(dash->c(QStringLiteral("cur_module")), [this](Node* node) {
        // Locked, the frame stays away: nothing in it may edit the document.
        BaseModule* module = isLocked() ? nullptr : BaseModule::fromValue(node->get());
        if (module || m_wgtConfig)
            configWidget()->refreshModule(module);
    });
    m_handler->watchChanged(dash->c(QStringLiteral("locked")), [this](Node*) { applyLock(); });
}

QGraphicsView* DashboardWidget::view(int index) {
    QWidget* slot = m_stkWgt->widget(index);
    if (!slot)
        return nullptr;
    if (auto* made = qobject_cast<QGraphicsView*>(slot))
        return made;
    // The page's first showing: its view (one of an earlier document's, when there is one) takes the place
    // kept for it, and the page stays the one shown if it was.
    Node* page = dashboard()->c(QStringLiteral("pages"))->c(index);
    QGraphicsView* view = nullptr;
    if (m_spareViews.empty()) {
        view = new QGraphicsView(m_stkWgt);
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setFrameShape(QFrame::NoFrame);
        view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    } else {
        view = m_spareViews.back();
        m_spareViews.pop_back();
    }
    const bool shown = m_stkWgt->currentIndex() == index;
    {
        // The view takes over as the one shown before the place goes, so no other page shows in between.
        const QSignalBlocker quiet(m_stkWgt);
        m_stkWgt->insertWidget(index, view);
        if (shown)
            m_stkWgt->setCurrentIndex(index);
        m_stkWgt->removeWidget(slot);
    }
    slot->deleteLater(); // it may be the one being switched from right now
    view->setScene(new DashboardScene(page, m_context, view));
    view->ensureVisible(0, 0, 0, 0, 50, 50);
    return view;
}

DashboardScene* DashboardWidget::scene(int index) {
    QGraphicsView* v = view(index);
    auto* found = v ? qobject_cast<DashboardScene*>(v->scene()) : nullptr;
    if (found)
        found->populate();
    return found;
}

DashboardScene* DashboardWidget::currentScene() {
    return scene(m_stkWgt->currentIndex());
}

void DashboardWidget::pageAdded(const QString& rname) {
    Node* pages = dashboard()->c(QStringLiteral("pages"));
    const int index = Node::indexOfRname(rname);
    if (index < 0 || pages->c(rname)->isEmptyMobj())
        return;
    // A page gets its view when it is first shown (or asked for); until then an empty place keeps its index.
    auto* slot = new QWidget(m_stkWgt);
    slot->setObjectName(QStringLiteral("pageNotShownYet"));
    m_stkWgt->insertWidget(index, slot);
    pagesChanged();
}

void DashboardWidget::pageRemoved(const QString& rname) {
    const int index = Node::indexOfRname(rname);
    QWidget* slot = m_stkWgt->widget(index);
    if (!slot)
        return;
    m_stkWgt->removeWidget(slot);
    if (auto* view = qobject_cast<QGraphicsView*>(slot)) {
        // The page's blocks go with its scene; the view waits for another page.
        delete view->scene();
        view->hide();
        m_spareViews.push_back(view);
    } else {
        slot->deleteLater();
    }
    pagesChanged();
}

void DashboardWidget::pagesChanged() {
    if (m_stkWgtMain->currentWidget() == m_pageGraphical) {
        changePageNum(m_stkWgt->currentIndex());
        return;
    }
    // A table is shown: its rows and pager are the table's, not the pages'. Only the page the edits work
    // on follows the stack.
    dashboard()->set(this, QStringLiteral("cur_page"), m_stkWgt->currentIndex());
}

void DashboardWidget::followSelection() {
    DashboardScene* shown = currentScene();
    BaseModule* selected = shown ? shown->currentModule() : nullptr;
    Node* current = dashboard()->c(QStringLiteral("cur_module"));
    if (BaseModule::fromValue(current->get()) != selected)
        current->set(this, QVariant::fromValue(selected));
}

void DashboardWidget::changePageNum(int index) {
    const bool fromTitle = sender() == m_wgtMenu;
    Node* dash = dashboard();
    if (m_stkWgtMain->currentWidget() == m_pageGraphical) {
        if (!fromTitle) {
            m_wgtMenu->changePageCount(m_stkWgt->count());
            m_wgtMenu->setNum(index, true);
        } else if (index >= 0 && index < m_stkWgt->count()) {
            m_stkWgt->setCurrentIndex(index);
        }
        QString title = dash->r(QStringLiteral("pages"))->c(index)->c(QStringLiteral("title"))->getString();
        if (title.isEmpty())
            title = m_logo.at(QStringLiteral("text")).getString();
        m_wgtMenu->setTitle(title);
        dash->set(this, QStringLiteral("cur_page"), m_stkWgt->currentIndex());
        followSelection();
        return;
    }
    if (!m_pageTable || m_stkWgtMain->currentWidget() != m_pageTable)
        return;
    const QString table = dash->c(QStringLiteral("cur_table"))->getString();
    if (!fromTitle) {
        const int count = dash->c(QStringLiteral("define"))->c(table)->cmobjCount();
        m_wgtMenu->changePageCount(count / TableRows + 1);
        m_wgtMenu->setNum(index, true);
    }
    fillTable(index);
    // The table's name for the operator; "point" and "var" stay the document's own words.
    m_wgtMenu->setTitle(table == QLatin1String("var") ? tr("Variables") : tr("Points"));
}

void DashboardWidget::fillTable(int page) {
    m_tableModel->show(dashboard()->c(QStringLiteral("cur_table"))->getString(), page);
    for (int c = 0; c < m_tableModel->columnCount(); ++c)
        m_tableView->setColumnWidth(c, m_tableModel->columnWidth(c));
}

void DashboardWidget::showGraphicalPage() {
    if (m_stkWgtMain->currentWidget() == m_pageGraphical)
        return;
    m_stkWgtMain->setCurrentWidget(m_pageGraphical);
    changePageNum(m_stkWgt->currentIndex());
}

void DashboardWidget::showPointDialog() {
    m_stkWgtMain->setCurrentWidget(tablePage());
    dashboard()->set(this, QStringLiteral("cur_table"), QStringLiteral("point"));
    changePageNum(0);
}

void DashboardWidget::toggleJogPanel() {
    // The panel jogs through the client of the moment: a new one (the kind changed) gets a new panel.
    if (m_jogPanel && m_jogPanel->client() != m_context->service()) {
        delete m_jogPanel;
        m_jogPanel = nullptr;
    }
    if (!m_jogPanel) {
        m_jogPanel = new JogPanel(m_context->service(), this);
        m_jogPanel->hide();
        m_gridLayout->addWidget(m_jogPanel, 0, 2, 3, 1);
    }
    m_jogPanel->setVisible(m_jogPanel->isHidden());
}

void DashboardWidget::showVarTable() {
    m_stkWgtMain->setCurrentWidget(tablePage());
    dashboard()->set(this, QStringLiteral("cur_table"), QStringLiteral("var"));
    changePageNum(0);
}

void DashboardWidget::lockDashboard() {
    setLocked(!isLocked());
}

bool DashboardWidget::isLocked() const {
    return m_document->isLocked();
}

void DashboardWidget::setLocked(bool locked) {
    m_document->setLocked(this, locked);
}

void DashboardWidget::applyLock() {
    const bool locked = isLocked();
    m_btnLock->setIcon(zuno::ImageFile::icon(locked ? QStringLiteral(":/xcustom/images/lock.png")
                                                    : QStringLiteral(":/xcustom/images/unlock.png")));
    m_btnLock->setToolTip(locked ? tr("Locked: click to unlock the dashboard for editing")
                                 : tr("Lock the dashboard against editing"));
    // The blocks stay live (a locked cell still runs the robot); what edits the document goes away.
    if (!m_wgtConfig)
        return; // not made yet: a block selected on an unlocked dashboard makes it
    m_wgtConfig->setEnabled(!locked);
    if (locked)
        m_wgtConfig->refreshModule(nullptr);
}

void DashboardWidget::exitDashboard() {
    dashboard()->r(QStringLiteral("trigger.exit"))->trigger(this);
}

// ---- the document ---------------------------------------------------------------------------------

bool DashboardWidget::fromWindow(const QObject* changer) const {
    if (!changer || qobject_cast<const Operation*>(changer))
        return true;
    for (const QObject* o = changer; o; o = o->parent()) {
        if (o == this)
            return true;
    }
    return false;
}

QString DashboardWidget::notice() const {
    return m_lblNotice->isHidden() || m_showsOutcome ? QString() : m_lblNotice->text();
}

QString DashboardWidget::outcome() const {
    return m_lblNotice->isHidden() || !m_showsOutcome ? QString() : m_lblNotice->text();
}

void DashboardWidget::showNotice(const QString& text) {
    m_outcomeFade->stop();
    m_showsOutcome = false;
    m_lblNotice->setProperty(OutcomeProperty, false);
    m_lblNotice->setStyleSheet(QLatin1String(NoticeStyle));
    m_lblNotice->setText(text);
    m_lblNotice->setVisible(!text.isEmpty());
}

void DashboardWidget::showOutcome(const QString& text) {
    // A refusal still unread stays: the outcome of a later action does not hide why an earlier one failed.
    if (!notice().isEmpty())
        return;
    m_showsOutcome = true;
    m_lblNotice->setProperty(OutcomeProperty, true);
    m_lblNotice->setStyleSheet(QLatin1String(OutcomeStyle));
    m_lblNotice->setText(text);
    m_lblNotice->show();
    m_outcomeFade->start(OutcomeMs);
}

bool DashboardWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_lblNotice && event->type() == QEvent::MouseButtonRelease)
        m_lblNotice->hide();
    return QWidget::eventFilter(watched, event);
}

void DashboardWidget::opened() {
    // What the bar said was of the document before.
    showNotice(QString());
    // A table shown stays shown, now with the new document's rows from its first page.
    changePageNum(m_stkWgtMain->currentWidget() == m_pageGraphical ? m_stkWgt->currentIndex() : 0);
    currentScene();
}

void DashboardWidget::edited() {
    if (m_stkWgtMain->currentWidget() == m_pageGraphical)
        changePageNum(m_stkWgt->currentIndex());
    else
        changePageNum(qMax(0, m_wgtMenu->num()));
}

void DashboardWidget::newFile() {
    // Chosen without holding the event loop: a terminal line that asked for it is answered at once.
    auto* dialog = new QFileDialog(this, tr("New xCustom File"), QDir::currentPath(), tr("*.xml"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& path) {
        if (path.isEmpty())
            return;
        vexa::ModuleManager::writeToXmlFile(path, DashboardDocument::newDocument().get(), true, true);
        dashboard()->set(this, QStringLiteral("trigger.reload"), path);
    });
    dialog->open();
}

void DashboardWidget::openFile() {
    auto* dialog = new QFileDialog(this, tr("Open xCustom File"), QDir::currentPath(), tr("*.xml"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& path) {
        if (!path.isEmpty())
            dashboard()->set(this, QStringLiteral("trigger.reload"), path);
    });
    dialog->open();
}
