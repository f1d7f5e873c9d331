// The Auto panel's run journal: the run state of the last pass as one compact
// JSON file beside the catalogue, written whole through a save file and read
// back once per catalogue, each photo checked against the catalogue.
#include "auto/vues/panneau_auto.h"
#include "auto/vues/json_par_morceaux.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>
#include <QThread>
#include <QHash>
#include <QMap>
#include <QTreeWidget>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

#include "ui/tasks/taches.h"

#include "catalog/catalog.h"
#include "engine/compute/row_pool.h"
#include "engine/model/develop_json.h"

namespace vantorel {

namespace {

const QString kSuffixeParcours = QStringLiteral(".auto-parcours.json");
// A journal larger than this is refused unread.
constexpr qint64 kTailleMaxParcours = qint64(512) * 1024 * 1024;

// A compact JSON writer: the journal holds thousands of settings texts, which
// this writes in one pass where building a document would copy each twice.
class EcrivainJson {
public:
    QByteArray texte;

    void brut(const char* b) { texte.append(b); }
    void virgule(bool* premier) {
        if (!*premier) texte.append(',');
        *premier = false;
    }
    void chaine(QStringView s) {
        const QByteArray u = s.toUtf8();
        texte.append('"');
        const char* debut = u.constData();
        const char* const fin = debut + u.size();
        for (const char* p = debut; p != fin; ++p) {
            const auto c = static_cast<unsigned char>(*p);
            if (c != '"' && c != '\\' && c >= 0x20) continue;
            texte.append(debut, p - debut);
            if (c == '"' || c == '\\') {
                const char echappe[] = {'\\', *p, 0};
                texte.append(echappe);
            } else {
                static const char kHex[] = "0123456789abcdef";
                const char echappe[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15], 0};
                texte.append(echappe);
            }
            debut = p + 1;
        }
        texte.append(debut, fin - debut);
        texte.append('"');
    }
    void cle(const char* nom, bool* premier) {
        virgule(premier);
        texte.append('"');
        texte.append(nom);
        texte.append("\":");
    }
    void nombre(qint64 n) { texte.append(QByteArray::number(n)); }
    void booleen(bool b) { texte.append(b ? "true" : "false"); }
};

template <class Ids>
void idsEnJson(EcrivainJson* j, const Ids& ids) {
    j->brut("[");
    bool premier = true;
    for (qint64 id : ids) {
        j->virgule(&premier);
        j->texte.append('"');
        j->nombre(id);
        j->texte.append('"');
    }
    j->brut("]");
}

// A settings text is written as the changes from another one: both are cut
// after each comma, and [base, rank, piece, rank, piece, ...] is the base
// text with the pieces of those ranks (increasing) replaced. Base 0 is, for
// "avant", the "ecrit" of the same photo in the writes of the pass just
// before (for "ecritures" the last of "precedents", for an earlier pass the
// one before it) and, for "ecrit", the write's own "avant"; base 1 is the
// same key of the write just before in the same list. A string is the text
// itself, as journals written before this form hold every text.

// The pieces of a text, each ending after its comma.
class Morceaux {
public:
    explicit Morceaux(QStringView texte) : texte_(texte) {}
    bool suivant(QStringView* morceau) {
        if (debut_ >= texte_.size()) return false;
        const qsizetype virgule = texte_.indexOf(u',', debut_);
        const qsizetype fin = virgule < 0 ? texte_.size() : virgule + 1;
        *morceau = texte_.sliced(debut_, fin - debut_);
        debut_ = fin;
        return true;
    }

private:
    QStringView texte_;
    qsizetype debut_ = 0;
};

// Writes the changes from `base` to `texte`; false, with nothing written,
// when the two have not the same number of pieces.
bool ecrireChangements(EcrivainJson* j, int choix, const QString& base, const QString& texte) {
    const qsizetype debut = j->texte.size();
    j->brut("[");
    j->nombre(choix);
    if (base.constData() != texte.constData() || base.size() != texte.size()) {
        Morceaux a(base), b(texte);
        QStringView ma, mb;
        for (int rang = 0;; ++rang) {
            const bool da = a.suivant(&ma), db = b.suivant(&mb);
            if (da != db) {
                j->texte.truncate(debut);
                return false;
            }
            if (!da) break;
            if (ma == mb) continue;
            j->brut(",");
            j->nombre(rang);
            j->brut(",");
            j->chaine(mb);
        }
    }
    j->brut("]");
    return true;
}

// The shortest of the changes from either base and the text itself.
void ecrireTexte(EcrivainJson* j, const QString& texte, const QString* base0, const QString* base1) {
    const qsizetype debut = j->texte.size();
    qsizetype meilleur = -1;
    if (base0 != nullptr && ecrireChangements(j, 0, *base0, texte)) meilleur = j->texte.size() - debut;
    const qsizetype second = j->texte.size();
    if (base1 != nullptr && (meilleur < 0 || meilleur > 4) && ecrireChangements(j, 1, *base1, texte)) {
        const qsizetype n = j->texte.size() - second;
        if (meilleur < 0 || n < meilleur) {
            std::memmove(j->texte.data() + debut, j->texte.constData() + second, std::size_t(n));
            meilleur = n;
        }
        j->texte.truncate(debut + meilleur);
    }
    // Its UTF-8 takes at least as many bytes as the text has UTF-16 units.
    if (meilleur >= 0 && meilleur <= texte.size() + 2) return;
    j->texte.truncate(debut);
    j->chaine(texte);
}

// The writes of one list, each text as the changes from one the reader
// already has; `avant` is the list of the pass just before, if any.
QByteArray ecrituresEnTexte(const std::vector<EcritureAuto>& ecritures, const std::vector<EcritureAuto>* avant,
                            std::vector<qint64>* ids) {
    QHash<qint64, const QString*> ecritsAvant;
    if (avant != nullptr) {
        ecritsAvant.reserve(qsizetype(avant->size()));
        for (const EcritureAuto& w : *avant) ecritsAvant.insert(w.id, &w.ecrit);
    }
    EcrivainJson j;
    j.brut("[");
    bool premier = true;
    const EcritureAuto* precedente = nullptr;
    ids->reserve(ecritures.size());
    for (const EcritureAuto& w : ecritures) {
        ids->push_back(w.id);
        j.virgule(&premier);
        j.brut("{\"id\":\"");
        j.nombre(w.id);
        j.brut("\",\"avant\":");
        ecrireTexte(&j, w.avant, ecritsAvant.value(w.id, nullptr), precedente ? &precedente->avant : nullptr);
        j.brut(",\"ecrit\":");
        ecrireTexte(&j, w.ecrit, &w.avant, precedente ? &precedente->ecrit : nullptr);
        j.brut("}");
        precedente = &w;
    }
    j.brut("]");
    return std::move(j.texte);
}

// The text a value stands for; false when its changes cannot be applied. A
// value that is neither a string nor an array reads as empty text. The
// texts changes make are counted against `reste` characters: a chain of
// changes of a long text cannot make more than a journal of whole texts
// at the read bound would hold.
bool texteDepuisJson(const QJsonValue& v, const QString* base0, const QString* base1, qint64* reste,
                     QString* texte) {
    if (!v.isArray()) {
        *texte = v.toString();
        return true;
    }
    const QJsonArray a = v.toArray();
    if (a.size() % 2 != 1 || !a[0].isDouble()) return false;
    const double choix = a[0].toDouble();
    const QString* base = choix == 0 ? base0 : choix == 1 ? base1 : nullptr;
    if (base == nullptr) return false;
    if (a.size() == 1) {
        *texte = *base;
        return true;
    }
    // The base's runs between changed pieces are copied whole.
    const QStringView b(*base);
    if (*reste < b.size()) return false;
    QString r;
    r.reserve(b.size() + 64);
    qsizetype debut = 0, copie = 0;
    double rang = 0;
    for (qsizetype k = 1; k < a.size(); k += 2) {
        const QJsonValue voulu = a[k], morceau = a[k + 1];
        if (!voulu.isDouble() || !morceau.isString() || voulu.toDouble() < rang) return false;
        for (; rang < voulu.toDouble(); ++rang) {
            if (debut >= b.size()) return false;
            const qsizetype virgule = b.indexOf(u',', debut);
            debut = virgule < 0 ? b.size() : virgule + 1;
        }
        if (rang != voulu.toDouble() || debut >= b.size()) return false;
        const qsizetype virgule = b.indexOf(u',', debut);
        const qsizetype fin = virgule < 0 ? b.size() : virgule + 1;
        r += b.sliced(copie, debut - copie);
        r += morceau.toString();
        copie = debut = fin;
        ++rang;
    }
    r += b.sliced(copie);
    *reste -= r.size();
    if (*reste < 0) return false;
    *texte = std::move(r);
    return true;
}

// A decimal id string; false for anything else.
bool idDepuisTexte(const QJsonValue& v, qint64* id) {
    bool ok = false;
    *id = v.toString().toLongLong(&ok, 10);
    return ok;
}

// Every write whose id reads as a decimal string and whose texts can be
// made, in file order; which of them are kept is decided once the ids and
// texts are checked. `ecritsAvant` holds the "ecrit" of each photo in the
// list of the pass just before; `ecrits` receives those of this list.
QList<EcritureAuto> ecrituresDepuisJson(const QJsonValue& valeur, const QHash<qint64, QString>& ecritsAvant,
                                        qint64* reste, QHash<qint64, QString>* ecrits) {
    QList<EcritureAuto> ecritures;
    const QJsonArray tableau = valeur.toArray();
    ecritures.reserve(tableau.size());
    // The texts of the element just before, when they could be made.
    QString avantPrecedent, ecritPrecedent;
    bool avantConnu = false, ecritConnu = false;
    for (const QJsonValue& v : tableau) {
        const QJsonObject o = v.toObject();
        EcritureAuto w;
        const bool idLu = idDepuisTexte(o.value(QStringLiteral("id")), &w.id);
        const auto avantPhoto = idLu ? ecritsAvant.constFind(w.id) : ecritsAvant.cend();
        const bool avantLu =
            texteDepuisJson(o.value(QStringLiteral("avant")), avantPhoto != ecritsAvant.cend() ? &*avantPhoto : nullptr,
                            avantConnu ? &avantPrecedent : nullptr, reste, &w.avant);
        const bool ecritLu = texteDepuisJson(o.value(QStringLiteral("ecrit")), avantLu ? &w.avant : nullptr,
                                             ecritConnu ? &ecritPrecedent : nullptr, reste, &w.ecrit);
        avantConnu = avantLu;
        ecritConnu = ecritLu;
        if (avantLu) avantPrecedent = w.avant;
        if (ecritLu) ecritPrecedent = w.ecrit;
        if (idLu && ecritLu && ecrits != nullptr) ecrits->insert(w.id, w.ecrit);
        if (idLu && avantLu && ecritLu) ecritures.append(std::move(w));
    }
    return ecritures;
}

}  // namespace

