#pragma once
// What a develop tool is to the view: a unit bound to the develop session
// that owns its state, its page or section, its canvas gestures and overlay,
// and its background jobs (through ui/tasks/). The view keeps its tools in a
// registry (RegistreOutils), in the order the canvas offers them input; a
// tool reaches the photo through the session, never through the view.
// UI thread.

#include <QObject>
#include <QPointF>
#include <QString>

#include <vector>

class QPainter;

namespace vantorel {

class DevelopCanvas;
class DevelopSession;
class RenderScheduler;

// What a tool talks to: the session (always), the view's render scheduler
// and canvas (null when a tool runs without a view, as in its own tests).
struct ContexteOutil {
    DevelopSession& session;
    RenderScheduler* rendus = nullptr;
    DevelopCanvas* toile = nullptr;
};

// One pointer event on the canvas, in widget coordinates.
struct GesteToile {
    QPointF position;
    Qt::MouseButton bouton = Qt::NoButton;  // the button pressed or released
    Qt::MouseButtons boutons;               // the buttons held
    Qt::KeyboardModifiers modificateurs;
};

class OutilDeveloppement : public QObject {
    Q_OBJECT

public:
    explicit OutilDeveloppement(DevelopSession& session, QObject* parent = nullptr);
    explicit OutilDeveloppement(const ContexteOutil& contexte, QObject* parent = nullptr);
    ~OutilDeveloppement() override;

    DevelopSession& session() const { return session_; }
    RenderScheduler* rendus() const { return rendus_; }
    DevelopCanvas* toile() const { return toile_; }

    // The tool's stable name ("crop", "heal", "masks"...).
    virtual QString identifiant() const = 0;

    // Canvas input offered to the tool: true when it took the event (the
    // tools after it are not offered it).
    virtual bool appuyerToile(const GesteToile& geste);
    virtual bool deplacerToile(const GesteToile& geste);
    virtual bool relacherToile(const GesteToile& geste);
    // A key on the canvas (`touche` a Qt::Key).
    virtual bool toucheToile(int touche, Qt::KeyboardModifiers modificateurs);
    // A wheel turn over the photo, `sens` +1 or -1 notch.
    virtual bool tournerToile(int sens, Qt::KeyboardModifiers modificateurs);
    // Paints the tool's overlay over the canvas, in widget coordinates.
    virtual void peindreSurcouche(QPainter& peintre) const;
    // The overlay's layer: higher layers are painted over lower ones; tools
    // of one layer are painted in the registry's order.
    virtual int couchePeinture() const;
    // Drops a press, drag or stroke in progress (a photo opens, the page
    // changes).
    virtual void oublierGestes();

protected:
    // Asks a render of the live settings for an edit (nothing without a scheduler).
    void demanderRenduReglages() const;

private:
    DevelopSession& session_;
    RenderScheduler* rendus_ = nullptr;
    DevelopCanvas* toile_ = nullptr;
};

// The develop page's tools, in the order the canvas offers them input. It
// does not own them (their parent does).
class RegistreOutils {
public:
    void ajouter(OutilDeveloppement* outil);
    const std::vector<OutilDeveloppement*>& outils() const { return outils_; }
    // The tool of that name, null when none.
    OutilDeveloppement* trouver(const QString& identifiant) const;
    template <typename T>
    T* trouver() const {
        for (OutilDeveloppement* o : outils_)
            if (auto* t = dynamic_cast<T*>(o)) return t;
        return nullptr;
    }

    // Offers the event to each tool in turn; the one that took it, or null.
    OutilDeveloppement* appuyer(const GesteToile& geste) const;
    OutilDeveloppement* deplacer(const GesteToile& geste) const;
    OutilDeveloppement* relacher(const GesteToile& geste) const;
    OutilDeveloppement* touche(int touche, Qt::KeyboardModifiers modificateurs) const;
    OutilDeveloppement* tourner(int sens, Qt::KeyboardModifiers modificateurs) const;
    // Every tool's overlay, lowest layer first, then first tool lowest.
    void peindreSurcouches(QPainter& peintre) const;
    void oublierGestes() const;

private:
    std::vector<OutilDeveloppement*> outils_;
};

}  // namespace vantorel
