/*
 * Gathers the PNG resources that develop states point to, colour tables and depth maps, and checks
 * an archived set of them against the states. Preparation collects the references, reads and
 * verifies the files behind them, and stores each distinct content once under a key made of its
 * type and SHA-256. Validation checks the archived files first, then rebuilds the references from
 * the states and compares them one by one with the manifest. Both sides use
 * collectExternalReferences with the earlier states first and the incoming ones after, so the
 * order of the references is part of the format. A failed check throws.
 */
#include "import/lightroom/external_closure.h"

#include <cerrno>
#include <set>
#include <stdexcept>
#include <utility>

#include <sys/stat.h>

#include "catalog/resources/resource_files.h"
#include "import/lightroom/recovery_files.h"

namespace vantorel::lrcat {

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// 2 MiB, used by preparation and validation alike, so both apply the same bound to a resource.
constexpr uint64_t kFeMaxBytes = 2097152;

// One place in the settings that may name a resource. pointer is what an occurrence records, while
// feAt looks up group and member, so the three must agree.
struct FePointeur {
    const char* pointer;
    const char* group;      // first segment
    const char* member;     // second segment
    const char* type;
    const char* format;
};

// The row order decides the order of the occurrences within a state. Validation compares by
// position, so reordering the rows would make it refuse a manifest written with the previous
// order.
const std::vector<FePointeur>& kExternalResourcePointers() {
    static const std::vector<FePointeur> table = {
        {"/filmSim/clut", "filmSim", "clut", "clut", "hald-png-rgb888-v1"},
        {"/flouObjectif/carte", "flouObjectif", "carte", "depth", "depth-png-gray-v1"},
        {"/atmosphere/carte", "atmosphere", "carte", "depth", "depth-png-gray-v1"},
        {"/lumiereProfondeur/carte", "lumiereProfondeur", "carte", "depth", "depth-png-gray-v1"},
    };
    return table;
}

const char* feFormat(const std::string& type) {
    return type == "clut" ? "hald-png-rgb888-v1" : "depth-png-gray-v1";
}

// The member at /group/member of a settings document, or null.
const json* feAt(const json& doc, const char* group, const char* member) {
    // A missing or non-object level gives null instead of throwing. The result points into doc and
    // lasts no longer than it.
    if (!doc.is_object()) return nullptr;
    const auto g = doc.find(group);
    if (g == doc.end() || !g->is_object()) return nullptr;
    const auto m = g->find(member);
    return m == g->end() ? nullptr : &*m;
}

// What was read from one source path, kept so that several references to it share the same bytes
// and hash.
struct FeLu {
    std::string bytes, sha256;
    int64_t size = 0, device = 0;
    uint64_t inode = 0;
};

}  // namespace

bool isSafeRelativePath(const std::string& path) { return resources::isSafeRelativePath(fs::path(path)); }

// Decodes the image just to learn whether it can be decoded; the result is dropped. A type other
// than clut is treated as a depth map.
void checkResourceDecodes(const std::string& type, const std::string& bytes) {
    std::string error;
    const bool ok = type == "clut" ? resources::decodeHald(bytes, &error) != nullptr
                                   : resources::decodeDepth(bytes, &error) != nullptr;
    if (!ok) throw std::runtime_error(error.empty() ? "Ressource externe indécodable" : error);
}

std::vector<json> collectExternalReferences(const std::vector<Catalog::DevelopState>& states, bool incoming) {
    std::vector<json> out;
    std::set<std::pair<std::string, int64_t>> seen;
    for (const auto& s : states) {
        // A state is identified by kind and row together, so a row number may recur under another
        // kind. The test comes before the skip below, so states without references are checked
        // too.
        if (!seen.emplace(s.kind, s.rowId).second) throw std::runtime_error("État de fermeture externe dupliqué");
        if (cannotHoldReferences(s.params)) continue;
        const json doc = parseRecoveryJson(s.params);
        for (const FePointeur& p : kExternalResourcePointers()) {
            // An absent member or an empty string means no resource; a value of another type is an
            // error, not an absence.
            const json* v = feAt(doc, p.group, p.member);
            if (!v) continue;
            if (!v->is_string()) throw std::runtime_error("Pointeur de ressource externe mal formé");
            const std::string value = v->get<std::string>();
            if (value.empty()) continue;
            // Only depth maps carry this fingerprint. For a colour table it stays empty but is
            // still written, so every occurrence has the same fields to compare.
            std::string empreinte;
            if (std::string(p.type) == "depth") {
                if (const json* f = feAt(doc, p.group, "empreinteCarte")) empreinte = f->get<std::string>();
            }
            // paramsSha256 hashes the state's text as stored, which ties the occurrence to those
            // exact settings. The owner is provisional: preparation completes it for a depth map
            // and removes it for a colour table.
            out.push_back({{"scope", s.kind},
                           {"id", s.rowId},
                           {"pointer", p.pointer},
                           {"value", value},
                           {"paramsSha256", resources::sha256(s.params)},
                           {"empreinteCarte", empreinte},
                           {"incoming", incoming},
                           {"owner", {{"photoId", s.photoId}, {"path", s.storedPath}}}});
        }
    }
    return out;
}

