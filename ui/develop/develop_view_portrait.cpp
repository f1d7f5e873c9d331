// The portrait section of the edit page: nine face retouching sliders in four
// categories, and the local face analysis they need (started by the button,
// by the first raise of a slider on a photo without faces, by the relief's
// face protection or by the proof hook), its status, cancel and result.

#include "ui/develop/develop_view.h"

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
#include "engine/render/gesture_preview.h"
#include "engine/render/render.h"
#include "ui/develop/tools/selections_ia/aides_ia.h"
#include "ui/develop/aides_panneau.h"
#include "ui/develop/etat_portrait.h"
#include "ui/develop/etat_profondeur.h"
#include "ui/develop/options_developpement.h"
#include "ui/develop/render_scheduler.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/barre_chargement.h"
#include "ui/shell/widgets/preuve.h"
#include "ui/shell/widgets/slider_row.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {

// Runs the portrait retouching controls from slider to analysis result. A slider move writes its
// value into the session's portrait settings and may start an analysis; that launch copies the
// settings, base image, models, cancel token and phase counter into a task for the worker pool.
// The worker loads the models it was not given, renders a reduced photo and analyses it, while a
// UI timer reads the shared phase to refresh the status. The result comes back to the view, which
// drops it if the photo has changed and otherwise merges it under the current slider values.
// EtatPortrait holds the widgets, models and run state between these calls.
QString trVue(const char* texte) { return QCoreApplication::translate("vantorel::DevelopView", texte); }

// One row per slider. The row's position in kCurseurs is also its field number in champPortrait
// and its index in EtatPortrait::curseurs, so the three orders have to change together.
struct CurseurPortrait {
    const char* libelle;
    // Becomes the Qt object name of the slider, so it is not translated, unlike the label and
    // tooltip.
    const char* nom;
    const char* infobulle;
    int categorie;  // 0 skin, 1 eyes, 2 mouth, 3 face
};

// The texts are only marked for translation here, because a constexpr table is built before any
// translator can run; trVue looks them up when the widgets are made.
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
// Row of the teeth slider in kCurseurs, which needs its own handling when the mouth is closed. It
// has to follow that row if the table is reordered.
constexpr int kDents = 6;

// Maps a slider number to its setting, so that loops over 0 to 8 can read, write or merge all nine
// values. Field 8 is served by the default branch, so any number outside 0 to 7 also lands on
// yeuxRouges.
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

// Reuses the mapping above for read access. The const_cast does not lead to a write, as the
// reference is turned into a double at once.
double valeurPortrait(const engine::DevelopParams::Portrait& p, int champ) {
    return champPortrait(const_cast<engine::DevelopParams::Portrait&>(p), champ);
}

// Gives the status words for the phase counter. Phase 1, the model loading, has no text here
// because majEtatPortrait passes it to texteAttenteModele as a separate flag; it shares the empty
// default with unknown values.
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

void noterPreuve(const QString& message) { noterPreuvePortrait(fichierPreuvePortrait(), message); }

// Serialises appends to the proof file, since lines come from the UI thread and from the analysis
// worker through the task's step callback.
std::mutex gVerrouPreuve;

}  // namespace

// Cancelling first makes the wait short: the worker tests this token between its steps and hands
// it to the render and the analysis. Without it, closing the view could last as long as a whole
// analysis.
EtatPortrait::~EtatPortrait() {
    // The task waits for its work when it goes: stop it first.
    if (arret) arret->cancel();
    tache.reset();
}

// Reads the second number of statm, the resident page count, and converts it to MiB. With
// 4096-byte pages, 51200 pages give 200. Returns -1 if the file can't be opened or parsed, or the
// page size is unknown.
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

// Appends one line with the time, the resident memory and the message. An empty path means the
// proof is off and costs nothing more than the test; a file that can't be opened drops the line
// silently.
void noterPreuvePortrait(const QByteArray& chemin, const QString& message) {
    if (chemin.isEmpty()) return;
    const QString ligne = QStringLiteral("%1  rss=%2 Mo  %3\n")
                              .arg(QTime::currentTime().toString(QStringLiteral("HH:mm:ss.zzz")))
                              .arg(memoireResidenteMio())
                              .arg(message);
    // Taken before the file is opened and declared before it, so the file is closed, and its text
    // flushed, before another thread may append.
    std::lock_guard<std::mutex> l(gVerrouPreuve);
    QFile f(QString::fromLocal8Bit(chemin));
    if (!f.open(QIODevice::Append | QIODevice::Text)) return;
    f.write(ligne.toUtf8());
}

