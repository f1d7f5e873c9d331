// Described masks and people masks of the landscape section: the user types
// what to select ("ciel, voiture…") or asks for the people, all at once or
// the one under a click; the landscape model's panoptic analysis of the
// photo (kept for later masks of the same photo) gives the union of the
// named categories' instances, a clicked person being re-fitted to its edges
// by the point selection, and the mask becomes an automatic-selection layer
// in one history step. The landscape tool's.

#include "ui/develop/tools/paysage/outil_paysage.h"

#include <QBoxLayout>
#include <QCompleter>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

#include <cmath>

#include "ai/descriptions.h"
#include "ai/detoureur.h"
#include "ai/masques_semantiques.h"
#include "ai/model_store.h"
#include "ai/reserve_modeles.h"
#include "ai/segmenteur.h"
#include "ai/segmenteur_semantique.h"
#include "engine/render/gesture_preview.h"
#include "engine/render/render.h"
#include "metadata/formulation_comptes.h"
#include "ui/develop/tools/selections_ia/aides_ia.h"
#include "ui/develop/tools/profondeur/outil_profondeur.h"
#include "ui/develop/tools/selections_ia/etat_masques_ia.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/render_scheduler.h"
#include "ui/shell/widgets/slider_row.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

// The lookup context is the DevelopView one although the callers are free functions and
// OutilPaysage; the translations are filed under that name, so a text looked up under another
// context would come back in its source wording.
QString trDecrire(const char* texte) { return QCoreApplication::translate("vantorel::DevelopView", texte); }

QString texteModeleAbsent() {
    return trDecrire("Le modèle de sélection des éléments du paysage n'est pas installé. Installez-le depuis le menu de "
                 "ce bouton, une fois (160 Mo).");
}

// The locale is fixed to French, so the decimal mark does not follow the system: 12.34 gives
// "12,3".
QString unDecimal(double v) { return QLocale(QLocale::French).toString(v, 'f', 1); }

// Hands each event of the view to the person pointing.
class FiltrePointagePersonne final : public QObject {
public:
    FiltrePointagePersonne(std::function<bool(QEvent*)> f, QObject* parent) : QObject(parent), f_(std::move(f)) {}
    ~FiltrePointagePersonne() override { f_ = nullptr; }
    // True stops the event here and false lets the view handle it as usual. With an empty f_ the
    // event goes through.
    bool eventFilter(QObject*, QEvent* event) override { return f_ && f_(event); }

private:
    std::function<bool(QEvent*)> f_;
};

// A task without a stop object counts as never stopped, so the work can run without one.
bool arrete(const TacheMasqueDecrit& t) { return t.arret && t.arret->demande(); }

}  // namespace

// ---- Task