namespace {

// The CLUT file of a relative value below the first film-simulation root
// that has it, reached without a link.
fs::path feClutSansLiaison(const std::string& value, const std::vector<fs::path>& roots) {
    if (!isSafeRelativePath(value)) throw std::runtime_error("Identifiant CLUT relatif invalide");
    for (const fs::path& root : roots) {
        const fs::path candidate = root / value;
        struct ::stat st {};
        // lstat does not follow a final link, so a link counts as found and is refused below. The
        // first root holding the name decides; a bad entry there does not fall back to the next
        // root.
        if (::lstat(candidate.c_str(), &st) == 0) {
            struct ::stat rs {};
            if (::lstat(root.c_str(), &rs) != 0 || !S_ISDIR(rs.st_mode))
                throw std::runtime_error("Lien dans la première ressource CLUT");
            // lstat on the whole path still follows links in its directories, so each step is
            // tested: for a/b.png, root/a and then root/a/b.png.
            fs::path at = root;
            for (const auto& part : fs::path(value)) {
                at /= part;
                struct ::stat ps {};
                if (::lstat(at.c_str(), &ps) != 0 || S_ISLNK(ps.st_mode))
                    throw std::runtime_error("Lien dans la première ressource CLUT");
            }
            return candidate;
        }
        // Only "not there" moves on to the next root. With another error, such as a refused
        // permission, the first root might hold the file, and a later one must not answer in its
        // place.
        if (errno != ENOENT && errno != ENOTDIR) throw std::runtime_error("Première racine CLUT inaccessible");
    }
    throw std::runtime_error("CLUT absente des racines effectives explicites");
}

// Proves that a photo's relative stored path, put under the declared root, leads to the path the
// state was resolved to. With root /photos and a stored 2020/a.raf, the path must be
// /photos/2020/a.raf. States without a photo or with an absolute stored path have nothing to
// prove.
void feProuverChemins(const std::vector<Catalog::DevelopState>& before, const std::string& originalRoot) {
    for (const auto& s : before) {
        if (s.photoId < 0 || s.storedPath.empty() || fs::path(s.storedPath).has_root_directory()) continue;
        const fs::path root(originalRoot);
        // The root must be absolute and already normalised: /photos/../x is refused, since its
        // normal form is /x.
        const bool ok = !originalRoot.empty() && root.has_root_directory() &&
                        root.native() == root.lexically_normal().native() && isSafeRelativePath(s.storedPath) &&
                        (root / s.storedPath).lexically_normal() == fs::path(s.path).lexically_normal();
        if (!ok) throw std::runtime_error("Original de la carte modifié ou provenance non prouvée");
    }
}

}  // namespace