// Turns interleaved 8-bit RGB into floats from 0 to 1 in the same interleaved order, so a byte of
// 51 becomes 0.2. The buffer must hold width × height × 3 bytes; the caller below checks that
// before calling.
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

// Body of the analysis, run on the pool. It works from the task's copies and shared pointers
// rather than from the view, so the user can go on editing meanwhile. Failure, cancellation and
// success all come back in the result, through erreur, annule and infos.
ResultatAnalysePortrait executerAnalysePortrait(const TacheAnalysePortrait& t) {
    QElapsedTimer chrono;
    chrono.start();
    ResultatAnalysePortrait r;
    // Starts from the settings as they were at launch, and the analysis then fills in this copy.
    // The session's own settings are left alone until the UI thread merges the result.
    r.portrait = t.portrait;
    const auto etape = [&](const char* nom) {
        if (t.etape) t.etape(chrono.elapsed(), nom);
    };
    const ai::ModelStore store(t.racineMagasin);
    // Written here and read by the status timer on the UI thread, hence the atomic. Phase 1 is the
    // model loading, 2 the render; the pointer then goes to analyserPortrait, and textePhase has
    // words for 3 to 7.
    t.phase->store(1);
    etape("modèles");
    r.detecteur = t.detecteur;
    // A detector kept from an earlier run is reused, otherwise it is fetched from the shared
    // reserve. Without one no face can be found, so a failure here ends the run with the reserve's
    // message.
    if (!r.detecteur) {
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
        // The hair model is optional: its error text is dropped and the analysis gets a null
        // pointer if it is absent. The final message then tells the user that the hair was not cut
        // out.
        r.cheveux = ai::ReserveModeles::instance()->cheveux(store, &ignore, nullptr);
    }
    // Loading the models takes no cancel token, so a cancel made during it takes effect here,
    // before the render is paid for.
    if (t.arret->cancelled()) {
        r.annule = true;
        return r;
    }
    t.phase->store(2);
    etape("rendu");
    // The analysis works on a reduced base bounded by kCotePortrait, not on the full photo, which
    // keeps the render and the float plane small.
    const ImageBuffer base = engine::makeDragPreviewBase(*t.base, kCotePortrait);
    const engine::RenderOutput sortie = engine::render(base, t.reglages, t.arret.get(), t.iso,
                                                       engine::PrimairesSortie::Srgb, false, nullptr, nullptr);
    // Tested before the size check below, so that a render cut short by a cancel is reported as
    // cancelled and not as an unreadable render.
    if (t.arret->cancelled()) {
        r.annule = true;
        return r;
    }
    // planDepuisRendu reads exactly width × height × 3 bytes without checking, so any other size
    // has to stop here.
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
    if (!ok) {
        // A failure with no error text is taken as a cancel; one with a text is a real error that
        // the user will see.
        if (erreur.empty())
            r.annule = true;
        else
            r.erreur = QString::fromStdString(erreur);
    }
    // Catches a cancel that came too late for the analysis to notice, so that a finished result is
    // still treated as abandoned.
    if (t.arret->cancelled()) r.annule = true;
    // Counted from the top of the function, so the seconds shown to the user include model loading
    // and the render.
    r.dureeMs = double(chrono.nsecsElapsed()) / 1e6;
    etape("fin du calcul");
    return r;
}

// Creates the state at the first request, including from const callers, hence the const_cast.
// Callers that must not create it, such as analysePortraitEnCours and majEtatPortrait, test
// portrait_ themselves.
EtatPortrait& DevelopView::etatPortrait() const {
    if (portrait_ == nullptr) portrait_ = new EtatPortrait(const_cast<DevelopView*>(this));
    return *portrait_;
}

bool DevelopView::analysePortraitEnCours() const { return portrait_ != nullptr && portrait_->enCours; }

// ---- The section