ResultatDecrire executerMasqueDecrit(const TacheMasqueDecrit& t) {
    // Works only from the task's own data and answers through r, without touching a widget. An
    // early way out fills one of three fields: erreur for a failure, annulee for a stop, avis when
    // the work succeeded but found nothing to mask. A full run leaves all three unset, and
    // onMasqueDecritPret relies on that to tell a usable mask from the rest.
    ResultatDecrire r;
    QElapsedTimer chrono;
    chrono.start();
    // The counter is shared with the UI thread, which only reads it during the run; majEtatDecrire
    // turns the numbers into step names, so a new number needs its case there too.
    const auto phase = [&t](int p) {
        if (t.phase) t.phase->store(p);
    };
    // Called just before the ways out whose result is complete: the two notices and the finished
    // mask. Errors and stops leave dureeMs as it was.
    const auto duree = [&] { r.dureeMs = double(chrono.nsecsElapsed()) / 1e6; };
    r.libelle = t.libelle;
    // Both models are carried into the result, whether they came with the task or get loaded
    // below, so that the UI thread can keep them for the next run.
    r.segmenteur = t.segmenteur;
    r.segmenteurSam = t.segmenteurSam;
    if (!r.segmenteur) {
        // 10 is the step that majEtatDecrire shows as waiting for the model rather than as a named
        // stage of the computation.
        phase(10);
        std::string message;
        r.segmenteur = ai::ReserveModeles::instance()->paysage(ai::ModelStore(t.racineMagasin), &message, nullptr);
        if (!r.segmenteur) {
            r.erreur = QString::fromStdString(message);
            return r;
        }
    }
    // A stop is only noticed at points like this one, between two long steps. One asked while the
    // model was loading is seen here, before the render starts.
    if (arrete(t)) {
        r.annulee = true;
        return r;
    }
    phase(11);
    if (!t.base) {
        r.erreur = trDecrire("le rendu de la photo n'a pas pu être lu");
        return r;
    }
    // Rendering and analysis work on a reduced copy of the base, with 1024 as the size limit
    // handed over, not on the full picture. The plane built from it fixes the size against which a
    // kept analysis is compared.
    const ImageBuffer reduite = engine::makeDragPreviewBase(*t.base, 1024);
    const auto rendu =
        engine::render(reduite, t.reglages, nullptr, t.iso, engine::PrimairesSortie::Srgb, false, nullptr, nullptr);
    if (arrete(t)) {
        r.annulee = true;
        return r;
    }
    // The byte count must match exactly, because the plane below is sized from rgb but read as
    // width by height by 3. A 1024 by 683 render must hold 2,098,176 values.
    if (!rendu.error.empty() || rendu.width < 1 || rendu.height < 1 ||
        rendu.rgb.size() != std::size_t(rendu.width) * std::size_t(rendu.height) * 3) {
        r.erreur = trDecrire("le rendu de la photo n'a pas pu être lu");
        return r;
    }
    ai::PlanF32 plan{rendu.width, rendu.height, 3, std::vector<float>(rendu.rgb.size())};
    // The values go from the 0 to 255 scale to 0 to 1: 51 becomes 0.2 and 255 becomes 1.
    for (std::size_t i = 0; i < rendu.rgb.size(); ++i) plan.data[i] = float(rendu.rgb[i]) / 255.0f;

    // An earlier analysis serves again only if its instances are valid and its size is that of the
    // present plane; any mismatch leads to a new one. The launching method has already dropped an
    // analysis that belongs to another photo.
    if (t.analyse && t.analyse->instancesValides() && t.analyse->largeur == plan.width &&
        t.analyse->hauteur == plan.height) {
        r.analyse = t.analyse;
        r.analyseReprise = true;
    } else {
        auto analyse = std::make_shared<ai::AnalyseSemantique>();
        std::string message;
        // The stop object and the step counter go along, so that the analysis can be interrupted
        // and followed from the inside, unlike the steps that are only tested before and after.
        if (!r.segmenteur->analyser(plan, analyse.get(), t.arret.get(), t.phase.get(), &message)) {
            // A failure without a message is taken as a stop, one with a message as an error. The
            // two end in different sentences on the status line.
            if (message.empty())
                r.annulee = true;
            else
                r.erreur = QString::fromStdString(message);
            return r;
        }
        // Stored before the mask is drawn, so the analysis reaches the caller and can be reused
        // even when a later step fails, finds nothing or is stopped.
        r.analyse = analyse;
    }
    if (arrete(t)) {
        r.annulee = true;
        return r;
    }
    phase(14);
    const ai::AnalyseSemantique& a = *r.analyse;
    // Computed for a click as well: an empty list is what separates "nobody in this photo" from
    // "nobody at this spot" further down.
    const std::vector<int> candidats = ai::instancesDeCategories(a, t.categories);
    r.instances = int(candidats.size());
    ai::MasqueSemantique masque;
    if (t.auClic) {
        const int instance = ai::instanceSousLePoint(a, t.categories, t.x, t.y);
        // A negative index means that no instance of the wanted categories lies under the point.
        // That is a notice and not an error: the analysis stays good and another click can use it.
        if (instance < 0) {
            r.avis = candidats.empty()
                         ? trDecrire("Aucune personne détectée dans cette photo.")
                         : trDecrire("Aucune personne reconnue à cet endroit. Cliquez sur l'une des personnes de la "
                                 "photo.");
            duree();
            return r;
        }
        if (!ai::masqueDInstance(a, instance, &masque)) {
            r.erreur = trDecrire("l'analyse de la photo est inexploitable");
            return r;
        }
        // Replaces the count of all candidates: with four people found and one clicked, the result
        // speaks of one instance, and the "réunies" sentence is left out.
        r.instances = 1;
        double cx = 0, cy = 0;
        // From here on the point selection only improves a mask that already exists. If its model
        // cannot be loaded, or the encoding or the segmentation fails, the reason goes to
        // erreurSam and not to erreur, and the run carries on with the landscape model's own
        // edges.
        if (masque.present && ai::centroideInstance(a, instance, &cx, &cy)) {
            phase(12);
            if (!r.segmenteurSam) {
                std::string message;
                // This model is looked up under the store's default root, whereas the landscape
                // model comes from t.racineMagasin.
                r.segmenteurSam = ai::ReserveModeles::instance()->segmenteur(
                    ai::ModelStore(ai::ModelStore::racineParDefaut()), &message, nullptr);
                if (!r.segmenteurSam) r.erreurSam = QString::fromStdString(message);
            }
            // A stop seen here merely skips the refit; the test after this branch is the one that
            // ends the run as cancelled.
            if (r.segmenteurSam && !arrete(t)) {
                std::string message;
                const std::unique_ptr<ai::ImageEncodee> encodee = r.segmenteurSam->encoder(plan, &message);
                if (!encodee) {
                    r.erreurSam = QString::fromStdString(message);
                } else {
                    ai::PointDeSelection point;
                    // The centroid comes as fractions of the picture and the point is wanted in
                    // pixels: 0.5 on a 1024-wide plane gives 512. The click itself only chose the
                    // person; the point handed over is the centre of the instance.
                    point.x = float(cx * plan.width);
                    point.y = float(cy * plan.height);
                    point.inclus = true;
                    ai::MasqueSelection selection;
                    if (!r.segmenteurSam->segmenter(*encodee, {point}, &selection, &message)) {
                        r.erreurSam = QString::fromStdString(message);
                    } else {
                        // The band follows the longer side, one hundredth of it in whole pixels
                        // and at least 2: a 1024 by 683 plane gives 10, a 150 by 100 one would
                        // give 1 and is raised to 2.
                        const int bande = std::max(std::max(plan.width, plan.height) / 100, 2);
                        ai::PlanF32 recale = ai::recalerInstanceParSam(masque.masque, selection.masque, bande);
                        // Compared before the move, since recale is emptied into the mask right
                        // after. If the refit changed nothing, the status must not claim that the
                        // edges were adjusted.
                        r.bordsRecales = recale.width != masque.masque.width ||
                                         recale.height != masque.masque.height || recale.data != masque.masque.data;
                        masque.masque = std::move(recale);
                    }
                }
            }
        }
    } else if (!ai::masqueDeCategories(a, t.categories, &masque, {})) {
        r.erreur = trDecrire("l'analyse de la photo est inexploitable");
        return r;
    }
    if (arrete(t)) {
        r.annulee = true;
        return r;
    }
    // The notice quotes the words typed by the user, not the label drawn from them.
    if (!masque.present) {
        r.avis = trDecrire("Rien ne correspond à «\u00a0%1\u00a0» dans cette photo").arg(t.texte);
        duree();
        return r;
    }
    // At 0 the model's mask goes through untouched. Refining has a stop object of its own type,
    // hence the second one in the task, and a false answer is treated as a stop.
    if (t.force > 0) {
        phase(13);
        if (!ai::affinerMasqueSemantique(plan, &masque.masque, t.force, t.arretAffinage.get())) {
            r.annulee = true;
            return r;
        }
    }
    phase(14);
    // The share is measured on the plane as it stands after refitting and refining, so the
    // percentage on the status line describes the mask that is laid down.
    r.part = ai::partAuDessusDeMoitie(masque.masque);
    r.masque = delimitationMasqueSemantique(masque);
    duree();
    return r;
}

