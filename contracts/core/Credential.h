#pragma once

#include <vexa/core/VexaCoreGlobal.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

/*!
 * The root credential of the terminal's su command.
 *
 * A digest is the lower-case hexadecimal MD5 of three parts: a pad of 54 identical bytes, a salt text (UTF-8)
 * and the UTF-8 text "user~password". The profile's root node holds one digest per child.
 *
 * Pad byte and salt are settings of the program, read from the product profile:
 *   credential.pad   int (0..255, decimal or "0x.."), default 0x36
 *   credential.salt  text, default "VexaTerminalRootCredential59"
 * Whatever writes the root entries (the vexa-profile tool) must use the same values.
 */
namespace vexa::Credential {

/// The built-in pad byte, used when the profile sets none.
constexpr unsigned char DefaultPad = 0x36;
/// The number of pad bytes in front of every digest.
constexpr int PadLength = 54;
/// The built-in salt text, used when the profile sets none.
VEXACORE_EXPORT QString defaultSalt();

/// The pad byte of this program: the profile's "credential.pad", else the default.
VEXACORE_EXPORT unsigned char pad();
/// The salt of this program: the profile's "credential.salt", else the default.
VEXACORE_EXPORT QString salt();

/// The digest of \a user and \a password with this program's pad and salt.
VEXACORE_EXPORT QString digest(const QString& user, const QString& password);
/// The digest with an explicit pad byte and salt.
VEXACORE_EXPORT QString digest(const QString& user, const QString& password, unsigned char padByte,
                               const QString& saltText);

/// Compares two texts in time that depends only on their lengths, not on where they differ.
VEXACORE_EXPORT bool equals(const QByteArray& a, const QByteArray& b);
/// Whether \a digest equals one of \a known; every entry is compared, so the time does not tell which.
VEXACORE_EXPORT bool matches(const QString& digest, const QStringList& known);
/// The digests stored under the profile's root node.
VEXACORE_EXPORT QStringList rootDigests();

} // namespace vexa::Credential
