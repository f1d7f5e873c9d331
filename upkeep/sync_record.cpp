/*
 * Turns a machine's record into JSON text and back, and holds the field tables that both
 * directions share. Writing appends the bytes by hand in one fixed layout. Reading first tries a
 * parser that accepts only that layout; when it refuses, the same text is read again from the
 * start by an event handler behind the JSON library, which takes other member orders and spacing.
 * Both readers fill a record of their own and move it to the caller only on success. A change to
 * the written layout has to be made in the direct reader too, or files written here fall through
 * to the general one.
 */
#include "upkeep/sync_record.h"

#include "upkeep/json_compact.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <limits>

namespace vantorel::sync {

namespace {

using nlohmann::json;

// Indexed by the numeric value of Field, so the order has to follow the enumeration. These texts
// are also the member names in the files: renaming one makes the readers pass over that field in
// files already written.
constexpr const char* kFieldNames[] = {"rating",  "flag",      "colorLabel", "title",        "caption",
                                       "creator", "copyright", "keywords",   "developParams"};

bool validUtf8(const std::string& s) { return isWellFormedUtf8(s); }

// The JSON library's string form (no ASCII escaping of other characters);
// a text that is not valid UTF-8 is written as the library writes it with
// U+FFFD in place of the bad bytes.
void appendString(std::string& out, const std::string& s) {
    // The library's dump brings its own quotes, hence the return before the ones added below.
    if (!validUtf8(s)) {
        out += json(s).dump(-1, ' ', false, json::error_handler_t::replace);
        return;
    }
    out += '"';
    static constexpr char kHex[] = "0123456789abcdef";
    const char* p = s.data();
    const char* const end = p + s.size();
    while (p != end) {
        // The run of bytes written as they stand, then one escaped byte.
        const char* run = p;
        while (p != end) {
            const auto c = static_cast<unsigned char>(*p);
            // The unsigned type matters: as a signed char, a UTF-8 byte such as 0xC3 would be
            // negative and pass for a control character.
            if (c == '"' || c == '\\' || c <= 0x1F) break;
            ++p;
        }
        out.append(run, std::size_t(p - run));
        if (p == end) break;
        const auto c = static_cast<unsigned char>(*p++);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                out += "\\u00";
                out += kHex[c >> 4];
                out += kHex[c & 0xF];
        }
    }
    out += '"';
}

void indent(std::string& out, int level) { out.append(std::size_t(level) * 2, ' '); }

void member(std::string& out, int level, const char* name) {
    indent(out, level);
    out += '"';
    out += name;
    out += "\": ";
}

// The nine fields in the byte order of their names.
const std::vector<Field>& fieldsByName() {
    static const std::vector<Field> order = [] {
        std::vector<Field> fields(kAllFields());
        std::sort(fields.begin(), fields.end(),
                  [](Field a, Field b) { return std::string_view(kFieldNames[int(a)]) < kFieldNames[int(b)]; });
        return fields;
    }();
    return order;
}

// Always returns false, so that a reader can set the message (when the caller wants one) and fail
// in a single statement.
bool echecLecture(std::string* error) {
    if (error) *error = kUnreadableSyncFile;
    return false;
}

}  // namespace

const std::vector<Field>& kAllFields() {
    static const std::vector<Field> fields = {Field::Rating,  Field::Flag,      Field::ColorLabel,
                                              Field::Title,   Field::Caption,   Field::Creator,
                                              Field::Copyright, Field::Keywords, Field::DevelopParams};
    return fields;
}

std::string fieldName(Field field) {
    const auto i = static_cast<std::int32_t>(field);
    // The enumeration has a fixed 32-bit base and can hold numbers outside the nine; the check
    // keeps them from indexing past the table.
    if (i < 0 || i > 8) return {};
    return kFieldNames[i];
}

bool fieldFromName(const std::string& name, Field* out) {
    for (std::int32_t i = 0; i <= 8; ++i)
        if (name == kFieldNames[i]) {
            if (out) *out = static_cast<Field>(i);
            return true;
        }
    return false;
}

