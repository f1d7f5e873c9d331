#include "presets/preset_store.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/model/develop_json.h"
#include "presets/bounded_file.h"
#include "presets/utf8_text.h"

namespace vantorel::presets {

namespace fs = std::filesystem;

namespace {

using Json = nlohmann::json;

// Preset files are a few kilobytes, masks included; a larger file is not a
// preset and is never read whole.
constexpr std::uintmax_t kStoreTailleMax = std::uintmax_t(32) << 20;
// The develop text nests a few levels, plus at most 128 for an embedded
// camera rendering; deeper "params" are refused before they are printed
// again (printing recurses).
constexpr std::size_t kStoreProfondeurMax = 256;

const char* const kNomLookHistorique = "Cinematic - Blue and Yellow - Grainy";
const char* const kNomLookArdelune = "Ardelune Edit";

struct CompletionNoirEtBlanc {
    const char* group;
    const char* name;
    bool viderMelange;
    double grainMin;  // 0: none
    bool courbeParDefaut;
};

constexpr CompletionNoirEtBlanc kCompletionsNoirEtBlanc[] = {
    {"Fuji Emulations for Sony", "Acros", false, 0, false},
    {"PRESET PACK 1", "MONOCHROM", false, 0, false},
    {"RNI FILMS 5 BW - Demo", "Ilford Delta 100", true, 0, true},
    {"RNI FILMS 5 BW - Demo (grainy)", "Ilford Delta 100 - grainy", true, 30, false},
};

const std::vector<engine::CurvePoint> kCourbeNoirEtBlanc = {
    {0, 8}, {64, 62}, {128, 130}, {192, 196}, {255, 248}};

struct RenommagePreset {
    const char* ancien;
    const char* affiche;
};

// The numbered names of the earlier creators' packs are not known here; their
// rows are left out.
constexpr RenommagePreset kRenommagesPresets[] = {
    {"Cinematic - Blue and Yellow - Grainy", "Ardelune Edit"},
    {"Flash Editorial", "Flash éditorial"},
    {"Bright Natural", "Naturel lumineux"},
    {"Voile Pastel", "Voile pastel"},
    {"LEICA Q - BASE", "Base Leica Q"},
    {"Nuit Bleutée", "Nuit bleue"},
    {"Nuit Bleutée 2", "Nuit teal chaude"},
    {"Nuit Bleutée 3", "Crépuscule"},
    {"Crepuscule mauve", "Crépuscule mauve"},
    {"Cinéma Doux", "Cinéma doux"},
    {"Dramatic Blockbuster - Blue Yellow", "Blockbuster bleu et jaune"},
    {"Dramatic Blockbuster - Blue Yellow - Grainy", "Blockbuster bleu et jaune (grain)"},
    {"Dreamy - Grainy", "Rêveur"},
    {"Poppin Blue & Red", "Bleu et rouge"},
    {"Doré Argentique", "Doré argentique"},
    {"NB Flash", "Doré contrasté"},
    {"Flash Vintage", "Flash vintage"},
    {"Classic Negative - Grainy", "Négatif classique (grain)"},
    {"Crisp Colors - Grainy", "Couleurs nettes (grain)"},
    {"Aerochrome", "Aérochrome"},
    {"Aerochrome - Grainy", "Aérochrome (grain)"},
    {"Vintage - Green", "Vert vintage"},
    {"Vintage - Green - Grainy", "Vert vintage (grain)"},
    {"IR - Black and White", "Infrarouge"},
    {"N&B Vintage", "Noir et blanc vintage"},
};

void storeAjouterMessage(std::string* erreur, const std::string& message) {
    if (!erreur) return;
    if (!erreur->empty()) *erreur += " ; ";
    *erreur += message;
}

bool storeEchec(std::string* erreur, const std::string& message) {
    if (erreur) *erreur = message;
    return false;
}

enum class LectureStore { Ok, Illisible, TropGrand };

LectureStore storeLireFichier(const fs::path& chemin, std::string& texte) {
    switch (readBoundedFile(chemin, kStoreTailleMax, texte)) {
    case BoundedRead::Ok: return LectureStore::Ok;
    case BoundedRead::Unreadable: return LectureStore::Illisible;
    case BoundedRead::TooLarge: return LectureStore::TropGrand;
    }
    return LectureStore::Illisible;
}

// Presets already read, by file: the store is loaded again and again and a
// large preset costs seconds and much memory to read. A file is the same
// while its device, inode, size and modification and change times are (a
// write through rename is a new inode; any write changes the change time).
struct IdentiteStore {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t taille = 0;
    std::int64_t modifie = 0;
    std::int64_t change = 0;
    bool operator==(const IdentiteStore&) const = default;
};

std::optional<IdentiteStore> storeIdentite(const fs::path& chemin) {
    struct stat st {};
    if (::stat(chemin.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return IdentiteStore{st.st_dev, st.st_ino, st.st_size,
                         std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                         std::int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}

struct CacheStore {
    std::mutex verrou;  // held for a look-up or an insertion, never across a read
    std::unordered_map<std::string, std::pair<IdentiteStore, LightroomPreset>> entrees;
};

CacheStore& cacheStore() {
    static CacheStore cache;
    return cache;
}

constexpr std::size_t kCacheStoreEntreesMax = 4096;

// "name" or "group": missing gives the empty text; another kind throws the
// JSON library's type error (null included).
std::string storeMembreTexte(const Json& objet, const char* cle) {
    const auto it = objet.find(cle);
    if (it == objet.end()) return std::string();
    return it->get<std::string>();
}

bool storeProfondeurAuPlus(const Json& racine, std::size_t maximum) {
    std::vector<std::pair<const Json*, std::size_t>> pile{{&racine, 1}};
    while (!pile.empty()) {
        const auto [noeud, profondeur] = pile.back();
        pile.pop_back();
        if (!noeud->is_structured()) continue;
        if (profondeur > maximum) return false;
        for (const Json& enfant : *noeud) pile.emplace_back(&enfant, profondeur + 1);
    }
    return true;
}

void storeLireListe(const Json& rapport, const char* cle, std::vector<std::string>& liste) {
    const auto it = rapport.find(cle);
    if (it == rapport.end() || !it->is_array()) return;
    for (const Json& e : *it)
        if (e.is_string()) liste.push_back(e.get<std::string>());
}

// Selection shared by loadAll and update: a regular file (a link to one
// counts) whose extension is exactly ".json".
bool storeFichierPreset(const fs::directory_entry& entree) {
    std::error_code ec;
    const bool regulier = entree.is_regular_file(ec);
    if (ec || !regulier) return false;
    return entree.path().extension() == ".json";
}

// Calls visiter on every selected file under root until it returns true.
// False when the walk could not be opened or advanced (*ouverte tells which).
bool storeParcourir(const fs::path& root, bool* ouverte, const std::function<bool(const fs::path&)>& visiter) {
    std::error_code ec;
    fs::recursive_directory_iterator it(root, fs::directory_options::none, ec);
    *ouverte = !ec;
    if (ec) return false;
    for (const fs::recursive_directory_iterator fin; it != fin;) {
        if (storeFichierPreset(*it) && visiter(it->path())) return true;
        it.increment(ec);
        if (ec) return false;
    }
    return true;
}

// The preset file's object; discarded when the settings do not print as JSON.
Json storePresetVersJson(const LightroomPreset& preset) {
    Json params = Json::parse(engine::toJson(preset.params), nullptr, /*allow_exceptions=*/false);
    if (params.is_discarded() || !params.is_object()) return Json(Json::value_t::discarded);
    const auto liste = [](const std::vector<std::string>& textes) {
        Json a = Json::array();
        for (const std::string& t : textes) a.push_back(texteUtf8Valide(t));
        return a;
    };
    Json rapport = Json::object();
    rapport["approximated"] = liste(preset.report.approximated);
    rapport["ignored"] = liste(preset.report.ignored);
    rapport["mapped"] = liste(preset.report.mapped);
    Json objet = Json::object();
    objet["group"] = texteUtf8Valide(preset.group);
    objet["name"] = texteUtf8Valide(preset.name);
    objet["params"] = std::move(params);
    objet["report"] = std::move(rapport);
    return objet;
}

std::string storeTexteFichier(const Json& objet) {
    // Texts are valid UTF-8 by now; replace keeps dump from ever throwing.
    return objet.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::uint64_t storeAleatoire() {
    std::uint64_t v = 0;
    if (::getrandom(&v, sizeof v, GRND_NONBLOCK) == ssize_t(sizeof v)) return v;
    static std::atomic<std::uint64_t> compteur{0};
    const auto t = std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count());
    return t ^ (std::uint64_t(::getpid()) << 32) ^ (compteur.fetch_add(1) * 0x9E3779B97F4A7C15ull) ^
           std::hash<std::thread::id>()(std::this_thread::get_id());
}

bool storeEcrireTout(int fd, const std::string& texte) {
    std::size_t ecrit = 0;
    while (ecrit < texte.size()) {
        const ssize_t n = ::write(fd, texte.data() + ecrit, texte.size() - ecrit);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        ecrit += std::size_t(n);
    }
    return true;
}

enum class TemporaireStore { Ecrit, Impossible, Incomplet };

// A new file of the folder with a name no other writer uses (hidden, ending in
// ".tmp", so never selected as a preset), holding texte and synced to disk.
// A partial file is removed.
TemporaireStore storeEcrireTemporaire(const fs::path& dossier, const std::string& texte, fs::path* temporaire) {
    int fd = -1;
    for (int essai = 0; essai < 64 && fd < 0; ++essai) {
        char nom[48];
        std::snprintf(nom, sizeof nom, ".arl-preset-%016llx.tmp", static_cast<unsigned long long>(storeAleatoire()));
        *temporaire = dossier / nom;
        fd = ::open(temporaire->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0 && errno != EEXIST) return TemporaireStore::Impossible;
    }
    if (fd < 0) return TemporaireStore::Impossible;
    bool ok = storeEcrireTout(fd, texte);
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (!ok) {
        ::unlink(temporaire->c_str());
        return TemporaireStore::Incomplet;
    }
    return TemporaireStore::Ecrit;
}

// After a rename, the folder entry itself must reach the disk. Folders that
// cannot be synced (some file systems) are accepted.
bool storeSynchroniserDossier(const fs::path& dossier) {
    const int fd = ::open(dossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return true;
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
    ::close(fd);
    return ok;
}

// Writes texte to chemin in place of what it held.
bool storeEcrireFichierJson(const fs::path& chemin, const std::string& texte, std::string* erreur) {
    fs::path temporaire;
    switch (storeEcrireTemporaire(chemin.parent_path(), texte, &temporaire)) {
    case TemporaireStore::Impossible: return storeEchec(erreur, "ecriture impossible : " + chemin.string());
    case TemporaireStore::Incomplet: return storeEchec(erreur, "ecriture incomplete : " + chemin.string());
    case TemporaireStore::Ecrit: break;
    }
    if (::rename(temporaire.c_str(), chemin.c_str()) != 0) {
        ::unlink(temporaire.c_str());
        return storeEchec(erreur, "remplacement impossible : " + chemin.string());
    }
    if (!storeSynchroniserDossier(chemin.parent_path()))
        return storeEchec(erreur, "ecriture incomplete : " + chemin.string());
    return true;
}

// A file or folder name of the store: sanitised, then cut at a character
// boundary so that with " (100000).json" it stays within the 255 bytes a
// name may have on the usual file systems. The full name stays inside the
// file; presets cut alike take numbered names as any others do.
constexpr std::size_t kStoreComposantMax = 200;

std::string storeComposant(const std::string& nom) {
    std::string out = PresetStore::sanitizeFileName(nom);
    if (out.size() <= kStoreComposantMax) return out;
    std::size_t fin = kStoreComposantMax;
    while (fin > 0 && (static_cast<unsigned char>(out[fin]) & 0xC0) == 0x80) --fin;  // not inside a character
    out.resize(fin);
    return out;
}

enum class OccupantStore { Libre, MemePreset, Remplacable, Autre, Inaccessible };

// What a candidate file of save holds. A readable preset of another name or
// group, a folder or anything that is not a regular file is kept; a file the
// store cannot read as a preset is replaced, as before.
OccupantStore storeOccupant(const fs::path& chemin, const std::string& nom, const std::string& groupe) {
    struct stat st {};
    if (::lstat(chemin.c_str(), &st) != 0) return errno == ENOENT ? OccupantStore::Libre : OccupantStore::Inaccessible;
    if (::stat(chemin.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return OccupantStore::Autre;
    std::string texte;
    switch (storeLireFichier(chemin, texte)) {
    case LectureStore::TropGrand: return OccupantStore::Autre;
    case LectureStore::Illisible: return OccupantStore::Remplacable;
    case LectureStore::Ok: break;
    }
    try {
        const Json objet = Json::parse(texte, nullptr, /*allow_exceptions=*/false);
        if (!objet.is_object()) return OccupantStore::Remplacable;
        const bool meme = storeMembreTexte(objet, "name") == nom && storeMembreTexte(objet, "group") == groupe;
        return meme ? OccupantStore::MemePreset : OccupantStore::Autre;
    } catch (const std::exception&) {
        return OccupantStore::Remplacable;
    }
}

// The stored name and group of a preset file, when it reads as one.
bool storeNomEtGroupe(const fs::path& chemin, std::string* nom, std::string* groupe) {
    std::string texte;
    if (storeLireFichier(chemin, texte) != LectureStore::Ok) return false;
    try {
        const Json objet = Json::parse(texte, nullptr, /*allow_exceptions=*/false);
        if (!objet.is_object()) return false;
        *nom = storeMembreTexte(objet, "name");
        *groupe = storeMembreTexte(objet, "group");
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

PresetStore::PresetStore(std::filesystem::path root) : root_(std::move(root)) {}

std::string PresetStore::sanitizeFileName(const std::string& name) {
    std::string out = name;
    for (char& c : out) {
        const auto b = static_cast<unsigned char>(c);
        if (c == '\\' || c == '/' || b < 0x20 || b == 0x7F) c = '_';
    }
    if (out.empty()) out = "preset";
    if (out[0] == '.') out[0] = '_';
    return out;
}

std::string PresetStore::canonicalName(const std::string& name) {
    for (const RenommagePreset& r : kRenommagesPresets)
        if (name == r.ancien) return r.affiche;
    return name;
}

bool PresetStore::completerNoirEtBlanc(LightroomPreset* preset) {
    if (!preset) return false;
    bool change = false;
    engine::DevelopParams& p = preset->params;
    if (preset->group == "Noir et blanc" && !p.bwEnabled) {
        p.bwEnabled = true;
        change = true;
    }
    const CompletionNoirEtBlanc* ligne = nullptr;
    for (const CompletionNoirEtBlanc& c : kCompletionsNoirEtBlanc)
        if (preset->group == c.group && preset->name == c.name) {
            ligne = &c;
            break;
        }
    if (!ligne) return change;
    if (!p.bwEnabled) {
        p.bwEnabled = true;
        change = true;
    }
    if (ligne->viderMelange && std::any_of(p.bwMix.begin(), p.bwMix.end(), [](double w) { return w != 0; })) {
        p.bwMix.fill(0);
        change = true;
    }
    if (ligne->grainMin > 0 && p.grain.amount < ligne->grainMin) {
        p.grain.amount = ligne->grainMin;
        change = true;
    }
    if (ligne->courbeParDefaut) {
        const bool identite = p.master.size() == 2 && p.master[0] == engine::CurvePoint{0, 0} &&
                              p.master[1] == engine::CurvePoint{255, 255};
        if (p.master.empty() || identite) {
            p.master = kCourbeNoirEtBlanc;
            change = true;
        }
    }
    return change;
}

bool PresetStore::sansEffet(const LightroomPreset& preset) {
    if (!preset.report.mapped.empty() || preset.report.approximated.empty()) return false;
    static const std::string kDebut = "Look/Name (";
    for (const std::string& a : preset.report.approximated) {
        if (a.compare(0, kDebut.size(), kDebut) != 0) return false;
        if (a.find("non appliqué", kDebut.size()) == std::string::npos) return false;
    }
    if (!preset.params.profilLookId.empty()) return false;
    LightroomPreset copie = preset;
    if (completerNoirEtBlanc(&copie)) return false;
    return !copie.params.bwEnabled;
}

std::vector<LightroomPreset> PresetStore::loadAll(std::string* error) const {
    if (error) error->clear();
    std::vector<LightroomPreset> presets;
    std::error_code ec;
    if (!fs::is_directory(root_, ec)) return presets;

    const auto lireUn = [&](const fs::path& chemin) {
        const std::string f = chemin.filename().string();
        const std::optional<IdentiteStore> avant = storeIdentite(chemin);
        if (avant) {
            CacheStore& cache = cacheStore();
            std::lock_guard verrou(cache.verrou);
            const auto it = cache.entrees.find(chemin.string());
            if (it != cache.entrees.end() && it->second.first == *avant) {
                presets.push_back(it->second.second);
                return false;
            }
        }
        try {
            std::string texte;
            switch (storeLireFichier(chemin, texte)) {
            case LectureStore::Illisible: storeAjouterMessage(error, f + " : JSON illisible"); return false;
            case LectureStore::TropGrand:
                storeAjouterMessage(error, f + " : JSON illisible (plus de 32 Mio)");
                return false;
            case LectureStore::Ok: break;
            }
            const Json objet = Json::parse(texte, nullptr, /*allow_exceptions=*/false);
            if (!objet.is_object()) {
                storeAjouterMessage(error, f + " : JSON illisible");
                return false;
            }
            LightroomPreset preset;
            preset.name = storeMembreTexte(objet, "name");
            preset.group = storeMembreTexte(objet, "group");
            const auto params = objet.find("params");
            std::string message;
            bool lu = false;
            if (params != objet.end()) {
                if (!storeProfondeurAuPlus(*params, kStoreProfondeurMax))
                    message = "parametres de developpement illisibles : imbrication trop profonde";
                else
                    lu = engine::fromJson(params->dump(-1, ' ', false, Json::error_handler_t::replace),
                                          &preset.params, &message);
            }
            if (!lu) {
                storeAjouterMessage(error, f + " : parametres invalides (" + message + ")");
                return false;
            }
            const auto rapport = objet.find("report");
            if (rapport != objet.end() && rapport->is_object()) {
                storeLireListe(*rapport, "mapped", preset.report.mapped);
                storeLireListe(*rapport, "approximated", preset.report.approximated);
                storeLireListe(*rapport, "ignored", preset.report.ignored);
            }
            if (avant && storeIdentite(chemin) == avant) {  // unchanged while it was read
                CacheStore& cache = cacheStore();
                std::lock_guard verrou(cache.verrou);
                if (cache.entrees.size() >= kCacheStoreEntreesMax) cache.entrees.clear();
                cache.entrees.insert_or_assign(chemin.string(), std::make_pair(*avant, preset));
            }
            presets.push_back(std::move(preset));
        } catch (const std::exception& e) {
            storeAjouterMessage(error, f + " : " + e.what());
        }
        return false;
    };

    bool ouverte = false;
    if (!storeParcourir(root_, &ouverte, lireUn)) {
        storeAjouterMessage(error, (ouverte ? "parcours interrompu : " : "lecture du dossier impossible : ") +
                                       root_.string());
    }

    const bool aArdelune = std::any_of(presets.begin(), presets.end(),
                                       [](const LightroomPreset& p) { return p.name == kNomLookArdelune; });
    if (aArdelune)
        std::erase_if(presets, [](const LightroomPreset& p) { return p.name == kNomLookHistorique; });
    for (LightroomPreset& p : presets) {
        if (p.name == kNomLookHistorique) p.name = kNomLookArdelune;
        if (p.name == kNomLookArdelune) p.group = "Looks";
        completerNoirEtBlanc(&p);
    }
    std::sort(presets.begin(), presets.end(), [](const LightroomPreset& a, const LightroomPreset& b) {
        if (a.group != b.group) return a.group < b.group;
        return a.name < b.name;
    });
    return presets;
}

bool PresetStore::save(const LightroomPreset& preset, std::string* error) const {
    try {
        const Json objet = storePresetVersJson(preset);
        if (objet.is_discarded()) return storeEchec(error, "serialisation des parametres invalide");
        const std::string texte = storeTexteFichier(objet);
        const std::string nom = objet["name"].get<std::string>();
        const std::string groupe = objet["group"].get<std::string>();

        const fs::path dossier = preset.group.empty() ? root_ : root_ / storeComposant(preset.group);
        // The folders this save creates, deepest first: removed again (when
        // still empty) if the save fails, so that a failure leaves nothing.
        std::vector<fs::path> crees;
        std::error_code ec;
        for (fs::path d = dossier; !d.empty() && !fs::exists(d, ec); d = d.parent_path()) {
            crees.push_back(d);
            if (d == d.parent_path()) break;
        }
        struct Nettoyage {
            const std::vector<fs::path>& dossiers;
            bool garder = false;
            ~Nettoyage() {
                if (garder) return;
                for (const fs::path& d : dossiers) ::rmdir(d.c_str());
            }
        } nettoyage{crees};
        fs::create_directories(dossier, ec);
        if (ec || !fs::is_directory(dossier, ec))
            return storeEchec(error, "creation du dossier impossible : " + dossier.string());

        const std::string base = storeComposant(preset.name);
        const fs::path premier = dossier / (base + ".json");
        fs::path temporaire;
        switch (storeEcrireTemporaire(dossier, texte, &temporaire)) {
        case TemporaireStore::Impossible: return storeEchec(error, "ecriture impossible : " + premier.string());
        case TemporaireStore::Incomplet: return storeEchec(error, "ecriture incomplete : " + premier.string());
        case TemporaireStore::Ecrit: break;
        }

        // A name is claimed without replacing (renameat2 RENAME_NOREPLACE), so
        // two writers racing for a free name cannot overwrite each other.
        int k = 1;
        for (int essais = 0; essais < 100000 && k <= 100000; ++essais) {
            const fs::path cible = k == 1 ? premier : dossier / (base + " (" + std::to_string(k) + ").json");
            const OccupantStore occupant = storeOccupant(cible, nom, groupe);
            if (occupant == OccupantStore::Inaccessible) {  // a name too long, a folder denied...
                ::unlink(temporaire.c_str());
                return storeEchec(error, "ecriture impossible : " + cible.string());
            }
            if (occupant == OccupantStore::Autre) {
                ++k;
                continue;
            }
            int rc = 0;
            if (occupant == OccupantStore::Libre) {
                rc = ::renameat2(AT_FDCWD, temporaire.c_str(), AT_FDCWD, cible.c_str(), RENAME_NOREPLACE);
                if (rc != 0 && errno == EEXIST) continue;  // taken meanwhile: look again
                if (rc != 0 && (errno == EINVAL || errno == ENOSYS))
                    rc = ::rename(temporaire.c_str(), cible.c_str());  // file system without the flag
            } else {
                rc = ::rename(temporaire.c_str(), cible.c_str());
            }
            if (rc != 0) {
                ::unlink(temporaire.c_str());
                return storeEchec(error, "remplacement impossible : " + cible.string());
            }
            nettoyage.garder = true;  // the preset is in place
            if (!storeSynchroniserDossier(dossier))
                return storeEchec(error, "ecriture incomplete : " + cible.string());
            return true;
        }
        ::unlink(temporaire.c_str());
        return storeEchec(error, "ecriture impossible : " + premier.string());
    } catch (const std::exception&) {
        return storeEchec(error, "ecriture impossible : " + root_.string());
    }
}

bool PresetStore::update(const LightroomPreset& preset, std::string* error) const {
    try {
        const Json objet = storePresetVersJson(preset);
        if (objet.is_discarded()) return storeEchec(error, "serialisation des parametres invalide");
        std::error_code ec;
        if (!fs::is_directory(root_, ec)) return save(preset, error);
        const std::string nom = objet["name"].get<std::string>();
        const std::string groupe = objet["group"].get<std::string>();

        fs::path trouve;
        bool ouverte = false;
        storeParcourir(root_, &ouverte, [&](const fs::path& chemin) {
            std::string n, g;
            if (!storeNomEtGroupe(chemin, &n, &g) || n != nom || g != groupe) return false;
            trouve = chemin;
            return true;
        });
        if (trouve.empty()) return save(preset, error);
        return storeEcrireFichierJson(trouve, storeTexteFichier(objet), error);
    } catch (const std::exception&) {
        return storeEchec(error, "ecriture impossible : " + root_.string());
    }
}

}  // namespace vantorel::presets
