/*
 * Builds the Graphics settings for one block: three colour swatches read from the module's
 * graphics() at the three paths, and up to three check boxes for the block's buttons. save()
 * compares each swatch and each box that is not hidden with what graphics() reads now. It writes
 * only the differences, into ownGraphics() and ownButtonNode(i), after emitting aboutToSave and
 * before one refresh() of the module. With a null module every box is hidden and save() does
 * nothing.
 */
#include <xcustom/GraphicsWidget.h>

#include <xcustom/BaseModule.h>
#include <xcustom/ColourButton.h>
#include <xcustom/TemplateText.h>

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using vx::Node;

// The constructor reads these paths and save() compares and writes them, so both must use the same
// path; otherwise an unchanged colour would look changed and be written.
const char* const GraphicsWidget::BackgroundPath = "graphics.bkg.brush";
const char* const GraphicsWidget::LinePath = "graphics.line.pen.color";
const char* const GraphicsWidget::TextPath = "graphics.text.pen.color";

namespace {

// Matches the three slots of m_chbBtn; buttonBox() and every loop over the boxes are bounded by
// it.
constexpr int ButtonCount = 3;

} // namespace

GraphicsWidget::GraphicsWidget(BaseModule* module, QWidget* parent)
    : QWidget(parent)
    , m_module(module) {
    setObjectName(QStringLiteral("GraphicsWidget"));
    resize(263, 397);
    setWindowTitle(tr("Form"));
    setAttribute(Qt::WA_StyledBackground);

    auto* outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout_2"));
    auto* groupBox = new QGroupBox(tr("Module"), this);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    auto* form = new QFormLayout(groupBox);
    form->setObjectName(QStringLiteral("formLayout"));
    // Each row pairs a label with a ColourButton that is a child of the group box. The label is
    // its buddy, and the button is returned so the caller can keep it in a member.
    auto row = [groupBox, form](const char* labelName, const QString& text, const char* buttonName) {
        auto* label = new QLabel(text, groupBox);
        label->setObjectName(QLatin1String(labelName));
        auto* button = new ColourButton(groupBox);
        button->setObjectName(QLatin1String(buttonName));
        label->setBuddy(button);
        form->addRow(label, button);
        return button;
    };
    m_btnBackground = row("label_2", tr("Background"), "btnModuleBackground");
    m_btnLine = row("label_3", tr("Line"), "btnModuleLine");
    m_btnText = row("label_4", tr("Text"), "btnModuleText");
    outer->addWidget(groupBox);

    auto* groupBox2 = new QGroupBox(tr("Buttons"), this);
    groupBox2->setObjectName(QStringLiteral("groupBox_2"));
    auto* buttonsLayout = new QVBoxLayout(groupBox2);
    buttonsLayout->setObjectName(QStringLiteral("verticalLayout"));
    for (int i = 0; i < ButtonCount; ++i) {
        m_chbBtn[i] = new QCheckBox(tr("Button %1").arg(i + 1), groupBox2);
        m_chbBtn[i]->setObjectName(QStringLiteral("chbBtn%1").arg(i));
        buttonsLayout->addWidget(m_chbBtn[i]);
    }
    outer->addWidget(groupBox2);
    outer->addItem(new QSpacerItem(20, 134, QSizePolicy::Minimum, QSizePolicy::Expanding));
    m_btnSave = new QPushButton(tr("Save"), this);
    m_btnSave->setObjectName(QStringLiteral("btnSave"));
    outer->addWidget(m_btnSave);

    // With a module, the swatches and boxes start from what the module reads now, which is also
    // what save() compares against.
    if (m_module) {
        const XNode& graphics = m_module->graphics();
        m_btnBackground->setValue(graphics.at(QLatin1String(BackgroundPath)).getString());
        m_btnLine->setValue(graphics.at(QLatin1String(LinePath)).getString());
        m_btnText->setValue(graphics.at(QLatin1String(TextPath)).getString());
        for (int i = 0; i < ButtonCount; ++i) {
            Node* button = m_module->buttonNode(i);
            // A box is hidden when the block has no such button; save() skips it because it tests
            // isHidden().
            m_chbBtn[i]->setVisible(!button->isEmptyMobj());
            // Read with the same getBool(true) call as in save(), so a box the user leaves alone
            // never counts as toggled.
            m_chbBtn[i]->setChecked(
                graphics.at(QStringLiteral("graphics.buttons.%1.enable").arg(Node::mIndex(i))).getBool(true));
            // Named as the operator sees the button on the block (its text as the block shows it now).
            const QString text = xcustom::templateText(button->r(QStringLiteral("text.str"))->getString());
            // For example, the second button (i = 1) whose text is "Start" is shown as "Button 2:
            // Start"; with empty text it is just "Button 2".
            m_chbBtn[i]->setText(text.isEmpty() ? tr("Button %1").arg(i + 1)
                                                : tr("Button %1: %2").arg(i + 1).arg(text));
        }
    } else {
        // Without a module there are no buttons to show, and save() returns at once.
        for (QCheckBox* box : m_chbBtn)
            box->hide();
    }
    connect(m_btnSave, &QPushButton::clicked, this, &GraphicsWidget::save);
}

GraphicsWidget::~GraphicsWidget() = default;

QCheckBox* GraphicsWidget::buttonBox(int i) const {
    // An index outside 0..2 gives null instead of reading past the array.
    return i >= 0 && i < ButtonCount ? m_chbBtn[i] : nullptr;
}

void GraphicsWidget::save() {
    if (!m_module)
        return;
    const XNode& graphics = m_module->graphics();
    struct Field {
        const char* path;
        ColourButton* button;
    };
    QList<Field> changed;
    // A colour counts as changed only when the swatch's value differs from the string graphics()
    // reads at the same path.
    for (const Field& field :
         {Field{BackgroundPath, m_btnBackground}, Field{LinePath, m_btnLine}, Field{TextPath, m_btnText}}) {
        if (field.button->value() != graphics.at(QLatin1String(field.path)).getString())
            changed.append(field);
    }
    QList<int> toggled;
    for (int i = 0; i < ButtonCount; ++i) {
        // Hidden while its widget is not shown counts too: isHidden() is the box's own state.
        if (!m_chbBtn[i]->isHidden() &&
            graphics.at(QStringLiteral("graphics.buttons.%1.enable").arg(Node::mIndex(i))).getBool(true) !=
                m_chbBtn[i]->isChecked())
            toggled.append(i);
    }
    if (changed.isEmpty() && toggled.isEmpty())
        return; // nothing differs: the entry stays exactly as it was
    // Emitted only when a write follows, and before the first one; McWidget relays it as
    // aboutToEdit with "graphics".
    emit aboutToSave();
    // The user's settings go into the entry, which the document stores.
    Node* own = m_module->ownGraphics();
    for (const Field& field : changed)
        own->set(this, QLatin1String(field.path), field.button->value(), true);
    for (int i : toggled)
        m_module->ownButtonNode(i)->set(this, QStringLiteral("enable"), m_chbBtn[i]->isChecked(), true);
    // Called once after all the writes rather than once per field.
    m_module->refresh();
}