const std::string& fieldDefault(Field field) {
    // Static because the function returns references: they stay valid after the call.
    static const std::string zero = "0", empty, array = "[]", object = "{}";
    switch (field) {
        case Field::Rating:
        case Field::Flag: return zero;
        case Field::Keywords: return array;
        case Field::DevelopParams: return object;
        default: return empty;
    }
}

std::string stableKey(const std::string& fileName, std::int64_t fileSize, const std::string& capturedAt) {
    std::string key;
    // 22 is the two separators plus the 20 characters of the longest 64-bit number, the minimum
    // with its sign. A file a.jpg of size 10 without a capture time gives "a.jpg|10|".
    key.reserve(fileName.size() + capturedAt.size() + 22);
    key += fileName;
    key += '|';
    key += std::to_string(fileSize);
    key += '|';
    key += capturedAt;
    return key;
}

std::string MachineDelta::toJson() const {
    // Written directly rather than through a document: a machine file of a
    // large catalogue is hundreds of megabytes. The bytes are those of the
    // JSON library's dump with an indentation of 2 (the tests compare them).
    std::string out;
    // The layout's bytes counted over: a text that outgrows its buffer is
    // copied into one twice as large, and the two together are the write's
    // peak; room reserved and never written costs no memory.
    std::size_t guess = 256 + machineId.size() + updatedAt.size();
    for (const auto& [key, photo] : photos) {
        guess += key.size() + photo.fileName.size() + photo.capturedAt.size() + 256;
        // Only an estimate: escapes are not counted, while values without a stamp are, although
        // they are not written. A wrong guess costs a reallocation or spare room, never a wrong
        // text.
        for (const auto& [f, value] : photo.fields) guess += value.v.size() + value.t.size() + 128;
    }
    out.reserve(guess);
    out += "{\n";
    member(out, 1, "machineId");
    appendString(out, machineId);
    out += ",\n";
    member(out, 1, "photos");
    // An empty map is written as {} on one line, a form the direct reader tests for separately.
    if (photos.empty()) {
        out += "{}";
    } else {
        out += "{\n";
        bool firstPhoto = true;
        // The map yields its keys in byte order, which the direct reader relies on when it checks
        // that each key is greater than the one before.
        for (const auto& [key, photo] : photos) {
            if (!firstPhoto) out += ",\n";
            firstPhoto = false;
            indent(out, 2);
            appendString(out, key);
            out += ": {\n";
            member(out, 3, "capturedAt");
            appendString(out, photo.capturedAt);
            out += ",\n";
            member(out, 3, "fields");
            // Field names in byte order, not in enumeration order.
            std::vector<std::pair<const char*, const FieldValue*>> sorted;
            for (const Field f : fieldsByName()) {
                const auto it = photo.fields.find(f);
                // A value without a stamp is left out, so it does not come back when the text is
                // read. If none of a photo's values is stamped, its fields member becomes {}.
                if (it != photo.fields.end() && !it->second.t.empty()) sorted.emplace_back(kFieldNames[int(f)], &it->second);
            }
            if (sorted.empty()) {
                out += "{}";
            } else {
                out += "{\n";
                bool firstField = true;
                for (const auto& [name, value] : sorted) {
                    if (!firstField) out += ",\n";
                    firstField = false;
                    indent(out, 4);
                    out += '"';
                    out += name;
                    out += '"';
                    out += ": {\n";
                    member(out, 5, "t");
                    appendString(out, value->t);
                    out += ",\n";
                    member(out, 5, "v");
                    appendString(out, value->v);
                    out += '\n';
                    indent(out, 4);
                    out += '}';
                }
                out += '\n';
                indent(out, 3);
                out += '}';
            }
            out += ",\n";
            member(out, 3, "fileName");
            appendString(out, photo.fileName);
            out += ",\n";
            member(out, 3, "fileSize");
            out += std::to_string(photo.fileSize);
            out += '\n';
            indent(out, 2);
            out += '}';
        }
        out += '\n';
        indent(out, 1);
        out += '}';
    }
    out += ",\n";
    member(out, 1, "schema");
    out += std::to_string(schema);
    out += ",\n";
    member(out, 1, "updatedAt");
    appendString(out, updatedAt);
    // The text stops at this brace; the direct reader expects nothing after it, not even a line
    // break.
    out += "\n}";
    return out;
}

