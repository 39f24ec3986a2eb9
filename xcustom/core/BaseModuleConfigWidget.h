#pragma once

#include <xcustom/XCustomGlobal.h>

#include <QWidget>

class BaseModule;
class BlockContext;

/// A form that fills itself from a module entry and writes itself back.
class XCUSTOM_EXPORT SaveLoadInterface {
public:
    virtual ~SaveLoadInterface() = default;
    /// Fills the form from the module's entry.
    virtual bool load() { return false; }
    /// Writes the form back into the module's entry.
    virtual bool save() { return false; }
};

/*!
 * The base of the kinds' configuration forms: a widget that edits one module item. A kind implements
 * load() and save(), registers a creator in configWidgetFactory() under its key, and calls
 * connectAutoSave(this) once its form is built, so every finished edit is written back at once.
 */
class XCUSTOM_EXPORT BaseModuleConfigWidget : public QWidget, public SaveLoadInterface {
    Q_OBJECT
public:
    BaseModuleConfigWidget(BaseModule* module, QWidget* parent = nullptr);
    ~BaseModuleConfigWidget() override;

    BaseModule* module() const { return m_module; }
    /// What the module works with (BaseModule::context()); the empty context without a module.
    BlockContext* context() const;

    /*!
     * Sends the finished edits of the fields below \a parent to autoSaveAll(): a combo box's activation
     * (and its line edit's editingFinished), a check box's click, a line edit's or a spin box's
     * editingFinished. Widgets with a layout are walked the same way; other children are left alone.
     */
    void connectAutoSave(QObject* parent);

signals:
    /// autoSaveAll() is about to write the form into the entry (the undo history records the entry).
    void aboutToSave();

protected slots:
    /// aboutToSave(), save(), then the module's refresh(): one step of the undo history.
    void autoSaveAll();

private:
    BaseModule* m_module = nullptr;
};
