/*
 * A title bar with the page title, a hidden "not built" badge, and previous and next buttons
 * around a "current/count" label. m_num and m_count hold its state. setNum() and changePageCount()
 * update them and refresh the label and the switching controls. Button clicks call setNum()
 * without quiet, and so emit pageChanged().
 */
#include <xcustom/TitleWidget.h>

#include <vexa/zuno/ImageFile.h>

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

TitleWidget::TitleWidget(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("TitleWidget"));
    resize(824, 56);
    setAttribute(Qt::WA_StyledBackground);
    // The pressed padding shifts the button contents down and right to look pushed.
    setStyleSheet(
        QStringLiteral("TitleWidget {\nbackground:#333;\n}\nQPushButton{\nbackground: "
                       "transparent;\nmin-height:36px;\n}\nQPushButton:pressed{\npadding:2 0 0 2px;\n}"));

    m_layout = new QHBoxLayout(this);
    m_layout->setObjectName(QStringLiteral("horizontalLayout"));

    m_lblLogo = new QLabel(tr("Logo"), this);
    m_lblLogo->setObjectName(QStringLiteral("lblLogo"));
    m_lblLogo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_lblLogo->setMinimumHeight(36);
    m_layout->addWidget(m_lblLogo);

    // Said beside the title on every page: a test run would otherwise drive to what the controller still
    // holds from an older build.
    m_lblNotBuilt = new QLabel(tr("not built"), this);
    m_lblNotBuilt->setObjectName(QStringLiteral("lblNotBuilt"));
    m_lblNotBuilt->setStyleSheet(
        QStringLiteral("color:#ffffff; background:#c0392b; border-radius:4px; padding:2px 8px;"));
    m_lblNotBuilt->setToolTip(
        tr("The controller does not run the definitions of this document as it stands: build "
           "before running the robot."));
    m_lblNotBuilt->hide();
    m_layout->addWidget(m_lblNotBuilt);

    m_btnPrevPage = new QPushButton(this);
    m_btnPrevPage->setObjectName(QStringLiteral("btnPrevPage"));
    m_btnPrevPage->setIcon(zuno::ImageFile::icon(QStringLiteral(":/xcustom/images/prev_page.png")));
    m_btnPrevPage->setIconSize(QSize(24, 24));
    m_btnPrevPage->setMinimumSize(48, 38);
    m_layout->addWidget(m_btnPrevPage);

    m_lblPageNum = new QLabel(QStringLiteral("0/0"), this);
    m_lblPageNum->setObjectName(QStringLiteral("lblPageNum"));
    m_lblPageNum->setStyleSheet(QStringLiteral("color:#e6e6e6"));
    m_lblPageNum->setAlignment(Qt::AlignCenter);
    m_lblPageNum->setMinimumWidth(52);
    m_layout->addWidget(m_lblPageNum);

    m_btnNextPage = new QPushButton(this);
    m_btnNextPage->setObjectName(QStringLiteral("btnNextPage"));
    m_btnNextPage->setIcon(zuno::ImageFile::icon(QStringLiteral(":/xcustom/images/next_page.png")));
    m_btnNextPage->setIconSize(QSize(24, 24));
    m_layout->addWidget(m_btnNextPage);

    connect(m_btnPrevPage, &QPushButton::clicked, this, &TitleWidget::prevPage);
    connect(m_btnNextPage, &QPushButton::clicked, this, &TitleWidget::nextPage);
    // Switching stays hidden until the count reaches two; m_num starts at -1 and the label at
    // "0/0".
    m_lblPageNum->hide();
    m_btnPrevPage->hide();
    m_btnNextPage->hide();
}

TitleWidget::~TitleWidget() = default;

void TitleWidget::showSwitching() {
    // One page or none leaves nothing to switch to, so the label and both buttons hide together.
    const bool several = m_count >= 2;
    m_lblPageNum->setVisible(several);
    m_btnPrevPage->setVisible(several);
    m_btnNextPage->setVisible(several);
}

void TitleWidget::showNumber() {
    // Shown one-based: index 0 of 3 pages reads "1/3".
    m_lblPageNum->setText(QStringLiteral("%1/%2").arg(m_num + 1).arg(m_count));
}

void TitleWidget::changePageCount(int count) {
    m_count = count;
    showSwitching();
    // A current page past the new end moves to the last page and is announced: at page 3 with the
    // count cut to 2, setNum(1, false) emits pageChanged(1). A count of 0 moves it to -1, shown as
    // "0/0".
    if (m_num >= count)
        setNum(count - 1, false);
    else
        showNumber();
}

void TitleWidget::setNum(int num, bool quiet) {
    const bool announce = !quiet && num != m_num;
    m_num = num;
    // A number past the end grows the count instead of being refused: num 4 with count 2 makes the
    // count 5.
    if (num >= m_count) {
        m_count = num + 1;
        showSwitching();
    }
    showNumber();
    // Announced last: the receiver reads the number and count that are already in place.
    if (announce)
        emit pageChanged(num);
}

void TitleWidget::nextPage() {
    // Clicks past either end do nothing and do not wrap around.
    if (m_num + 1 < m_count)
        setNum(m_num + 1, false);
}

void TitleWidget::prevPage() {
    if (m_num >= 1)
        setNum(m_num - 1, false);
}

void TitleWidget::setBuilt(bool built) {
    m_lblNotBuilt->setVisible(!built);
}

bool TitleWidget::showsNotBuilt() const {
    // isHidden() reports the label's own state, so the answer holds even while the title bar
    // itself is not visible.
    return !m_lblNotBuilt->isHidden();
}

void TitleWidget::setTitle(QString lbl) {
    // The title is HTML-escaped, so text such as "<b>" shows literally inside the heading.
    m_lblLogo->setText(QStringLiteral("<h1>%1</h1>").arg(lbl.toHtmlEscaped()));
}
