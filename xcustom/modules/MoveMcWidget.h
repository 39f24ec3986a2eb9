#pragma once

#include <xcustom/BaseModuleConfigWidget.h>

#include <vexa/core/ModuleObject.h>

class QComboBox;
class QGridLayout;
class QLineEdit;
class QRadioButton;

/// The move block's form: motion type, speed and zone, the point (chosen, new, refreshed, edited) and its
/// offset.
class XCUSTOM_EXPORT MoveMcWidget : public BaseModuleConfigWidget {
    Q_OBJECT
public:
    MoveMcWidget(BaseModule* module, QWidget* parent = nullptr);

    bool load() override;
    bool save() override;

private slots:
    void showPoint(int index);
    void savePoint(int index);
    void changeOffs();
    void newPosture();
    void refreshPosture();
    void editPosture();
    void moveToPosture();
    void acceptPosture();

private:
    /// The point named in the combo box: the chosen item's name, or the text typed.
    QString currentPointName() const;
    vx::Node* waypoint(int index) const;

    int m_index = 0;
    vx::Node* m_points = nullptr;
    QComboBox* m_cmbType = nullptr;
    QComboBox* m_cmbSpeed = nullptr;
    QComboBox* m_cmbZone = nullptr;
    QComboBox* m_cmbPointName = nullptr;
    QRadioButton* m_rdbNone = nullptr;
    QRadioButton* m_rdbXyz = nullptr;
    QRadioButton* m_rdbXyzAbc = nullptr;
    QList<QLineEdit*> m_offsets;
    QGridLayout* m_glOffs = nullptr;
};
