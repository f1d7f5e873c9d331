// The history page: the timeline of stored steps, the snapshots (created from
// the live settings, restored as one history step) and the dynamic-preview
// builder, whose job runs on a thread of its own and is polled every 200 ms.

#include "ui/develop/develop_view.h"
#include "ui/develop/aides_panneau.h"
#include "ui/develop/develop_view_bandeau.h"
#include "ui/develop/disposition_developpement.h"
#include "ui/develop/history_timeline.h"
#include "ui/develop/pages_outils.h"
#include "ui/develop/render_scheduler.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QScrollArea>
#include <QVBoxLayout>

#include "catalog/catalog.h"
#include "engine/model/develop_json.h"
#include "engine/proxy/proxy_store.h"
#include "engine/render/reglages_effectifs.h"
#include "ui/develop/tools/outil_historique.h"
#include "ui/library/views/filmstrip_view.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

InvitesPages::~InvitesPages() = default;

// Keeps a cancelled dialog apart from an accepted empty text: the first gives nullopt, the second
// an empty string. The returned text alone could not tell them apart, hence the ok flag.
std::optional<QString> InvitesPages::demanderTexte(QWidget* parent, const QString& titre, const QString& libelle,
                                                   const QString& propose) {
    bool ok = false;
    const QString texte = QInputDialog::getText(parent, titre, libelle, QLineEdit::Normal, propose, &ok);
    if (!ok) return std::nullopt;
    return texte;
}

// A cancelled dialog gives an empty list, so callers need no separate flag.
QStringList InvitesPages::choisirFichiers(QWidget* parent, const QString& titre, const QString& dossier,
                                          const QString& filtre) {
    return QFileDialog::getOpenFileNames(parent, titre, dossier, filtre);
}

// A cancelled dialog gives a null string, which isEmpty() also reports as empty.
QString InvitesPages::choisirFichier(QWidget* parent, const QString& titre, const QString& depart,
                                     const QString& filtre) {
    return QFileDialog::getOpenFileName(parent, titre, depart, filtre);
}

namespace {

// A style sheet rule that selects on a dynamic property is not evaluated again when the property
// changes. Removing and reapplying the style forces it, as needed after arAnnuler is set or
// cleared.
void repolir(QWidget* w) {
    w->style()->unpolish(w);
    w->style()->polish(w);
}

}  // namespace