// The distinct settings texts of some writes, each to be read once: many
// writes of a pass share their texts.
class TextesParcoursAVerifier {
public:
    explicit TextesParcoursAVerifier(const std::vector<QList<EcritureAuto>*>& listes) {
        for (const QList<EcritureAuto>* l : listes)
            for (const EcritureAuto& w : *l) {
                noter(w.ecrit);
                if (!avantSansReglages(w.avant)) noter(w.avant);
            }
        lisibles_ = std::vector<char>(textes_.size(), 0);
    }

    // Reads every text, spread over the engine's pool: each text is read
    // once, on whichever thread takes its range.
    void verifier() {
        engine::parallelForRows(int(textes_.size()), [this](int debut, int fin) {
            engine::DevelopParams p;
            std::string erreur;
            for (std::size_t i = std::size_t(debut); i < std::size_t(fin); ++i)
                lisibles_[i] = engine::fromJson(textes_[i].toStdString(), &p, &erreur) ? 1 : 0;
        });
    }

    // Once every text is read: "ecrit" reads as develop settings, and
    // "avant" is empty, "{}" or reads as develop settings too.
    bool garder(const EcritureAuto& w) const {
        return lisible(w.ecrit) && (avantSansReglages(w.avant) || lisible(w.avant));
    }

private:
    static bool avantSansReglages(const QString& avant) {
        return avant.isEmpty() || avant == QLatin1String("{}");
    }
    void noter(const QString& texte) {
        const auto it = index_.constFind(texte);
        if (it != index_.cend()) return;
        index_.insert(texte, textes_.size());
        textes_.push_back(texte);
    }
    bool lisible(const QString& texte) const {
        const auto it = index_.constFind(texte);
        return it != index_.cend() && lisibles_[*it] != 0;
    }

