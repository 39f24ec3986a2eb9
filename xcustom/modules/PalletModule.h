#pragma once

#include <functional>

#include <xcustom/BaseModule.h>

#include <QTimer>

#include <memory>

/*!
 * A pallet: the block shows its pattern and the slot the controller fills next, calibrates it (button 0,
 * the calibration dialog) and resets the controller's slot counter to the first slot (button 1). The
 * document's build writes its slots, counter and routines (programText()).
 */
class XCUSTOM_EXPORT PalletModule : public BaseModule {
    Q_DECLARE_TR_FUNCTIONS(PalletModule)
public:
    /// How often a shown pallet reads its counter from the controller.
    static constexpr int CounterPollMs = 1000;

    PalletModule(vx::Node* entry, QGraphicsItem* parent = nullptr);
    ~PalletModule() override;

    QString displayName() const override;
    bool editsDocument(int i) const override;
    bool build() override;
    void refreshState() override;

    /// The pallet's name in the program ("param.name").
    QString palletName() const;
    /// The slot the controller fills next as it last answered; 0 when not known.
    int nextSlot() const { return m_nextSlot; }
    /// Sets the controller's counter back to the first slot without holding the window; \a done hears
    /// whether the controller took it (a refusal is told to the operator).
    void resetCounter(const std::function<void(bool)>& done = {});

    /*!
     * The program text of the pallet entry \a entry for the document's build: empty for a pallet not yet
     * calibrated, else its data and routines (see PalletPattern::programText()); \a error says why not.
     */
    static QString programText(const vx::Node* entry, QString* error);

protected:
    void contextChanged() override;

private:
    void pollCounter();
    void readCounter();

    std::unique_ptr<QTimer> m_poll;
    int m_nextSlot = 0;
    bool m_reachable = true;
};
