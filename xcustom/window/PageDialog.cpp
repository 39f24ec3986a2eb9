/*
 * A modal form with one title field between two expanding spacers, and OK and Cancel buttons wired
 * to accept and reject. newPage() and editPage() run it through xcustom::prompt::exec and check
 * for Accepted. makePage() builds the page node without any dialog, so callers that already have a
 * title can use it.
 */
#include <xcustom/PageDialog.h>

#include <xcustom/DialogButtons.h>
#include <xcustom/Prompt.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using vx::Node;

PageDialog::PageDialog(QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("PageDialog"));
    resize(225, 134);
    setWindowTitle(tr("Form"));
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->addItem(new QSpacerItem(20, 23, QSizePolicy::Minimum, QSizePolicy::Expanding));
    auto* titleRow = new QHBoxLayout();
    titleRow->setObjectName(QStringLiteral("horizontalLayout"));
    auto* label = new QLabel(tr("Title"), this);
    label->setObjectName(QStringLiteral("label"));
    titleRow->addWidget(label);
    m_edtTitle = new QLineEdit(this);
    m_edtTitle->setObjectName(QStringLiteral("edtTitle"));
    titleRow->addWidget(m_edtTitle);
    layout->addLayout(titleRow);
    layout->addItem(new QSpacerItem(20, 23, QSizePolicy::Minimum, QSizePolicy::Expanding));
    const xcustom::DialogButtons buttons = xcustom::addDialogButtons(this, layout);
    m_btnOk = buttons.ok;
    m_btnCancel = buttons.cancel;

    connect(m_btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

PageDialog::~PageDialog() = default;

Node* PageDialog::newPage(Node* pages) {
    if (xcustom::prompt::exec(this) != QDialog::Accepted)
        return nullptr;
    return makePage(pages, m_edtTitle->text());
}

Node* PageDialog::makePage(Node* pages, const QString& title) {
    // Without a pages node the id falls back to "page0"; otherwise pages generates it from the
    // prefix "page". The new node is not inserted into pages.
    auto* page = new Node(pages ? pages->generateId(QStringLiteral("page")) : QStringLiteral("page0"));
    // An empty title leaves no "title" child.
    if (!title.isEmpty())
        page->set(nullptr, QStringLiteral("title"), title, true);
    page->insert(nullptr, QStringLiteral("modules"), true);
    return page;
}

bool PageDialog::editPage(const Node* page) {
    if (!page || page->isEmptyMobj())
        return false;
    // The field is filled with the current title before the dialog shows; after a true result the
    // caller reads the new one through title().
    m_edtTitle->setText(page->c(QStringLiteral("title"))->getString());
    return xcustom::prompt::exec(this) == QDialog::Accepted;
}

QString PageDialog::title() const {
    return m_edtTitle->text();
}
