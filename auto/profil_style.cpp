// The learned style profile's JSON, the factory profile, and carrying a run's
// changes onto settings that moved meanwhile.
#include "auto/edition_auto.h"

#include <QJsonArray>
#include <QJsonParseError>

#include <cmath>

#include "engine/model/develop_json.h"

namespace vantorel::autoedit {

namespace {

// Base layer under whatever profileFromJson reads, so a key absent from the text still has a
// value. The 0.05 and 0.85 targets appear both at the top level and inside reglagesBase; changing
// one copy does not change the other.
QJsonObject profilParDefaut() {
    return QJsonObject{
        {"v", 1},
        {"palier", 0},
        {"cibleP50Log", -1.6},
        {"cibleV5", 0.05},
        {"cibleV95", 0.85},
        {"simulationForce", 100},
        {"fidelite", 100},
        {"reglagesBase", QJsonObject{{"ciblesManuelles", false}, {"cibleV50", 0.33}, {"cibleV95", 0.85},
                                     {"cibleV5", 0.05}}},
    };
}

// The root must be an object: text that parses as an array is refused just like a syntax error.
std::optional<QJsonObject> objetDe(const std::string& texte) {
    QJsonParseError erreur{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(texte), &erreur);
    if (erreur.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    return doc.object();
}

}  // namespace

StyleProfile::StyleProfile() : json(profilParDefaut()) {}

std::string toJson(const StyleProfile& profil) {
    // palier and baseSeule exist both as members and as keys of json. The members win here, so an
    // edit made to those two keys in json alone is lost on output.
    QJsonObject o = profil.json;
    o.insert("palier", profil.palier);
    o.insert("baseSeule", profil.baseSeule);
    return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
}

bool profileFromJson(const std::string& texte, StyleProfile* profil, std::string* erreur) {
    const std::optional<QJsonObject> o = objetDe(texte);
    if (!o) {
        if (erreur != nullptr) *erreur = "profil de style illisible";
        return false;
    }
    if (profil == nullptr) return true;
    QJsonObject json = profilParDefaut();
    // The overlay works on top-level keys: a reglagesBase in the text replaces the default one
    // whole, and members it leaves out are not filled in.
    for (auto it = o->begin(); it != o->end(); ++it) json.insert(it.key(), it.value());
    profil->palier = json.value("palier").toInt(0);
    profil->baseSeule = json.value("baseSeule").toBool(false);
    profil->json = json;
    return true;
}

StyleProfile factoryProfile() {
    StyleProfile p;
    p.palier = 1;
    p.baseSeule = true;
    p.json.insert("palier", 1);
    p.json.insert("usine", true);
    p.json.insert("baseSeule", true);
    // log2(0.33) is about -1.6, so this target is the base-2 logarithm of the cibleV50 kept in
    // reglagesBase.
    p.json.insert("cibleP50Log", std::log2(0.33));
    p.json.insert("cibleV95", 0.85);
    p.json.insert("cibleV5", 0.05);
    p.json.insert("wbTempPoids", 1.0);
    p.json.insert("fidelite", 100);
    QJsonObject base = p.json.value("reglagesBase").toObject();
    base.insert("prereglageNom", QString());
    p.json.insert("reglagesBase", base);
    return p;
}

engine::DevelopParams baseSurReglagesCourants(const engine::DevelopParams& depart,
                                              const engine::DevelopParams& resultat,
                                              const engine::DevelopParams& courants) {
    const std::optional<QJsonObject> avant = objetDe(engine::toJson(depart));
    const std::optional<QJsonObject> apres = objetDe(engine::toJson(resultat));
    std::optional<QJsonObject> porte = objetDe(engine::toJson(courants));
    if (!avant || !apres || !porte) return resultat;
    // Two levels: a section ("tone") and its members ("exposure"), so that a
    // member changed by hand meanwhile survives a run that changed another
    // member of its section.
    for (auto it = apres->begin(); it != apres->end(); ++it) {
        // A key absent from avant yields an undefined value, which equals no stored value, so a
        // section the run added is carried over too.
        const QJsonValue a = avant->value(it.key());
        if (a == it.value()) continue;
        if (a.isObject() && it.value().isObject() && porte->value(it.key()).isObject()) {
            const QJsonObject sa = a.toObject();
            QJsonObject sp = porte->value(it.key()).toObject();
            const QJsonObject sr = it.value().toObject();
            for (auto m = sr.begin(); m != sr.end(); ++m)
                if (sa.value(m.key()) != m.value()) sp.insert(m.key(), m.value());
            // A member the run dropped must be removed explicitly, since the loop above visits
            // just the members still present in the result.
            for (auto m = sa.begin(); m != sa.end(); ++m)
                if (!sr.contains(m.key())) sp.remove(m.key());
            porte->insert(it.key(), sp);
        } else {
            porte->insert(it.key(), it.value());
        }
    }
    for (auto it = avant->begin(); it != avant->end(); ++it)
        if (!apres->contains(it.key())) porte->remove(it.key());
    engine::DevelopParams sortie;
    std::string erreur;
    // When the merged JSON is refused, the run's result is returned as it is, without the changes
    // made meanwhile.
    if (!engine::fromJson(QJsonDocument(*porte).toJson(QJsonDocument::Compact).toStdString(), &sortie, &erreur))
        return resultat;
    return sortie;
}

}  // namespace vantorel::autoedit