    QHash<QString, std::size_t> index_;
    std::vector<QString> textes_;
    std::vector<char> lisibles_;
};

namespace {

// Keeps the writes whose texts read as develop settings, in order.
void garderLisibles(const std::vector<QList<EcritureAuto>*>& listes, const TextesParcoursAVerifier& textes) {
    for (QList<EcritureAuto>* l : listes) l->removeIf([&](const EcritureAuto& w) { return !textes.garder(w); });
}

// Keeps the writes of valid photos, in order.
void garderValides(const std::vector<QList<EcritureAuto>*>& listes, const QSet<qint64>& valides) {
    for (QList<EcritureAuto>* l : listes) l->removeIf([&](const EcritureAuto& w) { return !valides.contains(w.id); });
}

int borne(int v, int bas, int haut) { return std::clamp(v, bas, haut); }

}  // namespace

// A list of writes as a save writes it, made on the writes' pool: ready
// once `pret` is set, and never changed after.
struct ListeEcrite {
    std::atomic<bool> pret{false};
    QByteArray texte;
    std::vector<qint64> ids;
};

// What the journal's saves wrote of each list of writes, kept on the
// interface thread between saves: an earlier pass does not change once
// made, so it is written once, with the list it was written from. Each list
// is held, so that its data cannot be taken by another list.
class MemoireParcours {
public:
    struct Ecrite {
        QList<EcritureAuto> liste, avant;
        bool avecAvant = false;
        std::shared_ptr<ListeEcrite> ecrite;
    };
    std::vector<Ecrite> ecrites;
};

namespace {

bool memeListe(const QList<EcritureAuto>& a, const QList<EcritureAuto>& b) {
    return a.constData() == b.constData() && a.size() == b.size();
}

// An independent copy: the text the save reads is never one the interface
// thread may change in place.
QString copieProfonde(const QString& s) { return QString(s.constData(), s.size()); }

}  // namespace

// What a save writes: copies of the run state in containers of their own,
// so that the text can be made on another thread while the interface thread
// changes its lists.
struct InstantaneParcours {
    struct Ligne {
        qint64 id = 0;
        int groupe = 0;
        QString photo, avis, motif;
    };
    // A list of writes: written already, or to be written from its writes
    // and those of the pass before it.
    struct Liste {
        int mode = 0;
        std::shared_ptr<ListeEcrite> ecrite;
        std::vector<EcritureAuto> ecritures, avant;
        bool avecAvant = false;
    };
    QString fichier;
    QString catalogue;
    bool interrompu = false;
    QString bilan;
    bool validationTri = false, issuTri = false, dernierEstLot = false;
    int mode = 0, dernierMode = 0, modePassage = 0;
    std::vector<qint64> photos, resultats, modifiees, echecs, aVerifier;
    // The earlier passes, oldest first, then the last writes.
    std::vector<Liste> listes;
    std::vector<std::pair<qint64, QString>> chemins;
    std::vector<std::pair<qint32, std::vector<qint64>>> groupes;
    std::vector<std::pair<qint64, qint32>> drapeaux;
    std::vector<Ligne> raisons;
};

