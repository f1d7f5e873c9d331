#include "export/tiff_writer.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "engine/compute/block_cache.h"
#include "engine/compute/image_f32.h"
#include "engine/compute/row_pool.h"
#include "engine/compute/voie_serie.h"
#include "engine/render/quantification16.h"
#include "export/assemblage_octets.h"
#include "export/ordre_tiff.h"

namespace vantorel::exporter::detail {

namespace {

// The header says "II" and the samples are written as they lie in memory.
static_assert(std::endian::native == std::endian::little);

constexpr uint16_t kShort = 3, kLong = 4, kRational = 5, kUndefined = 7;

// The file is little-endian ("II"); its numbers are read and appended so.
constexpr OrdreTiff kOrdre{};

// Numbers set in place in bytes already laid out.
void poser16(std::string& s, std::size_t at, uint16_t v) {
    s[at] = char(v & 0xFF);
    s[at + 1] = char(v >> 8);
}
void poser32(std::string& s, std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + std::size_t(i)] = char((v >> (8 * i)) & 0xFF);
}

// One tag of the image: its type, count and value bytes (little-endian).
struct TagImage {
    uint16_t type = kShort;
    uint32_t nombre = 0;
    std::string valeur;
};

TagImage courts(std::initializer_list<uint16_t> v) {
    TagImage t{kShort, uint32_t(v.size()), {}};
    for (uint16_t x : v) kOrdre.poser16(t.valeur, x);
    return t;
}
TagImage courtOuLong(uint32_t v) {
    if (v <= 0xFFFF) return courts({uint16_t(v)});
    TagImage t{kLong, 1, {}};
    kOrdre.poser32(t.valeur, v);
    return t;
}
TagImage rationnel(uint32_t v) {
    TagImage t{kRational, 1, {}};
    kOrdre.poser32(t.valeur, v);
    kOrdre.poser32(t.valeur, 1);
    return t;
}

// The tags the image's structure owns, never taken from the block.
bool tagDeStructure(uint16_t tag) {
    switch (tag) {
        case 254: case 255:                      // subfile types
        case 256: case 257: case 258: case 259:  // sizes, bits, compression
        case 262: case 266:                      // photometric, fill order
        case 273: case 277: case 278: case 279:  // strips, samples
        case 284: case 317: case 338: case 339:  // planar, predictor, extra samples, sample format
        case 322: case 323: case 324: case 325:  // tiles
        case 34675:                              // ICC profile
            return true;
        default: return false;
    }
}

// The 12-byte entries of the block's first directory by tag; false when the
// block is not a little-endian classic TIFF whose directory lies inside it.
bool entreesDuBloc(std::string_view bloc, std::map<uint16_t, std::string>& entrees) {
    OrdreTiff ordre;
    uint32_t ifd = 0, n = 0;
    if (!enteteTiff(bloc, ordre, ifd, n) || ordre.grand || ifd < 8 || (ifd & 1) != 0) return false;
    for (uint32_t i = 0; i < n; ++i) {
        const std::size_t at = std::size_t(ifd) + 2 + 12 * std::size_t(i);
        entrees[uint16_t(kOrdre.u16(bloc, at))] = std::string(bloc.substr(at, 12));
    }
    return true;
}

}  // namespace

uint32_t lignesParBandeTiff(std::size_t octetsParLigne) {
    if (octetsParLigne == 0) return 1;
    return uint32_t(std::max<std::size_t>(1, 8192 / octetsParLigne));
}

