#include <xcustom/BaseModuleConfigWidget.h>

BaseModuleConfigWidget::BaseModuleConfigWidget(BaseModule* module, QWidget* parent)
    : QWidget(parent)
    , m_module(module) {}

BaseModuleConfigWidget::~BaseModuleConfigWidget() = default;
