// The password hash through Nettle: a small, well-kept library of cryptographic functions, so
// that the station loads no network library for it.
#include <nettle/pbkdf2.h>

#include "settingssignin.h"

namespace station {

QByteArray DerivePasswordHash(const QByteArray& password, const QByteArray& salt, int iterations) {
    QByteArray hash(SignInHashing::HashBytes, '\0');
    pbkdf2_hmac_sha256(static_cast<size_t>(password.size()), reinterpret_cast<const uint8_t*>(password.constData()),
                       static_cast<unsigned>(iterations), static_cast<size_t>(salt.size()),
                       reinterpret_cast<const uint8_t*>(salt.constData()), static_cast<size_t>(hash.size()),
                       reinterpret_cast<uint8_t*>(hash.data()));
    return hash;
}

}  // namespace station
