#pragma once

#include <vexax/VexaxGlobal.h>

#include <vexa/zuno/BModule.h>

class BaseSupporter;

/*!
 * The support adapter: module "xsupport". Chooses the controller kind and creates the active supporter,
 * which owns the program grammar that vx::grammar uses.
 *
 * The kind ("xsupport.type") is "zorva" in the template. init() sets it to "morlan" when the tree has no
 * global node "zorva", then to the product profile's "xsupport.type" and last to the configuration's
 * "vexa.cfg.xsupport.type", each when that is a non-empty text.
 *
 * afterInit() creates the supporter of the kind:
 *   - "morlan": a MorlanSupporter that answers the service client's requests (XService::support) through
 *     the controller driver's nodes below "xsupport.morlan", and the morlan grammar;
 *   - any other kind: a BaseSupporter with the base grammar (every translation unsupported). The service
 *     client is pointed at the controller (configuration "vexa.cfg.xsupport.ip", default 127.0.0.1, and
 *     "vexa.cfg.xsupport.port", default 6666) and asked to connect; a refused or lost connection is tried
 *     again every ReconnectMs.
 * detach() deletes the supporter.
 */
class VEXAX_EXPORT XSupport : public zuno::BModule {
    Q_OBJECT
public:
    static constexpr int DefaultPort = 6666;
    /// The pace at which the zorva kind tries a refused or lost controller connection again.
    static constexpr int ReconnectMs = 2000;

    explicit XSupport(QObject* parent = nullptr);
    ~XSupport() override;

    /// The active supporter: null before afterInit() and after detach().
    static BaseSupporter* supporter();
    /// The controller address used for the zorva kind when the configuration sets none.
    static QString defaultAddress();

public slots:
    QString name() const override;
    void init() override;
    void afterInit() override;
    void detach() override;

    /// Reports that the tree's empty node has been destroyed.
    void guard();

private:
    void dropSupporter();
};