QString texteMasqueDecrit(const ResultatDecrire& r) {
    // The placeholders are all filled in one arg call, so a percent sign inside the label is not
    // taken for a placeholder. A share of 0.254 prints as "25,4", and a reused analysis gets a
    // sentence without a duration.
    const QString nb = theme::kNbsp;
    QString texte = r.analyseReprise
                        ? trDecrire("%1%2: %3%2% de la photo, analyse déjà faite.").arg(r.libelle, nb, unDecimal(r.part * 100))
                        : trDecrire("%1%2: %3%2% de la photo, en %4 s.")
                              .arg(r.libelle, nb, unDecimal(r.part * 100), unDecimal(r.dureeMs / 1000));
    if (r.instances > 1)
        texte += QLatin1Char(' ') + trDecrire("%1 réunies.").arg(compteEtNom(r.instances, trDecrire("instance")));
    if (r.bordsRecales) texte += QLatin1Char(' ') + trDecrire("Bords recalés par la sélection automatique.");
    // This says why the edges were not refitted although the mask was created; the text is then
    // the success sentence followed by the reason.
    if (!r.erreurSam.isEmpty())
        texte += QLatin1Char(' ') + trDecrire("Bords du modèle gardés tels quels%1: %2").arg(nb, r.erreurSam);
    return texte;
}