ExternalClosure prepareExternalClosure(const std::vector<Catalog::DevelopState>& before,
                                       const std::vector<Catalog::DevelopState>& incoming,
                                       const ResourceClosureOptions& options,
                                       const std::function<bool()>& cancelled) {
    ExternalClosure closure;
    // A copy, because the loop fills in owners that the caller's states lack.
    std::vector<Catalog::DevelopState> entrants = incoming;
    for (auto& e : entrants) {
        // An incoming state without a photo takes the owner of the current state with the same
        // row. If none matches, photoId stays negative, and a depth map named by that state is
        // refused further down.
        if (e.photoId >= 0) continue;
        for (const auto& b : before) {
            if (b.kind == "current" && b.rowId == e.rowId) {
                e.photoId = b.photoId;
                e.storedPath = b.storedPath;
                e.path = b.path;
                break;
            }
        }
    }
    const auto& binding = options.resources;
    uint64_t generation = 0;
    std::string error;
    if (binding) {
        // Noted before any resource is read and compared again after the loop, so a change in
        // between aborts instead of mixing two generations.
        generation = binding->generation();
        if (!binding->validateMetadata(&error)) throw std::runtime_error(error);
    }
    feProuverChemins(before, options.sourceOriginalRoot);

    std::vector<json> refs = collectExternalReferences(before, false);
    for (json& r : collectExternalReferences(entrants, true)) refs.push_back(std::move(r));

    std::map<int64_t, std::string> originals;
    // Built from the earlier states alone; the resolved path is preferred to the stored one.
    for (const auto& s : before)
        if (s.photoId >= 0) originals[s.photoId] = s.path.empty() ? s.storedPath : s.path;

    // entries is keyed by content, lus by source path, empreintesOriginaux by photo path and
    // verifies by the arguments of a binding check. Two paths holding the same bytes thus give one
    // entry and two occurrences.
    std::map<std::string, json> entries;
    std::map<std::string, FeLu> lus;
    std::map<std::string, resources::StableFile> empreintesOriginaux;
    std::set<std::string> verifies;
    for (json& r : refs) {
        if (cancelled && cancelled()) throw std::runtime_error("Fermeture des ressources interrompue");
        const bool clut = r.at("pointer") == "/filmSim/clut";
        const std::string type = clut ? "clut" : "depth";
        const std::string value = r.at("value").get<std::string>();
        const int64_t ownerId = r.at("owner").at("photoId").get<int64_t>();
        const auto orig = originals.find(ownerId);
        const std::string originalPath = orig == originals.end() ? std::string() : orig->second;
        if (binding) {
            // A colour table does not depend on the photo, so its id and path are neutralised in
            // the combination: one table used by 100 photos is checked once, a depth map once per
            // photo.
            const int64_t photoId = clut ? -1 : ownerId;
            const std::string fingerprint = r.at("empreinteCarte").get<std::string>();
            const std::string o = clut ? std::string() : originalPath;
            const std::string combo = type + '\n' + value + '\n' + fingerprint + '\n' + std::to_string(photoId) + '\n' + o;
            if (verifies.insert(combo).second) {
                error.clear();
                const bool ok = clut ? binding->clut(value, &error) != nullptr
                                     : binding->depth(value, fingerprint, photoId, o, &error) != nullptr;
                if (!ok) throw std::runtime_error(error);
            }
        }
        std::string source;
        // With a binding, both types are located through it. Without one, a colour table is
        // searched in the film-simulation roots and a depth map's value is itself the path.
        if (clut && binding) {
            source = binding->resourcePath("clut", value);
            if (source.empty()) throw std::runtime_error("CLUT absente du contexte source");
        } else if (clut) {
            source = feClutSansLiaison(value, options.filmSimRoots).string();
        } else {
            source = binding ? binding->resourcePath("depth", value) : value;
        }
        if (source.empty()) throw std::runtime_error("Carte absente du contexte source");
        auto lu = lus.find(source);
        if (lu == lus.end()) {
            // A source is read once, so all references to it see the same bytes even if the file
            // changes during the loop.
            resources::StableFile f = resources::readStable(source, kFeMaxBytes);
            lu = lus.emplace(source, FeLu{std::move(f.bytes), f.sha256, f.size, f.device, f.inode}).first;
        }
        const FeLu& file = lu->second;
        const std::string key = type + ":" + file.sha256;
        // The bytes just read must be those the binding has committed for this value, not merely a
        // file found at the right place.
        if (binding && binding->committedSha256(type, value) != file.sha256)
            throw std::runtime_error("Ressource restaurée absente ou altérée");
        // Content already in entries was decoded when its entry was made.
        if (!entries.count(key)) checkResourceDecodes(type, file.bytes);
        if (!clut) {
            // The state's own fingerprint of the map must match the bytes; an empty one gives
            // nothing to compare.
            const std::string empreinte = r.at("empreinteCarte").get<std::string>();
            if (!empreinte.empty() && empreinte != resources::fnv64(file.bytes))
                throw std::runtime_error("EmpreinteCarte contradictoire entre les états archivés");
            // A depth map describes one photo, so it cannot be archived without an identified
            // original.
            if (ownerId < 0 || originalPath.empty())
                throw std::runtime_error("Propriétaire photographique de la carte non prouvé");
            // The original is fingerprinted once per path, as several states of a photo may use
            // maps.
            auto fp = empreintesOriginaux.find(originalPath);
            if (fp == empreintesOriginaux.end())
                fp = empreintesOriginaux.emplace(originalPath, resources::fingerprint(originalPath)).first;
            if (binding && binding->committedOwnerSha256(value, ownerId) != fp->second.sha256)
                throw std::runtime_error("Original de la carte modifié ou provenance non prouvée");
            // Records which original the map went with at capture time. Validation compares
            // photoId and path with the states and checks that a hash and a size are present.
            json& owner = r["owner"];
            owner["capturedPath"] = originalPath;
            owner["sha256"] = fp->second.sha256;
            owner["bytes"] = static_cast<uint64_t>(fp->second.size);
            owner["device"] = static_cast<uint64_t>(fp->second.device);
            owner["inode"] = fp->second.inode;
        } else {
            // Validation refuses a colour table that carries an owner.
            r.erase("owner");
        }
        r["key"] = key;
        auto e = entries.find(key);
        if (e == entries.end()) {
            resources::PngInfo info;
            std::string pngError;
            if (!resources::inspectPng(file.bytes, &info, &pngError)) throw std::runtime_error(pngError);
            e = entries.emplace(key, json{{"key", key},
                                          {"type", type},
                                          {"sha256", file.sha256},
                                          {"bytes", static_cast<uint64_t>(file.size)},
                                          {"format", feFormat(type)},
                                          {"file", "external-resources/" + type + "-" + file.sha256 + ".png"},
                                          {"width", info.width},
                                          {"height", info.height},
                                          {"bitDepth", info.bitDepth},
                                          {"colorType", info.colorType},
                                          {"before", false},
                                          {"incoming", false}})
                    .first;
        }
        // Both flags start false and each occurrence raises one of them, so content used on both
        // sides ends with both true. Validation recomputes them from the occurrences.
        e->second[r.at("incoming").get<bool>() ? "incoming" : "before"] = true;
        closure.files[key] = file.bytes;
        closure.occurrences.push_back(std::move(r));
    }
    // The metadata is validated a second time because the loop may have taken long; the generation
    // must still be the one noted at the start.
    if (binding) {
        if (!binding->validateMetadata(&error)) throw std::runtime_error(error);
        if (binding->generation() != generation)
            throw std::runtime_error("Ressource restaurée modifiée, nouvelle préparation requise");
    }
    // The map's order sorts the resources by key, colour tables before depth maps, whatever the
    // order of the references.
    for (auto& [key, entry] : entries) closure.resources.push_back(std::move(entry));
    return closure;
}

