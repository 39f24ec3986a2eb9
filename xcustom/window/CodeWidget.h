#pragma once

#include <xcustom/XCustomGlobal.h>

#include <QWidget>

class BaseModule;
class QGridLayout;
class QPlainTextEdit;
class QPushButton;

/*!
 * The Code tab: the block's program text and its Build button. A failed build shows the reason in place of
 * the text; the entry keeps its last good text.
 */
class XCUSTOM_EXPORT CodeWidget : public QWidget {
    Q_OBJECT
public:
    CodeWidget(BaseModule* module, QWidget* parent = nullptr);
    ~CodeWidget() override;

    BaseModule* module() const { return m_module; }
    QPlainTextEdit* textEdit() const { return m_pte; }
    QPushButton* buildButton() const { return m_btnBuild; }

private slots:
    void buildModule();
    /// Stores the text shown into the entry's "script"; the tab itself never calls it.
    void saveModule();

private:
    BaseModule* m_module = nullptr;
    QGridLayout* m_gridLayout = nullptr;
    QPlainTextEdit* m_pte = nullptr;
    QPushButton* m_btnBuild = nullptr;
};
