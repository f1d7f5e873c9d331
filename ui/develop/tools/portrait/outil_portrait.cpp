// The portrait section of the edit page: nine face retouching sliders in four
// categories, and the local face analysis they need (started by the button,
// by the first raise of a slider on a photo without faces, by the relief's
// face protection or by the proof hook), its status, cancel and result.

#include "ui/develop/tools/portrait/outil_portrait.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTextStream>
#include <QTimer>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <mutex>

#include "ai/face_models.h"
#include "ai/model_store.h"
#include "ai/reserve_modeles.h"
#include "ai/vue/reglages_analyse.h"
#include "engine/render/gesture_preview.h"
#include "engine/render/render.h"
#include "ui/develop/tools/selections_ia/aides_ia.h"
#include "ui/develop/aides_panneau.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/tools/profondeur/outil_profondeur.h"
#include "ui/develop/options_developpement.h"
#include "ui/develop/render_scheduler.h"
#include "ui/develop/panneau_edition.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/barre_chargement.h"
#include "ui/shell/widgets/preuve.h"
#include "ui/shell/widgets/slider_row.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

// Free functions and the static table have no class tr, so texts go through the same context
// string as the QT_TRANSLATE_NOOP entries below. A different context here would miss their
// translations.
QString trVue(const char* texte) { return QCoreApplication::translate("vantorel::DevelopView", texte); }

// The texts stay untranslated in the table and pass through trVue when the widgets are built or
// refreshed. categorie is compared with the combo box index, so its numbers must follow the order
// of the items added there.
struct CurseurPortrait {
    const char* libelle;
    const char* nom;
    const char* infobulle;
    int categorie;  // 0 skin, 1 eyes, 2 mouth, 3 face
};

// The position in this table is the field number used everywhere: champPortrait, kChamps in
// majEtatPortrait, the curseurs list and kDents. Reordering a row means changing them all. For
// example row 6, the teeth, is case 6 of champPortrait, the sole entry of kChamps[2] and the value
// of kDents.
constexpr CurseurPortrait kCurseurs[9] = {
    {QT_TRANSLATE_NOOP("vantorel::DevelopView", "Lissage de la peau"), "portraitLissage",
     QT_TRANSLATE_NOOP("vantorel::DevelopView", "Adoucit la peau en gardant son grain."), 0},
    {QT_TRANSLATE_NOOP("vantorel::DevelopView", "Atténuer la brillance"), "portraitBrillance",
     QT_TRANSLATE_NOOP("vantorel::DevelopView", "Atténue les reflets brillants de la peau."), 0},
    {QT_TRANSLATE_NOOP("vantorel::DevelopView", "Effacer les imperfections"), "portraitImperfections",
     QT_TRANSLATE_NOOP("vantorel::DevelopView", "Efface les petites taches avec le Correcteur, sans rien inventer."),
     0},
    {QT_TRANSLATE_NOOP("vantorel::DevelopView", "Éclairer le visage"), "portraitEclairer",
     QT_TRANSLATE_NOOP("vantorel::DevelopView", "Éclaircit le visage, cheveux exclus."), 3},
    {QT_TRANSLATE_NOOP("vantorel::DevelopView", "Blanchir les yeux"), "portraitBlancYeux",
     QT_TRANSLATE_NOOP("vantorel::DevelopView", "Éclaircit et neutralise le blanc des yeux."), 1},
    {QT_TRANSLATE_NOOP("vantorel::DevelopView", "Renforcer l'iris"), "portraitIris",
     QT_TRANSLATE_NOOP("vantorel::DevelopView", "Donne du contraste et de la couleur à l'iris."), 1},
    {QT_TRANSLATE_NOOP("vantorel::DevelopView", "Blanchir les dents"), "portraitDents",
     QT_TRANSLATE_NOOP("vantorel::DevelopView", "Éclaircit les dents quand la bouche est ouverte."), 2},
    {QT_TRANSLATE_NOOP("vantorel::DevelopView", "Atténuer les cernes"), "portraitCernes",
     QT_TRANSLATE_NOOP("vantorel::DevelopView", "Éclaircit le dessous des yeux."), 1},
    {QT_TRANSLATE_NOOP("vantorel::DevelopView", "Corriger les yeux rouges"), "portraitYeuxRouges",
     QT_TRANSLATE_NOOP("vantorel::DevelopView", "Corrige le rouge du flash dans les pupilles."), 1},
};
constexpr int kDents = 6;

