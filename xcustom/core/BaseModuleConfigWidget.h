#pragma once

#include <xcustom/XCustomGlobal.h>

#include <QWidget>

class BaseModule;

/// A form that fills itself from a module entry and writes itself back.
class XCUSTOM_EXPORT SaveLoadInterface {
public:
    virtual ~SaveLoadInterface() = default;
    /// Fills the form from the module's entry.
    virtual bool load() { return false; }
    /// Writes the form back into the module's entry.
    virtual bool save() { return false; }
};

/// The base of the kinds' configuration forms: a widget that edits one module item.
class XCUSTOM_EXPORT BaseModuleConfigWidget : public QWidget, public SaveLoadInterface {
    Q_OBJECT
public:
    BaseModuleConfigWidget(BaseModule* module, QWidget* parent = nullptr);
    ~BaseModuleConfigWidget() override;

    BaseModule* module() const { return m_module; }

private:
    BaseModule* m_module = nullptr;
};