QString texteMotsInconnus(const QString& texte) {
    // Interprets the text again by itself, so it can be called with any text; an empty answer
    // means that every word was understood.
    const ai::Description d = ai::interpreterDescription(texte.trimmed().toStdString());
    if (d.inconnus.empty()) return {};
    const QString nb = theme::kNbsp;
    QStringList cites;
    for (const std::string& m : d.inconnus) cites << QStringLiteral("«\u00a0%1\u00a0»").arg(QString::fromStdString(m));
    QString m = (cites.size() > 1 ? trDecrire("Mots inconnus%1: %2.") : trDecrire("Mot inconnu%1: %2."))
                    .arg(nb, cites.join(QStringLiteral(", ")));
    if (d.suggestions.empty()) {
        m += QLatin1Char(' ') + trDecrire("Les mots reconnus sont ceux proposés par le champ.");
    } else {
        QStringList s;
        for (const std::string& l : d.suggestions) s << QString::fromStdString(l);
        m += QLatin1Char(' ') + trDecrire("Essayez%1: %2.").arg(nb, s.join(QStringLiteral(", ")));
    }
    return m;
}

// ---- The row

void OutilPaysage::construireRangeeDecrire(QWidget* parent, QBoxLayout* layout) {
    // The widgets are kept in scene_ because the state, launch and result methods all work through
    // it. The links must be set before this call: the event filter below is only installed when
    // the host view is known.
    EtatScene& e = scene_;
    const QString nb = theme::kNbsp;
    auto* rangee = new QWidget(parent);
    rangee->setObjectName(QStringLiteral("paysageDecrireRangee"));
    auto* lr = new QHBoxLayout(rangee);
    lr->setContentsMargins(0, 0, 0, 0);
    lr->setSpacing(6);
    e.champDecrire = new QLineEdit(rangee);
    e.champDecrire->setObjectName(QStringLiteral("paysageDecrireChamp"));
    e.champDecrire->setPlaceholderText(trDecrire("Décrire%1: ciel, personnes, voiture, route…").arg(nb));
    e.champDecrire->setClearButtonEnabled(true);
    e.champDecrire->setMinimumHeight(22);
    e.champDecrire->setToolTip(
        trDecrire("Tapez un ou plusieurs mots, en français ou en anglais, séparés par une virgule. Le modèle local des "
           "éléments de la scène trouve ce qu'ils nomment%1; rien n'est inventé si la photo ne les contient pas. Un "
           "mot hors de la liste est refusé avec les mots proches.")
            .arg(nb));
    lr->addWidget(e.champDecrire, 1);
    e.arretDecrire = new QPushButton(trDecrire("Annuler"), rangee);
    e.arretDecrire->setObjectName(QStringLiteral("paysageDecrireArreter"));
    e.arretDecrire->setProperty("arAnnuler", true);
    e.arretDecrire->setMinimumHeight(22);
    e.arretDecrire->setToolTip(trDecrire("Interrompt le calcul du masque sans toucher à la photo."));
    e.arretDecrire->hide();
    connect(e.arretDecrire, &QPushButton::clicked, this, &OutilPaysage::annulerMasqueDecrit);
    lr->addWidget(e.arretDecrire);

    QStringList mots;
    // The completer draws its words from the vocabulary of the ai module, so a new word there
    // shows up here without any change.
    for (const std::string& m : ai::motsDuVocabulaire()) mots << QString::fromStdString(m);
    auto* completeur = new QCompleter(mots, e.champDecrire);
    completeur->setObjectName(QStringLiteral("paysageDecrireCompleteur"));
    completeur->setCaseSensitivity(Qt::CaseInsensitive);
    completeur->setFilterMode(Qt::MatchStartsWith);
    e.champDecrire->setCompleter(completeur);
    // Enter and the button take the same path, and both read the field when triggered.
    connect(e.champDecrire, &QLineEdit::returnPressed, this,
            [this] { lancerMasqueDecrit(scene_.champDecrire->text()); });

    auto* boutons = new QWidget(parent);
    boutons->setObjectName(QStringLiteral("paysageDecrireBoutons"));
    auto* lb = new QHBoxLayout(boutons);
    lb->setContentsMargins(0, 0, 0, 0);
    lb->setSpacing(6);
    e.creerDecrit = new QPushButton(trDecrire("Créer le masque"), boutons);
    e.creerDecrit->setObjectName(QStringLiteral("paysageDecrireBtn"));
    e.creerDecrit->setMinimumHeight(22);
    e.creerDecrit->setToolTip(trDecrire("Crée un calque de masque à partir des mots tapés. Le premier calcul prend quelques "
                                 "secondes, puis le masque se corrige au pinceau."));
    connect(e.creerDecrit, &QPushButton::clicked, this,
            [this] { lancerMasqueDecrit(scene_.champDecrire->text()); });
    lb->addWidget(e.creerDecrit, 1);
    e.personnes = new QPushButton(trDecrire("Personnes"), boutons);
    e.personnes->setObjectName(QStringLiteral("paysagePersonnesBtn"));
    e.personnes->setMinimumHeight(22);
    e.personnes->setToolTip(trDecrire("Masque des personnes de la photo, sans l'objet qu'elles tiennent%1: toutes à la "
                               "fois, ou une seule que vous désignez d'un clic.")
                                .arg(nb));
    auto* menu = new QMenu(e.personnes);
    menu->setToolTipsVisible(true);
    QAction* toutes = menu->addAction(trDecrire("Toutes les personnes"));
    toutes->setObjectName(QStringLiteral("paysagePersonnesToutes"));
    toutes->setToolTip(trDecrire("Un seul masque pour toutes les personnes, sans ligne vide entre deux personnes côte à "
                          "côte."));
    connect(toutes, &QAction::triggered, this, [this] { lancerMasquePersonnes(false); });
    QAction* uneSeule = menu->addAction(trDecrire("Une personne, au clic"));
    uneSeule->setObjectName(QStringLiteral("paysagePersonneAuClic"));
    uneSeule->setToolTip(trDecrire("Cliquez ensuite sur la personne à isoler%1; ses bords sont recalés par la sélection "
                            "automatique, puis sur l'image.")
                             .arg(nb));
    connect(uneSeule, &QAction::triggered, this, [this] { lancerMasquePersonnes(true); });
    e.personnes->setMenu(menu);
    lb->addWidget(e.personnes, 1);

    layout->addWidget(rangee);
    layout->addWidget(boutons);
    // The value is read once, at launch. Moving the slider later affects the next mask, neither
    // the one in progress nor those already laid down.
    e.affinerDecrire = new SliderRow(trDecrire("Affiner le bord"), 0, 100, 0, 1, parent);
    e.affinerDecrire->setObjectName(QStringLiteral("paysageDecrireAffiner"));
    e.affinerDecrire->setToolTip(trDecrire("Recolle le contour du prochain masque créé ici aux arêtes de la photo (toits, "
                                    "antennes, cheveux) par un filtre guidé sur l'image. À 0, le masque du modèle "
                                    "est gardé tel quel."));
    layout->addWidget(e.affinerDecrire);
    e.etatDecrire = aidePaysage(QString(), parent);
    e.etatDecrire->setObjectName(QStringLiteral("paysageDecrireEtat"));
    e.etatDecrire->hide();
    layout->addWidget(e.etatDecrire);
    attacherRondEtat(e.arretDecrire, e.etatDecrire);

    // Besides counting the seconds, each tick reads the worker's step counter again through
    // majEtatDecrire; the worker sends no signal when it changes step.
    e.minuterieDecrire = new QTimer(this);
    e.minuterieDecrire->setInterval(1000);
    connect(e.minuterieDecrire, &QTimer::timeout, this, [this] {
        ++scene_.secondesDecrire;
        majEtatDecrire();
    });
    // The null test keeps the filter unique: a second one on the same view would see every click
    // again.
    if (e.filtrePersonne == nullptr && liens_.hote != nullptr) {
        e.filtrePersonne =
            new FiltrePointagePersonne([this](QEvent* ev) { return filtrerEvenementPointagePersonne(ev); }, this);
        liens_.hote->installEventFilter(e.filtrePersonne);
    }
    majEtatDecrire();
}

