// The history page: the timeline of stored steps (a click restores one, a
// hover previews it) and the snapshots, created from the live settings and
// restored as one history step.

#include <QCoreApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "catalog/catalog.h"
#include "engine/model/develop_json.h"
#include "engine/render/reglages_effectifs.h"
#include "ui/develop/aides_panneau.h"
#include "ui/develop/develop_session.h"
#include "ui/develop/history_timeline.h"
#include "ui/develop/tools/historique/outil_historique.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/theme.h"
#include "ui/shell/widgets/tool_rail.h"
#include "ui/tasks/ecrivain_catalogue.h"

namespace vantorel {

namespace {

// Builds the history page and carries out what the user does on it. The two fill methods copy the
// lists held by the tool into the widgets, and run again on historiqueRecharge and
// instantanesRecharges. A click on a step or a snapshot parses its stored settings, puts them in
// the session, has the controls follow and then commits; a hover only sends parsed settings to the
// preview link. Creating a snapshot queues a write on the catalogue's writer and then asks for a
// reread, which lands behind it.
QString texteHistorique(const char* source) { return QCoreApplication::translate("vantorel::DevelopView", source); }

}  // namespace

// The widgets are stored in page_ as they are made, since the fill methods do nothing while their
// pointer is null. A second call would connect the signals twice. The caller gets the scroll area,
// not the inner page.
QWidget* OutilHistorique::construirePage() {
    ControlesHistorique& pg = page_;
    auto* page = new QWidget;
    // In its scroll area before it is filled: its widgets are styled once.
    QScrollArea* const zonePage = pageOutilDefilante(page);
    auto* l = new QVBoxLayout(page);
    l->setContentsMargins(8, 0, 8, 12);
    l->setSpacing(10);

    // QT_TRANSLATE_NOOP only marks the literal for extraction; texteHistorique looks it up at run
    // time, so both must name the same context.
    l->addWidget(flatCaption(texteHistorique(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Historique")), page));
    pg.chronologie = new HistoryTimeline(page);
    l->addWidget(pg.chronologie, 2);
    connect(pg.chronologie, &HistoryTimeline::stepClicked, this, &OutilHistorique::restoreHistoryEntry);
    connect(pg.chronologie, &HistoryTimeline::stepHovered, this, &OutilHistorique::previewParamsJson);
    connect(pg.chronologie, &HistoryTimeline::hoverLeft, this, [this] {
        if (liens_.apercu) liens_.apercu(std::nullopt);
    });
    // The signal comes once when the steps go stale and again when they are read: the first fill
    // asks for the read, the second shows its result.
    connect(this, &OutilHistorique::historiqueRecharge, this, &OutilHistorique::remplirListeHistorique);
    remplirListeHistorique();
    l->addWidget(softDivider(page));

    // Snapshots.
    auto* rangee = new QWidget(page);
    rangee->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* lr = new QHBoxLayout(rangee);
    lr->setContentsMargins(0, 0, 0, 0);
    lr->addWidget(flatCaption(texteHistorique(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Instantanés")), rangee));
    lr->addStretch(1);
    pg.nouvelInstantane = new QPushButton(rangee);
    // The arg call replaces both %1, which gives a square of 26 pixels at least.
    pg.nouvelInstantane->setStyleSheet(pg.nouvelInstantane->styleSheet() +
                                       QStringLiteral("QPushButton{padding:0px;min-width:%1px;min-height:%1px;}").arg(26));
    pg.nouvelInstantane->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    pg.nouvelInstantane->setFocusPolicy(Qt::StrongFocus);
    pg.nouvelInstantane->setAccessibleName(texteHistorique(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Nouvel instantané")));
    pg.nouvelInstantane->setToolTip(texteHistorique(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Enregistrer les réglages actuels comme instantané")));
    QPushButton* plus = pg.nouvelInstantane;
    // Each branch clears what the other one sets, because a QPushButton shows its text and its
    // icon together.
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
    connect(plus, &QPushButton::clicked, this, &OutilHistorique::creerInstantane);

    pg.listeInstantanes = new QListWidget(page);
    pg.listeInstantanes->setToolTip(texteHistorique(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Cliquer restaure l'instantané")));
    pg.listeInstantanes->setFrameShape(QFrame::NoFrame);
    styleListesPlates(pg.listeInstantanes);
    l->addWidget(pg.listeInstantanes, 1);
    // The row is used as an index into instantanes(), so the list must keep one item per snapshot,
    // in the same order.
    connect(pg.listeInstantanes, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        if (item != nullptr) restaurerInstantane(page_.listeInstantanes->row(item));
    });
    // The list follows the photo and every reread of its snapshots.
    connect(this, &OutilHistorique::instantanesRecharges, this, &OutilHistorique::remplirListeInstantanes);

    construireApercus(page, l);
    return zonePage;
}

void OutilHistorique::remplirListeHistorique() {
    HistoryTimeline* chronologie = page_.chronologie;
    // Leaving before etapes() is called also means that no catalogue read is started for a page
    // that is not built.
    if (chronologie == nullptr) return;
    if (!session().catalog() || !session().photo()) {
        chronologie->clearSteps();
        return;
    }
    QList<HistoryTimeline::Step> pas;
    pas.reserve(qsizetype(etapes().size()));
    // Each step carries its settings text, so a hover can be previewed without going back to the
    // catalogue.
    for (const catalog_records::DevelopHistoryEntry& e : etapes())
        pas.append({e.id, QString::fromStdString(e.created_at), QString::fromStdString(e.label),
                    QString::fromStdString(e.params_json)});
    chronologie->setSteps(pas);
}

void OutilHistorique::remplirListeInstantanes() {
    QListWidget* liste = page_.listeInstantanes;
    if (liste == nullptr) return;
    liste->clear();
    if (!session().catalog() || !session().photo()) return;
    for (const catalog_records::SnapshotRecord& s : instantanes()) {
        const QString cree = QString::fromStdString(s.createdAt);
        QDateTime quand = QDateTime::fromString(cree, Qt::ISODate);
        // A time stored without a zone is parsed as local time but stands for UTC. A stored 14:07
        // thus shows as 16:07 where local time is two hours ahead.
        if (quand.isValid() && quand.timeSpec() == Qt::LocalTime) quand.setTimeSpec(Qt::UTC);
        // Text that does not parse as a date falls back on its five characters from index 11,
        // where an ISO date and time holds hours and minutes; no zone is applied to them.
        const QString heure = quand.isValid() ? quand.toLocalTime().toString(QStringLiteral("HH:mm")) : cree.mid(11, 5);
        // Giving the list as parent appends the item. Both arguments are replaced in one call, so
        // a snapshot name that contains %1 stays as typed.
        auto* item = new QListWidgetItem(QStringLiteral("%1  ·  %2").arg(heure, QString::fromStdString(s.name)), liste);
        item->setToolTip(texteHistorique(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Cliquer restaure cet instantané")));
    }
}

// Reads the steps afresh instead of using etapes(). A step no longer among the newest
// kEtapesMontrees is not found, and then nothing changes.
void OutilHistorique::restoreHistoryEntry(qint64 id) {
    const std::shared_ptr<Catalog> catalogue = session().catalog();
    if (!session().photo() || id < 0 || !catalogue || !session().ecrivain()) return;
    // The steps read behind the catalogue's writes; the photo must still be open.
    const qint64 photo = session().photo()->id;
    const quint64 gen = session().photoGen();
    session().ecrivain()->lireApres(
        this, [catalogue, photo] { return catalogue->developHistory(photo, OutilHistorique::kEtapesMontrees); },
        [this, id, gen](const std::vector<catalog_records::DevelopHistoryEntry>& etapes) {
            // The generation tells apart two openings, which the photo's id alone would not do if
            // the same photo were opened again.
            if (gen != session().photoGen() || !session().photo()) return;
            for (const auto& entree : etapes) {
                if (entree.id != id) continue;
                engine::DevelopParams lu;
                // Parsed into a local first: an unreadable step leaves the live settings
                // untouched.
                if (!engine::fromJson(entree.params_json, &lu, nullptr)) return;
                // The settings are in place before the controls are told to show them and before
                // commit, which comes last.
                session().params() = lu;
                session().paramsApercu().reset();
                if (liens_.reglagesRemplaces) liens_.reglagesRemplaces();
                session().commit(
                    texteHistorique(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Retour%1: %2")).arg(theme::kNbsp, QString::fromUtf8(entree.label.c_str())));
                emit repeindre();
                return;
            }
        });
}

void OutilHistorique::refuserInstantane(const QString& raison) {
    if (liens_.message) liens_.message(texteHistorique(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Instantané non enregistré (%1)")).arg(raison));
}

void OutilHistorique::creerInstantane() {
    if (!session().catalog() || !session().photo() || page_.listeInstantanes == nullptr || !liens_.demanderTexte)
        return;
    const std::optional<QString> nom =
        liens_.demanderTexte(texteHistorique(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Nouvel instantané")), texteHistorique(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Nom de l'instantané\u00a0:")),
                             texteHistorique(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Instantané %1")).arg(page_.listeInstantanes->count() + 1));
    if (!nom) return;
    const QString propre = nom->trimmed();
    // A cancelled prompt and a name made only of spaces both end here without a message.
    if (propre.isEmpty()) return;
    const std::shared_ptr<Catalog> catalogue = session().catalog();
    std::string raison;
    // Asked before the write is queued, so that a read-only catalogue is reported at once.
    if (catalogue->refuseIfReadOnly(&raison) || !session().ecrivain())
        return refuserInstantane(QString::fromStdString(raison));
    const std::string refus = texteHistorique(QT_TRANSLATE_NOOP("vantorel::DevelopView", "écriture refusée par le catalogue")).toStdString();
    // The id, name, settings text and refusal message are copied into the job now, so edits made
    // while it waits do not reach the snapshot.
    session().ecrivain()->ecrire(
        [catalogue, id = session().photo()->id, nom = propre.toStdString(), json = engine::toJson(session().params()),
         refus]() -> std::string {
            // An empty string means success. After a failure the read-only reason is preferred,
            // and the general refusal is used when there is none.
            if (catalogue->createSnapshot(id, nom, json)) return {};
            std::string pourquoi;
            return catalogue->refuseIfReadOnly(&pourquoi) ? pourquoi : refus;
        },
        this,
        [this](const QString& pourquoi) {
            if (!pourquoi.isEmpty()) refuserInstantane(pourquoi);
        });
    // Read behind the write.
    rechargerInstantanes();
}

void OutilHistorique::restaurerInstantane(int ligne) {
    if (!session().catalog() || !session().photo() || ligne < 0) return;
    // The snapshots the list shows, as read behind the catalogue's writes.
    const std::vector<catalog_records::SnapshotRecord> liste = instantanes();
    if (ligne >= int(liste.size())) return;
    const catalog_records::SnapshotRecord& s = liste[size_t(ligne)];
    engine::DevelopParams lus;
    std::string erreur;
    // A text that holds no edit stands for the default settings.
    if (!reglagesDeveloppementVierges(s.paramsJson) && !engine::fromJson(s.paramsJson, &lus, &erreur)) {
        if (liens_.message) liens_.message(texteHistorique(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Instantané illisible (%1)")).arg(QString::fromStdString(erreur)));
        return;
    }
    session().params() = lus;
    if (liens_.reglagesRemplaces) liens_.reglagesRemplaces();
    session().commit(texteHistorique(QT_TRANSLATE_NOOP("vantorel::DevelopView", "Instantané%1: %2")).arg(theme::kNbsp, QString::fromStdString(s.name)));
}

// The session's settings are not touched: the parsed ones go to the preview link alone.
void OutilHistorique::previewParamsJson(const QString& json) {
    // An empty or unreadable step leaves the preview as it was.
    if (!session().photo() || json.isEmpty() || !liens_.apercu) return;
    engine::DevelopParams p;
    if (!engine::fromJson(json.toStdString(), &p, nullptr)) return;
    liens_.apercu(p);
}

}  // namespace vantorel