namespace {

// Reads a machine file as a stream of parse events, without building the
// document (a machine file of a large catalogue is hundreds of megabytes).
// The result is that of the document's reading: for a member given twice
// the last one counts, a member of another type than the one read makes
// the file unreadable, everything else unknown is passed over.
class LecteurMachine {
public:
    using json = nlohmann::json;
    // Filled while the events arrive, so it may hold partial or refused content; it is to be used
    // only once valide() has returned true.
    MachineDelta lu;

    // Judged at the end rather than at the first bad member, because a later member of the same
    // name replaces an earlier one and its verdict. With "schema": "x" followed by "schema": 1 the
    // text is valid. termine_ also requires that the root object was closed.
    bool valide() const {
        if (schemaMauvais_ || idMauvais_ || dateMauvaise_) return false;
        for (const auto& [cle, mauvaise] : photosMauvaises_)
            if (mauvaise) return false;
        return termine_;
    }

    bool null() { return scalaire(Genre::Autre); }
    // Booleans count as integers: "schema": true reads as 1.
    bool boolean(bool v) { return entier(v ? 1 : 0, true); }
    bool number_integer(json::number_integer_t v) { return entier(v, true); }
    bool number_unsigned(json::number_unsigned_t v) {
        // A number above the signed 64-bit maximum is marked invalid, and its converted value is
        // then ignored by the members that read an integer.
        return entier(std::int64_t(v), v <= std::uint64_t(std::numeric_limits<std::int64_t>::max()));
    }
    bool number_float(json::number_float_t v, const json::string_t&) {
        // A fraction is cut toward zero, 1.9 to 1 and -1.9 to -1. The limits lie just inside the
        // 64-bit range (about 9.22e18), so the cast below is defined; infinities and NaN fail the
        // test.
        const double d = std::trunc(v);
        const bool ok = std::isfinite(d) && d >= -9.2e18 && d <= 9.2e18;
        return entier(ok ? std::int64_t(d) : 0, ok);
    }
    bool string(json::string_t& v) {
        // Borrowed from the parser for the length of this call; prendreTexte may move the text out
        // of it. The pointer is cleared afterwards so that no later event can use it.
        texte_ = &v;
        const bool r = scalaire(Genre::Texte);
        texte_ = nullptr;
        return r;
    }
    bool binary(json::binary_t&) { return scalaire(Genre::Autre); }
    bool key(json::string_t& k) {
        // Names inside a passed-over container are dropped. Otherwise cle_ names the member that
        // the next value event belongs to.
        if (sauter_ == 0) cle_ = std::move(k);
        return true;
    }
    bool start_object(std::size_t) { return ouvrir(true); }
    bool start_array(std::size_t) { return ouvrir(false); }
    bool end_array() {
        // No check is needed: ouvrir never enters an array, so an array that ends was counted in
        // sauter_ when it began.
        --sauter_;
        return true;
    }
    bool end_object() {
        if (sauter_ > 0) {
            --sauter_;
            return true;
        }
        const Lieu fini = pile_.back();
        pile_.pop_back();
        switch (fini) {
            case Lieu::Entree: {
                // The verdict is stored per field, and a faulty entry later condemns its whole
                // photo. An entry with no stamp is no fault: it is dropped, matching the writer,
                // which never emits one. A missing v reads as an empty text.
                const bool mauvaise = vMauvais_ || tMauvais_;
                champsMauvais_[champ_] = mauvaise;
                if (!mauvaise && !entree_.t.empty())
                    photo_.fields[champ_] = std::move(entree_);
                else
                    photo_.fields.erase(champ_);
                break;
            }
            case Lieu::Photo: {
                // Members that are absent keep their defaults and raise no flag; only a wrong type
                // does. The photo is stored under the key given in the file, which is not compared
                // with its name, size and capture time. A faulty photo is stored as well, but its
                // mark makes valide() refuse the record.
                bool mauvaise = nomMauvais_ || tailleMauvaise_ || priseMauvaise_;
                for (const auto& [f, m] : champsMauvais_) mauvaise |= m;
                photosMauvaises_[clePhoto_] = mauvaise;
                lu.photos.insert_or_assign(clePhoto_, std::move(photo_));
                break;
            }
            case Lieu::Racine: termine_ = true; break;
            // The photos and fields objects need no work on closing, since their contents were
            // stored as each inner object ended.
            default: break;
        }
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    // The places nest in exactly this order, each entered only from the one before it, so pile_
    // never holds more than five however deep the text goes. Deeper or unknown containers are
    // counted by sauter_ instead.
    enum class Lieu { Racine, Photos, Photo, Champs, Entree };
    enum class Genre { Texte, Entier, Autre };

    bool entier(std::int64_t v, bool ok) {
        entier_ = v;
        entierValide_ = ok;
        return scalaire(Genre::Entier);
    }

    // A value that is not a container, for the member named cle_.
    bool scalaire(Genre genre) {
        // Inside a passed-over container values are ignored; returning true keeps the parser
        // going.
        if (sauter_ > 0) return true;
        if (pile_.empty()) return false;  // a top-level value that is not an object
        switch (pile_.back()) {
            case Lieu::Racine:
                if (cle_ == "schema") {
                    // Assigned, not accumulated, so the last schema member decides. A value such
                    // as 3000000000 is refused here rather than cut down to 32 bits.
                    schemaMauvais_ = genre != Genre::Entier || !entierValide_ ||
                                     entier_ < std::numeric_limits<std::int32_t>::min() ||
                                     entier_ > std::numeric_limits<std::int32_t>::max();
                    if (!schemaMauvais_) lu.schema = std::int32_t(entier_);
                } else if (cle_ == "machineId") {
                    idMauvais_ = !prendreTexte(genre, &lu.machineId);
                } else if (cle_ == "updatedAt") {
                    dateMauvaise_ = !prendreTexte(genre, &lu.updatedAt);
                } else if (cle_ == "photos") {
                    // A photos member that is not an object removes the photos read so far and
                    // raises no flag: the record then lists none.
                    viderPhotos();
                }
                break;
            case Lieu::Photos:
                // A plain value in place of a photo cancels an earlier photo of the same key,
                // together with its fault mark.
                lu.photos.erase(cle_);
                photosMauvaises_.erase(cle_);
                break;
            case Lieu::Photo:
                if (cle_ == "fileName") {
                    nomMauvais_ = !prendreTexte(genre, &photo_.fileName);
                } else if (cle_ == "capturedAt") {
                    priseMauvaise_ = !prendreTexte(genre, &photo_.capturedAt);
                } else if (cle_ == "fileSize") {
                    tailleMauvaise_ = genre != Genre::Entier || !entierValide_;
                    if (!tailleMauvaise_) photo_.fileSize = entier_;
                } else if (cle_ == "fields") {
                    photo_.fields.clear();
                    champsMauvais_.clear();
                }
                break;
            case Lieu::Champs: {
                Field f;
                // f is set only when the name is known; other names are skipped without touching
                // the photo.
                if (fieldFromName(cle_, &f)) {
                    photo_.fields.erase(f);
                    champsMauvais_.erase(f);
                }
                break;
            }
            case Lieu::Entree:
                if (cle_ == "v") vMauvais_ = !prendreTexte(genre, &entree_.v);
                if (cle_ == "t") tMauvais_ = !prendreTexte(genre, &entree_.t);
                break;
        }
        return true;
    }

    // On another type the target keeps its content and the caller raises its flag. The text is
    // moved rather than copied, which counts for long values such as develop settings.
    bool prendreTexte(Genre genre, std::string* dans) {
        if (genre != Genre::Texte) return false;
        *dans = std::move(*texte_);
        return true;
    }

    void viderPhotos() {
        lu.photos.clear();
        photosMauvaises_.clear();
    }

    // An object or an array: entered when it is one the format reads,
    // otherwise passed over whole.
    bool ouvrir(bool objet) {
        if (sauter_ > 0) {
            // Every container opened while skipping adds one and its end takes one away: for [[1]]
            // the depth goes 1, 2, 1, 0, and reading resumes at 0.
            ++sauter_;
            return true;
        }
        if (pile_.empty()) {
            if (!objet || termine_) return false;
            pile_.push_back(Lieu::Racine);
            return true;
        }
        bool entrer = false;
        switch (pile_.back()) {
            case Lieu::Racine:
                if (cle_ == "photos") {
                    viderPhotos();
                    entrer = objet;
                    if (entrer) pile_.push_back(Lieu::Photos);
                } else if (cle_ == "schema") {
                    // A container where a number or text belongs is a type fault. It is still
                    // passed over whole, because a later member of the same name can replace it.
                    schemaMauvais_ = true;
                } else if (cle_ == "machineId") {
                    idMauvais_ = true;
                } else if (cle_ == "updatedAt") {
                    dateMauvaise_ = true;
                }
                break;
            case Lieu::Photos:
                lu.photos.erase(cle_);
                photosMauvaises_.erase(cle_);
                if (objet) {
                    entrer = true;
                    clePhoto_ = cle_;
                    // All the working state of a photo starts afresh here; otherwise the fields or
                    // faults of the previous photo would leak into this one.
                    photo_ = PhotoDelta();
                    champsMauvais_.clear();
                    nomMauvais_ = tailleMauvaise_ = priseMauvaise_ = false;
                    pile_.push_back(Lieu::Photo);
                }
                break;
            case Lieu::Photo:
                if (cle_ == "fields") {
                    // A second fields member replaces the first as a whole; the two are not
                    // merged.
                    photo_.fields.clear();
                    champsMauvais_.clear();
                    entrer = objet;
                    if (entrer) pile_.push_back(Lieu::Champs);
                } else if (cle_ == "fileName") {
                    nomMauvais_ = true;
                } else if (cle_ == "capturedAt") {
                    priseMauvaise_ = true;
                } else if (cle_ == "fileSize") {
                    tailleMauvaise_ = true;
                }
                break;
            case Lieu::Champs:
                // On a known name this sets champ_, the slot that end_object fills later. On an
                // unknown one champ_ keeps its old value, which does no harm because the object is
                // then skipped.
                if (fieldFromName(cle_, &champ_)) {
                    photo_.fields.erase(champ_);
                    champsMauvais_.erase(champ_);
                    if (objet) {
                        entrer = true;
                        entree_ = FieldValue();
                        vMauvais_ = tMauvais_ = false;
                        pile_.push_back(Lieu::Entree);
                    }
                }
                break;
            case Lieu::Entree:
                if (cle_ == "v") vMauvais_ = true;
                if (cle_ == "t") tMauvais_ = true;
                break;
        }
        // Whatever was not entered is skipped from here, arrays included. Without this, its inner
        // events would be taken for members of the current place.
        if (!entrer) sauter_ = 1;
        return true;
    }

    std::vector<Lieu> pile_;
    int sauter_ = 0;  // depth inside a container passed over
    std::string cle_;
    json::string_t* texte_ = nullptr;
    std::int64_t entier_ = 0;
    bool entierValide_ = false;
    bool termine_ = false;
    bool schemaMauvais_ = false, idMauvais_ = false, dateMauvaise_ = false;
    // For each key, whether the photo last read under it was faulty. champsMauvais_ does the same
    // for the fields of the photo being read.
    std::map<std::string, bool> photosMauvaises_;
    std::string clePhoto_;
    PhotoDelta photo_;
    bool nomMauvais_ = false, tailleMauvaise_ = false, priseMauvaise_ = false;
    std::map<Field, bool> champsMauvais_;
    Field champ_ = Field::Rating;
    FieldValue entree_;
    bool vMauvais_ = false, tMauvais_ = false;
};

// The text as toJson writes it, read without the general parser: the fixed
// member order and layout, photo keys and field names in strictly
// ascending order, plain strings and integers. Anything else (another
// layout, an escape other than the writer's, a number of another form)
// gives false and the general reader takes the text.
class LectureDirecte {
public:
    // Keeps pointers into the caller's text, which has to outlive the reader.
    explicit LectureDirecte(const std::string& text) : p_(text.data()), fin_(text.data() + text.size()) {}

