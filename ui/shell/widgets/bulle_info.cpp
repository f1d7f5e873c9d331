/*
 * Gets a text on screen by one of two paths: montrer() offers it to the shared relay and, if that
 * declines, fills the label, places the bubble, then starts the fade-in and the single-shot timer.
 * The timer's end or a mouse release starts the fade-out. An event filter on the host runs
 * placer() again when the host is resized, and each paint reads the current theme's colours
 * afresh.
 */
#include "ui/shell/widgets/bulle_info.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "platform/fenetre_native.h"
#include "ui/shell/widgets/apparence_vive.h"
#include "ui/shell/widgets/fondu_surface.h"
#include "ui/shell/widgets/theme.h"

namespace vantorel {

namespace {
BulleInfo::Relais& bulleInfoRelais() {
    static BulleInfo::Relais relais;
    return relais;
}

struct BulleInfoCouleurs {
    QColor bord, fond, texte;
};

// The order of the tests matters: themes 0 and 2 return before glass is considered, and
// translucent fills are used only while glass is on and not forced opaque. gNuit counts only
// without glass.
BulleInfoCouleurs bulleInfoCouleurs() {
    using namespace theme::detail;
    if (gTheme == 0) return {gJetons.bord, gJetons.raised, gJetons.txt};
    if (gTheme == 2) return {QColor(0xd0, 0xd0, 0xd0), QColor(0xf4, 0xf4, 0xf4), QColor(0x1c, 0x1c, 0x1c)};
    const QColor blanc(0xff, 0xff, 0xff);
    if (gVerre && !verre::detail::gOpaque) return {QColor(255, 255, 255, 26), QColor(28, 28, 28, 230), blanc};
    if (gVerre) return {QColor(0x38, 0x38, 0x38), QColor(0x1c, 0x1c, 0x1c), blanc};
    return {QColor(0x38, 0x38, 0x38), gNuit == 1 ? QColor(0x2c, 0x2c, 0x2c) : QColor(0x1c, 0x1c, 0x1c), blanc};
}
} // namespace

void BulleInfo::definirRelais(Relais relais) { bulleInfoRelais() = std::move(relais); }

bool BulleInfo::relayer(QWidget* source, const QString& texte, int dureeMs) {
    const Relais& relais = bulleInfoRelais();
    // Tests the function first, because calling an empty std::function throws.
    return relais && relais(source, texte, dureeMs);
}

BulleInfo::BulleInfo(QWidget* hote) : QWidget(hote), hote_(hote) {
    setObjectName(QStringLiteral("bulleInfo"));
    setAttribute(Qt::WA_StyledBackground, false);
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    setCursor(Qt::PointingHandCursor);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(12, 10, 12, 10);
    libelle_ = new QLabel(this);
    libelle_->setWordWrap(true);
    colonne->addWidget(libelle_);
    theme::reappliquerApparence(libelle_, [] {
        return QStringLiteral("color:%1; font-size:%2px; background:transparent;")
            .arg(bulleInfoCouleurs().texte.name(QColor::HexRgb))
            .arg(theme::detail::gJetons.fontpetite);
    });
    minuteur_ = new QTimer(this);
    minuteur_->setSingleShot(true);
    connect(minuteur_, &QTimer::timeout, this, [this] { fondu_->disparaitre(); });
    fondu_ = new FonduSurface(this);
    if (hote_ != nullptr) hote_->installEventFilter(this);
    hide();
}

void BulleInfo::montrer(const QString& texte) {
    if (relayer(hote_, texte, dureeMs)) {
        // An earlier text may still be showing, so its timer and bubble are dropped at once.
        minuteur_->stop();
        fondu_->masquerAussitot();
        return;
    }
    libelle_->setText(texte);
    adjustSize();
    placer();
    raise();
    fondu_->apparaitre();
    if (dureeMs < 1)
        minuteur_->stop();
    else
        minuteur_->start(dureeMs + 120);
}

void BulleInfo::placer() {
    if (hote_ == nullptr) return;
    const QSize indication = sizeHint();
    const int W = hote_->width(), H = hote_->height();
    // The host's width wins over the 260 minimum: a hint of 200 gives 260 in a host 300 wide, but
    // 168 in one 200 wide.
    const int largeur = std::min(std::max(indication.width(), 260), W - 32);
    const int hauteur = std::min(std::max(indication.height(), 0), H);
    resize(largeur, hauteur);
    move(W - largeur - 16, H - hauteur - 16);
}

bool BulleInfo::eventFilter(QObject* objet, QEvent* event) {
    if (objet == hote_ && event->type() == QEvent::Resize) placer();
    // Returning false lets the host still handle its own resize.
    return false;
}

void BulleInfo::mouseReleaseEvent(QMouseEvent* event) {
    minuteur_->stop();
    fondu_->disparaitre();
    QWidget::mouseReleaseEvent(event);
}

void BulleInfo::paintEvent(QPaintEvent*) {
    const BulleInfoCouleurs c = bulleInfoCouleurs();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(c.bord, 1));
    p.setBrush(c.fond);
    // The half-pixel inset centres the 1-pixel pen on whole pixels, so the border stays sharp and
    // inside the widget.
    p.drawRoundedRect(QRectF(0.5, 0.5, width() - 1, height() - 1), 8, 8);
}

} // namespace vantorel
