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
 *
 * The program language (the grammar the dashboard compiles with) is apart from the transport: the kind's
 * own ("morlan" for the morlan kind, "plain" for any other, which compiles nothing) unless the
 * configuration's "vexa.cfg.xsupport.grammar" or else the product profile's "xsupport.grammar" names "morlan"
 * or "plain". A controller reached over TCP that runs morlan programs (the virtual controller) needs "morlan"
 * there. detach() deletes the supporter.
 */
class VEXAX_EXPORT XSupport : public zuno::BModule {
    Q_OBJECT
public:
    static constexpr int DefaultPort = 6666;
    /// The pace at which the zorva kind tries a refused or lost controller connection again.
    static constexpr int ReconnectMs = 2000;
    /// The name of the program language that compiles nothing.
    static constexpr char PlainGrammar[] = "plain";

    explicit XSupport(QObject* parent = nullptr);
    ~XSupport() override;

    /// The active supporter: null before afterInit() and after detach().
    static BaseSupporter* supporter();
    /// The controller address used for the zorva kind when the configuration sets none.
    static QString defaultAddress();
    /// The program language for the kind \a type: "morlan" or "plain", as chosen by the configuration or
    /// the product profile, else the kind's own.
    static QString grammarName(const QString& type);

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