QWidget* DevelopView::construireSectionPortrait(QWidget* page) {
    EtatPortrait& e = etatPortrait();
    auto* section = new QWidget(page);
    section->setObjectName(QStringLiteral("portraitSection"));
    e.section = section;
    auto* l = new QVBoxLayout(section);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(6);

    auto* rangee = new QWidget(section);
    auto* lr = new QHBoxLayout(rangee);
    lr->setContentsMargins(0, 0, 0, 0);
    lr->setSpacing(6);
    e.boutonAnalyse = new QPushButton(tr("Analyser le visage"), rangee);
    e.boutonAnalyse->setObjectName(QStringLiteral("portraitAnalyser"));
    e.boutonAnalyse->setMinimumHeight(22);
    e.boutonAnalyse->setToolTip(tr("Repère les visages de la photo, en local, pour les curseurs ci-dessous."));
    connect(e.boutonAnalyse, &QPushButton::clicked, this, &DevelopView::lancerAnalysePortrait);
    lr->addWidget(e.boutonAnalyse);
    e.boutonArret = new QPushButton(tr("Annuler"), rangee);
    e.boutonArret->setProperty("arAnnuler", true);
    e.boutonArret->setObjectName(QStringLiteral("portraitArreter"));
    e.boutonArret->setMinimumHeight(22);
    e.boutonArret->setToolTip(tr("Interrompt l'analyse sans toucher à la photo."));
    connect(e.boutonArret, &QPushButton::clicked, this, &DevelopView::annulerAnalysePortrait);
    lr->addWidget(e.boutonArret);
    lr->addStretch(1);
    l->addWidget(rangee);

    e.info = new QLabel(section);
    e.info->setObjectName(QStringLiteral("portraitInfo"));
    e.info->setWordWrap(true);
    e.info->setTextFormat(Qt::PlainText);
    theme::reappliquerApparence(e.info, [] { return hintStyleSheet(); });
    l->addWidget(e.info);
    attacherRondEtat(e.boutonArret, e.info);
    e.barreModele = barrePreparationModeleSous(e.info, QStringLiteral("portraitBarreModele"));

    e.categorie = new QComboBox(section);
    e.categorie->setObjectName(QStringLiteral("portraitCategorie"));
    e.categorie->addItems({tr("Peau"), tr("Yeux"), tr("Bouche"), tr("Visage")});
    l->addWidget(e.categorie);
    // The combo index is compared directly with the categorie numbers of kCurseurs, so the item
    // order above has to stay skin, eyes, mouth, face. Connected after addItems, the handler does
    // not run for the initial selection; the sliders set their first visibility themselves.
    connect(e.categorie, &QComboBox::currentIndexChanged, this, [this](int index) {
        EtatPortrait& s = etatPortrait();
        for (int i = 0; i < s.curseurs.size(); ++i) s.curseurs[i]->setVisible(kCurseurs[i].categorie == index);
    });

    for (int i = 0; i < 9; ++i) {
        const CurseurPortrait& c = kCurseurs[i];
        auto* s = new SliderRow(trVue(c.libelle), 0, 100, 0, 1, section);
        s->setObjectName(QLatin1String(c.nom));
        s->setToolTip(trVue(c.infobulle));
        s->setVisible(c.categorie == 0);
        l->addWidget(s);
        e.curseurs.append(s);
        if (i == kDents) e.curseurDents = s;
        // A move updates the value live, while the end of the edit records the history step.
        // Dragging from 0 to 40 thus gives many previews and one step.
        connect(s, &SliderRow::valueChanged, this, [this, i](double v) { curseurPortraitBouge(i, v); });
        connect(s, &SliderRow::editingFinished, this, [this] { modifierPortrait(true); });
    }

    e.minuterie = new QTimer(&e);
    // Ticks four times a second so that phase changes show quickly, and counts a second every
    // fourth tick: after 9 ticks secondes is 2 and quarts is 1.
    e.minuterie->setInterval(250);
    connect(e.minuterie, &QTimer::timeout, this, [this] {
        EtatPortrait& s = etatPortrait();
        s.quarts = (s.quarts + 1) % 4;
        if (s.quarts == 0) ++s.secondes;
        majEtatPortrait();
    });

    if (!fichierPreuvePortrait().isEmpty() && e.minuteriePreuve == nullptr) {
        e.minuteriePreuve = new QTimer(&e);
        e.minuteriePreuve->setInterval(500);
        connect(e.minuteriePreuve, &QTimer::timeout, this, &DevelopView::tickPreuvePortrait);
        e.minuteriePreuve->start();
    }

    auto* region = new QPushButton(tr("Créer un masque de région…"), section);
    region->setObjectName(QStringLiteral("portraitMasqueRegion"));
    region->setMinimumHeight(22);
    connect(region, &QPushButton::clicked, this, [this] {
        onToolRailSelected(QStringLiteral("masks"));
        // The button is looked up by name after the switch to the masks page; if it isn't there,
        // the user simply stays on that page.
        if (auto* creer = findChild<QPushButton*>(QStringLiteral("maskCreateNewBtn"))) creer->click();
    });
    l->addWidget(region);

    majEtatPortrait();
    return section;
}