namespace {

QByteArray texteParcours(const InstantaneParcours& e) {
    EcrivainJson j;
    j.texte.reserve(1 << 16);
    bool premier = true;
    j.brut("{");
    j.cle("version", &premier);
    j.nombre(1);
    j.cle("catalogue", &premier);
    j.chaine(e.catalogue);
    j.cle("interrompu", &premier);
    j.booleen(e.interrompu);
    j.cle("bilan", &premier);
    j.chaine(e.bilan);
    j.cle("validationTri", &premier);
    j.booleen(e.validationTri);
    j.cle("issuTri", &premier);
    j.booleen(e.issuTri);
    j.cle("mode", &premier);
    j.nombre(e.mode);
    j.cle("dernierMode", &premier);
    j.nombre(e.dernierMode);
    j.cle("dernierEstLot", &premier);
    j.booleen(e.dernierEstLot);
    const std::pair<const char*, const std::vector<qint64>*> listes[] = {
        {"photos", &e.photos}, {"resultats", &e.resultats}, {"modifiees", &e.modifiees}};
    for (const auto& [nom, liste] : listes) {
        j.cle(nom, &premier);
        idsEnJson(&j, *liste);
    }
    j.cle("modePassage", &premier);
    j.nombre(e.modePassage);
    j.cle("echecs", &premier);
    idsEnJson(&j, e.echecs);
    j.cle("aVerifier", &premier);
    idsEnJson(&j, e.aVerifier);
    // Each list as the changes from the pass before it; those a former
    // save wrote are taken as it wrote them.
    for (const InstantaneParcours::Liste& l : e.listes)
        if (!l.ecrite->pret.load(std::memory_order_acquire)) {
            l.ecrite->texte = ecrituresEnTexte(l.ecritures, l.avecAvant ? &l.avant : nullptr, &l.ecrite->ids);
            l.ecrite->pret.store(true, std::memory_order_release);
        }
    QSet<qint64> nommes(e.photos.cbegin(), e.photos.cend());
    for (const InstantaneParcours::Liste& l : e.listes)
        for (qint64 id : l.ecrite->ids) nommes.insert(id);
    j.cle("ecritures", &premier);
    j.texte.append(e.listes.back().ecrite->texte);
    j.cle("precedents", &premier);
    j.brut("[");
    bool premierPassage = true;
    for (std::size_t i = 0; i + 1 < e.listes.size(); ++i) {
        j.virgule(&premierPassage);
        j.brut("{\"mode\":");
        j.nombre(e.listes[i].mode);
        j.brut(",\"ecritures\":");
        j.texte.append(e.listes[i].ecrite->texte);
        j.brut("}");
    }
    j.brut("]");
    QHash<qint64, const QString*> chemins;
    chemins.reserve(qsizetype(e.chemins.size()));
    for (const auto& [id, chemin] : e.chemins) chemins.insert(id, &chemin);
    j.cle("identites", &premier);
    j.brut("[");
    bool premiereIdentite = true;
    for (qint64 id : std::as_const(nommes)) {
        const auto it = chemins.constFind(id);
        if (it == chemins.cend()) continue;
        j.virgule(&premiereIdentite);
        j.brut("{\"id\":\"");
        j.nombre(id);
        j.brut("\",\"chemin\":");
        j.chaine(**it);
        j.brut("}");
    }
    j.brut("]");
    j.cle("groupes", &premier);
    j.brut("{");
    bool premierGroupe = true;
    for (const auto& [numero, ids] : e.groupes) {
        j.virgule(&premierGroupe);
        j.chaine(QString::number(numero));
        j.brut(":");
        idsEnJson(&j, ids);
    }
    j.brut("}");
    j.cle("drapeaux", &premier);
    j.brut("{");
    bool premierDrapeau = true;
    for (const auto& [id, drapeau] : e.drapeaux) {
        j.virgule(&premierDrapeau);
        j.chaine(QString::number(id));
        j.brut(":");
        j.nombre(drapeau);
    }
    j.brut("}");
    j.cle("raisons", &premier);
    j.brut("[");
    bool premiereLigne = true;
    for (const InstantaneParcours::Ligne& l : e.raisons) {
        j.virgule(&premiereLigne);
        j.brut("{\"id\":\"");
        j.nombre(l.id);
        j.brut("\",\"groupe\":");
        j.nombre(l.groupe);
        j.brut(",\"photo\":");
        j.chaine(l.photo);
        j.brut(",\"avis\":");
        j.chaine(l.avis);
        j.brut(",\"motif\":");
        j.chaine(l.motif);
        j.brut("}");
    }
    j.brut("]}");
    return std::move(j.texte);
}

// Replaces the file only once the whole text is written.
bool ecrireFichierParcours(const InstantaneParcours& e) {
    const QByteArray texte = texteParcours(e);
    QSaveFile fichier(e.fichier);
    if (fichier.open(QIODevice::WriteOnly) && fichier.write(texte) == texte.size() && fichier.commit()) return true;
    fichier.cancelWriting();
    return false;
}

}  // namespace

