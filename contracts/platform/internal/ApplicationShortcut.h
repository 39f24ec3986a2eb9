#pragma once

#include "HotkeyBackend.h"

namespace platform::Internal {

/// Catches the chord in every window of the application through an event filter on the application.
class ApplicationShortcut : public HotkeyBackend {
    Q_OBJECT
public:
    using HotkeyBackend::HotkeyBackend;
    ~ApplicationShortcut() override;
    bool grab(const QKeySequence& shortcut) override;
    QString name() const override { return QStringLiteral("application"); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int m_chord = 0;
    bool m_filtering = false;
};

} // namespace platform::Internal
