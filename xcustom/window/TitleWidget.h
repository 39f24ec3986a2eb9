#pragma once

#include <xcustom/XCustomGlobal.h>

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QPushButton;

/*!
 * The dashboard's title bar: the page title and, when there are two pages or more, page switching with
 * the number "current/count". The widget sets number and count quietly; the user's page changes come out
 * as pageChanged().
 */
class XCUSTOM_EXPORT TitleWidget : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int m_num READ num)
public:
    explicit TitleWidget(QWidget* parent = nullptr);
    ~TitleWidget() override;

    int num() const { return m_num; }
    int count() const { return m_count; }
    /// Makes \a num the current page; without \a quiet a change is announced by pageChanged().
    void setNum(int num, bool quiet);

    QLabel* logoLabel() const { return m_lblLogo; }
    QLabel* pageNumLabel() const { return m_lblPageNum; }
    QPushButton* prevButton() const { return m_btnPrevPage; }
    QPushButton* nextButton() const { return m_btnNextPage; }
    /// Whether the title says "not built".
    bool showsNotBuilt() const;

signals:
    void pageChanged(int num);

public slots:
    void setTitle(QString lbl);
    void changePageCount(int count);
    /// Says "not built" beside the title while \a built is false.
    void setBuilt(bool built);

private slots:
    void prevPage();
    void nextPage();

private:
    void showSwitching();
    void showNumber();

    QHBoxLayout* m_layout = nullptr;
    QLabel* m_lblLogo = nullptr;
    QLabel* m_lblNotBuilt = nullptr;
    QPushButton* m_btnPrevPage = nullptr;
    QLabel* m_lblPageNum = nullptr;
    QPushButton* m_btnNextPage = nullptr;
    int m_num = -1;
    int m_count = 0;
};
