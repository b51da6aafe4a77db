#include <gtest/gtest.h>

#include "platform/Blowfish.h"
#include "support/DomainDatabaseSamples.h"

namespace {

// Ciphertexts made with other implementations. 16-byte keys: `openssl enc -bf-ecb -nopad -K <hex>
// -provider legacy -provider default`. Shorter keys: openssl with the key repeated to 16 bytes,
// which gives the same key schedule because Blowfish cycles the key bytes. The 56-byte key:
// Python's cryptography package (Blowfish, ECB).
struct CipherVector {
    const char* name;
    QByteArray key;
    QByteArray plain;  // before NUL padding
    QByteArray cipherHex;
};

const CipherVector kCipherVectors[] = {
    {"default 16-byte key, padded text", kDefaultKey, "The quick brown fox jumps over the lazy dog",
     "fd6e4aa191470fd78a1a39c0a27fe7e3b0187794dc883ab07623806fc25ea937f9590599c963c487b74d2bbdfcdb"
     "49fe"},
    {"8-byte key", "ABCDEFGH", "12345678", "4454ecc2163d297d"},
    {"1-byte key", "A", "Tarnquil", "c75f1ddd11f358ed"},
    {"56-byte key, NUL inside the text", keyOfBytes1To56(),
     QByteArray("12345678\0\1\2\3\4\5\6\7", 16), "a5a96a2bea73626f753aa9e380541862"},
};

TEST(Blowfish, MatchesIndependentVectorsBothWays) {
    for (const CipherVector& v : kCipherVectors) {
        SCOPED_TRACE(v.name);
        const QByteArray cipher = QByteArray::fromHex(v.cipherHex);
        EXPECT_EQ(platform::Blowfish::Encrypt(v.key, v.plain), std::optional(cipher));
        EXPECT_EQ(platform::Blowfish::Decrypt(v.key, cipher), std::optional(v.plain));
    }
}

TEST(Blowfish, DecryptsWholeBlocksAndDropsTrailingNulsOnly) {
    const QByteArray cipher = QByteArray::fromHex(kCipherVectors[0].cipherHex);
    const QByteArray plain = kCipherVectors[0].plain;
    struct Case {
        const char* name;
        QByteArray input;
        QByteArray expected;
    } cases[] = {
        {"partial last block ignored", cipher + "xyz", plain},
        {"only a partial block", cipher.left(7), ""},
        {"nothing", "", ""},
        {"a block cut off", cipher.left(40), plain.left(40)},
        {"text of NULs only", *platform::Blowfish::Encrypt(kDefaultKey, QByteArray(16, '\0')), ""},
        {"inner NULs kept", *platform::Blowfish::Encrypt(kDefaultKey, QByteArray("a\0\0b\0", 5)),
         QByteArray("a\0\0b", 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::Blowfish::Decrypt(kDefaultKey, c.input), std::optional(c.expected));
    }
}

TEST(Blowfish, RefusesUnusableKeys) {
    for (const QByteArray& key : {QByteArray(), QByteArray(57, 'K'), kWeakKey}) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_EQ(platform::Blowfish::Decrypt(key, QByteArray(16, 'x')), std::nullopt);
        EXPECT_EQ(platform::Blowfish::Encrypt(key, "text"), std::nullopt);
    }
}

}  // namespace