std::shared_ptr<InstantaneParcours> PanneauAuto::instantaneParcours(bool interrompu) {
    // Never over a journal not read yet.
    finirLectureParcours();
    Catalog* c = contexte.catalogue ? contexte.catalogue() : nullptr;
    if (cataloguePassage.isEmpty() || c == nullptr || c->isReadOnly() ||
        QString::fromStdString(c->catalogPath()) != cataloguePassage)
        return nullptr;
    auto e = std::make_shared<InstantaneParcours>();
    e->fichier = cataloguePassage + kSuffixeParcours;
    e->catalogue = copieProfonde(cataloguePassage);
    e->interrompu = interrompu;
    e->bilan = copieProfonde(libellePassage);
    const QString tetes[] = {tr("Tri à relire. Validez vos choix."), tr("Parcours Auto repris.")};
    const qsizetype saut = e->bilan.indexOf(QLatin1Char('\n'));
    for (const QString& tete : tetes)
        if (saut >= 0 && e->bilan.startsWith(tete)) {
            e->bilan = e->bilan.mid(saut + 1);
            break;
        }
    e->validationTri = revueActive;
    e->issuTri = revueDuTri;
    e->mode = int(mode);
    e->dernierMode = int(modeDernierPassage);
    e->dernierEstLot = dernierPassageValide;
    e->modePassage = int(modePassage);
    e->photos.assign(photosDernierPassage.cbegin(), photosDernierPassage.cend());
    e->resultats.assign(resultats.cbegin(), resultats.cend());
    e->modifiees.assign(modifiees.cbegin(), modifiees.cend());
    e->echecs.assign(echecs.cbegin(), echecs.cend());
    e->aVerifier.assign(aVerifier.cbegin(), aVerifier.cend());
    // A list a former save wrote, from the same list before it, is taken as
    // written; the others are copied for the save to write.
    if (!memoireParcours) memoireParcours = std::make_shared<MemoireParcours>();
    std::vector<MemoireParcours::Ecrite> gardees;
    const QList<EcritureAuto>* avant = nullptr;
    auto ajouter = [&](int m, const QList<EcritureAuto>& liste) {
        InstantaneParcours::Liste l;
        l.mode = m;
        for (const MemoireParcours::Ecrite& x : memoireParcours->ecrites)
            if (memeListe(x.liste, liste) &&
                (avant == nullptr ? !x.avecAvant : x.avecAvant && memeListe(x.avant, *avant)) &&
                x.ecrite->pret.load(std::memory_order_acquire)) {
                l.ecrite = x.ecrite;
                gardees.push_back(x);
                break;
            }
        if (!l.ecrite) {
            l.ecrite = std::make_shared<ListeEcrite>();
            l.ecritures.assign(liste.cbegin(), liste.cend());
            if (avant != nullptr) l.avant.assign(avant->cbegin(), avant->cend());
            l.avecAvant = avant != nullptr;
            gardees.push_back({liste, avant != nullptr ? *avant : QList<EcritureAuto>(), avant != nullptr, l.ecrite});
        }
        e->listes.push_back(std::move(l));
        avant = &liste;
    };
    for (const PassagePrecedent& p : std::as_const(passages)) ajouter(p.mode, p.ecritures);
    ajouter(0, ecritures);
    memoireParcours->ecrites = std::move(gardees);
    // Each photo with its path: what a load checks the photos against. The
    // paths the run already read are taken as they were; the others in one query.
    std::vector<std::int64_t> inconnus;
    auto noter = [&](qint64 id) {
        if (!cheminsPassage.contains(id)) inconnus.push_back(id);
    };
    for (qint64 id : std::as_const(photosDernierPassage)) noter(id);
    for (const EcritureAuto& w : std::as_const(ecritures)) noter(w.id);
    for (const PassagePrecedent& p : std::as_const(passages))
        for (const EcritureAuto& w : p.ecritures) noter(w.id);
    if (!inconnus.empty()) {
        std::sort(inconnus.begin(), inconnus.end());
        inconnus.erase(std::unique(inconnus.begin(), inconnus.end()), inconnus.end());
        for (const PhotoRecord& r : c->photosByIds(inconnus))
            cheminsPassage.insert(r.id, QString::fromStdString(r.file_path.str()));
    }
    e->chemins.reserve(std::size_t(cheminsPassage.size()));
    for (auto it = cheminsPassage.cbegin(); it != cheminsPassage.cend(); ++it)
        e->chemins.emplace_back(it.key(), it.value());
    for (auto it = groupesRafales.cbegin(); it != groupesRafales.cend(); ++it)
        e->groupes.emplace_back(it.key(), std::vector<qint64>(it.value().cbegin(), it.value().cend()));
    for (auto it = drapeauxPoses.cbegin(); it != drapeauxPoses.cend(); ++it)
        e->drapeaux.emplace_back(it.key(), it.value());
    for (int i = 0; arbreRaisons != nullptr && i < arbreRaisons->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* l = arbreRaisons->topLevelItem(i);
        e->raisons.push_back({l->data(0, Qt::UserRole).toLongLong(), l->data(0, Qt::UserRole + 1).toInt(),
                              l->data(0, Qt::UserRole + 2).toString(), l->text(1), l->text(2)});
    }
    return e;
}

void PanneauAuto::noterEchecParcours() {
    const QString echec =
        tr("Le suivi Auto n’a pas pu être enregistré. Gardez ce catalogue ouvert pour conserver son annulation.");
    if (libellePassage.contains(echec)) return;
    if (!libellePassage.isEmpty()) libellePassage += QLatin1Char('\n');
    libellePassage += echec;
}