bool entetesTiff16(const EnteteTiff16& e, std::string& sortie, std::string* raison) {
    const auto refus = [raison](const char* texte) {
        if (raison) *raison = texte;
        return false;
    };
    if (e.largeur <= 0 || e.hauteur <= 0) return refus("image vide");
    std::map<uint16_t, std::string> duBloc;
    if (!e.metadonnees.empty() && !entreesDuBloc(e.metadonnees, duBloc)) return refus("bloc de métadonnées TIFF illisible");

    const std::size_t ligne = std::size_t(e.largeur) * 6;
    const uint32_t parBande = std::min<uint32_t>(lignesParBandeTiff(ligne), uint32_t(e.hauteur));
    const uint32_t bandes = (uint32_t(e.hauteur) + parBande - 1) / parBande;

    // The resolution as Qt's writer sets it: centimetres for whole dots per
    // centimetre, else whole dots per inch.
    const bool cm = e.dpmX % 100 == 0 && e.dpmY % 100 == 0;
    const auto resolution = [cm](int dpm) {
        return uint32_t(std::max(0, cm ? dpm / 100 : int(std::lround(dpm * 0.0254))));
    };

    std::map<uint16_t, TagImage> image;
    image[256] = courtOuLong(uint32_t(e.largeur));
    image[257] = courtOuLong(uint32_t(e.hauteur));
    image[258] = courts({16, 16, 16});
    image[259] = courts({1});
    image[262] = courts({2});
    image[273] = TagImage{kLong, bandes, std::string(4 * std::size_t(bandes), '\0')};  // filled below
    image[274] = courts({1});
    image[277] = courts({3});
    image[278] = courtOuLong(lignesParBandeTiff(ligne));  // as libtiff writes it, beyond the height too
    // libtiff writes the byte counts of several strips as shorts when they fit.
    const std::size_t octetsBande = ligne * parBande;
    const bool countsCourts = bandes > 1 && octetsBande <= 0xFFFF;
    image[279] = TagImage{countsCourts ? kShort : kLong, bandes, {}};
    for (uint32_t b = 0; b < bandes; ++b) {
        const uint32_t lignes = std::min(parBande, uint32_t(e.hauteur) - b * parBande);
        const std::size_t n = ligne * lignes;
        if (n > 0xFFFFFFFFu) return refus("TIFF trop volumineux");
        if (countsCourts)
            kOrdre.poser16(image[279].valeur, uint32_t(n));
        else
            kOrdre.poser32(image[279].valeur, uint32_t(n));
    }
    image[282] = rationnel(resolution(e.dpmX));
    image[283] = rationnel(resolution(e.dpmY));
    image[284] = courts({1});
    image[296] = courts({uint16_t(cm ? 3 : 2)});
    image[339] = courts({1, 1, 1});
    if (!e.icc.empty()) image[34675] = TagImage{kUndefined, uint32_t(e.icc.size()), std::string(e.icc)};

    // The directory: the block's tags, the image's where the block has none
    // or the tag is the structure's.
    const auto duBlocPris = [&duBloc](uint16_t tag) { return duBloc.count(tag) != 0 && !tagDeStructure(tag); };
    std::vector<uint16_t> tags;
    for (const auto& [tag, _] : image) tags.push_back(tag);
    for (const auto& [tag, _] : duBloc)
        if (duBlocPris(tag) && image.count(tag) == 0) tags.push_back(tag);
    std::sort(tags.begin(), tags.end());

    sortie.clear();
    if (e.metadonnees.empty()) {
        sortie.append("II", 2);
        kOrdre.poser16(sortie, 42);
        kOrdre.poser32(sortie, 0);
    } else {
        sortie.append(e.metadonnees);
    }
    if (sortie.size() % 2 != 0) sortie.push_back('\0');
    const std::size_t ifd = sortie.size();
    const std::size_t valeurs = ifd + 2 + 12 * tags.size() + 4;
    // Out-of-line values, each on a word boundary, in tag order.
    std::map<uint16_t, std::size_t> position;
    std::size_t fin = valeurs;
    for (uint16_t tag : tags) {
        if (duBlocPris(tag) || image.at(tag).valeur.size() <= 4) continue;
        position[tag] = fin;
        fin += image.at(tag).valeur.size();
        fin += fin % 2;
    }
    const std::size_t pixels = fin;
    if (pixels + ligne * std::size_t(e.hauteur) > 0xFFFFFFFFu) return refus("TIFF trop volumineux");
    for (uint32_t b = 0; b < bandes; ++b)
        poser32(image[273].valeur, 4 * std::size_t(b), uint32_t(pixels + octetsBande * b));

    sortie.resize(pixels, '\0');
    poser32(sortie, 4, uint32_t(ifd));
    poser16(sortie, ifd, uint16_t(tags.size()));
    for (std::size_t i = 0; i < tags.size(); ++i) {
        const uint16_t tag = tags[i];
        const std::size_t at = ifd + 2 + 12 * i;
        if (duBlocPris(tag)) {
            sortie.replace(at, 12, duBloc.at(tag));  // offsets already count from the file's start
            continue;
        }
        const TagImage& t = image.at(tag);
        poser16(sortie, at, tag);
        poser16(sortie, at + 2, t.type);
        poser32(sortie, at + 4, t.nombre);
        if (t.valeur.size() <= 4) {
            sortie.replace(at + 8, t.valeur.size(), t.valeur);
        } else {
            poser32(sortie, at + 8, uint32_t(position[tag]));
            sortie.replace(position[tag], t.valeur.size(), t.valeur);
        }
    }
    poser32(sortie, ifd + 2 + 12 * tags.size(), 0);  // one image
    return true;
}

