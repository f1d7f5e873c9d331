/*
 * Maps a flat list of setting names to the nested groups of the develop settings, in both
 * directions. One table drives the published key list, the reading of current values and the
 * checking of a client's values, so these agree on names and bounds. A change goes through
 * platsVersPartiel, which checks flat values and nests them, or starts as an already nested
 * object; fusionnerReglages merges such an object into the current settings and lets the settings
 * reader judge the result.
 */
#include "automation/develop_vocabulary.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

#include "engine/model/develop_json.h"

namespace vantorel::controle {

namespace {

// "g" with 6 significant digits, decimal comma.
QString nombre(double v) { return QString::number(v, 'g', 6).replace(QLatin1Char('.'), QLatin1Char(',')); }

// Builds the key list in table order, which is also the order of the published list and of the
// known keys named in an error.
std::vector<CleReglage> construire() {
    struct Ligne {
        const char* cle;
        const char* groupe;
        const char* champ;
        double min, max, defaut;
        bool booleen;
        const char* libelle;
    };
    // Each row gives the flat key, its group and field in the settings, then the bounds and the
    // default. The names can differ: "vignette" is the field "amount" of its group, and
    // "film_strength" is "strength" in "filmSim". A wrong group or field would make valeurActuelle
    // return the default whatever the photo holds.
    static const Ligne kTable[] = {
        {"exposure", "tone", "exposure", -5, 5, 0, false, "Exposition en IL"},
        {"contrast", "tone", "contrast", -100, 100, 0, false, "Contraste"},
        {"highlights", "tone", "highlights", -100, 100, 0, false, "Hautes lumières"},
        {"shadows", "tone", "shadows", -100, 100, 0, false, "Ombres"},
        {"whites", "tone", "whites", -100, 100, 0, false, "Blancs"},
        {"blacks", "tone", "blacks", -100, 100, 0, false, "Noirs"},
        {"temperature", "wb", "temperature", -250, 250, 0, false,
         "Température relative à la balance du boîtier (négatif = plus froid)"},
        {"tint", "wb", "tint", -100, 100, 0, false, "Teinte (négatif = vert, positif = magenta)"},
        {"texture", "presence", "texture", -100, 100, 0, false, "Texture"},
        {"clarity", "presence", "clarity", -100, 100, 0, false, "Clarté"},
        {"dehaze", "presence", "dehaze", -100, 100, 0, false, "Correction du voile"},
        {"vibrance", "presence", "vibrance", -100, 100, 0, false, "Vibrance"},
        {"saturation", "presence", "saturation", -100, 100, 0, false, "Saturation"},
        {"vignette", "vignette", "amount", -100, 100, 0, false,
         "Vignettage après recadrage (négatif = bords assombris)"},
        {"grain", "grain", "amount", 0, 100, 0, false, "Quantité de grain"},
        {"grain_size", "grain", "size", 0, 100, 25, false, "Taille du grain"},
        {"film_strength", "filmSim", "strength", 0, 100, 100, false, "Force du profil de film posé par apply_profile"},
        {"halation", "halation", "amount", 0, 100, 0, false, "Halation (look cinéma)"},
        {"diffusion", "diffusion", "amount", 0, 100, 0, false, "Diffusion (look cinéma)"},
        {"capture_sharpening", "captureSharpen", "amount", 0, 100, 0, false,
         "Netteté de capture, juste après le dématriçage (un RAW neuf la reçoit à l'import, 0 la coupe)"},
        {"sharpening", "detail", "sharpenAmount", 0, 150, 0, false,
         "Netteté du panneau Détail, en plus de la netteté de capture"},
        {"black_and_white", "bw", "enabled", 0, 1, 0, true, "Noir et blanc (vrai ou faux)"},
    };
    std::vector<CleReglage> cles;
    for (const Ligne& l : kTable) {
        CleReglage c;
        c.cle = QString::fromUtf8(l.cle);
        c.groupe = QString::fromUtf8(l.groupe);
        c.champ = QString::fromUtf8(l.champ);
        c.min = l.min;
        c.max = l.max;
        c.defaut = l.defaut;
        c.booleen = l.booleen;
        const QString libelle = QString::fromUtf8(l.libelle);
        // The bounds are added to the text here, so they cannot drift from those enforced: the
        // first row reads "Exposition en IL, de -5 à 5.".
        c.description = l.booleen ? libelle + QLatin1Char('.')
                                  : QStringLiteral("%1, de %2 à %3.").arg(libelle, nombre(l.min), nombre(l.max));
        cles.push_back(std::move(c));
    }
    return cles;
}

// The settings as their writer gives them (defaults for an unreadable text).
QJsonObject normalises(const std::string& texte) {
    engine::DevelopParams p;
    // Starts again from fresh defaults on failure, so nothing that a failed read left in p is
    // used.
    if (texte.empty() || !engine::fromJson(texte, &p, nullptr)) p = engine::DevelopParams{};
    return QJsonDocument::fromJson(QByteArray::fromStdString(engine::toJson(p))).object();
}

QJsonValue valeurActuelle(const QJsonObject& reglages, const CleReglage& c) {
    // A missing group reads as an empty object and a missing field as undefined, so both end in
    // the default below, as does a value of the wrong type.
    const QJsonValue v = reglages.value(c.groupe).toObject().value(c.champ);
    if (c.booleen) return v.isBool() ? v : QJsonValue(c.defaut != 0);
    return v.isDouble() ? v : QJsonValue(c.defaut);
}

// A client's JSON value as the settings reader sees it once written as text:
// integral numbers as integers (as a compact text writes them).
nlohmann::json versNlohmann(const QJsonValue& v) {
    switch (v.type()) {
    case QJsonValue::Bool:
        return v.toBool();
    case QJsonValue::Double: {
        const double d = v.toDouble();
        // 25.0 becomes the integer 25 while 0.5 stays a double. The limit is 2 to the power 53,
        // below which a double holds every integer exactly, so the conversion loses nothing.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9007199254740992.0) return qint64(d);
        return d;
    }
    case QJsonValue::String:
        return v.toString().toStdString();
    case QJsonValue::Array: {
        nlohmann::json a = nlohmann::json::array();
        for (const QJsonValue& e : v.toArray()) a.push_back(versNlohmann(e));
        return a;
    }
    case QJsonValue::Object: {
        nlohmann::json o = nlohmann::json::object();
        const QJsonObject obj = v.toObject();
        for (auto it = obj.begin(); it != obj.end(); ++it) o[it.key().toStdString()] = versNlohmann(it.value());
        return o;
    }
    default:
        // Null and undefined both end as null.
        return nullptr;
    }
}

// Objects merged member by member; anything else replaced whole.
void fusionner(nlohmann::json& base, const QJsonObject& partiel) {
    // With {"tone":{"exposure":1,"contrast":20}} as base, {"tone":{"exposure":2}} changes the
    // exposure and keeps the contrast. An array replaces the old one whole, and a null is stored
    // as null rather than removing the member.
    for (auto it = partiel.begin(); it != partiel.end(); ++it) {
        const std::string cle = it.key().toStdString();
        auto ancien = base.find(cle);
        if (it.value().isObject() && ancien != base.end() && ancien->is_object())
            fusionner(*ancien, it.value().toObject());
        else
            base[cle] = versNlohmann(it.value());
    }
}

bool echec(QString* message, const QString& texte) {
    if (message != nullptr) *message = texte;
    return false;
}

}  // namespace

const std::vector<CleReglage>& clesReglages() {
    // Built at the first call and never changed afterwards, so the pointers trouverCle returns
    // into it stay valid while the program runs.
    static const std::vector<CleReglage> cles = construire();
    return cles;
}

const CleReglage* trouverCle(const QString& cle) {
    for (const CleReglage& c : clesReglages())
        if (c.cle == cle) return &c;
    return nullptr;
}

QJsonArray clesEnJson() {
    QJsonArray liste;
    for (const CleReglage& c : clesReglages()) {
        QJsonObject o;
        o.insert(QLatin1String("key"), c.cle);
        o.insert(QLatin1String("type"), c.booleen ? QStringLiteral("boolean") : QStringLiteral("number"));
        // A boolean key is published without bounds, and its numeric default in the table becomes
        // true or false.
        if (!c.booleen) {
            o.insert(QLatin1String("min"), c.min);
            o.insert(QLatin1String("max"), c.max);
        }
        o.insert(QLatin1String("default"), c.booleen ? QJsonValue(c.defaut != 0) : QJsonValue(c.defaut));
        o.insert(QLatin1String("description"), c.description);
        liste.append(o);
    }
    return liste;
}

QJsonObject lireReglagesPlats(const std::string& reglagesActuels) {
    const QJsonObject reglages = normalises(reglagesActuels);
    QJsonObject plats;
    // Every known key gets a value, even for empty or unreadable settings, which give the
    // defaults.
    for (const CleReglage& c : clesReglages()) plats.insert(c.cle, valeurActuelle(reglages, c));
    return plats;
}

bool platsVersPartiel(const QJsonObject& plats, const std::string& reglagesActuels, bool relatif,
                      QJsonObject* partiel, QString* message) {
    // An empty object would otherwise succeed and yield a partial that changes nothing.
    if (plats.isEmpty())
        return echec(message,
                     QStringLiteral("« settings » est vide : passez au moins une clé (voir get_api_reference)."));
    const QJsonObject reglages = normalises(reglagesActuels);
    QJsonObject resultat;
    // One bad key refuses the whole request: values are gathered in resultat, and *partiel is
    // written only once all have passed.
    for (auto it = plats.begin(); it != plats.end(); ++it) {
        const CleReglage* c = trouverCle(it.key());
        if (c == nullptr) {
            QStringList connues;
            for (const CleReglage& k : clesReglages()) connues << k.cle;
            return echec(message, QStringLiteral("Clé inconnue : « %1 ». Clés connues : %2.")
                                      .arg(it.key(), connues.join(QStringLiteral(", "))));
        }
        QJsonValue valeur;
        // A boolean is set to the given value in relative mode too, since there is nothing to add
        // to.
        if (c->booleen) {
            if (!it.value().isBool())
                return echec(message, QStringLiteral("« %1 » attend vrai ou faux (true, false).").arg(c->cle));
            valeur = it.value();
        } else {
            const double donne = it.value().toDouble();
            if (!it.value().isDouble() || !std::isfinite(donne))
                return echec(message, QStringLiteral("« %1 » attend un nombre.").arg(c->cle));
            if (relatif) {
                // A relative change stops at the bound where an absolute one is refused: with
                // exposure at 4.5, adding 1 gives 5, while asking for 5.5 outright is an error.
                valeur = std::clamp(valeurActuelle(reglages, *c).toDouble() + donne, c->min, c->max);
            } else {
                if (donne < c->min || donne > c->max)
                    return echec(message, QStringLiteral("« %1 » vaut %2, hors des bornes %3 à %4.")
                                              .arg(c->cle, nombre(donne), nombre(c->min), nombre(c->max)));
                valeur = donne;
            }
        }
        // The group is read back before the field is added, because value returns a copy and
        // several keys can share a group: "contrast" then "exposure" must both end up in "tone".
        QJsonObject groupe = resultat.value(c->groupe).toObject();
        groupe.insert(c->champ, valeur);
        resultat.insert(c->groupe, groupe);
    }
    *partiel = resultat;
    return true;
}

bool fusionnerReglages(const std::string& reglagesActuels, const QJsonObject& partiel, engine::DevelopParams* sortie,
                       QString* message) {
    engine::DevelopParams actuels;
    std::string erreur;
    // Empty text and "{}" stand for default settings. Other unreadable text is refused here,
    // unlike in normalises, because merging over defaults would discard the photo's existing
    // settings.
    if (!reglagesActuels.empty() && reglagesActuels != "{}" && !engine::fromJson(reglagesActuels, &actuels, &erreur))
        return echec(message, QStringLiteral("Réglages actuels illisibles : %1").arg(QString::fromStdString(erreur)));
    // The writer's value, merged and read back without a text in between.
    nlohmann::json fusionne = engine::toJsonValue(actuels);
    fusionner(fusionne, partiel);
    engine::DevelopParams resultat;
    // The merged value is read into a fresh object, so a partial that the settings reader rejects
    // leaves *sortie untouched.
    if (!engine::fromJsonValue(fusionne, &resultat, &erreur))
        return echec(message, QStringLiteral("Réglages refusés : %1").arg(QString::fromStdString(erreur)));
    *sortie = std::move(resultat);
    return true;
}

}  // namespace vantorel::controle