bool PanneauAuto::sauverParcours(bool interrompu) {
    attendreParcours();
    const std::shared_ptr<InstantaneParcours> e = instantaneParcours(interrompu);
    if (!e) return false;
    if (ecrireFichierParcours(*e)) return true;
    noterEchecParcours();
    return false;
}

void PanneauAuto::sauverParcoursEnFond(bool interrompu) {
    const std::shared_ptr<InstantaneParcours> e = instantaneParcours(interrompu);
    if (!e) return;
    // One save at a time, in order, on the writes' pool. A save handed over
    // by a catalogue switch still runs; its failure is then only told.
    fichierEnEcriture = e->fichier;
    tacheParcours->lancer([e](const CancelToken&) { return ecrireFichierParcours(*e); },
                          [this, generation = generationCatalogue](bool ecrit) {
                              if (ecrit) return;
                              if (generation != generationCatalogue) {
                                  if (contexte.message)
                                      contexte.message(tr("Le suivi Auto du catalogue quitté n’a pas pu être "
                                                          "enregistré."));
                                  return;
                              }
                              noterEchecParcours();
                              majEtat();
                          });
}

void PanneauAuto::attendreParcours() {
    if (tacheParcours) tacheParcours->attendre();
}

// What the journal's read on the pool hands to the interface thread: the
// file's fields as read, each photo still to be checked against the catalogue.
struct LectureParcours {
    // A row of the reasons, made on the pool with the file name the journal
    // gives; the catalogue's name replaces it if it differs.
    struct Ligne {
        qint64 id = 0;
        std::unique_ptr<QTreeWidgetItem> ligne;
    };
    QString fichier, catalogue;
    bool fini = false;     // the read ended (whatever it found)
    bool lisible = false;  // a journal of version 1 of this catalogue
    // Each photo's path as the file gives it, and in UTF-8 for the check.
    struct Annonce {
        qint64 id = 0;
        QString chemin;
        std::string cheminUtf8;
    };
    std::vector<Annonce> annonces;
    std::vector<std::int64_t> demandes;
    // Only the writes whose texts read as develop settings.
    QList<EcritureAuto> ecritures;
    QList<PassagePrecedent> passages;
    // Each list's ids, each once, in order; in containers of their own, not
    // shared with the interface thread's lists, which are made from them.
    std::vector<qint64> photos, resultats, modifiees, echecs, aVerifier;
    int mode = 0, dernierMode = 0, modePassage = 0;
    bool dernierEstLot = false, validationTri = false, issuTri = false, interrompu = false;
    QString bilan;
    std::vector<std::pair<qint32, std::vector<qint64>>> groupes;
    std::vector<std::pair<qint64, qint32>> drapeaux;
    std::vector<Ligne> raisons;
};