namespace {

// The header of `e`, then its rows in bands of about 4 MiB: `remplir(dst,
// y0, n)` sets rows [y0, y0 + n) of R, G, B samples at dst on the row pool,
// `apres(y0, n)` follows each band's conversion; one band is written while
// the next is converted.
template <typename Remplir, typename Apres>
bool tiffEcrireBandes(int fd, const EnteteTiff16& e, QString* raison, const Remplir& remplir, const Apres& apres) {
    std::string entete, pourquoi;
    if (!entetesTiff16(e, entete, &pourquoi)) {
        *raison = QString::fromUtf8(pourquoi.data(), qsizetype(pourquoi.size()));
        return false;
    }
    const auto erreurSysteme = [raison](int err) {
        *raison = QString::fromLocal8Bit(std::strerror(err != 0 ? err : EIO));
        return false;
    };
    // The file's page cache takes the pages of the engine's kept blocks.
    const int h = e.hauteur;
    const std::size_t ligne = std::size_t(e.largeur) * 3;  // samples
    engine::rendreBlocsGardes(entete.size() + ligne * 2 * std::size_t(h));
    errno = 0;
    if (!ecrireMorceaux(fd, {std::string_view(entete)})) return erreurSysteme(errno);

    // Bands of about 4 MiB: one is written while the next is converted.
    const int parBande = int(std::clamp<std::size_t>((std::size_t(4) << 20) / (ligne * 2), 1, std::size_t(h)));
    std::unique_ptr<uint16_t[]> tampons[2] = {std::make_unique_for_overwrite<uint16_t[]>(ligne * std::size_t(parBande)),
                                              std::make_unique_for_overwrite<uint16_t[]>(ligne * std::size_t(parBande))};
    int erreurEcriture = 0;  // set by a write; read once the lane is waited for
    // The writes run on the lane's thread, one band behind the conversions.
    engine::VoieSerie ecritures;
    for (int y0 = 0, k = 0; y0 < h; y0 += parBande, k ^= 1) {
        const int n = std::min(parBande, h - y0);
        uint16_t* dst = tampons[k].get();
        remplir(dst, y0, n);
        apres(y0, n);
        // The previous band is written: its buffer is the next one's.
        ecritures.attendre();
        if (erreurEcriture != 0) break;
        const std::string_view morceau(reinterpret_cast<const char*>(dst), ligne * 2 * std::size_t(n));
        ecritures.confier([fd, morceau, &erreurEcriture] {
            errno = 0;
            if (!ecrireMorceaux(fd, {morceau})) {
                erreurEcriture = errno != 0 ? errno : EIO;
                return;
            }
            // The band's writeback starts now, so the closing fsync has less
            // left to wait for; a hint only, its failure changes nothing.
            if (const off_t fin = ::lseek(fd, 0, SEEK_CUR); fin >= off_t(morceau.size()))
                ::sync_file_range(fd, fin - off_t(morceau.size()), off_t(morceau.size()), SYNC_FILE_RANGE_WRITE);
        });
    }
    ecritures.attendre();
    if (erreurEcriture != 0) return erreurSysteme(erreurEcriture);
    return true;
}

bool tiffEcrire(int fd, const QImage& image, std::string_view metadonnees, QString* raison, bool epuiser) {
    if (image.format() != QImage::Format_RGBX64 || image.isNull()) {
        *raison = QStringLiteral("image 16 bits attendue");
        return false;
    }
    EnteteTiff16 e;
    e.largeur = image.width();
    e.hauteur = image.height();
    e.dpmX = image.dotsPerMeterX();
    e.dpmY = image.dotsPerMeterY();
    const QByteArray icc = image.colorSpace().isValid() ? image.colorSpace().iccProfile() : QByteArray();
    e.icc = std::string_view(icc.constData(), std::size_t(icc.size()));
    e.metadonnees = metadonnees;
    const int w = image.width();
    const std::size_t ligne = std::size_t(w) * 3;
    const auto remplir = [&](uint16_t* dst, int y0, int n) {
        engine::parallelForRows(n, [&](int a, int b) {
            for (int y = a; y < b; ++y) {
                const auto* src = reinterpret_cast<const uint16_t*>(image.constScanLine(y0 + y));
                uint16_t* o = dst + std::size_t(y) * ligne;
                for (int x = 0; x < w; ++x, src += 4, o += 3) {
                    o[0] = src[0];
                    o[1] = src[1];
                    o[2] = src[2];
                }
            }
        });
    };
    // Rows converted are read no more.
    const auto apres = [&](int y0, int n) {
        if (epuiser) engine::rendrePagesEntieres(image.constBits(), image.constScanLine(y0 + n - 1) + image.bytesPerLine());
    };
    return tiffEcrireBandes(fd, e, raison, remplir, apres);
}

}  // namespace

