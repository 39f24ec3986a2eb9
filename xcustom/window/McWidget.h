#pragma once

#include <xcustom/XCustomGlobal.h>

#include <QWidget>

class BaseModule;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

/*!
 * The configuration frame beside the page view for the selected block: its heading and note, and three
 * tabs. Configuration holds the kind's own form (none for a kind without one: the frame then opens on
 * Graphics), Code the block's program text and its build, Graphics its colours and buttons.
 *
 * Without a module it is empty and hidden. The tab content lives until another tab or module replaces it.
 */
class XCUSTOM_EXPORT McWidget : public QWidget {
    Q_OBJECT
public:
    explicit McWidget(QWidget* parent = nullptr);
    ~McWidget() override;

    BaseModule* module() const { return m_module; }

    // The form, for the dashboard and tests.
    QLabel* nameLabel() const { return m_lblName; }
    QLabel* infoLabel() const { return m_lblInfo; }
    QLineEdit* tagEdit() const { return m_edtTag; }
    QToolButton* configurationButton() const { return m_tbtnConfiguration; }
    QToolButton* codeButton() const { return m_tbtnCode; }
    QToolButton* graphicsButton() const { return m_tbtnGraphics; }
    QScrollArea* scrollArea() const { return m_scrollArea; }
    /// The tab content shown, or the empty placeholder.
    QWidget* content() const;
    /// The checked tab button, or null.
    QToolButton* checkedTab() const { return m_checked; }

public slots:
    /// Shows \a bm (its Configuration tab, else Graphics); null empties and hides the frame.
    void refreshModule(BaseModule* bm);

signals:
    /// The note, a form or the Graphics tab is about to write into the module's entry.
    void aboutToEdit(BaseModule* module, const QString& what);

private slots:
    bool switchPage(QToolButton* nav_btn);
    bool switchPage();
    void saveNote(QString text);

private:
    void buildForm();
    void empty();
    QWidget* makeContent(QToolButton* tab);

    QVBoxLayout* m_verticalLayout = nullptr;
    QLabel* m_lblName = nullptr;
    QLabel* m_lblInfo = nullptr;
    QHBoxLayout* m_noteLayout = nullptr;
    QLabel* m_noteIcon = nullptr;
    QLineEdit* m_edtTag = nullptr;
    QWidget* m_wgtTab = nullptr;
    QToolButton* m_tbtnConfiguration = nullptr;
    QToolButton* m_tbtnCode = nullptr;
    QToolButton* m_tbtnGraphics = nullptr;
    QScrollArea* m_scrollArea = nullptr;

    BaseModule* m_module = nullptr;
    QToolButton* m_checked = nullptr;
};
