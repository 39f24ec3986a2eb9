#pragma once

#include <xcustom/XCustomGlobal.h>

#include <vexa/core/ModuleObject.h>

#include <QObject>

#include <functional>
#include <memory>

class MobjHandler;
class QSaveFile;
class QTimer;
class QUndoCommand;
class QUndoStack;
class XService;

/*!
 * The open dashboard document, apart from any window: its storage is the tree node "xcustom.dashboard", so
 * the terminal, the trigger nodes and the window all see and drive the same data.
 *
 * It opens a file (refusing one it cannot take, the open document staying as it is), saves it atomically,
 * keeps every edit as a step on its undo stack (the dirty state is the stack's distance from the saved
 * step) and builds: the definitions through the grammar, the old temporary modules cleared, the files
 * written atomically, and the controller asked to reload its project, whose answer completes the build.
 *
 * The triggers "reload", "file.save", "file.build", "edit.undo" and "edit.redo" under the node's "trigger"
 * drive it. What went wrong is said through notice(), for whoever shows the document to read.
 */
class XCUSTOM_EXPORT DashboardDocument : public QObject {
    Q_OBJECT
public:
    /// The tree node that holds the open document.
    static constexpr char NodePath[] = "xcustom.dashboard";
    /// The most steps kept for undo.
    static constexpr int MaxHistory = 100;
    /// The most lines of faults a failed build's notice shows; the rest are counted.
    static constexpr int MaxShownLines = 20;
    /// Rows per page of the point and variable tables.
    static constexpr int TableRows = 10;

    explicit DashboardDocument(QObject* parent = nullptr);
    ~DashboardDocument() override;

    /// "xcustom.dashboard".
    vx::Node* node() const;
    /// The page at \a index; the empty node when there is none.
    vx::Node* page(int index) const;

    // ---- files ------------------------------------------------------------------------------------
    /*!
     * Opens the document at \a path, the whole of it in one step; false (and nothing changed) when it is
     * refused, which notice() says. A path that does not exist opens a new empty document a save creates.
     */
    bool open(const QString& path);
    /// Writes the open document to \a path, atomically; false when the file could not be written, with the
    /// system's reason in \a why ("No space left on device", "Permission denied").
    bool save(const QString& path, QString* why = nullptr) const;
    /// Why \a path cannot be opened for writing, as the system says it.
    static QString writeProblem(const QString& path);
    /*!
     * Makes sure the document "trigger.reload" names is the one open before anything saves or edits it: one
     * named but not opened yet (right after start) is opened now. False when it is refused; nothing may then
     * be written.
     */
    bool ensureOpen();
    /// Path of the document that is open; empty before the first successful open.
    QString openPath() const { return m_openPath; }
    /// A new document: a copy of "xcustom.default.file" in the order a file lists its parts.
    static std::unique_ptr<vx::Node> newDocument();
    /// The lowest document api that is opened ("xcustom.min_api").
    static int minimumApi();

    // ---- the lock -----------------------------------------------------------------------------------
    /// Whether the document is locked ("locked"): no edit runs, whoever starts it.
    bool isLocked() const;
    void setLocked(QObject* changer, bool locked);
    /// Whether an edit must not run because the document is locked; when so, notice() says why.
    bool refusedWhileLocked();
    /// What the operator reads when an edit is refused because the document is locked.
    static QString lockedText();

    // ---- edits, each a step of the undo stack -------------------------------------------------------
    QUndoStack* undoStack() const { return m_stack; }
    /// Appends \a page (taken over whatever happens) as the last page.
    bool addPage(std::unique_ptr<vx::Node> page);
    bool deletePage(int index);
    bool setPageTitle(int index, const QString& title);
    /// Inserts \a entry (taken over) as the \a position-th block of page \a pageIndex (-1: the last).
    bool addBlock(int pageIndex, std::unique_ptr<vx::Node> entry, int position);
    bool deleteBlock(int pageIndex, int index);
    bool moveBlock(int pageIndex, int from, int to);
    /// Removes the \a index-th entry of the table \a table ("point" or "var").
    bool deleteTableEntry(const QString& table, int index);
    /*!
     * Stores a copy of \a entry, whose node name is the entry's name, in the table \a table ("point" or
     * "var"): at the end when \a oldName is empty (a taught point, a new variable), else in the place of \a
     * oldName (re-taught, edited). A new name renames it: the blocks that name \a oldName then name the new
     * one, in the same step. One undo step; false, with \a why, when the document is locked, \a oldName is
     * not in the table or the name is taken by another entry.
     */
    bool storeTableEntry(const QString& table, const QString& oldName, const vx::Node* entry,
                         QString* why = nullptr);
    /*!
     * A change of the block \a entry that a gesture makes without its form (a pallet's calibration):
     * \a change writes it, and it is one undo step. False (nothing run) when the document is locked or
     * \a entry is no block of it.
     */
    bool editBlock(vx::Node* entry, const QString& text, const std::function<void()>& change);
    /// The document whose tree holds \a node; null when \a node is in none.
    static DashboardDocument* owning(const vx::Node* node);
    /*!
     * Takes down the block \a entry as it is, before a form changes it (\a what: "form", "graphics",
     * "note"); the keystrokes of one note are one step.
     */
    void aboutToEditBlock(const vx::Node* entry, const QString& what);
    bool undo();
    bool redo();
    bool canUndo() const;
    bool canRedo() const;

