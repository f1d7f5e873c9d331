/*
 * Every operation on plain slider settings here is a loop over constant table rows, each reaching
 * its number in a DevelopParams through the row's member function. Lookups turn an id into a row,
 * comparisons and copies work between records, and the jsonio half moves the same numbers to and
 * from JSON. No state is kept between calls.
 */
#include "engine/model/setting_fields.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/model/json_fields.h"

namespace vantorel::engine {

const SettingField* trouverChampReglage(std::string_view id) {
    for (const SettingFieldGroup& g : kGroupesChamps)
        for (const SettingField& f : g.fields)
            if (std::string_view(f.id) == id) return &f;
    // These rows sit outside kGroupesChamps, so they need their own pass; the row returned has a
    // null member and serves only for its texts and numbers.
    for (const SettingField& f : kChampsCouleurCiblee)
        if (std::string_view(f.id) == id) return &f;
    return nullptr;
}

const SettingField& champLignePanneau(std::string_view id) {
    const SettingField* f = trouverChampReglage(id);
    if (f == nullptr) throw std::invalid_argument("aucun réglage nommé « " + std::string(id) + " »");
    // For example "halation.amount" is found above but has no libelle, so it throws here.
    if (f->libelle == nullptr)
        throw std::invalid_argument("le réglage « " + std::string(id) + " » n'a pas de ligne au panneau");
    return *f;
}

bool champsDifferent(std::span<const SettingField> fields, const DevelopParams& a, const DevelopParams& b) {
    for (const SettingField& f : fields)
        if (f.value(a) != f.value(b)) return true;
    return false;
}

bool champsDifferent(std::span<const SettingField* const> fields, const DevelopParams& a, const DevelopParams& b) {
    for (const SettingField* f : fields)
        if (f->value(a) != f->value(b)) return true;
    return false;
}

bool champsActifs(std::span<const SettingField* const> fields, const DevelopParams& p) {
    for (const SettingField* f : fields)
        if (f->value(p) != f->neutral) return true;
    return false;
}

bool champsActifs(std::span<const SettingField> fields, const DevelopParams& p) {
    for (const SettingField& f : fields)
        if (f.value(p) != f.neutral) return true;
    return false;
}

// Default and neutral can differ: matchLook.strength defaults to 100 with neutral 0, so an
// untouched record is active to champsActifs yet unmodified here.
bool champsModifies(std::span<const SettingField> fields, const DevelopParams& p) {
    for (const SettingField& f : fields)
        if (f.value(p) != f.defaultValue) return true;
    return false;
}

void copierChamps(DevelopParams& target, const DevelopParams& source, unsigned mask) {
    for (const SettingFieldGroup& g : kGroupesChamps)
        for (const SettingField& f : g.fields)
            if (mask & unsigned(f.group)) f.ref(target) = f.value(source);
}

}  // namespace vantorel::engine

namespace vantorel::engine::jsonio {

void writeFields(Json& obj, const DevelopParams& p, std::span<const SettingField> fields) {
    for (const SettingField& f : fields) {
        const double v = f.value(p);
        // Tested before obj[f.sousObjet], which would create an empty sub-object for a skipped
        // field. NaN equals nothing, so it is not skipped.
        if (f.ecriture == EcritureChamp::SiModifie && v == f.defaultValue) continue;
        Json& cible = f.sousObjet != nullptr ? obj[f.sousObjet] : obj;
        putDouble(cible, f.key, v, f.defaultValue);
    }
}

void readFields(const Json& obj, DevelopParams& r, std::span<const SettingField> fields) {
    for (const SettingField& f : fields) {
        const Json* source = &obj;
        if (f.sousObjet != nullptr) {
            // An absent sub-object, or one of another kind, gives the default.
            const auto it = obj.find(f.sousObjet);
            if (it == obj.end() || !it->is_object()) {
                f.ref(r) = f.defaultValue;
                continue;
            }
            source = &*it;
        }
        if (f.lecture == LectureChamp::Stricte) {
            f.ref(r) = readDouble(*source, f.key, f.defaultValue);
        } else {
            const auto it = source->find(f.key);
            if (it == source->end() || !it->is_number()) continue;
            const double v = it->get<double>();
            // The finite test comes first because clamp would turn infinity into a bound; a
            // baselineExposure of 9 becomes 4, while a rejected value leaves what r already held.
            if (std::isfinite(v)) f.ref(r) = std::clamp(v, f.minimum, f.maximum);
        }
    }
}

void writeFieldGroup(Json& root, const DevelopParams& p, const char* key, std::span<const SettingField> fields) {
    Json obj = Json::object();
    writeFields(obj, p, fields);
    // Replaces whatever root held under key, so handwritten members of the group must be added
    // afterwards.
    root[key] = std::move(obj);
}

void readFieldGroup(const Json& root, DevelopParams& r, const char* key, std::span<const SettingField> fields) {
    // With a null group nothing is reset, and r keeps its values.
    if (const Json* obj = group(root, key)) readFields(*obj, r, fields);
}

}  // namespace vantorel::engine::jsonio
