/*
 * Edits one variable in one of three modes fixed in the constructor. A new document variable lives
 * in a free node under a proposed free name. An existing document entry is edited in place. A
 * controller variable is read into a free node through the client. On Ok, work validates, then
 * either hands a copy to the owning document as one stored table entry or writes the node back to
 * the controller; the dialog closes only on success.
 */
#include <xcustom/VarDialog.h>

#include <xcustom/DashboardDocument.h>
#include <xcustom/Definitions.h>
#include <xcustom/DialogButtons.h>
#include <xcustom/Prompt.h>

#include <vexa/core/ModuleManager.h>
#include <vexax/XService.h>

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using vx::Node;

VarDialog::VarDialog(bool editableName, const QString& name, XService* client, QWidget* parent)
    : BaseUniqueDialog(parent)
    , m_client(client)
    , m_vars(vexa::m(QStringLiteral("xcustom.dashboard.define.var")))
    , m_isNew(name.isEmpty())
    , m_editableName(editableName) {
    buildForm();
    if (m_isNew) {
        // The first unused name of var0, var1, ... is proposed; for example, with var0 and var1
        // present and var2 absent, i ends at 2 and the proposal is var2.
        int i = 0;
        while (m_vars->hasCmobj(QStringLiteral("var%1").arg(i)))
            ++i;
        m_proposed = QStringLiteral("var%1").arg(i);
        m_free = std::make_unique<Node>(m_proposed);
        m_node = m_free.get();
    } else if (m_vars->hasCmobj(name)) {
        m_node = m_vars->c(name);
        // A name from an older document that the controller cannot read: it can be given a new one here.
        m_renaming = !Definitions::isControllerName(name);
        m_editableName = m_editableName || m_renaming;
    } else {
        m_free = std::make_unique<Node>(name);
        m_node = m_free.get();
        if (m_client)
            m_client->getAt(this, QStringLiteral("data.var"), name, m_node);
    }

    for (QComboBox* combo : findChildren<QComboBox*>())
        combo->setView(new QListView(combo));
    // Only what the controller reads can be typed; a pasted or proposed name is checked again on Ok.
    m_edtName->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[A-Za-z][A-Za-z0-9_]{0,%1}").arg(Definitions::MaxNameLength - 1)),
        m_edtName));
    m_edtName->setVisible(m_editableName);
    m_lblName->setVisible(!m_editableName);
    m_edtName->setText(m_node->name());
    m_lblName->setText(m_node->name());
    m_edtTag->setText(m_node->c(QStringLiteral("tag"))->getString());
    // A missing type reads as "int"; for an unknown one findData gives -1, which qMax turns into
    // the first entry, int.
    const int type = m_cmbType->findData(m_node->c(QStringLiteral("type"))->getString(QStringLiteral("int")));
    m_cmbType->setCurrentIndex(qMax(0, type));
    m_edtValue->setText(m_node->c(QStringLiteral("value"))->getString());

    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_btnOk, &QPushButton::clicked, this, &VarDialog::work);
}

VarDialog::~VarDialog() = default;

void VarDialog::buildForm() {
    setObjectName(QStringLiteral("VarDialog"));
    resize(401, 300);
    setWindowTitle(tr("Update Variable"));
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    auto* grid = new QGridLayout();
    grid->setObjectName(QStringLiteral("gridLayout_2"));
    auto icon = [this](const char* name, const char* image) {
        auto* label = new QLabel(this);
        label->setObjectName(QLatin1String(name));
        label->setPixmap(QPixmap(QStringLiteral(":/xcustom/images/%1.png").arg(QLatin1String(image))));
        label->setScaledContents(true);
        label->setMaximumSize(24, 24);
        return label;
    };
    grid->addWidget(icon("label", "parameter"), 0, 0);
    auto* nameRow = new QHBoxLayout();
    nameRow->setObjectName(QStringLiteral("horizontalLayout_2"));
    m_lblName = new QLabel(tr("TextLabel"), this);
    m_lblName->setObjectName(QStringLiteral("lblName"));
    nameRow->addWidget(m_lblName);
    m_edtName = new QLineEdit(this);
    m_edtName->setObjectName(QStringLiteral("edtName"));
    nameRow->addWidget(m_edtName);
    grid->addLayout(nameRow, 0, 1);
    grid->addWidget(icon("label_2", "note"), 1, 0);
    m_edtTag = new QLineEdit(this);
    m_edtTag->setObjectName(QStringLiteral("edtTag"));
    grid->addWidget(m_edtTag, 1, 1);
    layout->addLayout(grid);

    auto* groupBox = new QGroupBox(tr("Definitions"), this);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    auto* form = new QFormLayout(groupBox);
    form->setObjectName(QStringLiteral("formLayout"));
    auto* label3 = new QLabel(tr("Type"), groupBox);
    label3->setObjectName(QStringLiteral("label_3"));
    m_cmbType = new QComboBox(groupBox);
    m_cmbType->setObjectName(QStringLiteral("cmbType"));
    m_cmbType->addItem(tr("int"), QStringLiteral("int"));
    m_cmbType->addItem(tr("double"), QStringLiteral("double"));
    m_cmbType->addItem(tr("string"), QStringLiteral("string"));
    form->addRow(label3, m_cmbType);
    auto* label4 = new QLabel(tr("Value"), groupBox);
    label4->setObjectName(QStringLiteral("label_4"));
    m_edtValue = new QLineEdit(groupBox);
    m_edtValue->setObjectName(QStringLiteral("edtValue"));
    form->addRow(label4, m_edtValue);
    layout->addWidget(groupBox);
    layout->addItem(new QSpacerItem(307, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));

    // Both buttons come from the shared row helper, parented to this dialog; they are connected
    // only in the constructor.
    const xcustom::DialogButtons buttons = xcustom::addDialogButtons(this, layout);
    m_btnOk = buttons.ok;
    m_btnOk->setMinimumWidth(108);
    m_btnCancel = buttons.cancel;
    m_btnCancel->setMinimumWidth(108);
}