    bool lire(MachineDelta* out) {
        MachineDelta lu;
        if (!mot("{\n  \"machineId\": ") || !texte(&lu.machineId) || !mot(",\n  \"photos\": {")) return false;
        // The opening brace is already consumed, so a closing brace right here means that there
        // are no photos.
        if (!mot("}")) {
            const std::string* precedente = nullptr;
            for (bool premiere = true;; premiere = false) {
                if (!mot(premiere ? "\n    " : ",\n    ")) return false;
                std::string cle;
                PhotoDelta photo;
                if (!texte(&cle) || !mot(": {\n      \"capturedAt\": ") || !texte(&photo.capturedAt) ||
                    !mot(",\n      \"fields\": {"))
                    return false;
                if (!champs(&photo)) return false;
                if (!mot(",\n      \"fileName\": ") || !texte(&photo.fileName) || !mot(",\n      \"fileSize\": ") ||
                    !entier(&photo.fileSize, 18) || !mot("\n    }"))
                    return false;
                // Strict order also refuses repeated keys, leaving the last-one-counts rule to the
                // general reader. It makes the end of the map the right hint as well, so each
                // insertion below takes constant time.
                if (precedente != nullptr && !(*precedente < cle)) return false;
                // Points at the key inside the map's node, which later insertions do not move; the
                // local cle has been moved from.
                precedente = &lu.photos.emplace_hint(lu.photos.end(), std::move(cle), std::move(photo))->first;
                if (mot("\n  }")) break;
            }
        }
        std::int64_t schema = 0;
        if (!mot(",\n  \"schema\": ") || !entier(&schema, 9) || !mot(",\n  \"updatedAt\": ") ||
            !texte(&lu.updatedAt) || !mot("\n}") || p_ != fin_)
            return false;
        // At most nine digits were accepted, so the cast loses nothing: 999999999 is below the
        // 32-bit maximum of 2147483647. A longer schema number goes to the general reader.
        lu.schema = std::int32_t(schema);
        if (out) *out = std::move(lu);
        return true;
    }

private:
    // Called just after the opening brace of fields and consumes up to its closing one. An empty
    // stamp makes it refuse, since the writer emits none; the general reader would drop that entry
    // and carry on.
    bool champs(PhotoDelta* photo) {
        if (mot("}")) return true;
        std::string precedent;
        for (bool premier = true;; premier = false) {
            if (!mot(premier ? "\n        " : ",\n        ")) return false;
            std::string nom;
            FieldValue valeur;
            Field f;
            if (!texte(&nom) || !fieldFromName(nom, &f) || (!premier && !(precedent < nom))) return false;
            if (!mot(": {\n          \"t\": ") || !texte(&valeur.t) || valeur.t.empty() ||
                !mot(",\n          \"v\": ") || !texte(&valeur.v) || !mot("\n        }"))
                return false;
            photo->fields.emplace(f, std::move(valeur));
            precedent = std::move(nom);
            if (mot("\n      }")) return true;
        }
    }