QWidget* DevelopView::buildHistoryPanel() {
    PagesOutils& pg = *pages_;
    auto* page = new QWidget;
    // In its scroll area before it is filled: its widgets are styled once.
    QScrollArea* const zonePage = pageOutilDefilante(page);
    auto* l = new QVBoxLayout(page);
    l->setContentsMargins(8, 0, 8, 12);
    l->setSpacing(10);

    l->addWidget(flatCaption(tr("Historique"), page));
    pg.chronologie = new HistoryTimeline(page);
    // Stretch 2 against 1 for the snapshot list: of the spare height, the timeline takes two
    // shares for one of the list.
    l->addWidget(pg.chronologie, 2);
    connect(pg.chronologie, &HistoryTimeline::stepClicked, this, &DevelopView::restoreHistoryEntry);
    connect(pg.chronologie, &HistoryTimeline::stepHovered, this, &DevelopView::previewParamsJson);
    connect(pg.chronologie, &HistoryTimeline::hoverLeft, this, [this] { previewParams(std::nullopt); });
    connect(historique_, &OutilHistorique::historiqueRecharge, this, &DevelopView::remplirListeHistorique);
    // The signal covers later rereads. This direct call shows the steps that historique_ already
    // holds, and it has to come after pg.chronologie is set, since remplirListeHistorique returns
    // at once on a null timeline.
    remplirListeHistorique();
    l->addWidget(softDivider(page));

    // Snapshots.
    auto* rangee = new QWidget(page);
    rangee->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* lr = new QHBoxLayout(rangee);
    lr->setContentsMargins(0, 0, 0, 0);
    lr->addWidget(flatCaption(tr("Instantanés"), rangee));
    lr->addStretch(1);
    pg.nouvelInstantane = new QPushButton(rangee);
    // The rule is added to the sheet the button already has instead of replacing it. The single
    // argument fills both markers, which gives a square of at least 26 px.
    pg.nouvelInstantane->setStyleSheet(pg.nouvelInstantane->styleSheet() +
                                       QStringLiteral("QPushButton{padding:0px;min-width:%1px;min-height:%1px;}").arg(26));
    pg.nouvelInstantane->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    pg.nouvelInstantane->setFocusPolicy(Qt::StrongFocus);
    pg.nouvelInstantane->setAccessibleName(tr("Nouvel instantané"));
    pg.nouvelInstantane->setToolTip(tr("Enregistrer les réglages actuels comme instantané"));
    QPushButton* plus = pg.nouvelInstantane;
    // Both branches clear what the other one sets, so after a theme change the button does not
    // show the "+" text and the tinted icon together.
    theme::attacherGesteApparence(plus, [plus] {
        if (theme::detail::gTheme == 0) {
            plus->setIcon(QIcon());
            plus->setText(QStringLiteral("+"));
        } else {
            plus->setText(QString());
            plus->setIcon(iconeOutilTeinte(ToolRail::Add, theme::detail::gJetons.txt, 16));
            plus->setIconSize(QSize(16, 16));
        }
    });
    lr->addWidget(plus);
    l->addWidget(rangee);
    connect(plus, &QPushButton::clicked, this, &DevelopView::creerInstantane);

    pg.listeInstantanes = new QListWidget(page);
    pg.listeInstantanes->setToolTip(tr("Cliquer restaure l'instantané"));
    pg.listeInstantanes->setFrameShape(QFrame::NoFrame);
    styleListesPlates(pg.listeInstantanes);
    l->addWidget(pg.listeInstantanes, 1);
    connect(pg.listeInstantanes, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // The row number is the sole link to the snapshot: restaurerInstantane uses it as an index
        // into the catalog's list, so the widget must keep the order in which the snapshots were
        // read.
        if (item != nullptr) restaurerInstantane(pages_->listeInstantanes->row(item));
    });
    // The list follows the photo and every reread of its snapshots.
    connect(historique_, &OutilHistorique::instantanesRecharges, this, &DevelopView::remplirListeInstantanes);

    // Dynamic previews.
    l->addWidget(softDivider(page));
    l->addWidget(flatCaption(tr("Aperçus dynamiques"), page));
    pg.etatApercus = hintLabel(QString(), page);
    pg.etatApercus->setObjectName(QStringLiteral("apercuDynamiqueEtat"));
    // The summary of a build includes its failures, and plain text keeps characters such as "<" in
    // them from being read as markup.
    pg.etatApercus->setTextFormat(Qt::PlainText);
    l->addWidget(pg.etatApercus);
    pg.boutonApercus = new QPushButton(tr("Construire les aperçus dynamiques"), page);
    pg.boutonApercus->setObjectName(QStringLiteral("construireApercusDynamiques"));
    pg.boutonApercus->setToolTip(
        tr("Prépare une copie des photos choisies réduite à %1, pour les retoucher sans l'original.")
            .arg(QStringLiteral("2") + theme::kNbsp + QStringLiteral("560") + theme::kNbsp + QStringLiteral("px")));
    l->addWidget(pg.boutonApercus);
    connect(pg.boutonApercus, &QPushButton::clicked, this, &DevelopView::construireApercusDynamiques);
    pg.apercusALImport = new QCheckBox(tr("Construire à l'import"), page);
    pg.apercusALImport->setObjectName(QStringLiteral("apercusDynamiquesALImport"));
    pg.apercusALImport->setToolTip(
        tr("Construit les aperçus des prochaines photos importées%1; le bouton traite les autres.").arg(theme::kNbsp));
    // The stored choice is restored before toggled is connected, so building the page does not
    // write the setting back. Without a stored value the box starts unchecked.
    pg.apercusALImport->setChecked(QSettings().value(QStringLiteral("import/apercusDynamiques"), false).toBool());
    l->addWidget(pg.apercusALImport);
    connect(pg.apercusALImport, &QCheckBox::toggled, this,
            [](bool b) { QSettings().setValue(QStringLiteral("import/apercusDynamiques"), b); });

    return zonePage;
}