bool OutilPaysage::masqueDecritEnCours() const {
    // The result is delivered from within the work, before the work counts
    // as ended: once it is here the status must not say "computing" again.
    return decrire_.enCours() && !scene_.resultatDecrireRecu;
}

void OutilPaysage::majEtatDecrire() {
    EtatScene& e = scene_;
    // Refreshes may come before the row exists. The cancel button is not tested because it is
    // built before the status label, so a non-null label implies it.
    if (e.champDecrire == nullptr || e.creerDecrit == nullptr || e.personnes == nullptr || e.etatDecrire == nullptr)
        return;
    const bool enCours = masqueDecritEnCours();
    const bool modele = modeleScenePresent();
    const bool photo = session().photo().has_value();
    e.champDecrire->setEnabled(!enCours && photo);
    e.creerDecrit->setEnabled(!enCours && photo && modele);
    e.personnes->setEnabled(!enCours && photo && modele);
    if (e.affinerDecrire != nullptr) e.affinerDecrire->setEnabled(photo);
    e.arretDecrire->setVisible(enCours);
    QString texte;
    if (enCours) {
        // Steps 1 to 3 are named as stages of the analysis, 11 to 14 are written by
        // executerMasqueDecrit. 10 has no name here, since it selects the waiting sentence
        // instead, and an unknown number leaves the step blank.
        const int phase = e.phaseDecrire ? e.phaseDecrire->load() : 0;
        QString etape;
        switch (phase) {
        case 1: etape = trDecrire("préparation de l'image"); break;
        case 2: etape = trDecrire("analyse de la scène"); break;
        case 3: etape = trDecrire("lecture des régions"); break;
        case 11: etape = trDecrire("rendu de la photo"); break;
        case 12: etape = trDecrire("recalage des bords de la personne"); break;
        case 13: etape = trDecrire("affinage du contour"); break;
        case 14: etape = trDecrire("tracé du masque"); break;
        default: break;
        }
        texte = e.arretDecrireTache && e.arretDecrireTache->demande()
                    ? trDecrire("Annulation en cours…")
                    : texteAttenteModele(phase == 10, etape, trDecrire("Calcul du masque"), e.secondesDecrire);
    } else if (!e.messageDecrire.isEmpty() && e.generationMessageDecrire == session().photoGen()) {
        texte = e.messageDecrire;
    } else if (photo && !modele) {
        texte = trDecrire("«\u00a0" "Décrire\u00a0» et «\u00a0Personnes\u00a0» demandent le modèle des éléments du paysage, installé par le bouton "
                   "ci-dessus.");
    }
    e.etatDecrire->setText(texte);
    e.etatDecrire->setVisible(!texte.isEmpty());
}