// Stores a live slider value and starts the analysis when it is needed. Moves made by
// majEtatPortrait itself are ignored through synchronisationControles_, otherwise each refresh
// would count as an edit.
void DevelopView::curseurPortraitBouge(int champ, double valeur) {
    if (synchronisationControles_ || !session_.photo()) return;
    engine::DevelopParams::Portrait& p = session_.params().portrait;
    champPortrait(p, champ) = valeur;
    // The test is on the value, not on the direction of the move. A run is skipped if faces are
    // known, one is under way, or this photo was already found to have none. After a cancel or an
    // error none of these holds, so the next move above 0 tries again.
    if (valeur > 0 && p.visages < 1 && !analysePortraitEnCours() &&
        etatPortrait().photoSansVisage != session_.photo()->id)
        lancerAnalysePortrait();
    onParamsEdited();
    majEtatPortrait();
}

// Signals an edit of the portrait settings and, with commit, closes it as one history step. The
// value itself was already stored by curseurPortraitBouge.
void DevelopView::modifierPortrait(bool commit) {
    if (synchronisationControles_ || !session_.photo()) return;
    onParamsEdited();
    if (commit) onParamsCommitted(tr("Portrait"));
    majEtatPortrait();
}

// ---- Launch, result, cancel

void DevelopView::lancerAnalysePortrait() {
    if (!session_.photo() || analysePortraitEnCours()) return;
    EtatPortrait& e = etatPortrait();
    // Set before the base is tested, because majEtatPortrait shows a message only when
    // photoAnalyse is the open photo; the request to wait below depends on it.
    e.photoAnalyse = session_.photo()->id;
    e.message.clear();
    const std::shared_ptr<ImageBuffer> base = rendus_->base();
    if (!base) {
        e.message = tr("Attendez le premier rendu de la photo, puis analysez le visage.");
        majEtatPortrait();
        return;
    }
    e.secondes = e.quarts = 0;
    // Each run gets its own token and phase. The task shares their ownership, and a fresh token
    // keeps an earlier cancel from stopping this run.
    e.arret = std::make_shared<CancelToken>();
    e.phase = std::make_shared<std::atomic<int>>(1);
    if (e.minuterie != nullptr) e.minuterie->start();
    TacheAnalysePortrait t;
    t.base = base;
    t.reglages = reglagesPourAnalyse(engine::dragPreviewParams(session_.params()));
    t.portrait = session_.params().portrait;
    t.iso = session_.photo()->iso;
    t.racineMagasin = ai::ModelStore::racineParDefaut();
    t.detecteur = e.detecteur;
    t.cheveux = e.cheveux;
    t.arret = e.arret;
    t.phase = e.phase;
    // The path is read now, on the UI thread, and copied into the callback, which the worker will
    // call.
    if (const QByteArray preuve = fichierPreuvePortrait(); !preuve.isEmpty())
        t.etape = [preuve](qint64 ms, const char* nom) {
            noterPreuvePortrait(preuve, QStringLiteral("t+%1 ms  %2").arg(ms).arg(QString::fromUtf8(nom)));
        };
    if (!e.tache) e.tache = std::make_unique<taches::DerniereTache>(this, taches::Pool::RendusInteractifs);
    e.enCours = true;
    // The token offered by the task runner is left unused: the run follows e.arret, which the
    // cancel button and the destructor reach.
    e.tache->lancer([t = std::move(t)](const CancelToken&) { return executerAnalysePortrait(t); },
                    [this](ResultatAnalysePortrait r) { onAnalysePortraitPrete(r); });
    majEtatPortrait();
}

