// The password hash through Qt Network's PBKDF2 (the Windows build, which has no Nettle).
#include <QCryptographicHash>
#include <QPasswordDigestor>

#include "settingssignin.h"

namespace station {

QByteArray DerivePasswordHash(const QByteArray& password, const QByteArray& salt, int iterations) {
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password, salt, iterations,
                                              SignInHashing::HashBytes);
}

}  // namespace station