void OutilPaysage::lancerMasqueDecrit(const QString& texte) {
    EtatScene& e = scene_;
    const QString rogne = texte.trimmed();
    e.generationMessageDecrire = session().photoGen();
    if (!session().photo()) {
        e.messageDecrire = trDecrire("Ouvrez d'abord une photo.");
        return majEtatDecrire();
    }
    const ai::Description d = ai::interpreterDescription(rogne.toStdString());
    const std::vector<int> categories = d.categories();
    // Nothing recognised and nothing unknown means that there was no usable word, as with an empty
    // field, so the user is asked to type.
    if (categories.empty() && d.inconnus.empty()) {
        e.messageDecrire =
            trDecrire("Tapez un ou plusieurs mots, séparés par une virgule%1: ciel, personnes, voiture, route…")
                .arg(theme::kNbsp);
        return majEtatDecrire();
    }
    // One unknown word refuses the whole request, even if the others are known: "ciel" with a
    // misspelt second word starts nothing rather than giving half of what was asked.
    if (!d.inconnus.empty()) {
        e.messageDecrire = texteMotsInconnus(rogne);
        return majEtatDecrire();
    }
    lancerCalculSemantique(QString::fromStdString(d.libelle()), categories, false, 0, 0, rogne);
}

void OutilPaysage::lancerCalculSemantique(const QString& libelle, const std::vector<int>& categories, bool auClic,
                                         double x, double y, const QString& texte) {
    if (!session().photo()) return;
    EtatScene& e = scene_;
    e.generationMessageDecrire = session().photoGen();
    // Each refusal passes through here before any state of the run is changed, so a refused
    // request leaves a computation in progress untouched.
    const auto refuser = [&](const QString& m) {
        e.messageDecrire = m;
        majEtatDecrire();
    };
    if (e.minuterieDecrire == nullptr) return;  // no row
    if (masqueDecritEnCours()) return refuser(trDecrire("Un masque est déjà en cours de calcul, attendez sa fin."));
    if (!modeleScenePresent()) return refuser(texteModeleAbsent());
    const std::shared_ptr<ImageBuffer> base = (rendus() != nullptr ? rendus()->base() : nullptr);
    if (!base) return refuser(trDecrire("Attendez le premier rendu de la photo, puis recommencez."));
    // Noted apart from the message's generation, which other actions may move while the task runs;
    // the result is compared with this one.
    e.generationLancementDecrire = session().photoGen();
    e.secondesDecrire = 0;
    e.messageDecrire.clear();
    // New objects for each run: a stop asked of an earlier task stays with that task and cannot
    // cancel this one.
    e.arretDecrireTache = std::make_shared<ai::ArretSemantique>();
    e.arretAffinageDecrire = std::make_shared<ai::ArretDetourage>();
    e.phaseDecrire = std::make_shared<std::atomic<int>>(10);
    e.minuterieDecrire->start();
    TacheMasqueDecrit t;
    t.base = base;
    t.iso = session().photo()->iso;
    t.segmenteur = liens_.segmenteur ? liens_.segmenteur() : nullptr;
    t.segmenteurSam = liens_.segmenteurPoints ? liens_.segmenteurPoints() : nullptr;
    // An analysis of another photo is never handed over. The size is checked again in the task,
    // where the plane is known.
    if (e.generationAnalyseDecrire == session().photoGen()) t.analyse = e.analyseDecrire;
    t.arret = e.arretDecrireTache;
    t.arretAffinage = e.arretAffinageDecrire;
    t.phase = e.phaseDecrire;
    t.racineMagasin = racineMagasinPaysage();
    t.reglages = reglagesPourAnalyseScene(session().params());
    t.force = e.affinerDecrire != nullptr ? int(std::lround(e.affinerDecrire->value())) : 0;
    t.libelle = libelle;
    t.categories = categories;
    t.auClic = auClic;
    t.x = x;
    t.y = y;
    t.texte = texte;
    // Must be reset before the refresh below: left true from the previous run, it would make
    // masqueDecritEnCours answer no and the cancel button would stay hidden.
    e.resultatDecrireRecu = false;
    // The task moves into the closure, so the worker holds no pointer to this object. The token it
    // receives is not read; stopping goes through the two objects stored in the task.
    decrire_.lancer([t = std::move(t)](const CancelToken&) { return executerMasqueDecrit(t); },
                    [this](const ResultatDecrire& r) { onMasqueDecritPret(r); });
    majEtatDecrire();
}