// Only asks for the stop. enCours stays true until the worker's result arrives, so no new run can
// start in between, and onAnalysePortraitPrete restores the button.
void DevelopView::annulerAnalysePortrait() {
    if (!analysePortraitEnCours()) return;
    EtatPortrait& e = etatPortrait();
    if (e.arret) e.arret->cancel();
    if (e.minuterie != nullptr) e.minuterie->stop();
    if (e.boutonArret != nullptr) e.boutonArret->setEnabled(false);
    if (e.info != nullptr) e.info->setText(tr("Annulation en cours…"));
}

// Receives every outcome on the view's side and is where enCours falls back to false. Settings
// change in one branch alone, that of a current photo with at least one face.
void DevelopView::onAnalysePortraitPrete(const ResultatAnalysePortrait& r) {
    EtatPortrait& e = etatPortrait();
    e.enCours = false;
    if (e.minuterie != nullptr) e.minuterie->stop();
    if (e.boutonArret != nullptr) e.boutonArret->setEnabled(true);
    // The models are kept before any outcome is examined, so a cancelled run or a change of photo
    // still spares the next run their loading.
    if (r.detecteur && !e.detecteur) e.detecteur = r.detecteur;
    if (r.cheveux && !e.cheveux) e.cheveux = r.cheveux;
    // The user opened another photo during the run: its settings must not receive these faces, so
    // the result is dropped without a message.
    if (!session_.photo() || e.photoAnalyse != session_.photo()->id) {
        e.message.clear();
        majEtatPortrait();
        return;
    }
    // The token is read again because the user may cancel after the worker's last test but before
    // this call.
    if (r.annule || (e.arret && e.arret->cancelled())) {
        e.message = tr("Analyse abandonnée. La photo n'a pas été modifiée.");
        noterPreuve(QStringLiteral("après\u00a0: abandon"));
    } else if (!r.erreur.isEmpty()) {
        e.message = r.erreur;
        noterPreuve(QStringLiteral("après\u00a0: erreur %1").arg(r.erreur));
    } else if (r.infos.visages > 0) {
        engine::DevelopParams::Portrait& p = session_.params().portrait;
        engine::DevelopParams::Portrait nouveau = r.portrait;
        // The result was built from the settings at launch, but the sliders stayed usable. Their
        // current values are put back over it: with smoothing at 20 at launch and 35 now, 35 stays
        // and only the analysis data is new.
        for (int i = 0; i < 9; ++i) champPortrait(nouveau, i) = valeurPortrait(p, i);
        p = std::move(nouveau);
        QString m = tr("Visages analysés%1: %2 en %3 s.")
                        .arg(theme::kNbsp)
                        .arg(r.infos.visages)
                        .arg(QString::number(r.dureeMs / 1000, 'f', 1));
        // Tells two cases apart: a model was available but gave no cut-out on this photo, or there
        // was no model at all.
        if (!r.infos.cheveuxRetires)
            m += QLatin1Char(' ') + (e.cheveux ? tr("Cheveux non détourés sur cette photo.")
                                               : tr("Cheveux non détourés (modèle de détourage absent)."));
        if (!r.infos.boucheOuverte) m += QLatin1Char(' ') + tr("Bouche fermée.");
        if (r.infos.rougeurIris > 0.2f) m += QLatin1Char(' ') + tr("Yeux rouges probables.");
        e.message = m;
        noterPreuve(QStringLiteral("après\u00a0: %1").arg(m));
        onParamsEdited();
        onParamsCommitted(tr("Portrait · analyse du visage"));
    } else {
        // Remembers the photo so that slider moves stop launching runs that would find nothing.
        // The button doesn't test it and can still analyse again.
        e.photoSansVisage = session_.photo()->id;
        e.message = tr("Aucun visage trouvé sur cette photo.");
        noterPreuve(QStringLiteral("après\u00a0: aucun visage"));
    }
    majEtatPortrait();
}

// ---- Refresh

