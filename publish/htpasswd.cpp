/*
 * Builds the texts of Apache's basic authentication: the password is run through the MD5-crypt
 * rounds, its digest is spelled in the crypt alphabet, and the result is joined to the user name.
 * The order of the digest steps is part of the format, and a change to it gives hashes that Apache
 * no longer matches.
 */
#include "publish/htpasswd.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>

namespace vantorel::gallery {

namespace {

constexpr char kCryptAlphabet[] = "./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
// Used when the salt is empty, so that the same password gives the same line.
constexpr char kFallbackSalt[] = "ardelune";

using Md5 = std::array<unsigned char, 16>;

// One MD5 context for the whole hash, reset per digest.
class Md5Context {
public:
    Md5Context() : ctx_(EVP_MD_CTX_new()) {}
    ~Md5Context() { EVP_MD_CTX_free(ctx_); }
    // The destructor frees the context, so a copy would free it twice.
    Md5Context(const Md5Context&) = delete;
    Md5Context& operator=(const Md5Context&) = delete;
    // The digest fetched once: an implicit fetch per digest costs more than the MD5 itself.
    void begin() {
        static EVP_MD* const md5 = EVP_MD_fetch(nullptr, "MD5", nullptr);
        EVP_DigestInit_ex2(ctx_, md5, nullptr);
    }
    void add(const void* data, std::size_t n) {
        if (n > 0) EVP_DigestUpdate(ctx_, data, n);
    }
    void add(const QByteArray& b) { add(b.constData(), std::size_t(b.size())); }
    Md5 end() {
        Md5 out{};
        unsigned int n = 0;
        EVP_DigestFinal_ex(ctx_, out.data(), &n);
        return out;
    }

private:
    EVP_MD_CTX* ctx_;
};

// The cut counts bytes, not characters: "é" takes two of the eight and becomes "..".
QByteArray preparedSalt(const QString& salt) {
    QByteArray s = salt.toUtf8().left(8);
    if (s.isEmpty()) s = kFallbackSalt;
    const QByteArray alphabet(kCryptAlphabet);
    for (char& c : s)
        if (!alphabet.contains(c)) c = '.';
    return s;
}

// Takes six bits at a time, lowest first: 24 bits give 4 characters, the single last byte gives 2.
void to64(QByteArray& out, unsigned v, int n) {
    for (; n > 0; --n, v >>= 6) out += kCryptAlphabet[v & 0x3F];
}

}  // namespace

QString apr1Hash(const QString& password, const QString& salt) {
    static const QByteArray magic("$apr1$");
    const QByteArray pw = password.toUtf8();
    const QByteArray s = preparedSalt(salt);
    Md5Context md5;

    md5.begin();
    md5.add(pw), md5.add(s), md5.add(pw);
    const Md5 alt = md5.end();

    md5.begin();
    md5.add(pw), md5.add(magic), md5.add(s);
    // As many bytes of the first digest as the password has: 20 bytes take 16, then 4.
    for (qsizetype left = pw.size(); left > 0; left -= 16) md5.add(alt.data(), std::size_t(std::min<qsizetype>(left, 16)));
    const char zero = 0;
    // Walks the bits of the length from the lowest: a length of 5 (binary 101) adds a zero byte,
    // the first password byte, a zero byte.
    for (qsizetype i = pw.size(); i != 0; i >>= 1) {
        if (i & 1) md5.add(&zero, 1);
        else md5.add(pw.constData(), 1);
    }
    Md5 f = md5.end();

    // Round 0 digests f and the password; round 1 the password, the salt, the password and f.
    for (int i = 0; i < 1000; ++i) {
        md5.begin();
        if (i & 1) md5.add(pw);
        else md5.add(f.data(), f.size());
        if (i % 3) md5.add(s);
        if (i % 7) md5.add(pw);
        if (i & 1) md5.add(f.data(), f.size());
        else md5.add(pw);
        f = md5.end();
    }

    QByteArray out = magic + s + '$';
    // The format's own byte order: five groups of 4 characters and a last one of 2 make 22.
    to64(out, (unsigned(f[0]) << 16) | (unsigned(f[6]) << 8) | f[12], 4);
    to64(out, (unsigned(f[1]) << 16) | (unsigned(f[7]) << 8) | f[13], 4);
    to64(out, (unsigned(f[2]) << 16) | (unsigned(f[8]) << 8) | f[14], 4);
    to64(out, (unsigned(f[3]) << 16) | (unsigned(f[9]) << 8) | f[15], 4);
    to64(out, (unsigned(f[4]) << 16) | (unsigned(f[10]) << 8) | f[5], 4);
    to64(out, f[11], 2);
    return QString::fromLatin1(out);
}

QByteArray htpasswdLine(const QString& user, const QString& password, const QString& salt) {
    QString name = user;
    // The colon separates the name from the hash in the line, so "a:b" is written as "ab".
    name.remove(QLatin1Char(':'));
    if (name.isEmpty()) name = QStringLiteral("client");
    return name.toUtf8() + ':' + apr1Hash(password, salt).toLatin1() + '\n';
}

QByteArray htaccessText(const QString& serverPath) {
    QString path = serverPath;
    while (path.endsWith(QLatin1Char('/'))) path.chop(1);
    return QStringLiteral("AuthType Basic\nAuthName \"Galerie privee\"\nAuthUserFile \"%1/.htpasswd\"\nRequire valid-user\n")
        .arg(path)
        .toUtf8();
}

}  // namespace vantorel::gallery