void OutilPaysage::onMasqueDecritPret(const ResultatDecrire& r) {
    EtatScene& e = scene_;
    e.resultatDecrireRecu = true;
    e.minuterieDecrire->stop();
    if (e.phaseDecrire) e.phaseDecrire->store(0);
    // A model loaded by the task is kept only if the shared slot is still empty, so one put there
    // meanwhile is not replaced. This comes before the photo test because a model serves whatever
    // photo is open.
    if (r.segmenteur && liens_.segmenteur && !liens_.segmenteur()) liens_.segmenteur() = r.segmenteur;
    if (r.segmenteurSam && liens_.segmenteurPoints && !liens_.segmenteurPoints())
        liens_.segmenteurPoints() = r.segmenteurSam;
    e.arretDecrire->setEnabled(true);
    // A mask computed for a photo that is no longer the open one is dropped here, before it can
    // become a layer of the new one.
    if (!session().photo() || e.generationLancementDecrire != session().photoGen()) return majEtatDecrire();
    if (r.analyse) {
        e.analyseDecrire = r.analyse;
        e.generationAnalyseDecrire = e.generationLancementDecrire;
    }
    e.generationMessageDecrire = session().photoGen();
    QString texte;
    // The stop object is read as well as the result: a cancel that came after the task's last test
    // still prevents the layer.
    if (r.annulee || (e.arretDecrireTache && e.arretDecrireTache->demande())) {
        texte = trDecrire("Calcul abandonné. La photo n'a pas été modifiée.");
    } else if (!r.erreur.isEmpty()) {
        texte = r.erreur;
    } else if (!r.avis.isEmpty()) {
        texte = r.avis;
    } else if (r.masque.width < 1 || r.masque.height < 1 || r.masque.weights.empty()) {
        texte = trDecrire("Le masque n'a pas pu être enregistré ici.");
    } else {
        poserCalqueDecrit(r.libelle, r.masque);
        texte = texteMasqueDecrit(r);
    }
    e.messageDecrire = texte;
    majEtatDecrire();
}

