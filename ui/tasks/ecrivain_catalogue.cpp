#include "ui/tasks/ecrivain_catalogue.h"

#include <QMetaObject>

#include <chrono>
#include <exception>

#include "ui/tasks/passage_fils.h"

namespace vantorel::taches {

// A receiver's end of the writes it asked: a child of the receiver that
// clears `cible` when it goes, under the lock the writer's thread posts
// under, so that nothing is posted to a receiver being destroyed. Each
// delivery posts to the child, and Qt drops what is still posted to it when
// it goes with its receiver.
class EcrivainCatalogue::Garde {
public:
    class Enfant : public QObject {
    public:
        Enfant(QObject* parent, std::shared_ptr<Garde> garde) : QObject(parent), garde_(std::move(garde)) {}
        ~Enfant() override {
            const std::lock_guard<std::mutex> g(garde_->verrou);
            garde_->cible = nullptr;
        }

    private:
        std::shared_ptr<Garde> garde_;
    };

    std::mutex verrou;
    Enfant* cible = nullptr;
};

EcrivainCatalogue::EcrivainCatalogue() : fil_([this] { boucle(); }) {}

EcrivainCatalogue::~EcrivainCatalogue() {
    {
        std::unique_lock<std::mutex> g(verrou_);
        fin_ = true;
    }
    travail_.notify_all();
    // The loop ends once the queue is empty: every queued write is done.
    if (fil_.joinable()) fil_.join();
}

std::uint64_t EcrivainCatalogue::ecrire(Ecriture ecriture, QObject* receveur, Fin fin) {
    Demande d;
    d.ecriture = std::move(ecriture);
    if (receveur != nullptr) {
        d.garde = std::make_shared<Garde>();
        d.garde->cible = new Garde::Enfant(receveur, d.garde);
        d.fin = std::move(fin);
    }
    std::uint64_t numero = 0;
    {
        const std::lock_guard<std::mutex> g(verrou_);
        numero = d.numero = ++demande_;
        file_.push_back(std::move(d));
    }
    travail_.notify_one();
    return numero;
}

void EcrivainCatalogue::apres(QObject* receveur, std::function<void()> action) {
    ecrire([] { return std::string(); }, receveur, [action = std::move(action)](const QString&) { action(); });
}

bool EcrivainCatalogue::vider(int ms) {
    std::unique_lock<std::mutex> g(verrou_);
    if (std::this_thread::get_id() == fil_.get_id()) return file_.empty() && !enCours_;
    const std::uint64_t voulu = demande_;
    const auto fait = [&] { return termine_ >= voulu; };
    if (ms < 0) {
        vide_.wait(g, fait);
        return true;
    }
    return vide_.wait_for(g, std::chrono::milliseconds(ms), fait);
}

std::size_t EcrivainCatalogue::enAttente() const {
    const std::lock_guard<std::mutex> g(verrou_);
    return file_.size() + (enCours_ ? 1 : 0);
}

std::uint64_t EcrivainCatalogue::dernierTermine() const {
    const std::lock_guard<std::mutex> g(verrou_);
    return termine_;
}

std::uint64_t EcrivainCatalogue::dernierDemande() const {
    const std::lock_guard<std::mutex> g(verrou_);
    return demande_;
}

void EcrivainCatalogue::boucle() {
    std::unique_lock<std::mutex> g(verrou_);
    for (;;) {
        travail_.wait(g, [this] { return fin_ || !file_.empty(); });
        if (file_.empty()) return;  // asked to end, nothing left
        Demande d = std::move(file_.front());
        file_.pop_front();
        enCours_ = true;
        g.unlock();
        std::string refus;
        try {
            refus = d.ecriture();
        } catch (const std::exception& e) {
            refus = std::string("écriture interrompue\u00a0: ") + e.what();
        } catch (...) {
            refus = "écriture interrompue";
        }
        // What the write held goes before it counts as ended.
        d.ecriture = nullptr;
        livrer(d, refus);
        g.lock();
        enCours_ = false;
        termine_ = d.numero;
        vide_.notify_all();
    }
}

void EcrivainCatalogue::livrer(Demande& d, const std::string& refus) {
    if (!d.garde) return;
    const std::lock_guard<std::mutex> g(d.garde->verrou);
    Garde::Enfant* cible = d.garde->cible;
    if (cible == nullptr) return;
    auto remise = std::make_shared<std::pair<Fin, QString>>(std::move(d.fin), QString::fromStdString(refus));
    passage::envoye(remise.get());
    QMetaObject::invokeMethod(
        cible,
        [cible, remise] {
            passage::recu(remise.get());
            Fin fin = std::move(remise->first);
            const QString texte = std::move(remise->second);
            cible->deleteLater();
            if (fin) fin(texte);
        },
        Qt::QueuedConnection);
}

}  // namespace vantorel::taches
