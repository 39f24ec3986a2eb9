#pragma once

#include <xcustom/XCustomGlobal.h>

#include <QWidget>

class BaseModule;
class ColourButton;
class QCheckBox;
class QPushButton;

/*!
 * The Graphics tab: the block's background, line and text colours and which of its buttons show. The
 * colours are read through the kind's template and shown as swatches with their names; a save writes only
 * what differs from what is read, so an entry never takes copies of its template's values. Each button's
 * box is named by the button's text.
 */
class XCUSTOM_EXPORT GraphicsWidget : public QWidget {
    Q_OBJECT
public:
    /// The colour fields' paths below the entry's "_p" (and the template's).
    static const char* const BackgroundPath;
    static const char* const LinePath;
    static const char* const TextPath;

    GraphicsWidget(BaseModule* module, QWidget* parent = nullptr);
    ~GraphicsWidget() override;

    BaseModule* module() const { return m_module; }
    ColourButton* backgroundButton() const { return m_btnBackground; }
    ColourButton* lineButton() const { return m_btnLine; }
    ColourButton* textButton() const { return m_btnText; }
    QCheckBox* buttonBox(int i) const;
    QPushButton* saveButton() const { return m_btnSave; }

signals:
    /// save() is about to write into the entry.
    void aboutToSave();

private slots:
    void save();

private:
    BaseModule* m_module = nullptr;
    ColourButton* m_btnBackground = nullptr;
    ColourButton* m_btnLine = nullptr;
    ColourButton* m_btnText = nullptr;
    QCheckBox* m_chbBtn[3] = {nullptr, nullptr, nullptr};
    QPushButton* m_btnSave = nullptr;
};