void OutilPaysage::annulerMasqueDecrit() {
    if (!masqueDecritEnCours()) return;
    EtatScene& e = scene_;
    // Stopping is cooperative: this only raises the flags, and the task ends at its next test. The
    // button stays disabled until onMasqueDecritPret enables it again, so the next run finds it
    // usable.
    if (e.arretDecrireTache) e.arretDecrireTache->demander();
    if (e.arretAffinageDecrire) e.arretAffinageDecrire->demande = true;
    e.minuterieDecrire->stop();
    e.arretDecrire->setEnabled(false);
    e.etatDecrire->setText(trDecrire("Annulation en cours…"));
    e.etatDecrire->show();
}

void OutilPaysage::poserCalqueDecrit(const QString& libelle, const engine::ops::RasterMaskData& raster) {
    if (liens_.ajouterMasque) liens_.ajouterMasque(libelle, raster);
}

// ---- People

void OutilPaysage::lancerMasquePersonnes(bool auClic) {
    EtatScene& e = scene_;
    e.generationMessageDecrire = session().photoGen();
    if (!session().photo()) {
        e.messageDecrire = trDecrire("Ouvrez d'abord une photo.");
        return majEtatDecrire();
    }
    if (!auClic) return lancerCalculSemantique(trDecrire("Personnes"), {1}, false, 0, 0, trDecrire("personnes"));
    if (!modeleScenePresent()) {
        e.messageDecrire = texteModeleAbsent();
    } else {
        // Only arms the pointing. The computation starts at the click, where the test for a run
        // already in progress is also made.
        e.pointagePersonneArme = true;
        if (liens_.hote != nullptr) liens_.hote->setCursor(Qt::CrossCursor);
        e.messageDecrire = trDecrire("Cliquez sur la personne à isoler. Échap pour annuler.");
    }
    majEtatDecrire();
}

bool OutilPaysage::filtrerEvenementPointagePersonne(QEvent* event) {
    // Unless armed, and with a photo open, the filter lets everything through, so the view behaves
    // as usual.
    if (!scene_.pointagePersonneArme || !session().photo()) return false;
    EtatScene& e = scene_;
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        desarmerPointagePersonne();
        e.messageDecrire = trDecrire("Désignation annulée. La photo n'a pas été modifiée.");
        e.generationMessageDecrire = session().photoGen();
        majEtatDecrire();
        return true;
    }
    if (event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        QPointF uv;
        // A left click outside the picture is not consumed and leaves the pointing armed, so the
        // user can aim again.
        if (liens_.pointMasque && liens_.pointMasque(static_cast<QMouseEvent*>(event)->position(), &uv)) {
            clicPointagePersonne(uv.x(), uv.y());
            return true;
        }
    }
    return false;
}

void OutilPaysage::clicPointagePersonne(double x, double y) {
    // Disarmed first, so that a refused launch does not leave the view waiting for another click.
    desarmerPointagePersonne();
    lancerCalculSemantique(trDecrire("Personne"), {1}, true, x, y, trDecrire("personne"));
}

void OutilPaysage::desarmerPointagePersonne() {
    // Returning early when nothing is armed keeps the cursor of another tool from being reset.
    if (!scene_.pointagePersonneArme) return;
    scene_.pointagePersonneArme = false;
    if (liens_.curseurRepos) liens_.curseurRepos();
}

}  // namespace vantorel