// Throws at the first disagreement. out is filled at the very end, after all the checks, so a
// refused archive leaves it untouched; it may be null when the verdict is enough.
void validateExternalClosure(const json& manifest, const std::vector<Catalog::DevelopState>& before,
                             const fs::path& setFolder, ExternalClosure* out) {
    std::map<std::string, json> entries;
    std::map<std::string, std::string> bytesByKey;
    for (const json& e : manifest.at("externalResources")) {
        const std::string key = e.at("key").get<std::string>();
        const std::string type = e.at("type").get<std::string>();
        const std::string sha = e.at("sha256").get<std::string>();
        const std::string file = e.at("file").get<std::string>();
        // Key and file name both derive from type and hash, so they are recomputed rather than
        // accepted: clut with hash H must have the key clut:H and the file
        // external-resources/clut-H.png. A repeated key is refused.
        if ((type != "clut" && type != "depth") || sha.size() != 64 || key != type + ":" + sha ||
            !isSafeRelativePath(file) || file != "external-resources/" + type + "-" + sha + ".png" || entries.count(key))
            throw std::runtime_error("Contenu externe d'archive invalide ou dupliqué");
        resources::StableFile f = resources::readRelative(setFolder, file, kFeMaxBytes);
        // The hash and size come from the bytes read. The comparison is between JSON values, so a
        // size written as a string does not match.
        if (f.sha256 != sha || e.at("bytes") != json(static_cast<uint64_t>(f.size)))
            throw std::runtime_error("Empreinte de ressource externe différente");
        checkResourceDecodes(type, f.bytes);
        resources::PngInfo info;
        // The dimensions and pixel layout are read from the PNG again, so an entry cannot describe
        // another image than its file holds.
        if (!resources::inspectPng(f.bytes, &info, nullptr) || e.at("width") != json(info.width) ||
            e.at("height") != json(info.height) || e.at("bitDepth") != json(info.bitDepth) ||
            e.at("colorType") != json(info.colorType) || e.at("format") != feFormat(type))
            throw std::runtime_error("Métadonnées PNG de fermeture incohérentes");
        entries.emplace(key, e);
        bytesByKey.emplace(key, std::move(f.bytes));
    }

    std::vector<Catalog::DevelopState> entrants;
    std::set<int64_t> ids;
    for (const json& s : manifest.at("incomingStates")) {
        bool ok = s.is_object() && s.contains("id") && s.at("id").is_number_integer() && s.contains("json") &&
                  s.at("json").is_string() && s.value("scope", json()) == "incoming";
        const int64_t id = ok ? s.at("id").get<int64_t>() : -1;
        // The order of the tests matters: a malformed state has id -1 and stops at id >= 0, before
        // its id is inserted or its json member read. A repeated id fails at the insertion.
        ok = ok && id >= 0 && ids.insert(id).second && s.contains("paramsSha256") &&
             s.at("paramsSha256") == resources::sha256(s.at("json").get<std::string>());
        if (!ok) throw std::runtime_error("État entrant externe invalide");
        Catalog::DevelopState st;
        st.kind = "incoming";
        st.rowId = id;
        st.params = s.at("json").get<std::string>();
        // The owner is borrowed from the current state with the same row, as in preparation. path
        // is not needed, since an occurrence records storedPath.
        for (const auto& b : before) {
            if (b.kind == "current" && b.rowId == id) {
                st.photoId = b.photoId;
                st.storedPath = b.storedPath;
                break;
            }
        }
        entrants.push_back(std::move(st));
    }
    std::vector<json> expected = collectExternalReferences(before, false);
    for (json& r : collectExternalReferences(entrants, true)) expected.push_back(std::move(r));
    const json& occurrences = manifest.at("occurrences");
    // Equal counts are required first; the loop can then pair both lists by index, and a dropped
    // or added reference is caught here.
    if (!occurrences.is_array() || occurrences.size() != expected.size())
        throw std::runtime_error("Occurrence externe retirée ou ajoutée");

    std::map<std::string, std::pair<bool, bool>> uses;  // key -> (before, incoming)
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Both are copies, because key and owner are removed before the final comparison.
        json o = occurrences.at(i);
        json r = expected[i];
        const auto e = o.is_object() && o.contains("key") && o.at("key").is_string()
                           ? entries.find(o.at("key").get<std::string>())
                           : entries.end();
        if (e == entries.end()) throw std::runtime_error("Occurrence externe sans contenu");
        const bool clut = r.at("pointer") == "/filmSim/clut";
        if (e->second.at("type") != (clut ? "clut" : "depth")) throw std::runtime_error("Type externe incohérent");
        if (clut) {
            if (o.contains("owner")) throw std::runtime_error("Propriétaire inattendu de CLUT");
            r.erase("owner");
        } else {
            const json& ro = r.at("owner");
            // The states give photoId and path but no hash of the original, so those two are
            // compared, while sha256 and bytes are only checked for form: 64 characters and a
            // non-zero number.
            const json oo = o.value("owner", json());
            const bool ok = oo.is_object() && oo.value("photoId", json()) == ro.at("photoId") &&
                            oo.value("path", json()) == ro.at("path") && oo.contains("sha256") &&
                            oo.at("sha256").is_string() && oo.at("sha256").get<std::string>().size() == 64 &&
                            oo.contains("bytes") && oo.at("bytes").is_number() && oo.at("bytes") != json(0);
            if (!ok) throw std::runtime_error("Provenance photographique de carte incohérente");
            const std::string empreinte = r.at("empreinteCarte").get<std::string>();
            // The archived bytes must also match the fingerprint stored in the settings, when
            // there is one.
            if (!empreinte.empty() && empreinte != resources::fnv64(bytesByKey.at(e->first)))
                throw std::runtime_error("EmpreinteCarte d'archive incohérente");
            o.erase("owner");
            r.erase("owner");
        }
        // The key was resolved above and the rebuilt reference has none. What remains must be
        // equal field by field: scope, id, pointer, value, settings hash, map fingerprint and
        // side.
        o.erase("key");
        if (o != r) throw std::runtime_error("Référence externe d'archive différente du SQLite");
        // The first use of a key creates the pair with both sides false; the next line raises the
        // side of this occurrence.
        auto& u = uses[e->first];
        (r.at("incoming").get<bool>() ? u.second : u.first) = true;
    }
    for (const auto& [key, entry] : entries) {
        const auto u = uses.find(key);
        // A resource that no occurrence names is refused, so the archive holds nothing beyond what
        // the states need.
        if (u == uses.end()) throw std::runtime_error("Contenu externe non référencé");
        // Content used by the earlier states alone must say before true and incoming false; an
        // absent flag reads as null and fails.
        if (entry.value("before", json()) != json(u->second.first) ||
            entry.value("incoming", json()) != json(u->second.second))
            throw std::runtime_error("Indicateurs externes de fermeture contradictoires");
    }
    if (out) {
        out->resources = manifest.at("externalResources");
        out->occurrences = occurrences;
        out->files = std::move(bytesByKey);
    }
}

}  // namespace vantorel::lrcat