// ---- Snapshots

void DevelopView::reloadSnapshotList() { historique_->rechargerInstantanes(); }

// Copies the steps held by historique_ into the timeline, with the settings text that a hover can
// preview. It may be called before the page exists, and with no catalog or photo it empties the
// timeline.
void DevelopView::remplirListeHistorique() {
    HistoryTimeline* chronologie = pages_->chronologie;
    if (chronologie == nullptr) return;
    if (!session_.catalog() || !session_.photo()) {
        chronologie->clearSteps();
        return;
    }
    const std::vector<catalog_records::DevelopHistoryEntry>& etapes = historique_->etapes();
    QList<HistoryTimeline::Step> pas;
    pas.reserve(qsizetype(etapes.size()));
    for (const catalog_records::DevelopHistoryEntry& e : etapes)
        pas.append({e.id, QString::fromStdString(e.created_at), QString::fromStdString(e.label),
                    QString::fromStdString(e.params_json)});
    chronologie->setSteps(pas);
}

void DevelopView::remplirListeInstantanes() {
    QListWidget* liste = pages_->listeInstantanes;
    if (liste == nullptr) return;
    // Cleared before the session is tested, so closing the photo leaves an empty list rather than
    // the previous photo's snapshots.
    liste->clear();
    if (!session_.catalog() || !session_.photo()) return;
    for (const catalog_records::SnapshotRecord& s : historique_->instantanes()) {
        const QString cree = QString::fromStdString(s.createdAt);
        QDateTime quand = QDateTime::fromString(cree, Qt::ISODate);
        // A time without a zone is parsed as local although it is meant as UTC here, so it is
        // relabelled without shifting the clock. With a local zone two hours ahead of UTC, a
        // stored 14:30 is then shown as 16:30. A text that carries its own UTC mark is left alone.
        if (quand.isValid() && quand.timeSpec() == Qt::LocalTime) quand.setTimeSpec(Qt::UTC);
        // When the date cannot be parsed, the five characters from position 11 are taken as they
        // are: after a ten-character date and one separator, that is the hour and minutes,
        // unconverted.
        const QString heure = quand.isValid() ? quand.toLocalTime().toString(QStringLiteral("HH:mm")) : cree.mid(11, 5);
        auto* item = new QListWidgetItem(QStringLiteral("%1  ·  %2").arg(heure, QString::fromStdString(s.name)), liste);
        item->setToolTip(tr("Cliquer restaure cet instantané"));
    }
}

// Asks for a name, stores the live settings under it and rereads the list. The proposed number is
// the list's count plus one, so three snapshots propose 4. A cancelled dialog and a name made of
// blanks both end here without a message.
void DevelopView::creerInstantane() {
    PagesOutils& p = *pages_;
    if (!session_.catalog() || !session_.photo() || p.listeInstantanes == nullptr) return;
    const std::optional<QString> nom =
        p.invites->demanderTexte(this, tr("Nouvel instantané"), tr("Nom de l'instantané\u00a0:"),
                                 tr("Instantané %1").arg(p.listeInstantanes->count() + 1));
    if (!nom) return;
    const QString propre = nom->trimmed();
    if (propre.isEmpty()) return;
    const std::shared_ptr<Catalog> catalogue = session_.catalog();
    if (!catalogue->createSnapshot(session_.photo()->id, propre.toStdString(), engine::toJson(session_.params()))) {
        std::string raison;
        // refuseIfReadOnly fills the reason itself when the catalog is read-only. Otherwise the
        // general wording is used, so the message does not end in empty brackets.
        if (!catalogue->refuseIfReadOnly(&raison)) raison = tr("écriture refusée par le catalogue").toStdString();
        rendus_->messageRendu() = tr("Instantané non enregistré (%1)").arg(QString::fromStdString(raison));
        update();
        return;
    }
    reloadSnapshotList();
}

