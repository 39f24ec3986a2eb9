#pragma once

#include <vexax/VexaxGlobal.h>

#include <vexa/zuno/BModule.h>

#include <QPointer>
#include <QStringList>

/*!
 * The navigation module "xnav": decides which page fills the centre widget.
 *
 * Writing a key to "xnav._current" shows it: a page the centre widget holds, a module the module factory
 * can create (a dynamic page, shown as the centre-widget page "xnav_page" until the next navigation), or
 * the special key "[vexa.terminal]", which shows the terminal. Triggering "xnav.back" returns to the
 * previous key. At idle the profile's "vexa.profile.home" (or the module's own "home") is shown. The
 * terminal commands "xnav <key>" and "xnav.back" drive it by hand.
 */
class VEXAX_EXPORT XNav : public zuno::BModule {
    Q_OBJECT
public:
    /// Name of the centre-widget page that holds a dynamic page.
    static constexpr char DynamicPage[] = "xnav_page";

    explicit XNav(QObject* parent = nullptr);
    ~XNav() override;

    /// Keys shown, oldest first.
    QStringList history() const;

public slots:
    QString name() const override;
    void init() override;
    void idle() override;
    void detach() override;

    /// Shows \a key (connected to the changes of "_current").
    void createBModuleCenterWidget(const QVariant& key, const QVariant& previous, QObject* changer);
    /// Goes back one key (connected to the changes of "back").
    void backToLastBMoudule(const QVariant& value, const QVariant& previous, QObject* changer);

private:
    void closeDynamicPage(QObject* changer);

    QPointer<zuno::BModule> m_dynamic;
    QString m_dynamicKey;
    QStringList m_history;
};
