/*
 * Enciphers and deciphers with single DES over whole 8-byte blocks, in the length-prefixed layout
 * declared alongside. setKey takes the first 8 key bytes, padded with zeros. Enciphering writes
 * the little-endian length, the content and zero padding, then enciphers it all. Deciphering
 * reverses this and keeps the read-back length only when it matches the data's size.
 */
#include "platform/text/DesCipher.h"

#include <nettle/des.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr int kBlock = DES_BLOCK_SIZE;

void setKey(des_ctx& ctx, const QByteArray& key)
{
    uint8_t k[DES_KEY_SIZE] = {};
    std::memcpy(k, key.constData(), std::min<size_t>(key.size(), DES_KEY_SIZE));
    // des_set_key reports the handful of weak keys with 0 but sets them up
    // all the same; the key is the installation's choice, so it is used as
    // given.
    (void)des_set_key(&ctx, k);
}

} // namespace

QByteArray DesEncipherBlock(const QByteArray& content, const QByteArray& key)
{
    const qint64 length = content.size();
    // The 4-byte length plus the content, rounded up to whole blocks: 5 content bytes give
    // (5+4+7)/8*8 = 16.
    const qint64 padded = (length + 4 + kBlock - 1) / kBlock * kBlock;
    QByteArray plain(padded, '\0');
    const quint32 l = quint32(length);
    for (int i = 0; i < 4; ++i)
        plain[i] = char((l >> (8 * i)) & 0xFF);
    if (length > 0)
        std::memcpy(plain.data() + 4, content.constData(), size_t(length));

    des_ctx ctx;
    setKey(ctx, key);
    QByteArray out(padded, '\0');
    des_encrypt(&ctx, size_t(padded), reinterpret_cast<uint8_t*>(out.data()),
                reinterpret_cast<const uint8_t*>(plain.constData()));
    return out;
}

QByteArray DesDecipherBlock(const QByteArray& data, const QByteArray& key)
{
    const qint64 n = data.size();
    if (n == 0 || n % kBlock != 0)
        return {};

    des_ctx ctx;
    setKey(ctx, key);
    QByteArray plain(n, '\0');
    des_decrypt(&ctx, size_t(n), reinterpret_cast<uint8_t*>(plain.data()),
                reinterpret_cast<const uint8_t*>(data.constData()));

    quint32 raw = 0;
    for (int i = 0; i < 4; ++i)
        raw |= quint32(quint8(plain[i])) << (8 * i);
    const qint64 l = qint32(raw);
    // With 16 enciphered bytes, only L from 5 to 12 passes, since 4 or less would fit in 8 bytes.
    if (l <= 0 || l > n - 4 || n >= l + 12)
        return {};
    return plain.mid(4, l);
}
