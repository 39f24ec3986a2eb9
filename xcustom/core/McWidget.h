#pragma once

#include <xcustom/XCustomGlobal.h>

#include <QWidget>

class BaseModule;
class QLabel;
class QVBoxLayout;

/*!
 * The configuration frame beside the page view for the selected block. Without a module it is empty and
 * hidden; with one it is shown and headed by the module's display name.
 */
class XCUSTOM_EXPORT McWidget : public QWidget {
    Q_OBJECT
public:
    explicit McWidget(QWidget* parent = nullptr);
    ~McWidget() override;

    BaseModule* module() const { return m_module; }

public slots:
    void refreshModule(BaseModule* bm);

private:
    QVBoxLayout* m_layout = nullptr;
    QLabel* m_lblName = nullptr;
    BaseModule* m_module = nullptr;
};
