#include "engine/preview/city_hash.h"

#include <cstring>
#include <utility>

namespace vantorel {

namespace {

// Primes between 2^63 and 2^64 chosen by the algorithm.
constexpr uint64_t kCh0 = 0xc3a5c85c97cb3127ULL;
constexpr uint64_t kCh1 = 0xb492b66fbe98f273ULL;
constexpr uint64_t kCh2 = 0x9ae16a3b2f90404fULL;
constexpr uint64_t kCh3 = 0xc949d7c7509e6557ULL;

// Little-endian loads, as the algorithm reads its input on x86 and ARM.
uint64_t chLire64(const unsigned char* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

uint64_t chLire32(const unsigned char* p) {
    return uint64_t(p[0]) | uint64_t(p[1]) << 8 | uint64_t(p[2]) << 16 | uint64_t(p[3]) << 24;
}

uint64_t chRotation(uint64_t v, int n) { return n == 0 ? v : (v >> n) | (v << (64 - n)); }

uint64_t chMelange(uint64_t v) { return v ^ (v >> 47); }

// The 128-to-64-bit reduction (Murmur-inspired).
uint64_t chDeux(uint64_t u, uint64_t v) {
    constexpr uint64_t kMul = 0x9ddfea08eb382d69ULL;
    uint64_t a = (u ^ v) * kMul;
    a ^= a >> 47;
    uint64_t b = (v ^ a) * kMul;
    b ^= b >> 47;
    return b * kMul;
}

uint64_t chJusqua16(const unsigned char* s, size_t n) {
    if (n > 8) {
        const uint64_t a = chLire64(s), b = chLire64(s + n - 8);
        // n is 9 to 16 here: the rotation is never by 0.
        return chDeux(a, chRotation(b + n, int(n))) ^ b;
    }
    if (n >= 4) return chDeux(n + (chLire32(s) << 3), chLire32(s + n - 4));
    if (n > 0) {
        const uint32_t y = uint32_t(s[0]) + (uint32_t(s[n >> 1]) << 8);
        const uint32_t z = uint32_t(n) + (uint32_t(s[n - 1]) << 2);
        return chMelange(y * kCh2 ^ z * kCh3) * kCh2;
    }
    return kCh2;
}

uint64_t chJusqua32(const unsigned char* s, size_t n) {
    const uint64_t a = chLire64(s) * kCh1, b = chLire64(s + 8);
    const uint64_t c = chLire64(s + n - 8) * kCh2, d = chLire64(s + n - 16) * kCh0;
    return chDeux(chRotation(a - b, 43) + chRotation(c, 30) + d, a + chRotation(b ^ kCh3, 20) - c + n);
}

using ChPaire = std::pair<uint64_t, uint64_t>;

// A quick 16-byte hash of 32 bytes and two seeds.
ChPaire chFaible32(const unsigned char* s, uint64_t a, uint64_t b) {
    const uint64_t w = chLire64(s), x = chLire64(s + 8), y = chLire64(s + 16), z = chLire64(s + 24);
    a += w;
    b = chRotation(b + a + z, 21);
    const uint64_t c = a;
    a += x;
    a += y;
    b += chRotation(a, 44);
    return {a + z, b + c};
}

uint64_t chJusqua64(const unsigned char* s, size_t n) {
    uint64_t z = chLire64(s + 24);
    uint64_t a = chLire64(s) + (n + chLire64(s + n - 16)) * kCh0;
    uint64_t b = chRotation(a + z, 52);
    uint64_t c = chRotation(a, 37);
    a += chLire64(s + 8);
    c += chRotation(a, 7);
    a += chLire64(s + 16);
    const uint64_t vf = a + z;
    const uint64_t vs = b + chRotation(a, 31) + c;
    a = chLire64(s + 16) + chLire64(s + n - 32);
    z = chLire64(s + n - 8);
    b = chRotation(a + z, 52);
    c = chRotation(a, 37);
    a += chLire64(s + n - 24);
    c += chRotation(a, 7);
    a += chLire64(s + n - 16);
    const uint64_t wf = a + z;
    const uint64_t ws = b + chRotation(a, 31) + c;
    const uint64_t r = chMelange((vf + ws) * kCh2 + (wf + vs) * kCh0);
    return chMelange(r * kCh0 + vs) * kCh2;
}

}  // namespace

uint64_t cityHash64(const void* octets, size_t n) {
    const auto* s = static_cast<const unsigned char*>(octets);
    if (n <= 16) return chJusqua16(s, n);
    if (n <= 32) return chJusqua32(s, n);
    if (n <= 64) return chJusqua64(s, n);

    // Longer inputs: the tail first, then 64-byte blocks with 56 bytes of state.
    uint64_t x = chLire64(s);
    uint64_t y = chLire64(s + n - 16) ^ kCh1;
    uint64_t z = chLire64(s + n - 56) ^ kCh0;
    ChPaire v = chFaible32(s + n - 64, n, y);
    ChPaire w = chFaible32(s + n - 32, n * kCh1, kCh0);
    z += chMelange(v.second) * kCh1;
    x = chRotation(z + x, 39) * kCh1;
    y = chRotation(y, 33) * kCh1;
    size_t reste = (n - 1) & ~size_t(63);
    do {
        x = chRotation(x + y + v.first + chLire64(s + 16), 37) * kCh1;
        y = chRotation(y + v.second + chLire64(s + 48), 42) * kCh1;
        x ^= w.second;
        y ^= v.first;
        z = chRotation(z ^ w.first, 33);
        v = chFaible32(s, v.second * kCh1, x + w.first);
        w = chFaible32(s + 32, z + w.second, y);
        std::swap(z, x);
        s += 64;
        reste -= 64;
    } while (reste != 0);
    return chDeux(chDeux(v.first, w.first) + chMelange(y) * kCh1 + z, chDeux(v.second, w.second) + x);
}

}  // namespace vantorel
