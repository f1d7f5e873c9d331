/*
 * Reads whole files into strings and writes lists of pieces to a descriptor. lireFichierEntier
 * first asks descripteurTemporaire about the path: a descriptor of 0 or more is read in place, and
 * other paths are opened and closed here. Both readers fill a local buffer and move it into the
 * caller's string at the very end, so a failed read leaves that string as it was.
 */
#include "export/assemblage_octets.h"

#include "engine/model/file_access.h"
#include "export/output_names.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <utility>

namespace vantorel::exporter::detail {

namespace {

// The whole content of a temporary file held by an export, from its descriptor.
bool lireParDescripteur(int fd, std::string& octets) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    std::string tampon(static_cast<std::size_t>(st.st_size), '\0');
    std::size_t lu = 0;
    for (;;) {
        // The added 4096 matters for an empty file: doubling 0 would leave no room and the loop
        // could not advance.
        if (lu == tampon.size()) tampon.resize(tampon.size() * 2 + 4096);
        // pread takes its own offset, so the read neither depends on nor moves the position of a
        // descriptor that its holder may still be using.
        const ssize_t n = ::pread(fd, tampon.data() + lu, tampon.size() - lu, off_t(lu));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) break;
        lu += static_cast<std::size_t>(n);
    }
    tampon.resize(lu);
    octets = std::move(tampon);
    return true;
}

}  // namespace

bool lireFichierEntier(const std::string& chemin, std::string& octets) {
    if (const int tenu = descripteurTemporaire(chemin); tenu >= 0) return lireParDescripteur(tenu, octets);
    // A regular file only: a FIFO or a device is refused at once.
    engine::FichierRegulier f = engine::ouvrirFichierRegulier(chemin, UINT64_MAX);
    if (!f.ouvert()) return false;
    const int fd = f.liberer();
    // The size is only a hint: a file that grows or shrinks meanwhile is read to its end.
    std::string tampon;
    // The extra byte leaves room for the closing read that returns 0: a 1000-byte file gets 1001
    // bytes and needs no growth.
    tampon.resize(static_cast<std::size_t>(f.taille()) + 1);
    std::size_t lu = 0;
    for (;;) {
        if (lu == tampon.size()) tampon.resize(tampon.size() * 2 + 4096);
        const ssize_t n = ::read(fd, tampon.data() + lu, tampon.size() - lu);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        lu += static_cast<std::size_t>(n);
    }
    ::close(fd);
    tampon.resize(lu);
    octets = std::move(tampon);
    return true;
}

bool ecrireMorceaux(int fd, const std::vector<std::string_view>& morceaux) {
    std::size_t i = 0;
    std::size_t decalage = 0;  // already written of morceaux[i]
    while (i < morceaux.size()) {
        iovec vecteurs[64];
        int n = 0;
        for (std::size_t j = i; j < morceaux.size() && n < 64; ++j, ++n) {
            const std::size_t debut = j == i ? decalage : 0;
            vecteurs[n].iov_base = const_cast<char*>(morceaux[j].data() + debut);
            vecteurs[n].iov_len = morceaux[j].size() - debut;
        }
        const ssize_t ecrit = ::writev(fd, vecteurs, n);
        if (ecrit < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // Counts as failure, since retrying could loop forever. A batch made only of empty pieces
        // would end here too; Assemblage stores none.
        if (ecrit == 0) return false;
        std::size_t reste = static_cast<std::size_t>(ecrit);
        // Steps past what was written. With pieces of 10 and 20 bytes and 15 written, i moves to
        // the second piece and decalage becomes 5.
        while (i < morceaux.size() && reste > 0) {
            const std::size_t dispo = morceaux[i].size() - decalage;
            if (reste >= dispo) {
                reste -= dispo;
                ++i;
                decalage = 0;
            } else {
                decalage += reste;
                reste = 0;
            }
        }
    }
    return true;
}

}  // namespace vantorel::exporter::detail