    bool mot(std::string_view attendu) {
        // On a mismatch the position does not move, which lets the callers use mot to test for an
        // optional closing brace and continue if it is absent.
        if (std::size_t(fin_ - p_) < attendu.size() || std::memcmp(p_, attendu.data(), attendu.size()) != 0)
            return false;
        p_ += attendu.size();
        return true;
    }

    // A string in the writer's form: raw bytes (well-formed UTF-8, no
    // control character), or the escapes the writer makes.
    bool texte(std::string* out) {
        if (p_ == fin_ || *p_ != '"') return false;
        ++p_;
        out->clear();
        for (;;) {
            const char* debut = p_;
            while (p_ != fin_) {
                const auto c = static_cast<unsigned char>(*p_);
                if (c == '"' || c == '\\' || c < 0x20) break;
                ++p_;
            }
            out->append(debut, std::size_t(p_ - debut));
            if (p_ == fin_ || static_cast<unsigned char>(*p_) < 0x20) return false;
            if (*p_ == '"') {
                ++p_;
                // The check runs once over the decoded text, since the loop above lets bytes from
                // 0x80 up through unchecked.
                return validUtf8(*out);
            }
            if (fin_ - p_ < 2) return false;
            switch (p_[1]) {
                case '"': *out += '"'; break;
                case '\\': *out += '\\'; break;
                case 'b': *out += '\b'; break;
                case 'f': *out += '\f'; break;
                case 'n': *out += '\n'; break;
                case 'r': *out += '\r'; break;
                case 't': *out += '\t'; break;
                case 'u': {
                    // The writer's \u00xx of a control character.
                    if (fin_ - p_ < 6 || p_[2] != '0' || p_[3] != '0') return false;
                    const int haut = chiffreHex(p_[4]), bas = chiffreHex(p_[5]);
                    if (haut < 0 || haut > 1 || bas < 0) return false;
                    *out += char(haut * 16 + bas);
                    // Four bytes here and the two added after the switch make up the six of the
                    // escape.
                    p_ += 4;
                    break;
                }
                default: return false;
            }
            p_ += 2;
        }
    }