    /// Whether the open document has changes no save or build has written.
    bool isDirty() const;
    /// The document as it stands has been written.
    void markSaved();

    // ---- the build ---------------------------------------------------------------------------------
    /*!
     * Saves the document, removes the older temporary modules beside it, writes the definitions module and
     * asks the controller to reload its project, without waiting: the answer completes the build
     * (buildFinished()). With \a silent no outcome follows a success; failures are always said. False when
     * the build failed before the reload or did not run (no document); lastError() says why.
     */
    bool build(bool silent);
    QString lastError() const { return m_lastError; }
    /// Whether a build waits for the controller's reload.
    bool isBuilding() const { return m_reloading > 0; }
    /*!
     * Whether the controller runs the definitions this document holds now: true after a build the
     * controller took, or when the definitions module beside the document matches it at its opening; false
     * from the first edit that changes what a build writes, and after a failed build.
     */
    bool isBuilt() const { return m_built; }
    /// The node below the document's that holds the digest of the definitions its last build wrote.
    static constexpr char BuiltKey[] = "built";
    /// Where a build finds the controller's service client: asked at each build, so a client made later is
    /// the one asked. Without one a build says there is no controller service.
    void setServiceSource(std::function<XService*()> source);

signals:
    /// A document was opened (or opened again); a refused one leaves the open one and says so in notice().
    void opened();
    /// Why something the user asked for was refused or failed: to be read, not to fade.
    void notice(const QString& text);
    /// The outcome of an action that needs no answer (saved, built).
    void outcome(const QString& text);
    void dirtyChanged(bool dirty);
    /// An edit was done, undone or done again.
    void edited();
    /// The controller answered a build's reload (or did not in time): whether the build is complete.
    void buildFinished(bool ok);
    void buildingChanged(bool building);
    /// isBuilt() changed.
    void builtChanged(bool built);

private:
    vx::Node* pages() const;
    /// The document written to a temporary file beside \a path, its commit still to come; null when it
    /// failed.
    std::unique_ptr<QSaveFile> writeDocument(const QString& path) const;
    bool push(QUndoCommand* step);
    void refuse(const QString& path, const QString& reason);
    /// Says when the definitions module beside \a path is not what the document builds; removes a
    /// left-over move-to module.
    void checkDefinitions(const QString& path);
    /// The document path changed (by \a sender): open what it names, unless the sender may not reach it.
    void reloadRequested(QObject* sender);
    void saveRequested();
    void buildRequested(vx::Node* trigger);
    void fail(const QString& text);
    void reloadProject(const QString& path, bool silent);
    static bool reloadAnswered(vx::Node* answer, const XService* client, QString* error);
    /// The definitions module a build of the document as it stands writes (empty: none).
    QString definitionsText(const QString& path) const;
    void setBuilt(bool built);

    MobjHandler* m_handler = nullptr;
    QUndoStack* m_stack = nullptr;
    std::function<XService*()> m_service;
    QString m_openPath;
    QString m_lastError;
    int m_reloading = 0; // builds waiting for the controller's reload
    /// What the controller was last known to run from this document (the definitions module's text).
    QString m_builtText;
    bool m_built = false;
    bool m_editedSinceBuild = false; // a step was done or undone since the build wrote m_builtText
    QTimer* m_builtCheck = nullptr;
    bool m_settingPath = false;
    bool m_editedOutside = false; // a terminal changed the document around the history since the save
};
