/*
 * Shows the side pane for one module: its name, an editable note, and three checkable tab buttons
 * above a scroll area that holds the current tab's content. refreshModule() sets the module and
 * asks switchPage() for Configuration, falling back to Graphics when no form is made. A tab press
 * reaches the same switchPage() through sender(). makeContent() builds a new widget on each switch
 * and relays that widget's aboutToSave, like each note edit, as aboutToEdit with a word naming
 * what is written. empty() clears the module, unchecks the tab, puts a placeholder in and hides
 * the pane.
 */
#include <xcustom/McWidget.h>

#include <xcustom/BaseModule.h>
#include <xcustom/BaseModuleConfigWidget.h>
#include <xcustom/CodeWidget.h>
#include <xcustom/Factories.h>
#include <xcustom/GraphicsWidget.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>

McWidget::McWidget(QWidget* parent)
    : QWidget(parent) {
    buildForm();
    // textEdited fires only for the user's typing, so each keystroke writes the whole note through
    // saveNote().
    connect(m_edtTag, &QLineEdit::textEdited, this, &McWidget::saveNote);
    // Connected to pressed, not clicked: switchPage() runs on the press and counts on the
    // release's own toggle to check the button.
    for (QToolButton* tab : {m_tbtnConfiguration, m_tbtnCode, m_tbtnGraphics})
        connect(tab, &QToolButton::pressed, this, qOverload<>(&McWidget::switchPage));
    // The pane starts hidden, with a placeholder, until refreshModule() gets a module.
    empty();
}

McWidget::~McWidget() = default;

void McWidget::buildForm() {
    setObjectName(QStringLiteral("McWidget"));
    resize(400, 0);
    setWindowTitle(tr("ModuleConfiguration"));
    setAttribute(Qt::WA_StyledBackground);
    // The same background is applied to the pane and to the scroll area's content named
    // wgtContent, which is why both the placeholder and each tab's content take that object name.
    setStyleSheet(QStringLiteral("McWidget,QScrollArea QWidget#wgtContent{\nbackground:#383838;\n}"));

    m_verticalLayout = new QVBoxLayout(this);
    m_verticalLayout->setObjectName(QStringLiteral("verticalLayout"));

    m_lblName = new QLabel(tr("Name"), this);
    m_lblName->setObjectName(QStringLiteral("lblName"));
    m_verticalLayout->addWidget(m_lblName);

    m_lblInfo = new QLabel(tr("Info"), this);
    m_lblInfo->setObjectName(QStringLiteral("lblInfo"));
    m_lblInfo->setWordWrap(true);
    m_verticalLayout->addWidget(m_lblInfo);

    m_noteLayout = new QHBoxLayout();
    m_noteLayout->setObjectName(QStringLiteral("horizontalLayout_2"));
    m_noteIcon = new QLabel(this);
    m_noteIcon->setObjectName(QStringLiteral("label_2"));
    m_noteIcon->setPixmap(QPixmap(QStringLiteral(":/xcustom/images/note.png")));
    m_noteIcon->setScaledContents(true);
    m_noteIcon->setMaximumSize(24, 24);
    m_noteLayout->addWidget(m_noteIcon);
    m_edtTag = new QLineEdit(this);
    m_edtTag->setObjectName(QStringLiteral("edtTag"));
    m_noteLayout->addWidget(m_edtTag);
    m_verticalLayout->addLayout(m_noteLayout);

    m_wgtTab = new QWidget(this);
    m_wgtTab->setObjectName(QStringLiteral("wgtTab"));
    m_wgtTab->setAttribute(Qt::WA_StyledBackground);
    m_wgtTab->setStyleSheet(QStringLiteral("QWidget#wgtTab{\nborder-bottom:2px solid #45933a;\n}"));
    auto* tabLayout = new QHBoxLayout(m_wgtTab);
    tabLayout->setObjectName(QStringLiteral("horizontalLayout"));
    tabLayout->setContentsMargins(0, 0, 0, 2);
    auto tabButton = [this, tabLayout](const char* name, const QString& text) {
        auto* button = new QToolButton(m_wgtTab);
        button->setObjectName(QLatin1String(name));
        button->setText(text);
        button->setCheckable(true);
        tabLayout->addWidget(button);
        return button;
    };
    m_tbtnConfiguration = tabButton("tbtnConfiguration", tr("Configuration"));
    m_tbtnCode = tabButton("tbtnCode", tr("Code"));
    m_tbtnGraphics = tabButton("tbtnGraphics", tr("Graphics"));
    tabLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_verticalLayout->addWidget(m_wgtTab);

    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setObjectName(QStringLiteral("scrollArea"));
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setWidgetResizable(true);
    m_verticalLayout->addWidget(m_scrollArea);
}

