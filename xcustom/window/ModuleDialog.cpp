/*
 * Asks for a new block's kind and note in a modal dialog. The kinds listed are the names found in
 * the template node fetched at construction; each item shows kindName(key) and keeps the key as
 * its data. Changing the kind fills the note with the tag that kind's template proposes.
 * newModule() runs the dialog and, when it is accepted, builds a detached entry with key, tag and
 * a param copied from the kind's template.
 */
#include <xcustom/ModuleDialog.h>

#include <xcustom/DialogButtons.h>
#include <xcustom/Prompt.h>

#include <vexa/core/ModuleManager.h>

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

using vx::Node;

ModuleDialog::ModuleDialog(QWidget* parent)
    : QDialog(parent)
    , m_templates(vexa::m(QStringLiteral("xcustom.default.template"))) {
    setObjectName(QStringLiteral("ModuleDialog"));
    resize(245, 171);
    setWindowTitle(tr("Edit Block"));
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->addItem(new QSpacerItem(20, 11, QSizePolicy::Minimum, QSizePolicy::Expanding));
    auto* grid = new QGridLayout();
    grid->setObjectName(QStringLiteral("gridLayout"));
    auto* label = new QLabel(tr("Type"), this);
    label->setObjectName(QStringLiteral("label"));
    grid->addWidget(label, 0, 0);
    m_cmbName = new QComboBox(this);
    m_cmbName->setObjectName(QStringLiteral("cmbName"));
    grid->addWidget(m_cmbName, 0, 1);
    auto* label2 = new QLabel(tr("Comment"), this);
    label2->setObjectName(QStringLiteral("label_2"));
    grid->addWidget(label2, 1, 0);
    m_edtName = new QLineEdit(this);
    m_edtName->setObjectName(QStringLiteral("edtName"));
    grid->addWidget(m_edtName, 1, 1);
    layout->addLayout(grid);
    layout->addItem(new QSpacerItem(20, 13, QSizePolicy::Minimum, QSizePolicy::Expanding));
    const xcustom::DialogButtons buttons = xcustom::addDialogButtons(this, layout);
    m_btnOk = buttons.ok;
    m_btnCancel = buttons.cancel;

    // A list view, so the style sheet's item rules reach the drop-down.
    m_cmbName->setView(new QListView(m_cmbName));
    connect(m_btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Connected before the items are added: adding the first item to the empty box makes it
    // current, which already fills the note with that kind's tag.
    connect(m_cmbName, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this] { changeName(currentKind()); });
    for (const QString& key : m_templates->cmobjNames())
        m_cmbName->addItem(kindName(key), key);
}

QString ModuleDialog::currentKind() const {
    return m_cmbName->currentData().toString();
}

bool ModuleDialog::selectKind(const QString& key) {
    // findData matches the item's data, the key, not the name shown.
    const int index = m_cmbName->findData(key);
    if (index >= 0)
        m_cmbName->setCurrentIndex(index);
    return index >= 0;
}

QString ModuleDialog::kindName(const QString& key) {
    // QT_TR_NOOP only marks the names for translation; tr() translates them when one is looked up.
    // The table is built once, on the first call.
    static const QHash<QString, const char*> names{{QStringLiteral("comment"), QT_TR_NOOP("Comment")},
                                                   {QStringLiteral("group"), QT_TR_NOOP("Group")},
                                                   {QStringLiteral("io"), QT_TR_NOOP("Signal (IO)")},
                                                   {QStringLiteral("move"), QT_TR_NOOP("Move")},
                                                   {QStringLiteral("pallet"), QT_TR_NOOP("Pallet")},
                                                   {QStringLiteral("ppset"), QT_TR_NOOP("Program pointer")},
                                                   {QStringLiteral("script"), QT_TR_NOOP("Script")},
                                                   {QStringLiteral("testrun"), QT_TR_NOOP("Test run")},
                                                   {QStringLiteral("var"), QT_TR_NOOP("Variable")}};
    const char* name = names.value(key);
    // For "ppset" this gives tr("Program pointer"); a key not in the table, such as "weld", is
    // returned as it is.
    return name ? tr(name) : key;
}

ModuleDialog::~ModuleDialog() = default;

void ModuleDialog::changeName(QString type) {
    // Every change of kind overwrites the note, so text the user typed is replaced.
    m_edtName->setText(m_templates->c(type)->c(QStringLiteral("tag"))->getString());
}

Node* ModuleDialog::newModule(Node* modules) {
    // An empty kind, as with an empty list, counts as cancelled even when OK was pressed.
    const bool accepted = xcustom::prompt::exec(this) == QDialog::Accepted;
    const QString kind = currentKind();
    if (!accepted || kind.isEmpty())
        return vexa::m().emptyMobj();
    auto* entry =
        new Node(modules ? modules->generateId(QStringLiteral("module")) : QStringLiteral("module0"));
    entry->set(this, QStringLiteral("key"), kind, true);
    entry->set(this, QStringLiteral("tag"), m_edtName->text(), true);
    // Only the template's param is copied into the new entry; key and tag come from the dialog.
    Node* param = entry->append(this, QStringLiteral("param"));
    param->copyFrom(this, m_templates->c(kind)->c(QStringLiteral("param")), true, false);
    return entry;
}
