#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

/// The longest time the event loop did not turn while it lives, from a timer that asks to run every 2 ms.
class StallMeter : public QObject {
public:
    StallMeter() {
        m_since.start();
        connect(&m_tick, &QTimer::timeout, this, [this] {
            m_worstNs = qMax(m_worstNs, m_since.nsecsElapsed());
            m_since.restart();
        });
        m_tick.start(2);
    }
    double worstMs() const { return qMax(m_worstNs, m_since.nsecsElapsed()) / 1e6; }

private:
    QTimer m_tick;
    QElapsedTimer m_since;
    qint64 m_worstNs = 0;
};
