/*
 * Holds the fixed table of known models and answers lookups by id or key, along with package
 * addresses, announced sizes and retry delays. The table is built on first use from the literal
 * entries, then receives the reference digests supplied with the build; a later call can replace
 * those digests through the same check. Entries are neither added, removed nor moved afterwards,
 * so pointers handed out by the lookups stay valid. The package name ties the entries to the size,
 * release-asset and digest tables, and several entries may share one package.
 */
#include "ai/model_catalogue.h"
#include "ai/options_ia.h"

#include <cstdlib>
#include <sstream>

namespace vantorel::ai {

namespace {

// Reference digests given to test and demonstration builds (name TAB digest,
// one a line); empty in release builds.
constexpr const char* kEmpreintesDuBuild =
#include "ai/empreintes_modeles.inc"
    ;

constexpr const char* kCreditsNafnet = "NAFNet, Megvii Research, arXiv:2204.04676";
constexpr const char* kCreditsPlksr =
    "RealPLKSR (PLKSR, Dongheon Lee et al., arXiv:2404.11848), export ONNX de la communaute OpenModelDB";
constexpr const char* kCreditsSam = "Segment Anything Model 2.1, Meta AI";
constexpr const char* kCreditsVae =
    "SDXL VAE fp16-fix (madebyollin), derive du VAE SDXL de Stability AI (MIT), tel que servi avec PixelHacker de "
    "HUST Vision Lab";
constexpr const char* kCreditsClip = "OpenAI CLIP ViT-B/32, arXiv:2103.00020, export ONNX Xenova (Transformers.js)";
constexpr const char* kCreditsBiRefNet = "BiRefNet (Peng Zheng et al., arXiv:2401.03407)";

// Fills the fields that the literal entries give. The derived file name, the digests and the
// entry's own addresses are not parameters and keep their defaults until something else sets them.
ModelInfo record(ModelId id, const char* cle, const char* paquet, const char* fichier, const char* titre,
                 const char* licence, std::string credits, int32_t cote, int32_t facteur, int32_t entree,
                 int32_t sortie, bool cpuSeulement, bool mlProgram, const char* unites, uint32_t alternative = 0) {
    ModelInfo i;
    i.id = id;
    i.cle = cle;
    i.paquet = paquet;
    i.fichier = fichier;
    i.titre = titre;
    i.licence = licence;
    i.credits = std::move(credits);
    i.cote = cote;
    i.facteur = facteur;
    i.canauxEntree = entree;
    i.canauxSortie = sortie;
    i.cpuSeulement = cpuSeulement;
    i.mlProgram = mlProgram;
    i.unitesCoreML = unites;
    i.alternative = alternative;
    return i;
}

std::vector<ModelInfo> construire() {
    std::vector<ModelInfo> t;
    // One slot for each of the 19 entries, ids 0 to 18; raise it when adding one.
    t.reserve(19);
    t.push_back(record(0, "denoise-nafnet", "denoise-nafnet.dtmodel", "model.onnx", "Debruitage RGB (NAFNet)", "MIT",
                       kCreditsNafnet, 768, 1, 3, 3, false, true, "CPUAndGPU"));
    // Applies to the entry just pushed, so it must stay directly after it. This is the one entry
    // with a derived file, and that name then becomes acceptable in a digest map.
    t.back().fichierDerive = "model-fp16.onnx";
    // This entry and the next name the same package but different graph files. They therefore
    // receive the same package digest and address, and each has its own graph digest.
    t.push_back(record(1, "upscale-realplksr-2x", "upscale-realplksr.dtmodel", "model_x2.onnx", "Agrandissement 2x",
                       "MIT", kCreditsPlksr, 512, 2, 3, 3, false, false, "ALL"));
    t.push_back(record(2, "upscale-realplksr-4x", "upscale-realplksr.dtmodel", "model_x4.onnx", "Agrandissement 4x",
                       "MIT", kCreditsPlksr, 256, 4, 3, 3, false, false, "ALL"));
    t.push_back(record(3, "segment-sam21-tiny-encoder", "mask-object-sam21-tiny.dtmodel", "encoder.onnx",
                       "Selection automatique (encodeur)", "Apache-2.0", kCreditsSam, 1024, 1, 3, 256, false, false,
                       "ALL"));
    t.push_back(record(4, "segment-sam21-tiny-decoder", "mask-object-sam21-tiny.dtmodel", "decoder.onnx",
                       "Selection automatique (decodeur)", "Apache-2.0", kCreditsSam, 0, 1, 256, 1, false, false,
                       "ALL"));
    t.push_back(record(5, "generatif-moebius-vae-encodeur", "generatif-moebius.dtmodel", "vae_encoder.onnx",
                       "Retouche generative (encodeur VAE)", "MIT", kCreditsVae, 512, 1, 3, 4, false, true, "ALL"));
    t.push_back(record(6, "generatif-moebius-denoiseur", "generatif-moebius.dtmodel", "denoiser.onnx",
                       "Retouche generative (denoiseur)", "Apache-2.0", "Moebius, HUST Vision Lab", 64, 1, 9, 4,
                       false, true, "ALL"));
    // The values of the three entries in this package fit together: the 4 output channels of the
    // denoiser are the 4 input channels here, and 64 x 8 gives back the 512 of the encoder.
    t.push_back(record(7, "generatif-moebius-vae-decodeur", "generatif-moebius.dtmodel", "vae_decoder.onnx",
                       "Retouche generative (decodeur VAE)", "MIT", kCreditsVae, 64, 8, 4, 3, false, true, "ALL"));
    t.push_back(record(8, "face-detector-blazeface", "face-landmarks-mediapipe.dtmodel", "face_detector.onnx",
                       "Masques de visage (detecteur)", "Apache-2.0",
                       "MediaPipe Face Landmarker, Google (BlazeFace courte portee, arXiv:2006.10204), converti par "
                       "tf2onnx",
                       128, 1, 3, 1, true, false, "ALL"));
    t.push_back(record(9, "face-landmarks-facemesh", "face-landmarks-mediapipe.dtmodel",
                       "face_landmarks_detector.onnx", "Masques de visage (maillage 478 points)", "Apache-2.0",
                       "MediaPipe Face Landmarker, Google (Face Mesh V2, arXiv:1907.06724), converti par tf2onnx", 256,
                       1, 3, 1434, true, false, "ALL"));
    t.push_back(record(10, "face-embedding-sface", "face-embedding-sface.dtmodel",
                       "face_recognition_sface_2021dec.onnx", "Reconnaissance des personnes (identite du visage)",
                       "Apache-2.0", "OpenCV Zoo, SFace (arXiv:2205.12010), face_recognition_sface_2021dec.onnx", 112,
                       1, 3, 128, true, false, "ALL"));
    t.push_back(record(11, "paysage-detr-panoptique", "paysage-detr-panoptique.dtmodel",
                       "detr_resnet50_panoptic.onnx", "Elements du paysage (DETR panoptique)", "Apache-2.0",
                       "DETR ResNet-50 panoptique, Facebook AI, arXiv:2005.12872, export ONNX Hugging Face "
                       "(facebook/detr-resnet-50-panoptic)",
                       1024, 1, 3, 251, true, false, "ALL"));
    t.push_back(record(12, "visuel-clip-image", "recherche-visuelle-clip.dtmodel", "vision_model_quantized.onnx",
                       "Ressemblance visuelle (image)", "MIT", kCreditsClip, 224, 1, 3, 512, true, false, "ALL"));
    t.push_back(record(13, "visuel-clip-texte", "recherche-visuelle-clip.dtmodel", "text_model.onnx",
                       "Ressemblance visuelle (texte)", "MIT", kCreditsClip, 77, 1, 1, 512, true, false, "ALL"));
    t.push_back(record(14, "profondeur-depth-anything-v2-small", "profondeur-depth-anything-v2-small.dtmodel",
                       "depth_anything_v2_small.onnx", "Estimation de profondeur (Depth Anything V2 Small)",
                       "Apache-2.0",
                       "Depth Anything V2 Small (Lihe Yang et al.), arXiv:2406.09414, export ONNX "
                       "onnx-community/depth-anything-v2-small",
                       518, 1, 3, 1, true, false, "ALL"));
    // From here on, position and id differ: id 18 sits at index 15. Code must search by id and
    // never index the table with it.
    t.push_back(record(18, "detourage-birefnet-lite", "detourage-birefnet-lite.dtmodel", "birefnet_lite.onnx",
                       "Detourage du sujet (BiRefNet lite)", "MIT",
                       std::string(kCreditsBiRefNet) + ", version lite, export ONNX onnx-community/BiRefNet_lite",
                       1024, 1, 3, 1, false, false, "ALL", 2));
    t.push_back(record(15, "detourage-isnet-general", "detourage-isnet-general.dtmodel", "isnet_general_use.onnx",
                       "Detourage du sujet (ISNet general-use)", "Apache-2.0",
                       "ISNet general-use (DIS, Xuebin Qin et al.), arXiv:2203.03041, export ONNX du projet rembg",
                       1024, 1, 3, 1, false, false, "ALL"));
    t.push_back(record(17, "detourage-birefnet-complet", "detourage-birefnet-complet.dtmodel", "birefnet.onnx",
                       "Detourage fin (BiRefNet complet)", "MIT",
                       std::string(kCreditsBiRefNet) + ", version complete, export ONNX onnx-community/BiRefNet",
                       1024, 1, 3, 1, false, false, "ALL", 1));
    t.push_back(record(16, "deflou-nafnet-gopro", "deflou-nafnet-gopro.dtmodel", "nafnet_gopro.onnx",
                       "Defloutage de mouvement (NAFNet GoPro)", "MIT",
                       "NAFNet, Megvii Research, arXiv:2204.04676, poids GoPro, export ONNX OpenCV Zoo", 512, 1, 3, 3,
                       false, false, "ALL"));
    return t;
}

std::vector<ModelInfo>& table();

// Only lower-case digits pass, so a digest written with A to F in capitals is refused, as is one
// of 63 or 65 characters.
bool hexadecimal64(const std::string& s) {
    if (s.size() != 64) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

bool appliquerEmpreintes(std::vector<ModelInfo>& t, const std::map<std::string, std::string>& parNom) {
    // The whole map is checked before any entry changes: one malformed digest or one unknown name
    // refuses everything and leaves t as it was.
    for (const auto& [nom, empreinte] : parNom) {
        if (!hexadecimal64(empreinte)) return false;
        bool connu = false;
        for (const ModelInfo& i : t)
            connu = connu || nom == i.paquet || nom == i.fichier || (!i.fichierDerive.empty() && nom == i.fichierDerive);
        if (!connu) return false;
    }
    // The map replaces the previous digests instead of adding to them. An entry whose names are
    // missing from it ends up with empty digests, and an empty map clears them all.
    for (ModelInfo& i : t) {
        auto p = parNom.find(i.paquet);
        i.empreintePaquet = p != parNom.end() ? p->second : std::string();
        // Most entries have no derived file; they skip the search so that an empty name is never
        // looked up.
        auto d = i.fichierDerive.empty() ? parNom.end() : parNom.find(i.fichierDerive);
        i.empreinteDerivee = d != parNom.end() ? d->second : std::string();
        // Graph digests are found by bare file name, without the package. File names must
        // therefore stay distinct across entries: a second "model.onnx" would receive the digest
        // of the first.
        auto g = parNom.find(i.fichier);
        i.empreinteGraphe = g != parNom.end() ? g->second : std::string();
    }
    return true;
}

std::map<std::string, std::string> empreintesDuBuild() {
    std::map<std::string, std::string> m;
    std::istringstream in(kEmpreintesDuBuild);
    std::string ligne;
    while (std::getline(in, ligne)) {
        // Empty lines, lines starting with # and lines without a tab are passed over.
        if (ligne.empty() || ligne[0] == '#') continue;
        const auto tab = ligne.find('\t');
        if (tab == std::string::npos) continue;
        // Everything after the first tab is kept as it stands, so a trailing blank makes the
        // digest 65 characters long and the whole set is then refused. When a name appears twice,
        // the last line wins.
        m[ligne.substr(0, tab)] = ligne.substr(tab + 1);
    }
    return m;
}

std::vector<ModelInfo>& table() {
    // A local static is initialised once even if several threads arrive together. It is not const
    // because poserEmpreintesDeReference writes the digests into it.
    static std::vector<ModelInfo> t = [] {
        std::vector<ModelInfo> v = construire();
        // A refused set changes nothing in v, so the entries then start with empty digests.
        appliquerEmpreintes(v, empreintesDuBuild());
        return v;
    }();
    return t;
}

struct TailleAnnoncee {
    const char* paquet;
    int64_t octets;
};
// Keyed by package, not by entry, so shared packages appear once. Every package of the catalogue
// has a line here; a new one needs its own, or its announced size will be 0. The sizes together
// pass 2^31, so totals need 64 bits too.
constexpr TailleAnnoncee kTailles[] = {
    {"face-landmarks-mediapipe.dtmodel", 3189195},
    {"face-embedding-sface.dtmodel", 35913321},
    {"upscale-realplksr.dtmodel", 54935127},
    {"deflou-nafnet-gopro.dtmodel", 84023553},
    {"profondeur-depth-anything-v2-small.dtmodel", 91850964},
    {"denoise-nafnet.dtmodel", 108413592},
    {"mask-object-sam21-tiny.dtmodel", 143293697},
    {"paysage-detr-panoptique.dtmodel", 159523234},
    {"detourage-isnet-general.dtmodel", 163908213},
    {"detourage-birefnet-lite.dtmodel", 164910784},
    {"recherche-visuelle-clip.dtmodel", 253862008},
    {"detourage-birefnet-complet.dtmodel", 817439676},
    {"generatif-moebius.dtmodel", 1248192828},
};

// The outside project's packages and their release-asset numbers.
struct Actif {
    const char* paquet;
    // Kept as text because it is only appended to an address.
    const char* numero;
};
constexpr Actif kActifs[] = {
    {"denoise-nafnet.dtmodel", "452885773"},
    {"upscale-realplksr.dtmodel", "452885482"},
    {"mask-object-sam21-tiny.dtmodel", "452885630"},
};

// Also tells where a package comes from: a null result means it is not among the outside project's
// packages, and urlAmontDuPaquet then uses the other base address.
const Actif* actifDuPaquet(const std::string& paquet) {
    for (const Actif& a : kActifs)
        if (paquet == a.paquet) return &a;
    return nullptr;
}

std::string sansExtensionModele(const std::string& paquet) {
    const std::string ext = ".dtmodel";
    // The length is tested first, since the subtraction would wrap around on a name shorter than
    // the extension. A name without the extension comes back unchanged.
    if (paquet.size() >= ext.size() && paquet.compare(paquet.size() - ext.size(), ext.size(), ext) == 0)
        return paquet.substr(0, paquet.size() - ext.size());
    return paquet;
}

}  // namespace

const std::vector<ModelInfo>& catalogue() { return table(); }

// The pointer refers to the shared table itself, so its digests change under the caller when new
// ones are set.
const ModelInfo* infoDuModele(ModelId id) {
    for (const ModelInfo& i : table())
        if (i.id == id) return &i;
    return nullptr;
}

const ModelInfo* infoParCle(const std::string& cle) {
    if (cle.empty()) return nullptr;
    for (const ModelInfo& i : table())
        if (i.cle == cle) return &i;
    return nullptr;
}

const char* releaseAmont() { return "release-5.6.0"; }

std::string urlAmontDuPaquet(const ModelInfo& info) {
    // The two origins lay out their folders differently. A listed package sits under the common
    // release name, as in release-5.6.0/denoise-nafnet.dtmodel; the others have a folder each, as
    // in face-embedding-sface-1.0/face-embedding-sface.dtmodel. The base is joined as is, so any
    // separator it needs must be part of the macro.
    if (actifDuPaquet(info.paquet) != nullptr)
        return std::string(ARL_URL_MODELES_AMONT) + releaseAmont() + "/" + info.paquet;
    return std::string(ARL_URL_MODELES_FABRICANT) + sansExtensionModele(info.paquet) + "-1.0/" + info.paquet;
}

std::vector<std::string> adressesAmontDuPaquet(const ModelInfo& info) {
    // Addresses carried by the entry come before everything else, including the source set in the
    // options.
    if (!info.adresses.empty()) return info.adresses;
    if (std::string b = lireOptionsIA().sourceModeles; !b.empty()) {
        while (!b.empty() && b.back() == '/') b.pop_back();
        // A configured source replaces the built-in addresses completely, with no fallback to
        // them. Its trailing slashes are dropped first, so "depot//" gives "depot/" followed by
        // the package name.
        return {b + "/" + info.paquet};
    }
    std::vector<std::string> a{urlAmontDuPaquet(info)};
    // Packages with an asset number get a second address, placed after the one by name.
    if (const Actif* actif = actifDuPaquet(info.paquet)) a.push_back(std::string(ARL_URL_ACTIFS_AMONT) + actif->numero);
    return a;
}

std::vector<int> delaisEntreEssaisParDefaut() {
    const std::optional<std::string> v = lireOptionsIA().delaisEssaisMs;
    // Unset and empty differ: without the option these three delays apply, while an option set to
    // an empty text gives an empty list.
    if (!v) return {2000, 8000, 30000};
    std::vector<int> d;
    std::string item;
    std::istringstream in(*v);
    while (std::getline(in, item, ',')) {
        if (item.empty()) continue;
        const int ms = std::atoi(item.c_str());
        // Text that is not a number and negative values become 0, a delay of nothing, but still
        // take a place in the list; empty items do not. "500,,abc,-3" gives 500, 0, 0.
        d.push_back(ms > 0 ? ms : 0);
    }
    return d;
}

int64_t tailleAnnonceeDuPaquet(const std::string& paquet) {
    for (const TailleAnnoncee& t : kTailles)
        if (paquet == t.paquet) return t.octets;
    return 0;
}

bool poserEmpreintesDeReference(const std::map<std::string, std::string>& parNom) {
    // The digests are prepared on a copy, so a refusal or a failed allocation leaves the live
    // table as it was.
    std::vector<ModelInfo> essai = table();
    if (!appliquerEmpreintes(essai, parNom)) return false;
    std::vector<ModelInfo>& t = table();
    // The copy has the same order, so equal indices are the same model. Only the three digest
    // strings are moved across; replacing the vector instead would invalidate pointers already
    // given out. No lock is taken, so no other thread may be reading the entries meanwhile.
    for (std::size_t k = 0; k < t.size(); ++k) {
        t[k].empreintePaquet = std::move(essai[k].empreintePaquet);
        t[k].empreinteDerivee = std::move(essai[k].empreinteDerivee);
        t[k].empreinteGraphe = std::move(essai[k].empreinteGraphe);
    }
    return true;
}

}  // namespace vantorel::ai