    static int chiffreHex(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    }

    // An integer of at most `chiffres` digits, without leading zeros.
    bool entier(std::int64_t* out, int chiffres) {
        bool negatif = false;
        if (p_ != fin_ && *p_ == '-') negatif = true, ++p_;
        const char* debut = p_;
        std::int64_t v = 0;
        while (p_ != fin_ && *p_ >= '0' && *p_ <= '9') v = v * 10 + (*p_++ - '0');
        const auto n = p_ - debut;
        // Refuses forms the writer does not produce: no digit at all, a leading zero as in 07, and
        // -0.
        if (n == 0 || n > chiffres || (n > 1 && *debut == '0') || (negatif && v == 0)) return false;
        *out = negatif ? -v : v;
        return true;
    }

    const char* p_;
    const char* fin_;
};

}  // namespace

bool MachineDelta::fromJson(const std::string& text, MachineDelta* out, std::string* error) {
    // A refusal here is no error yet and leaves `out` untouched, so the general reader can start
    // clean on the same text.
    if (LectureDirecte(text).lire(out)) return true;
    LecteurMachine lecteur;
    bool lu = false;
    try {
        // The last two arguments demand that the whole text be consumed and that comments count as
        // errors. Syntax errors come back as false through parse_error; the catch covers what is
        // thrown all the same and reports it as an unreadable file.
        lu = json::sax_parse(text, &lecteur, json::input_format_t::json, true, false);
    } catch (const std::exception&) {
        lu = false;
    }
    // Both checks are needed: the first says that the text is well-formed JSON, the second that
    // the members read had usable types.
    if (!lu || !lecteur.valide()) return echecLecture(error);
    if (out) *out = std::move(lecteur.lu);
    return true;
}

std::string conflictsToJson(const std::vector<ConflictEntry>& entries) {
    json array = json::array();
    for (const ConflictEntry& e : entries) {
        // The pairs form one object, whose members the library sorts by name when dumping; the
        // entries themselves keep the order of the vector. Any resolution other than RemoteWins is
        // written as "local-kept".
        array.push_back({{"photoKey", e.photoKey},
                         {"fileName", e.fileName},
                         {"field", fieldName(e.field)},
                         {"resolution", e.resolution == ConflictEntry::RemoteWins ? "remote-wins" : "local-kept"},
                         {"keptValue", e.keptValue},
                         {"discardedValue", e.discardedValue},
                         {"remoteMachine", e.remoteMachine},
                         {"ts", e.ts},
                         {"resolvedAt", e.resolvedAt}});
    }
    // With the replace handler a text that is not valid UTF-8 gets U+FFFD for its bad bytes; the
    // library's default would throw instead.
    return array.dump(2, ' ', false, json::error_handler_t::replace);
}

}  // namespace vantorel::sync