// Maps a table position to its slider value in the group and returns a reference, so callers can
// write through it. Any number outside 0 to 7 falls to yeuxRouges, so callers must stay within 0
// to 8.
double& champPortrait(engine::DevelopParams::Portrait& p, int champ) {
    switch (champ) {
    case 0: return p.lissage;
    case 1: return p.brillance;
    case 2: return p.imperfections;
    case 3: return p.eclairer;
    case 4: return p.blancYeux;
    case 5: return p.iris;
    case 6: return p.dents;
    case 7: return p.cernes;
    default: return p.yeuxRouges;
    }
}

// The const_cast lets reads share the single switch above. It is harmless because the value is
// copied out and nothing is written through the reference.
double valeurPortrait(const engine::DevelopParams::Portrait& p, int champ) {
    return champPortrait(const_cast<engine::DevelopParams::Portrait&>(p), champ);
}

// Phase 1, the loading of the models, has no text here because majEtatPortrait signals it to
// texteAttenteModele with a separate flag. Phase 0 and unknown numbers give an empty text as well.
QString textePhase(int phase) {
    switch (phase) {
    case 2: return trVue("préparation de la photo");
    case 3: return trVue("recherche des visages");
    case 4: return trVue("détourage des cheveux");
    case 5: return trVue("tracé des régions");
    case 6: return trVue("recherche des imperfections");
    case 7: return trVue("enregistrement des masques");
    default: return QString();
    }
}

// The proof file, when the view's proof hooks may act: the switch's path,
// else empty. UI thread.
QByteArray fichierPreuvePortrait() {
    return crochetsEcritureAutorises() ? optionsDeveloppement().preuvePortrait : QByteArray();
}

// For UI thread code, since it looks the path up at each call. The worker instead uses a path
// captured at launch and calls noterPreuvePortrait directly.
void noterPreuve(const QString& message) { noterPreuvePortrait(fichierPreuvePortrait(), message); }

// The worker's step lines and the UI thread's lines go to the same file, so both take this lock.
std::mutex gVerrouPreuve;

}  // namespace

OutilPortrait::OutilPortrait(const ContexteOutil& contexte, QObject* parent) : OutilDeveloppement(contexte, parent) {}

OutilPortrait::~OutilPortrait() {
    // The task waits for its work when it goes: stop it first.
    if (arret) arret->cancel();
    // Reset here rather than left to member destruction, so the wait ends while the other members
    // still exist.
    tache.reset();
}

// The links keep the raw view pointer and a reference to the panel, so both must outlive any use
// of this tool's links.
void OutilPortrait::relier(const HoteOutils& hote, PanneauEdition& panneau) {
    QWidget* vue = hote.vue;
    Liens liens;
    liens.editer = hote.editer;
    liens.valider = [this](const QString& label) { session().commit(label); };
    liens.synchronisation = hote.synchronisation;
    // The masks page is chosen before its button is looked up and clicked. Without a view or a
    // button of that name, the call stops after the page change.
    liens.creerMasqueRegion = [vue, choisir = hote.choisirOutil] {
        if (choisir) choisir(QStringLiteral("masks"));
        if (vue == nullptr) return;
        if (auto* creer = vue->findChild<QPushButton*>(QStringLiteral("maskCreateNewBtn"))) creer->click();
    };
    // Reads the panel's pointer at each call rather than now, so a line built after the links are
    // set is still found.
    liens.infoRelief = [&panneau]() -> QLabel* { return panneau.reglagesDetail.infoRelief; };
    poserLiens(std::move(liens));
}

// The second number of statm counts resident pages, hence the product with the page size. For
// example 51200 pages of 4096 bytes give 209715200 bytes, that is 200 MiB. A failed open, a short
// read or a bad page size gives -1.
long long memoireResidenteMio() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (f == nullptr) return -1;
    long long pages = 0, residentes = 0;
    const int lus = std::fscanf(f, "%lld %lld", &pages, &residentes);
    std::fclose(f);
    const long taille = ::sysconf(_SC_PAGESIZE);
    if (lus != 2 || residentes < 0 || taille <= 0) return -1;
    return std::llround(double(residentes) * double(taille) / (1024.0 * 1024.0));
}