QWidget* McWidget::content() const {
    return m_scrollArea->widget();
}

void McWidget::empty() {
    hide();
    // QScrollArea::setWidget destroys the widget it held, so the old tab content goes with this
    // placeholder.
    auto* placeholder = new QWidget();
    placeholder->setObjectName(QStringLiteral("wgtContent"));
    m_scrollArea->setWidget(placeholder);
    m_module = nullptr;
    if (m_checked)
        m_checked->setChecked(false);
    m_checked = nullptr;
}

void McWidget::refreshModule(BaseModule* bm) {
    if (!bm) {
        empty();
        return;
    }
    show();
    m_lblName->setText(QStringLiteral("<h1>%1</h1>").arg(bm->displayName().toHtmlEscaped()));
    m_lblInfo->hide();
    m_edtTag->setText(bm->tag()); // no textEdited(): showing the note is no edit of it
    m_module = bm;
    // A kind with no configuration form makes makeContent() return null and switchPage() false, so
    // the pane opens on Graphics instead.
    if (!switchPage(m_tbtnConfiguration))
        switchPage(m_tbtnGraphics);
}

// The no-argument slot behind the tab buttons; a sender that is not a QToolButton switches
// nothing.
bool McWidget::switchPage() {
    auto* button = qobject_cast<QToolButton*>(sender());
    if (!button)
        return false;
    return switchPage(button);
}

bool McWidget::switchPage(QToolButton* nav_btn) {
    if (!nav_btn)
        return false;
    // sender() stays set through this nested call from the pressed slot. A press on Code therefore
    // leaves it unchecked here and the release checks it, while a call from refreshModule() checks
    // the tab at once.
    const bool fromButton = sender() == nav_btn;
    if (m_checked)
        m_checked->setChecked(false);
    m_checked = nav_btn;
    // A press is followed by the button's own toggle on release, which checks it.
    nav_btn->setChecked(!fromButton);

    QWidget* widget = makeContent(nav_btn);
    if (!widget)
        return false; // the previous content stays
    widget->setObjectName(QStringLiteral("wgtContent"));
    // Replacing the scroll area's widget destroys the previous content, so each tab switch or
    // module shown builds its content again.
    m_scrollArea->setWidget(widget);
    return true;
}

QWidget* McWidget::makeContent(QToolButton* tab) {
    if (!m_module)
        return nullptr;
    if (tab == m_tbtnConfiguration) {
        // The form comes from a factory keyed by the module's key, with the scroll area as parent;
        // null means this kind has no form.
        BaseModuleConfigWidget* form = xcustom::configWidgetFactory().create(
            m_module->key(), m_module, static_cast<QWidget*>(m_scrollArea));
        if (!form)
            return nullptr;
        form->setAttribute(Qt::WA_StyledBackground);
        // The form loads the module's values before it is shown.
        form->load();
        // The form is the sender, so this connection ends when the form is replaced and destroyed.
        connect(form, &BaseModuleConfigWidget::aboutToSave, this,
                [this, form] { emit aboutToEdit(form->module(), QStringLiteral("form")); });
        return form;
    }
    // CodeWidget's saves are not relayed as aboutToEdit here.
    if (tab == m_tbtnCode)
        return new CodeWidget(m_module, m_scrollArea);
    if (tab == m_tbtnGraphics) {
        auto* graphics = new GraphicsWidget(m_module, m_scrollArea);
        connect(graphics, &GraphicsWidget::aboutToSave, this,
                [this, graphics] { emit aboutToEdit(graphics->module(), QStringLiteral("graphics")); });
        return graphics;
    }
    return nullptr;
}

// With no module, typing in the note writes nothing.
void McWidget::saveNote(QString text) {
    if (!m_module)
        return;
    emit aboutToEdit(m_module, QStringLiteral("note"));
    // The note is stored as "tag" on the module's own node, announced just before by aboutToEdit
    // with "note".
    m_module->mobj()->set(this, QStringLiteral("tag"), text, true);
}
