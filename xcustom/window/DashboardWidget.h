#pragma once

#include <xcustom/DashboardDocument.h>
#include <xcustom/XCustomGlobal.h>

#include <vexa/core/ModuleObject.h>
#include <vexax/XNode.h>

#include <QWidget>

#include <vector>

class BaseModule;
class BlockContext;
class DashboardEditor;
class DashboardScene;
class JogPanel;
class McWidget;
class MobjHandler;
class QGraphicsView;
class QGridLayout;
class QLabel;
class QTimer;
class QPushButton;
class QSplitter;
class QStackedWidget;
class DefinitionsTableModel;
class QTableView;
class TitleWidget;

/*!
 * The dashboard's window content, a view of the open document: one page of it at a time (or a table of its
 * points or variables), a title bar with page switching, the navigation bar and the configuration frame.
 * What the document refuses or fails to do is shown in the bar above the page.
 */
class XCUSTOM_EXPORT DashboardWidget : public QWidget {
    Q_OBJECT
public:
    /// Rows per table page.
    static constexpr int TableRows = DashboardDocument::TableRows;

    explicit DashboardWidget(DashboardDocument* document, QWidget* parent = nullptr);
    ~DashboardWidget() override;

    /// The document shown.
    DashboardDocument* document() const { return m_document; }
    /// The last refusal shown in the window; empty after a document opened.
    QString notice() const;
    /// The outcome shown and fading (saved, built); empty once it has faded or a refusal took its place.
    QString outcome() const;
    /// How long an outcome stays before it goes.
    static constexpr int OutcomeMs = 4000;

    /*!
     * Whether the dashboard is locked ("xcustom.dashboard.locked"): the document cannot be edited, from the
     * window, the menu or the trigger nodes; the blocks still run the robot.
     */
    bool isLocked() const;
    /// Locks or unlocks the dashboard; the lock button toggles it.
    void setLocked(bool locked);

    /*!
     * Whether a change of a trigger node came from this window: its buttons, its menu, its blocks (whose
     * buttons fire anonymously, so a change without a changer counts as the window's). Such an action may
     * ask its question in a modal box; anything else (a terminal line, another module) is an order that
     * must not wait for someone at the screen.
     */
    bool fromWindow(const QObject* changer) const;

    // The form, for the menu operations and tests.
    TitleWidget* titleWidget() const { return m_wgtMenu; }
    QStackedWidget* pageStack() const { return m_stkWgt; }
    QStackedWidget* mainStack() const { return m_stkWgtMain; }
    /// The pane of the selected block's settings, made when first asked for.
    McWidget* configWidget();
    /// The table of points or variables; null until one is first shown.
    /// The points and variables table: a view over the document (tableModel()).
    QTableView* tableView() const { return m_tableView; }
    DefinitionsTableModel* tableModel() const { return m_tableModel; }
    /// The view of page \a index; a page not shown yet gets its view now. Null when there is no such page.
    QGraphicsView* view(int index);
    /// The scene of page \a index, its blocks made (a page not shown yet makes them now).
    DashboardScene* scene(int index);
    DashboardScene* currentScene();
    /// The edit operations and the build, run from the trigger nodes.
    DashboardEditor* editor() const { return m_editor; }
    /// The jog panel on the right side; null until the jog button first shows it.
    JogPanel* jogPanel() const { return m_jogPanel; }
    /// What the blocks of its pages work with; their notices show in this window's bar.
    BlockContext* blockContext() const { return m_context; }

signals:
    /// The settings pane is about to write a form, the graphics or the note into \a module's entry.
    void blockAboutToEdit(BaseModule* module, const QString& what);

public slots:
    void changePageNum(int index);
    void lockDashboard();
    void exitDashboard();
    void showGraphicalPage();
    void showPointDialog();
    void showVarTable();
    /// Shows the jog panel, or hides it (which stops any jog).
    void toggleJogPanel();
    /// Shows \a text in the notice bar above the page (hidden for an empty text); a click dismisses it.
    void showNotice(const QString& text);
    /*!
     * Shows \a text, an outcome that needs no answer (saved, built), in the same bar in green; it fades
     * after OutcomeMs and never blocks the window.
     */
    void showOutcome(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildForm();
    QWidget* tablePage();
    void watchDocument();
    void pageAdded(const QString& rname);
    void pageRemoved(const QString& rname);
    /// After a page came or went: the view shown follows it (the table shown keeps its own page).
    void pagesChanged();
    /// The frame shows the selected block of the page shown, or nothing.
    void followSelection();
    /// The look of the lock: its icon, the frame hidden and disabled.
    void applyLock();
    /// A document was opened: the bar cleared, the page or table shown filled from it.
    void opened();
    /// After an edit, undo or redo: the title and the table shown follow the document.
    void edited();
    void fillTable(int page);
    void newFile();
    void openFile();
    vx::Node* dashboard() const;

    DashboardDocument* m_document = nullptr;
    MobjHandler* m_handler = nullptr;
    XNode m_template;
    XNode m_logo;

    QGridLayout* m_gridLayout = nullptr;
    QWidget* m_wgtNav = nullptr;
    QPushButton* m_btnLock = nullptr;
    QPushButton* m_btnMenu = nullptr;
    QPushButton* m_btnPoint = nullptr;
    QPushButton* m_btnJog = nullptr;
    JogPanel* m_jogPanel = nullptr;
    QPushButton* m_btnVar = nullptr;
    QPushButton* m_btnBuild = nullptr;
    QPushButton* m_btnExit = nullptr;
    TitleWidget* m_wgtMenu = nullptr;
    QStackedWidget* m_stkWgtMain = nullptr;
    QWidget* m_pageGraphical = nullptr;
    QLabel* m_lblNotice = nullptr;
    QTimer* m_outcomeFade = nullptr;
    bool m_showsOutcome = false;
    QSplitter* m_splitter = nullptr;
    QStackedWidget* m_stkWgt = nullptr;
    // Views of pages gone, kept to show the pages of the next document: opening one needs no new views.
    std::vector<QGraphicsView*> m_spareViews;
    McWidget* m_wgtConfig = nullptr;
    QWidget* m_pageTable = nullptr;
    QTableView* m_tableView = nullptr;
    DefinitionsTableModel* m_tableModel = nullptr;
    DashboardEditor* m_editor = nullptr;
    BlockContext* m_context = nullptr;
};