void VarDialog::refuse(const QString& text) {
    xcustom::prompt::critical(this, tr("Var Error"), text);
}

void VarDialog::work() {
    // The typed name is used only for a new variable with an editable name, or for a rename;
    // otherwise the node's own name stands, whatever the edit holds.
    const QString name =
        (m_isNew && m_editableName) || m_renaming ? m_edtName->text().trimmed() : m_node->name();
    const QString type = m_cmbType->currentData().toString();
    // Refused before anything is written: the document keeps what it had. A stored name the controller
    // cannot read may be kept while the value changes; the build names it.
    const bool named = m_isNew || name != m_node->name();
    // For example, changing only the value of an existing var3 gives named false; a new or renamed
    // variable gives true.
    const QString problem = Definitions::variableProblem(name, type, m_edtValue->text(), named);
    if (!problem.isEmpty()) {
        refuse(problem);
        return;
    }
    // A new variable's proposed name is already known to be free, so only a different typed name
    // is looked up; for an existing variable only a changed name is, so it never clashes with
    // itself.
    if (((m_isNew && name != m_proposed) || (!m_isNew && name != m_node->name())) && m_vars->hasCmobj(name)) {
        refuse(tr("Var name exists!"));
        return;
    }

    // New variables and document entries take this branch; only a controller variable, which holds
    // a free node, falls through.
    if (m_isNew || !m_free) {
        // The document's variable: the dialog hands the values over, the document stores them as one step.
        Node stored(name);
        stored.copyFrom(nullptr, m_node, true, true);
        stored.set(nullptr, QStringLiteral("tag"), m_edtTag->text(), true);
        stored.set(nullptr, QStringLiteral("type"), type, true);
        stored.set(nullptr, QStringLiteral("value"), m_edtValue->text(), true);
        DashboardDocument* document = DashboardDocument::owning(m_vars);
        QString why;
        if (!document || !document->storeTableEntry(QStringLiteral("var"),
                                                    m_isNew ? QString() : m_node->name(), &stored, &why)) {
            refuse(why.isEmpty() ? tr("The variable %1 could not be stored in the document.").arg(name)
                                 : why);
            return;
        }
        // Once stored, the free node is dropped and m_node is re-pointed at the document's entry
        // under the final name, so node() and isNew() describe the stored variable.
        m_free.reset();
        m_node = m_vars->c(name);
        m_isNew = false;
        m_renaming = false;
        accept();
        return;
    }
    // Here the free node is written directly: it is not the document's, and only the set call
    // below sends it on.
    m_node->set(this, QStringLiteral("tag"), m_edtTag->text(), true);
    m_node->set(this, QStringLiteral("type"), type, true);
    m_node->set(this, QStringLiteral("value"), m_edtValue->text(), true);
    // A controller variable: it goes back to the controller, not into the document.
    m_node->set(this, QStringLiteral("name"), m_node->name(), true);
    Node* answer =
        m_client ? m_client->set(this, QStringLiteral("data.var"), m_node->name(), m_node) : nullptr;
    // With no client or no answer, the code is the timeout code; an answer whose first integer is
    // below zero is a refusal, and the dialog stays open with that code shown.
    const int code = answer ? answer->getInt(0) : XService::TimeoutCode;
    if (!answer || code < 0) {
        refuse(tr("The controller did not take %1 (%2)").arg(m_node->name()).arg(code));
        return;
    }
    accept();
}