namespace {

// Every id that reads as a decimal string, each once, in file order.
std::vector<qint64> idsBruts(const QJsonValue& valeur) {
    std::vector<qint64> ids;
    const QJsonArray tableau = valeur.toArray();
    ids.reserve(std::size_t(tableau.size()));
    QSet<qint64> vus;
    vus.reserve(tableau.size());
    for (const QJsonValue& v : tableau) {
        qint64 id = 0;
        if (!idDepuisTexte(v, &id) || vus.contains(id)) continue;
        vus.insert(id);
        ids.push_back(id);
    }
    return ids;
}

// The valid ids of a list that holds each once, in order.
QList<qint64> idsValides(const std::vector<qint64>& uniques, const QSet<qint64>& valides) {
    QList<qint64> ids;
    ids.reserve(qsizetype(uniques.size()));
    for (qint64 id : uniques)
        if (valides.contains(id)) ids.append(id);
    return ids;
}

// Reads and parses the journal; on a pool thread, touching no panel.
void lireParcours(LectureParcours& l, const CancelToken& jeton) {
    QFile fichier(l.fichier);
    // A regular file only, never waiting on a pipe, of a bounded size.
    const QFileInfo info(fichier);
    if (!info.isFile() || info.size() > kTailleMaxParcours ||
        !fichier.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return;
    const QByteArray texte = fichier.read(kTailleMaxParcours);
    if (jeton.cancelled()) return;
    QJsonParseError erreur{};
    const QJsonDocument doc = lireJsonParMorceaux(texte, &erreur);
    const QJsonObject o = doc.object();
    if (erreur.error != QJsonParseError::NoError || !doc.isObject() ||
        o.value(QStringLiteral("version")).toInt(0) != 1 ||
        o.value(QStringLiteral("catalogue")).toString() != l.catalogue || jeton.cancelled())
        return;

    for (const QJsonValue& v : o.value(QStringLiteral("identites")).toArray()) {
        const QJsonObject e = v.toObject();
        qint64 id = 0;
        if (!idDepuisTexte(e.value(QStringLiteral("id")), &id)) continue;
        const QString chemin = e.value(QStringLiteral("chemin")).toString();
        l.annonces.push_back({id, chemin, chemin.toStdString()});
        l.demandes.push_back(id);
    }
    // Oldest first: each list's texts may be the changes from the one before.
    QHash<qint64, QString> ecritsAvant;
    qint64 reste = kTailleMaxParcours;
    for (const QJsonValue& v : o.value(QStringLiteral("precedents")).toArray()) {
        const QJsonObject p = v.toObject();
        const int m = p.value(QStringLiteral("mode")).toInt(0);
        QHash<qint64, QString> ecrits;
        QList<EcritureAuto> liste =
            ecrituresDepuisJson(p.value(QStringLiteral("ecritures")), ecritsAvant, &reste, &ecrits);
        ecritsAvant = std::move(ecrits);
        if (m == PanneauAuto::Editing || m == PanneauAuto::Retouching)
            l.passages.append(PassagePrecedent{m, std::move(liste)});
    }
    l.ecritures = ecrituresDepuisJson(o.value(QStringLiteral("ecritures")), ecritsAvant, &reste, nullptr);
    ecritsAvant = {};
    std::vector<QList<EcritureAuto>*> listes{&l.ecritures};
    for (PassagePrecedent& p : l.passages) listes.push_back(&p.ecritures);
    {
        // The texts are checked here, off the interface thread, which then
        // checks only the photos against the catalogue.
        TextesParcoursAVerifier textes(listes);
        textes.verifier();
        garderLisibles(listes, textes);
    }

    const std::pair<const char*, std::vector<qint64>*> listesIds[] = {{"photos", &l.photos},
                                                                {"resultats", &l.resultats},
                                                                {"modifiees", &l.modifiees},
                                                                {"echecs", &l.echecs},
                                                                {"aVerifier", &l.aVerifier}};
    for (const auto& [nom, liste] : listesIds) *liste = idsBruts(o.value(QLatin1String(nom)));
    l.dernierMode = o.value(QStringLiteral("dernierMode")).toInt(0);
    l.modePassage = o.contains(QStringLiteral("modePassage")) ? o.value(QStringLiteral("modePassage")).toInt(0)
                                                              : l.dernierMode;
    l.mode = o.value(QStringLiteral("mode")).toInt(0);
    l.dernierEstLot = o.value(QStringLiteral("dernierEstLot")).toBool(false);
    l.validationTri = o.value(QStringLiteral("validationTri")).toBool(false);
    l.issuTri = o.value(QStringLiteral("issuTri")).toBool(false);
    l.interrompu = o.value(QStringLiteral("interrompu")).toBool(false);
    l.bilan = o.value(QStringLiteral("bilan")).toString();

    const QJsonObject groupes = o.value(QStringLiteral("groupes")).toObject();
    for (auto it = groupes.begin(); it != groupes.end(); ++it) {
        bool ok = false;
        const qint32 numero = it.key().toInt(&ok, 10);
        l.groupes.emplace_back(ok ? numero : 0, idsBruts(it.value()));
    }
    const QJsonObject drapeaux = o.value(QStringLiteral("drapeaux")).toObject();
    for (auto it = drapeaux.begin(); it != drapeaux.end(); ++it) {
        bool ok = false;
        const qint64 id = it.key().toLongLong(&ok, 10);
        if (ok) l.drapeaux.emplace_back(id, it.value().toInt(0));
    }
    for (const QJsonValue& v : o.value(QStringLiteral("raisons")).toArray()) {
        const QJsonObject r = v.toObject();
        LectureParcours::Ligne ligne;
        if (!idDepuisTexte(r.value(QStringLiteral("id")), &ligne.id)) continue;
        const QString photo = r.value(QStringLiteral("photo")).toString();
        ligne.ligne = std::make_unique<QTreeWidgetItem>();
        QTreeWidgetItem* item = ligne.ligne.get();
        item->setText(0, photo);
        item->setText(1, r.value(QStringLiteral("avis")).toString());
        item->setText(2, r.value(QStringLiteral("motif")).toString());
        item->setData(0, Qt::UserRole, ligne.id);
        item->setData(0, Qt::UserRole + 1, r.value(QStringLiteral("groupe")).toInt(0));
        item->setData(0, Qt::UserRole + 2, photo.section(QLatin1Char('\n'), 0, 0));
        PanneauAuto::composerLigneRaison(item);
        item->setToolTip(2, PanneauAuto::bulleEnTexte(item->text(2)));
        l.raisons.push_back(std::move(ligne));
    }
    l.lisible = true;
}

}  // namespace

void PanneauAuto::chargerParcoursSiNecessaire() {
    Catalog* c = contexte.catalogue ? contexte.catalogue() : nullptr;
    if (c == nullptr || passeEnCours) return;
    const QString chemin = QString::fromStdString(c->catalogPath());
    if (chemin == cheminParcours) return;
    cheminParcours = chemin;
    lectureParcours.reset();
    // A save of this journal handed over by a switch ends before it is read.
    if (fichierEnEcriture == chemin + kSuffixeParcours && tacheParcours->enCours()) attendreParcours();
    if (!QFile::exists(chemin + kSuffixeParcours)) return;
    auto l = std::make_shared<LectureParcours>();
    l->fichier = chemin + kSuffixeParcours;
    l->catalogue = chemin;
    lectureParcours = l;
    modeChoisiPendantLecture = false;
    // The work holds only its own record: the panel may go while it runs.
    tacheLecture->lancer(
        [l](const CancelToken& jeton) {
            lireParcours(*l, jeton);
            l->fini = true;
        },
        [this, l] {
            if (l == lectureParcours) finirLectureParcours();
        });
}

void PanneauAuto::attendreLectureParcours() {
    if (tacheLecture) tacheLecture->attendre();
}

void PanneauAuto::finirLectureParcours() {
    if (!lectureParcours) return;
    const std::shared_ptr<LectureParcours> l = std::move(lectureParcours);
    lectureParcours.reset();
    tacheLecture->attendre();
    // Not started on a busy pool: read here.
    if (!l->fini) {
        lireParcours(*l, CancelToken());
        l->fini = true;
    }
    appliquerLectureParcours(*l);
    // What is left of it is let go on the pool.
    taches::detruireEnFond(std::move(*l));
}

void PanneauAuto::appliquerLectureParcours(LectureParcours& l) {
    Catalog* c = contexte.catalogue ? contexte.catalogue() : nullptr;
    if (c == nullptr || QString::fromStdString(c->catalogPath()) != l.catalogue) {
        // Read for another catalogue: dropped, read again when it comes back.
        if (cheminParcours == l.catalogue) cheminParcours.clear();
        return;
    }
    if (!l.lisible) {
        libellePassage = tr("Le suivi Auto ne peut pas être relu. Les photos restent inchangées.");
        majEtat();
        return;
    }
    const std::vector<Catalog::PhotoPath> enregistres = c->photoPathsByIds(l.demandes);
    QHash<qint64, const Catalog::PhotoPath*> lus;
    lus.reserve(qsizetype(enregistres.size()));
    for (const Catalog::PhotoPath& r : enregistres) lus.insert(r.id, &r);
    QSet<qint64> valides;
    valides.reserve(qsizetype(l.annonces.size()));
    cheminsPassage.clear();
    cheminsPassage.reserve(qsizetype(l.annonces.size()));
    for (const LectureParcours::Annonce& a : l.annonces) {
        const auto it = lus.constFind(a.id);
        if (it == lus.cend()) continue;
        // Equal bytes are equal texts; other bytes are compared as the texts they read as.
        const std::string& enregistre = (*it)->file_path;
        if (enregistre == a.cheminUtf8 || QString::fromStdString(enregistre) == a.chemin) {
            valides.insert(a.id);
            cheminsPassage.insert(a.id, a.chemin);
        }
    }

    cataloguePassage = l.catalogue;
    photosDernierPassage = idsValides(l.photos, valides);
    resultats = idsValides(l.resultats, valides);
    modifiees = idsValides(l.modifiees, valides);
    echecs = idsValides(l.echecs, valides);
    aVerifier = idsValides(l.aVerifier, valides);
    modePassage = Mode(borne(l.modePassage, 0, 2));
    std::vector<QList<EcritureAuto>*> listes{&l.ecritures};
    for (PassagePrecedent& p : l.passages) listes.push_back(&p.ecritures);
    garderValides(listes, valides);
    ecritures = std::move(l.ecritures);
    passages = std::move(l.passages);
    const bool dernierLot = l.dernierMode == Editing || l.dernierMode == Retouching;
    modeDernierPassage = dernierLot ? Mode(l.dernierMode) : Culling;
    dernierPassageValide = dernierLot && l.dernierEstLot;
    revueActive = l.validationTri && !photosDernierPassage.isEmpty();
    revueDuTri = l.issuTri;

    groupesRafales.clear();
    for (const auto& [numero, ids] : l.groupes) groupesRafales.insert(numero, idsValides(ids, valides));
    drapeauxPoses.clear();
    for (const auto& [id, drapeau] : l.drapeaux)
        if (valides.contains(id)) drapeauxPoses.insert(id, drapeau);
    QList<QTreeWidgetItem*> lignes;
    lignes.reserve(qsizetype(l.raisons.size()));
    for (LectureParcours::Ligne& r : l.raisons) {
        if (!valides.contains(r.id)) continue;
        QTreeWidgetItem* ligne = r.ligne.release();
        const auto it = lus.constFind(r.id);
        if (it != lus.cend()) {
            const QString nom = QString::fromStdString((*it)->file_name);
            if (nom != ligne->data(0, Qt::UserRole + 2).toString()) {
                ligne->setData(0, Qt::UserRole + 2, nom);
                composerLigneRaison(ligne);
            }
        }
        lignes.append(ligne);
    }
    remplacerLignes(&lignes);

    if (l.interrompu) {
        libellePassage = tr("Passage interrompu. Relisez les résultats avant de relancer Auto.");
    } else {
        libellePassage = revueActive ? tr("Tri à relire. Validez vos choix.") : tr("Parcours Auto repris.");
        if (!l.bilan.isEmpty()) libellePassage += QLatin1Char('\n') + l.bilan;
    }
    // The page shown already holds the settings: only another mode is chosen.
    const int modeLu = borne(l.mode, 0, 2);
    if (!modeChoisiPendantLecture && modeLu != mode) choisirMode(modeLu);
    if (arbreRaisons != nullptr)
        for (QTreeWidgetItem* ligne : std::as_const(lignes)) {
            const int groupe = ligne->data(0, Qt::UserRole + 1).toInt();
            if (groupesRafales.value(groupe).size() >= 2) {
                arbreRaisons->setCurrentItem(ligne);
                break;
            }
        }
    majEtat();
}

}  // namespace vantorel