void DevelopView::restaurerInstantane(int ligne) {
    if (!session_.catalog() || !session_.photo() || ligne < 0) return;
    // The snapshots are read again from the catalog instead of from the widget, so the row is
    // checked against the fresh count and a row past its end is ignored.
    const std::vector<catalog_records::SnapshotRecord> liste = session_.catalog()->snapshots(session_.photo()->id);
    if (ligne >= int(liste.size())) return;
    const catalog_records::SnapshotRecord& s = liste[size_t(ligne)];
    engine::DevelopParams lus;
    std::string erreur;
    // A text that holds no edit stands for the default settings.
    if (!reglagesDeveloppementVierges(s.paramsJson) && !engine::fromJson(s.paramsJson, &lus, &erreur)) {
        rendus_->messageRendu() = tr("Instantané illisible (%1)").arg(QString::fromStdString(erreur));
        update();
        return;
    }
    // Reached after a successful parse into a separate object, so an unreadable snapshot leaves
    // the session untouched. The sliders are brought in line before the commit, so the controls
    // and the settings agree when the step is recorded.
    session_.params() = lus;
    syncSlidersFromParams();
    scheduleRender();
    onParamsCommitted(tr("Instantané%1: %2").arg(theme::kNbsp, QString::fromStdString(s.name)));
}

// ---- Hover previews

void DevelopView::previewParamsJson(const QString& json) {
    // An empty or unreadable step leaves the preview as it was.
    if (!session_.photo() || json.isEmpty()) return;
    // The step is parsed into a local object and passed on as a preview. The session's own
    // settings are not written here, so hovering is not an edit.
    engine::DevelopParams p;
    if (!engine::fromJson(json.toStdString(), &p, nullptr)) return;
    previewParams(p);
}

// ---- Dynamic previews