void noterPreuvePortrait(const QByteArray& chemin, const QString& message) {
    if (chemin.isEmpty()) return;
    // The message is substituted last, so a percent marker inside it is not taken for a
    // placeholder by a later arg call.
    const QString ligne = QStringLiteral("%1  rss=%2 Mo  %3\n")
                              .arg(QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz")))
                              .arg(memoireResidenteMio())
                              .arg(message);
    // Held until the function returns. The file, declared after the lock, is closed and flushed
    // before the lock is released, so lines from two threads cannot mix.
    std::lock_guard<std::mutex> l(gVerrouPreuve);
    QFile f(QString::fromLocal8Bit(chemin));
    if (!f.open(QIODevice::Append | QIODevice::Text)) return;
    f.write(ligne.toUtf8());
}

// Expects largeur × hauteur × 3 tightly packed bytes, with no row padding, and does not check it;
// executerAnalysePortrait compares the size first. A byte of 51 becomes 0.2 and 255 becomes 1.
ai::PlanF32 planDepuisRendu(const uint8_t* rgb, int largeur, int hauteur) {
    ai::PlanF32 plan;
    plan.width = largeur;
    plan.height = hauteur;
    plan.channels = 3;
    plan.data.resize(std::size_t(largeur) * std::size_t(hauteur) * 3);
    float* sortie = plan.data.data();
    for (std::size_t i = 0, n = plan.data.size(); i < n; ++i) sortie[i] = float(rgb[i]) * (1.0f / 255.0f);
    return plan;
}

// Reports through the result: erreur for a failure, annule for a stop, neither for a completed
// analysis, even one with no face. The models are stored in the result as soon as they are
// obtained, so a run that stops later still hands them back. The early returns leave dureeMs at 0.
ResultatAnalysePortrait executerAnalysePortrait(const TacheAnalysePortrait& t) {
    QElapsedTimer chrono;
    chrono.start();
    ResultatAnalysePortrait r;
    r.portrait = t.portrait;
    const auto etape = [&](const char* nom) {
        if (t.etape) t.etape(chrono.elapsed(), nom);
    };
    const ai::ModelStore store(t.racineMagasin);
    t.phase->store(1);
    etape("modèles");
    r.detecteur = t.detecteur;
    if (!r.detecteur) {
        // The detector is required: without it the run ends here and the pool's message becomes
        // the text shown to the user.
        std::string message;
        r.detecteur = ai::ReserveModeles::instance()->detecteurVisage(store, &message, nullptr);
        if (!r.detecteur) {
            r.erreur = QString::fromStdString(message);
            return r;
        }
    }
    r.cheveux = t.cheveux;
    if (!r.cheveux) {
        // Without a selector the analysis leaves the hair in the face.
        std::string ignore;
        // A missing hair model is not an error, so its message is dropped and the analysis
        // receives a null pointer.
        r.cheveux = ai::ReserveModeles::instance()->cheveux(store, &ignore, nullptr);
    }
    if (t.arret->cancelled()) {
        r.annule = true;
        return r;
    }
    t.phase->store(2);
    etape("rendu");
    // The base is reduced before rendering, so the render and the analysis work on at most
    // kCotePortrait pixels along the long side instead of the full photo.
    const ImageBuffer base = engine::makeDragPreviewBase(*t.base, kCotePortrait);
    const engine::RenderOutput sortie = engine::render(base, t.reglages, t.arret.get(), t.iso,
                                                       engine::PrimairesSortie::Srgb, false, nullptr, nullptr);
    // Tested before the render's own error and size, so that a stop is reported as a cancellation
    // and not as an unreadable render.
    if (t.arret->cancelled()) {
        r.annule = true;
        return r;
    }
    // The size check protects planDepuisRendu, which reads exactly width × height × 3 bytes from
    // this buffer.
    if (!sortie.error.empty() || sortie.width < 1 || sortie.height < 1 ||
        sortie.rgb.size() != std::size_t(sortie.width) * std::size_t(sortie.height) * 3) {
        r.erreur = trVue("le rendu de la photo n'a pas pu être lu");
        return r;
    }
    const ai::PlanF32 plan = planDepuisRendu(sortie.rgb.data(), sortie.width, sortie.height);
    etape("analyse");
    std::string erreur;
    const bool ok = engine::ops::analyserPortrait(plan, *r.detecteur, r.cheveux.get(), &r.portrait, &r.infos, &erreur,
                                                  t.arret.get(), t.phase.get());
    // A failure without a message is taken as a cancellation; with a message it is an error to
    // show.
    if (!ok) {
        if (erreur.empty())
            r.annule = true;
        else
            r.erreur = QString::fromStdString(erreur);
    }
    // A stop requested while the analysis was finishing still wins, even if it succeeded.
    if (t.arret->cancelled()) r.annule = true;
    // Counted from the start of the task, so model loading and rendering are included in the time
    // shown to the user.
    r.dureeMs = double(chrono.nsecsElapsed()) / 1e6;
    etape("fin du calcul");
    return r;
}

QString OutilPortrait::tr(const char* texte, const char* precision, int n) {
    return QCoreApplication::translate("vantorel::DevelopView", texte, precision, n);
}

// Returns a reference so majEtatPortrait can raise and restore the flag. With the link set it is
// the panel's shared flag; otherwise the tool's own one gives the same guard.
bool& OutilPortrait::synchro() { return liens_.synchronisation ? liens_.synchronisation() : synchronisation_; }

void OutilPortrait::editer() {
    if (liens_.editer) liens_.editer();
}

void OutilPortrait::valider(const QString& label) {
    if (liens_.valider) liens_.valider(label);
}

// ---- The section

QWidget* OutilPortrait::construireSectionPortrait(QWidget* page) {
    auto* sectionPortrait = new QWidget(page);
    sectionPortrait->setObjectName(QStringLiteral("portraitSection"));
    section = sectionPortrait;
    auto* l = new QVBoxLayout(sectionPortrait);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(6);

    auto* rangee = new QWidget(sectionPortrait);
    auto* lr = new QHBoxLayout(rangee);
    lr->setContentsMargins(0, 0, 0, 0);
    lr->setSpacing(6);
    boutonAnalyse = new QPushButton(tr("Analyser le visage"), rangee);
    boutonAnalyse->setObjectName(QStringLiteral("portraitAnalyser"));
    boutonAnalyse->setMinimumHeight(22);
    boutonAnalyse->setToolTip(tr("Repère les visages de la photo, en local, pour les curseurs ci-dessous."));
    connect(boutonAnalyse, &QPushButton::clicked, this, &OutilPortrait::lancerAnalysePortrait);
    lr->addWidget(boutonAnalyse);
    boutonArret = new QPushButton(tr("Annuler"), rangee);
    boutonArret->setProperty("arAnnuler", true);
    boutonArret->setObjectName(QStringLiteral("portraitArreter"));
    boutonArret->setMinimumHeight(22);
    boutonArret->setToolTip(tr("Interrompt l'analyse sans toucher à la photo."));
    connect(boutonArret, &QPushButton::clicked, this, &OutilPortrait::annulerAnalysePortrait);
    lr->addWidget(boutonArret);
    lr->addStretch(1);
    l->addWidget(rangee);

    info = new QLabel(sectionPortrait);
    info->setObjectName(QStringLiteral("portraitInfo"));
    info->setWordWrap(true);
    info->setTextFormat(Qt::PlainText);
    theme::reappliquerApparence(info, [] { return hintStyleSheet(); });
    l->addWidget(info);
    attacherRondEtat(boutonArret, info);
    barreModele = barrePreparationModeleSous(info, QStringLiteral("portraitBarreModele"));

    categorie = new QComboBox(sectionPortrait);
    categorie->setObjectName(QStringLiteral("portraitCategorie"));
    categorie->addItems({tr("Peau"), tr("Yeux"), tr("Bouche"), tr("Visage")});
    l->addWidget(categorie);
    // Connected after the items are added, so filling the combo box does not run it. The initial
    // visibility is set in the slider loop below, where category 0 matches the combo's first item.
    connect(categorie, &QComboBox::currentIndexChanged, this, [this](int index) {
        for (int i = 0; i < curseurs.size(); ++i) curseurs[i]->setVisible(kCurseurs[i].categorie == index);
    });

    for (int i = 0; i < 9; ++i) {
        const CurseurPortrait& c = kCurseurs[i];
        auto* s = new SliderRow(trVue(c.libelle), 0, 100, 0, 1, sectionPortrait);
        s->setObjectName(QLatin1String(c.nom));
        s->setToolTip(trVue(c.infobulle));
        s->setVisible(c.categorie == 0);
        l->addWidget(s);
        curseurs.append(s);
        if (i == kDents) curseurDents = s;
        // Value changes are live edits that store the number; the end of the gesture commits. A
        // long drag thus becomes one history entry.
        connect(s, &SliderRow::valueChanged, this, [this, i](double v) { curseurPortraitBouge(i, v); });
        connect(s, &SliderRow::editingFinished, this, [this] { modifierPortrait(true); });
    }

    minuterie = new QTimer(this);
    minuterie->setInterval(250);
    connect(minuterie, &QTimer::timeout, this, [this] {
        // Four ticks of 250 ms make a second: quarts goes 1, 2, 3, then back to 0, and secondes
        // rises by one. The refresh on every tick is also how the phase written by the worker
        // reaches the screen.
        quarts = (quarts + 1) % 4;
        if (quarts == 0) ++secondes;
        majEtatPortrait();
    });

    if (!fichierPreuvePortrait().isEmpty() && minuteriePreuve == nullptr) {
        minuteriePreuve = new QTimer(this);
        minuteriePreuve->setInterval(500);
        connect(minuteriePreuve, &QTimer::timeout, this, &OutilPortrait::tickPreuvePortrait);
        minuteriePreuve->start();
    }

    auto* region = new QPushButton(tr("Créer un masque de région…"), sectionPortrait);
    region->setObjectName(QStringLiteral("portraitMasqueRegion"));
    region->setMinimumHeight(22);
    connect(region, &QPushButton::clicked, this, [this] {
        if (liens_.creerMasqueRegion) liens_.creerMasqueRegion();
    });
    l->addWidget(region);

    majEtatPortrait();
    return sectionPortrait;
}

// The synchro guard matters because majEtatPortrait sets the sliders itself: without it, a refresh
// would come back here as a user edit and could start an analysis.
void OutilPortrait::curseurPortraitBouge(int champ, double valeur) {
    if (synchro() || !session().photo()) return;
    engine::DevelopParams::Portrait& p = session().params().portrait;
    champPortrait(p, champ) = valeur;
    // Raising a slider needs faces, so the first raise starts the analysis. A photo already found
    // faceless is skipped, otherwise each movement of the slider would start it again; the button
    // can still relaunch it. Lowering to 0 starts nothing.
    if (valeur > 0 && p.visages < 1 && !analysePortraitEnCours() &&
        photoSansVisage != session().photo()->id)
        lancerAnalysePortrait();
    editer();
    majEtatPortrait();
}

// The slider's value has already been stored by curseurPortraitBouge; this step signals the edit
// and, if asked, commits it to the history.
void OutilPortrait::modifierPortrait(bool commit) {
    if (synchro() || !session().photo()) return;
    editer();
    if (commit) valider(tr("Portrait"));
    majEtatPortrait();
}

// ---- Launch, result, cancel

void OutilPortrait::lancerAnalysePortrait() {
    if (!session().photo() || analysePortraitEnCours()) return;
    // Recorded before the base is checked, because majEtatPortrait shows a message just for the
    // photo in photoAnalyse. Set later, the request to wait for the first render would not appear.
    photoAnalyse = session().photo()->id;
    message.clear();
    const std::shared_ptr<ImageBuffer> base = (rendus() != nullptr ? rendus()->base() : nullptr);
    if (!base) {
        message = tr("Attendez le premier rendu de la photo, puis analysez le visage.");
        majEtatPortrait();
        return;
    }
    secondes = quarts = 0;
    // Each run gets its own token and phase: a token cancelled earlier cannot stop the new run,
    // and an older worker cannot alter its displayed phase. The phase starts at 1 so the model
    // stage shows at once.
    arret = std::make_shared<CancelToken>();
    phase = std::make_shared<std::atomic<int>>(1);
    if (minuterie != nullptr) minuterie->start();
    TacheAnalysePortrait t;
    t.base = base;
    t.reglages = ai::vue::reglagesPourAnalyse(engine::dragPreviewParams(session().params()));
    // A copy, so the worker never reads the live settings while the user goes on editing. Sliders
    // moved meanwhile are restored in onAnalysePortraitPrete.
    t.portrait = session().params().portrait;
    t.iso = session().photo()->iso;
    t.racineMagasin = ai::ModelStore::racineParDefaut();
    t.detecteur = detecteur;
    t.cheveux = cheveux;
    t.arret = arret;
    t.phase = phase;
    // The path is captured by value because these lines are written on the worker, while the
    // lookup belongs to the UI thread.
    if (const QByteArray preuve = fichierPreuvePortrait(); !preuve.isEmpty())
        t.etape = [preuve](qint64 ms, const char* nom) {
            noterPreuvePortrait(preuve, QStringLiteral("t+%1 ms  %2").arg(ms).arg(QString::fromUtf8(nom)));
        };
    if (!tache) tache = std::make_unique<taches::DerniereTache>(this, taches::Pool::RendusInteractifs);
    enCours = true;
    // The token offered by the task runner is ignored: stopping goes through arret, which t shares
    // with this object.
    tache->lancer([t = std::move(t)](const CancelToken&) { return executerAnalysePortrait(t); },
                    [this](ResultatAnalysePortrait r) { onAnalysePortraitPrete(r); });
    majEtatPortrait();
}

// This is a request, not the end of the run: enCours stays true until the result arrives, so no
// new analysis can start before then. The button is disabled meanwhile, and onAnalysePortraitPrete
// enables it again.
void OutilPortrait::annulerAnalysePortrait() {
    if (!analysePortraitEnCours()) return;
    if (arret) arret->cancel();
    if (minuterie != nullptr) minuterie->stop();
    if (boutonArret != nullptr) boutonArret->setEnabled(false);
    if (info != nullptr) info->setText(tr("Annulation en cours…"));
}

void OutilPortrait::onAnalysePortraitPrete(const ResultatAnalysePortrait& r) {
    enCours = false;
    if (minuterie != nullptr) minuterie->stop();
    if (boutonArret != nullptr) boutonArret->setEnabled(true);
    // Models are adopted before any test of the outcome, so a cancelled or outdated run still
    // spares the next one from asking the pool.
    if (r.detecteur && !detecteur) detecteur = r.detecteur;
    if (r.cheveux && !cheveux) cheveux = r.cheveux;
    // The user has moved to another photo during the run: writing this result would put one
    // photo's faces into the settings of another.
    if (!session().photo() || photoAnalyse != session().photo()->id) {
        message.clear();
        majEtatPortrait();
        return;
    }
    // The token is tested too, since a cancel can come after the worker has finished but before
    // its result is handled here.
    if (r.annule || (arret && arret->cancelled())) {
        message = tr("Analyse abandonnée. La photo n'a pas été modifiée.");
        noterPreuve(QStringLiteral("après\u00a0: abandon"));
    } else if (!r.erreur.isEmpty()) {
        message = r.erreur;
        noterPreuve(QStringLiteral("après\u00a0: erreur %1").arg(r.erreur));
    } else if (r.infos.visages > 0) {
        engine::DevelopParams::Portrait& p = session().params().portrait;
        engine::DevelopParams::Portrait nouveau = r.portrait;
        // The result carries the slider values from launch, so the live ones are copied over it
        // and just the analysis data changes. If lissage was 20 at launch and is now 35, the
        // result holds 20 and this loop puts 35 back.
        for (int i = 0; i < 9; ++i) champPortrait(nouveau, i) = valeurPortrait(p, i);
        p = std::move(nouveau);
        QString m = tr("Visages analysés%1: %2 en %3 s.")
                        .arg(theme::kNbsp)
                        .arg(r.infos.visages)
                        .arg(QString::number(r.dureeMs / 1000, 'f', 1));
        // The member tells the two cases apart: a loaded model that removed no hair on this photo,
        // or no model at all.
        if (!r.infos.cheveuxRetires)
            m += QLatin1Char(' ') + (cheveux ? tr("Cheveux non détourés sur cette photo.")
                                               : tr("Cheveux non détourés (modèle de détourage absent)."));
        if (!r.infos.boucheOuverte) m += QLatin1Char(' ') + tr("Bouche fermée.");
        if (r.infos.rougeurIris > 0.2f) m += QLatin1Char(' ') + tr("Yeux rouges probables.");
        message = m;
        noterPreuve(QStringLiteral("après\u00a0: %1").arg(m));
        editer();
        valider(tr("Portrait · analyse du visage"));
    } else {
        photoSansVisage = session().photo()->id;
        message = tr("Aucun visage trouvé sur cette photo.");
        noterPreuve(QStringLiteral("après\u00a0: aucun visage"));
    }
    majEtatPortrait();
}

// ---- Refresh

void OutilPortrait::majEtatPortrait() {
    const engine::DevelopParams::Portrait& p = session().params().portrait;
    const bool photo = session().photo().has_value();
    if (categorie != nullptr) {
        // Field numbers per category, in combo order; they must agree with the categorie column of
        // kCurseurs, or the modified mark would appear on the wrong item.
        static const std::vector<int> kChamps[4] = {{0, 1, 2}, {4, 5, 7, 8}, {6}, {3}};
        static const char* const kNoms[4] = {QT_TR_NOOP("Peau"), QT_TR_NOOP("Yeux"), QT_TR_NOOP("Bouche"),
                                             QT_TR_NOOP("Visage")};
        for (int c = 0; c < 4; ++c) {
            bool modifie = false;
            for (int champ : kChamps[c]) modifie = modifie || valeurPortrait(p, champ) != 0;
            const QString nom = trVue(kNoms[c]);
            categorie->setItemText(c, modifie ? tr("%1 (modifié)").arg(nom) : nom);
        }
    }
    if (section != nullptr) {
        {
            // The flag is raised while the sliders are set, then returned to its earlier value
            // rather than to false, so a refresh made during a wider panel update does not end
            // that update's guard.
            bool& synchronisation = synchro();
            const bool garde = synchronisation;
            synchronisation = true;
            for (int i = 0; i < curseurs.size() && i < 9; ++i) {
                curseurs[i]->setValue(valeurPortrait(p, i));
                curseurs[i]->setEnabled(photo);
            }
            synchronisation = garde;
        }
        boutonAnalyse->setEnabled(photo && !enCours);
        boutonAnalyse->setText(p.visages > 0 ? tr("Analyser de nouveau") : tr("Analyser le visage"));
        boutonArret->setVisible(enCours);
        // The mouth state means something once a face has been analysed. Before that the teeth
        // slider stays enabled, so raising it can start the analysis. This runs after the loop
        // above, which enables every slider when there is a photo.
        const bool boucheFermee = p.visages >= 1 && !p.boucheOuverte;
        if (curseurDents != nullptr) {
            curseurDents->setEnabled(photo && !boucheFermee);
            curseurDents->setToolTip(
                boucheFermee ? tr("Bouche fermée sur cette photo%1: le curseur est sans effet.").arg(theme::kNbsp)
                             : trVue(kCurseurs[kDents].infobulle));
        }
        const int etapeEnCours = phase ? phase->load() : 0;
        // Waits for the first full second, so models that load faster do not make the bar flash.
        if (barreModele != nullptr) barreModele->setVisible(enCours && etapeEnCours == 1 && secondes > 0);
        QString texte;
        // The first case that holds wins: a stop under way, a running analysis, the last outcome
        // if it concerns the current photo, the hint when no face is known, then the face count.
        if (enCours && arret && arret->cancelled()) {
            texte = tr("Annulation en cours…");
        } else if (enCours) {
            texte = texteAttenteModele(etapeEnCours == 1, textePhase(etapeEnCours), tr("Analyse du visage"), secondes);
        } else if (!message.isEmpty() && photo && photoAnalyse == session().photo()->id) {
            texte = message;
        } else if (p.visages < 1) {
            texte = tr("Un curseur lance l'analyse du visage, en local.");
        } else {
            texte = tr("Visages analysés%1: %2.").arg(theme::kNbsp).arg(p.visages);
        }
        info->setText(texte);
    }
    majEtatRelief();
}

// ---- Proof hook

void OutilPortrait::tickPreuvePortrait() {
    // Static, so the proof run is launched once per process, whatever the number of tools. The
    // ticks before a photo and its base exist simply wait.
    static bool lancee = false;
    static int repos = 0;
    const bool analyse = analysePortraitEnCours();
    if (!lancee) {
        if (session().photo() && (rendus() != nullptr ? rendus()->base() : nullptr) && !analyse) {
            lancee = true;
            noterPreuve(QStringLiteral("avant\u00a0: photo rendue, analyse lancée"));
            lancerAnalysePortrait();
        }
        return;
    }
    if (analyse) return;
    ++repos;
    // Ticks come every 500 ms and those during an analysis are not counted, so a line is written
    // per 10 s of rest: at repos 40 it reads +20 s.
    if (repos % 20 == 0) noterPreuve(QStringLiteral("repos +%1 s").arg(repos / 2));
}

}  // namespace vantorel