void DevelopView::majEtatPortrait() {
    if (portrait_ == nullptr) {
        majEtatRelief();
        return;
    }
    EtatPortrait& e = *portrait_;
    const engine::DevelopParams::Portrait& p = session_.params().portrait;
    const bool photo = session_.photo().has_value();
    if (e.categorie != nullptr) {
        // The fields of each category, the reverse of categorie in kCurseurs; a slider that
        // changes category has to move in both tables. A category is marked as modified as soon as
        // one of its fields is not 0.
        static const std::vector<int> kChamps[4] = {{0, 1, 2}, {4, 5, 7, 8}, {6}, {3}};
        static const char* const kNoms[4] = {QT_TR_NOOP("Peau"), QT_TR_NOOP("Yeux"), QT_TR_NOOP("Bouche"),
                                             QT_TR_NOOP("Visage")};
        for (int c = 0; c < 4; ++c) {
            bool modifie = false;
            for (int champ : kChamps[c]) modifie = modifie || valeurPortrait(p, champ) != 0;
            const QString nom = trVue(kNoms[c]);
            e.categorie->setItemText(c, modifie ? tr("%1 (modifié)").arg(nom) : nom);
        }
    }
    if (e.section != nullptr) {
        const bool enCours = e.enCours;
        {
            // The earlier value is saved and restored instead of being set to false, so a refresh
            // called from within a wider synchronisation doesn't end it early.
            const bool garde = synchronisationControles_;
            synchronisationControles_ = true;
            for (int i = 0; i < e.curseurs.size() && i < 9; ++i) {
                e.curseurs[i]->setValue(valeurPortrait(p, i));
                e.curseurs[i]->setEnabled(photo);
            }
            synchronisationControles_ = garde;
        }
        e.boutonAnalyse->setEnabled(photo && !enCours);
        e.boutonAnalyse->setText(p.visages > 0 ? tr("Analyser de nouveau") : tr("Analyser le visage"));
        e.boutonArret->setVisible(enCours);
        // Needs at least one known face, so the teeth slider stays usable before the analysis and
        // can start it.
        const bool boucheFermee = p.visages >= 1 && !p.boucheOuverte;
        if (e.curseurDents != nullptr) {
            // Comes after the loop above, which enables every slider when a photo is open and
            // would undo this.
            e.curseurDents->setEnabled(photo && !boucheFermee);
            e.curseurDents->setToolTip(
                boucheFermee ? tr("Bouche fermée sur cette photo%1: le curseur est sans effet.").arg(theme::kNbsp)
                             : trVue(kCurseurs[kDents].infobulle));
        }
        const int phase = e.phase ? e.phase->load() : 0;
        // The bar appears after the first full second of model loading, so models that are already
        // in memory don't make it flash.
        if (e.barreModele != nullptr) e.barreModele->setVisible(enCours && phase == 1 && e.secondes > 0);
        QString texte;
        // Order of priority for the status: a cancel under way, the running phase, the last
        // message if it belongs to the open photo, then the stored face count. A message from
        // another photo is skipped, not erased.
        if (enCours && e.arret && e.arret->cancelled()) {
            texte = tr("Annulation en cours…");
        } else if (enCours) {
            texte = texteAttenteModele(phase == 1, textePhase(phase), tr("Analyse du visage"), e.secondes);
        } else if (!e.message.isEmpty() && photo && e.photoAnalyse == session_.photo()->id) {
            texte = e.message;
        } else if (p.visages < 1) {
            texte = tr("Un curseur lance l'analyse du visage, en local.");
        } else {
            texte = tr("Visages analysés%1: %2.").arg(theme::kNbsp).arg(p.visages);
        }
        e.info->setText(texte);
    }
    majEtatRelief();
}

// ---- Proof hook

void DevelopView::tickPreuvePortrait() {
    static bool lancee = false;
    static int repos = 0;
    const bool enCours = analysePortraitEnCours();
    if (!lancee) {
        if (session_.photo() && rendus_->base() && !enCours) {
            lancee = true;
            noterPreuve(QStringLiteral("avant\u00a0: photo rendue, analyse lancée"));
            lancerAnalysePortrait();
        }
        return;
    }
    if (enCours) return;
    ++repos;
    // Twenty ticks are 10 s, so the lines read +10 s at repos 20 and +20 s at 40. Ticks during a
    // run are not counted.
    if (repos % 20 == 0) noterPreuve(QStringLiteral("repos +%1 s").arg(repos / 2));
}

}  // namespace vantorel