void DevelopView::construireApercusDynamiques() {
    PagesOutils& p = *pages_;
    // The one button starts and cancels, and a non-null annulationApercus means a job is in
    // progress. A second click raises the flag and disables the button, which
    // sonderApercusDynamiques enables again once the job reports its end.
    if (p.annulationApercus) {
        p.annulationApercus->store(true);
        p.boutonApercus->setEnabled(false);
        p.etatApercus->setText(tr("Annulation en cours…"));
        return;
    }
    const std::shared_ptr<Catalog> catalogue = session_.catalog();
    std::shared_ptr<proxy::MagasinProxys> magasin = proxy::magasinActif();
    if (!catalogue || !magasin) return;
    QList<qint64> ids;
    // The filmstrip's selection comes first, and the displayed photo stands in when nothing is
    // selected.
    if (disposition_->filmstrip != nullptr) ids = disposition_->filmstrip->selectedIds();
    if (ids.isEmpty() && session_.photo()) ids.append(session_.photo()->id);
    auto articles = std::make_shared<std::vector<apercus::Article>>();
    for (const qint64 id : ids) {
        const std::optional<PhotoRecord> r = catalogue->photoById(id);
        if (!r) continue;
        // The render version stays 1 for a photo with no stored edit, with "{}" or with unreadable
        // settings. Otherwise it is the one its settings name.
        int version = 1;
        const std::string json = r->develop_params.str();
        if (!json.empty() && json != "{}") {
            engine::DevelopParams lus;
            if (engine::fromJson(json, &lus, nullptr)) version = lus.renderVersion;
        }
        articles->push_back({id, QString::fromStdString(r->file_path.str()), version});
    }
    if (articles->empty()) return;

    // The counters and the cancel flag are shared pointers because both the page and the thread
    // hold them: whichever lets go last frees them.
    auto progression = std::make_shared<apercus::Progression>();
    auto annule = std::make_shared<std::atomic<bool>>(false);
    p.annulationApercus = annule;
    p.progressionApercus = progression;
    p.articlesApercus = int(articles->size());
    // A builder set in pages_ takes precedence. Otherwise one is made from the active store, which
    // is handed over to it.
    apercus::Construction construire =
        p.construireApercu ? p.construireApercu : apercus::constructionParMagasin(std::move(magasin));
    // The captures are copies, so the thread does not depend on this call's locals. The article
    // list is complete here and is not changed afterwards, so it can be read without a lock.
    QThread* fil = QThread::create([articles, progression, annule, construire] {
        apercus::executer(*articles, *progression, *annule, construire);
    });
    connect(fil, &QThread::finished, fil, &QObject::deleteLater);
    p.filApercus = fil;

    p.boutonApercus->setText(tr("Annuler"));
    p.boutonApercus->setProperty("arAnnuler", true);
    repolir(p.boutonApercus);
    p.etatApercus->setText(tr("Construction des aperçus dynamiques%1: 0 sur %2…").arg(theme::kNbsp).arg(articles->size()));
    // Owned by the status label, so the timer goes away with the page. A job that ends before the
    // first tick is not missed, because fini stays set until it is polled.
    auto* sondage = new QTimer(p.etatApercus);
    sondage->setInterval(200);
    connect(sondage, &QTimer::timeout, this, &DevelopView::sonderApercusDynamiques);
    p.sondageApercus = sondage;
    sondage->start();
    fil->start(QThread::InheritPriority);
}

void DevelopView::sonderApercusDynamiques() {
    PagesOutils& p = *pages_;
    if (!p.progressionApercus) return;
    apercus::Progression& pr = *p.progressionApercus;
    // Read before the flag is released below, since the final summary still has to say whether the
    // job was cancelled.
    const bool annule = p.annulationApercus && p.annulationApercus->load();
    if (pr.fini.load()) {
        if (p.sondageApercus) {
            // This slot runs inside the timer's own signal, so the timer is stopped and its
            // deletion left to the event loop.
            p.sondageApercus->stop();
            p.sondageApercus->deleteLater();
        }
        p.annulationApercus.reset();
        p.boutonApercus->setText(tr("Construire les aperçus dynamiques"));
        p.boutonApercus->setProperty("arAnnuler", false);
        repolir(p.boutonApercus);
        p.boutonApercus->setEnabled(true);
        QString ligne = apercus::texteBilan(pr.construits.load(), pr.aJour.load(), pr.copieEchecs(), annule);
        if (session_.photo()) ligne += QLatin1Char(' ') + texteApercuDynamique(session_.photo()->id);
        p.etatApercus->setText(ligne);
        // Released last: pr refers to this object and is read up to the summary. Once it is null,
        // a late tick returns at the top.
        p.progressionApercus.reset();
        return;
    }
    // Between the cancel click and the end of the job, the cancelling text stays instead of the
    // count.
    if (annule) return;
    p.etatApercus->setText(tr("Construction des aperçus dynamiques%1: %2 sur %3…")
                               .arg(theme::kNbsp)
                               .arg(pr.traites.load())
                               .arg(p.articlesApercus));
}

// The flag goes up before the wait. wait() blocks the calling thread until the job returns, and in
// the other order it could sit through the whole batch.
void DevelopView::arreterApercusDynamiques() {
    PagesOutils& p = *pages_;
    if (p.annulationApercus) p.annulationApercus->store(true);
    if (p.filApercus) p.filApercus->wait();
}

}  // namespace vantorel
