/*
 * Derives the su root credential: pad byte and salt come from the product profile with built-in
 * fallbacks, digest hashes them with "user~password", and matches compares a digest against every
 * stored root entry without an early exit.
 */
#include <vexa/core/Credential.h>

#include <vexa/core/NodePaths.h>

#include <vexa/core/ModuleManager.h>

#include <QCryptographicHash>

namespace vexa::Credential {

QString defaultSalt() {
    return QStringLiteral("VexaTerminalRootCredential59");
}

unsigned char pad() {
    const vexa::ModuleObject* node = vexa::m(vexa::node::profile(QStringLiteral("credential.pad")));
    if (node->isEmptyMobj() || !node->hasValue())
        return DefaultPad;
    bool ok = false;
    // Base 0 lets toInt accept decimal or 0x-prefixed hex, so "0x36" and "54" give the same pad;
    // values outside 0..255 or unparsable text fall back to DefaultPad.
    const int value = node->getString().trimmed().toInt(&ok, 0);
    return ok && value >= 0 && value <= 255 ? static_cast<unsigned char>(value) : DefaultPad;
}

QString salt() {
    const vexa::ModuleObject* node = vexa::m(vexa::node::profile(QStringLiteral("credential.salt")));
    if (node->isEmptyMobj() || !node->hasValue())
        return defaultSalt();
    return node->getString();
}

QString digest(const QString& user, const QString& password) {
    return digest(user, password, pad(), salt());
}

QString digest(const QString& user, const QString& password, unsigned char padByte, const QString& saltText) {
    QCryptographicHash hash(QCryptographicHash::Md5);
    // The pad is PadLength copies of the byte, fed before the salt; changing this order changes
    // every stored digest.
    hash.addData(QByteArray(PadLength, static_cast<char>(padByte)));
    hash.addData(saltText.toUtf8());
    hash.addData(QStringLiteral("%1~%2").arg(user, password).toUtf8());
    return QString::fromLatin1(hash.result().toHex());
}

bool equals(const QByteArray& a, const QByteArray& b) {
    // No early exit: every byte of the longer text is visited whatever the content.
    const int length = qMax(a.size(), b.size());
    // Starting from the XOR of the lengths makes texts of different length unequal even when the
    // shorter is a prefix of the longer.
    unsigned int difference = unsigned(a.size() ^ b.size());
    for (int i = 0; i < length; ++i) {
        const unsigned char x = i < a.size() ? static_cast<unsigned char>(a.at(i)) : 0;
        const unsigned char y = i < b.size() ? static_cast<unsigned char>(b.at(i)) : 0;
        difference |= unsigned(x ^ y);
    }
    return difference == 0;
}

bool matches(const QString& digest, const QStringList& known) {
    const QByteArray wanted = digest.toLatin1();
    bool found = false;
    for (const QString& entry : known) {
        // An empty entry is never a credential.
        const bool same = equals(wanted, entry.toLatin1()) && !entry.isEmpty();
        found = found || same;
    }
    return found;
}

QStringList rootDigests() {
    QStringList out;
    const vexa::ModuleObject* root = vexa::m(vexa::node::profile(QStringLiteral("root")));
    if (root->isEmptyMobj())
        return out;
    for (const vexa::ModuleObject* child : root->cmobjs(false))
        out.append(child->getString());
    return out;
}

} // namespace vexa::Credential
