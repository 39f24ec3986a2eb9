#pragma once

#include <vexax/VexaxGlobal.h>

#include <QLabel>

class MobjHandler;

/*!
 * The title bar's controller connection at a glance: a coloured dot with "connected", "not answering"
 * (connected, but the controller has left a request unanswered too long) or "not connected", the controller's
 * address as the tool tip. With the morlan kind, whose controller is reached through an in-process driver,
 * "driver" while the driver answers and "no driver" otherwise. Follows "xservice.connected" and
 * "xservice.host"; hidden while the program has no service client.
 */
class VEXAX_EXPORT ConnectionStatus : public QLabel {
    Q_OBJECT
    Q_PROPERTY(bool connected READ showsConnected)
public:
    explicit ConnectionStatus(QWidget* parent = nullptr);

    /// Whether the item shows a connection.
    bool showsConnected() const { return m_connected; }
    /// Whether the connected controller answers (true without a connection).
    bool showsAnswering() const { return m_answering; }
    /// The dot's colour: green with a connection, amber while it does not answer, red without.
    QColor dotColor() const;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void placeDot();
    int dotSide() const;
    static bool driverAnswers();

    MobjHandler* m_handler = nullptr;
    bool m_connected = false;
    bool m_answering = true;
};
