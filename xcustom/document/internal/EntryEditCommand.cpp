#include "EntryEditCommand.h"

using vx::Node;

namespace xcustom::Internal {

const char* const EntryEditCommand::RunTimeLink = "_p.ref";

namespace {

constexpr int EntryEditId = 0x78636565; // any number no other step of the document uses
const QString NoteEdit = QStringLiteral("note");

} // namespace

EntryEditCommand::EntryEditCommand(Node* root, const QString& listPath, int index, const QString& what,
                                   QObject* changer, const QString& text)
    : QUndoCommand(text)
    , m_root(root)
    , m_listPath(listPath)
    , m_index(index)
    , m_what(what)
    , m_changer(changer) {
    const Node* element = root ? root->r(listPath)->c(index) : nullptr;
    if (!element || element->isEmptyMobj())
        return;
    m_kept = std::make_unique<Node>(element->name());
    m_kept->copyFrom(nullptr, element, true, true);
    // The copy is of the document: the item that shows the element today is not part of it.
    Node* link = m_kept->r(QLatin1String(RunTimeLink));
    if (!link->isEmptyMobj())
        link->pmobj()->remove(nullptr, link);
}

EntryEditCommand::~EntryEditCommand() = default;

int EntryEditCommand::id() const {
    return m_what == NoteEdit ? EntryEditId : -1;
}

bool EntryEditCommand::mergeWith(const QUndoCommand* other) {
    const auto* next = static_cast<const EntryEditCommand*>(other);
    // This step keeps the element as it was before the first keystroke; the later copy is not needed.
    return next->m_what == m_what && next->m_listPath == m_listPath && next->m_index == m_index;
}

void EntryEditCommand::redo() {
    // Pushed before the form writes: the change itself is the form's, the first time.
    if (m_done)
        trade();
    m_done = true;
}

void EntryEditCommand::undo() {
    trade();
}

void EntryEditCommand::trade() {
    if (!m_root || !m_kept)
        return;
    Node* list = m_root->r(m_listPath);
    if (m_index < 0 || m_index >= list->cmobjCount())
        return;
    Node* current = list->take(m_changer, list->c(m_index));
    Node* kept = m_kept.release();
    if (!list->insert(m_changer, kept, false, m_index)) {
        delete kept;
        list->insert(m_changer, current, false, m_index);
        return;
    }
    m_kept.reset(current);
}

} // namespace xcustom::Internal