bool ecrireTiff16(int fd, const QImage& image, std::string_view metadonnees, QString* raison) {
    return tiffEcrire(fd, image, metadonnees, raison, false);
}

bool ecrireTiff16Consommant(int fd, QImage& image, std::string_view metadonnees, QString* raison) {
    return tiffEcrire(fd, image, metadonnees, raison, image.isDetached());
}

bool ecrireTiff16DepuisRendu(int fd, engine::ImageF32&& rendu, const uint16_t* table, const EnteteTiff16& e,
                             QString* raison) {
    engine::ImageF32 tenu = std::move(rendu);  // spent on every return
    if (tenu.empty() || tenu.width != e.largeur || tenu.height != e.hauteur ||
        tenu.data.size() != std::size_t(e.largeur) * std::size_t(e.hauteur) * 3) {
        *raison = QStringLiteral("rendu 16 bits attendu");
        return false;
    }
    const std::size_t ligne = std::size_t(e.largeur) * 3;
    const auto remplir = [&](uint16_t* dst, int y0, int n) {
        // Never cut short: a band left half converted would be written so.
        const engine::ScopedRowCancel sansAnnulation(nullptr);
        engine::parallelForRows(n, [&](int a, int b) {
            for (int y = a; y < b; ++y) {
                uint16_t* o = dst + std::size_t(y) * ligne;
                engine::quantifierLigne16(tenu.row(y0 + y), o, ligne);
                if (table != nullptr)
                    for (std::size_t i = 0; i < ligne; ++i) o[i] = table[o[i]];
            }
        });
    };
    // Rows converted are read no more.
    const auto apres = [&](int y0, int n) {
        engine::rendrePagesEntieres(tenu.data.data(), tenu.row(y0 + n - 1) + ligne);
    };
    return tiffEcrireBandes(fd, e, raison, remplir, apres);
}

}  // namespace vantorel::exporter::detail
