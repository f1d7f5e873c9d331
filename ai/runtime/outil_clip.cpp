/*
 * Turns an image or a text into a unit-length CLIP vector with two ONNX Runtime sessions, so that
 * the two kinds can be compared with each other. Creation checks the four files, their
 * fingerprints when asked, then loads the tokeniser and opens both sessions; an encoder therefore
 * exists only when all of it succeeded. Each encoding builds an input tensor over a local buffer,
 * and one shared routine runs the session, checks the output and normalises it. Runtime errors
 * travel inside as exceptions and leave the creation and encoding calls as a failure with a
 * message.
 */
#include "ai/runtime/outil_clip.h"

#include <onnxruntime_c_api.h>

#include <cmath>
#include <filesystem>
#include <stdexcept>

#include "ai/activite_ia.h"
#include "ai/empreintes.h"
#include "ai/model_catalogue.h"
#include "ai/options_ia.h"
#include "ai/runtime/restauration.h"
#include "ai/runtime/tokeniseur_clip.h"

namespace vantorel::ai {

namespace {

constexpr const char* kIdentifiantJournalClip = "ardelune-clip";

// The runtime's C API, behind statuses turned into exceptions that carry
// their text and are caught at each public call.
const OrtApi& apiClip() {
    // A local static is initialised once even with several threads. If the lambda throws, the
    // static stays unset and the next call tries again; the environment and memory description
    // below work the same way.
    static const OrtApi* a = [] {
        const OrtApiBase* base = OrtGetApiBase();
        const OrtApi* api = base != nullptr ? base->GetApi(ORT_API_VERSION) : nullptr;
        if (api == nullptr) throw std::runtime_error("l'API C d'ONNX Runtime est absente de la bibliothèque");
        return api;
    }();
    return *a;
}

// Takes ownership of the status. The text belongs to it, so it is copied before the release and
// the throw.
void verifierClip(OrtStatus* s) {
    if (s == nullptr) return;
    const std::string m = apiClip().GetErrorMessage(s);
    apiClip().ReleaseStatus(s);
    throw std::runtime_error(m);
}

// The process's one environment: ONNX Runtime keeps a single one and hands
// it to every creation, so when the inference facade made it first its
// identifier stays and this encoder's sessions carry "ardelune-clip" as
// their own log identifier. Never released: sessions may outlive static
// destruction.
OrtEnv* environnementClip() {
    static OrtEnv* env = [] {
        OrtEnv* e = nullptr;
        verifierClip(apiClip().CreateEnv(ORT_LOGGING_LEVEL_WARNING, kIdentifiantJournalClip, &e));
        return e;
    }();
    return env;
}

// Describes ordinary CPU memory to the runtime, for tensors laid over the caller's own buffers. It
// is shared by all encodings and kept for the life of the process.
const OrtMemoryInfo* memoireClip() {
    static const OrtMemoryInfo* info = [] {
        OrtMemoryInfo* m = nullptr;
        verifierClip(apiClip().CreateCpuMemoryInfo(OrtArenaAllocator, OrtMemTypeDefault, &m));
        return m;
    }();
    return info;
}

// Releases the runtime value on every way out, including when verifierClip throws. Copying is
// disabled because two owners would release the same value twice.
struct ValeurClip {
    OrtValue* v = nullptr;
    ValeurClip() = default;
    ValeurClip(const ValeurClip&) = delete;
    ValeurClip& operator=(const ValeurClip&) = delete;
    ~ValeurClip() {
        if (v != nullptr) apiClip().ReleaseValue(v);
    }
};

// Always returns false, so a bool function can report and leave in one statement; those that
// return a pointer ignore the result and return null.
bool echecEncodeurClip(std::string* erreur, const std::string& message) {
    if (erreur != nullptr) *erreur = message;
    return false;
}

// Returns a session the caller must release. Zero or a negative fils falls back to
// processeursPermisIA().
OrtSession* ouvrirSessionClip(const std::string& chemin, int fils) {
    OrtSessionOptions* o = nullptr;
    verifierClip(apiClip().CreateSessionOptions(&o));
    try {
        verifierClip(apiClip().SetIntraOpNumThreads(o, fils > 0 ? fils : processeursPermisIA()));
        verifierClip(apiClip().SetSessionGraphOptimizationLevel(o, ORT_ENABLE_ALL));
        verifierClip(apiClip().SetSessionLogId(o, kIdentifiantJournalClip));
        OrtSession* s = nullptr;
        verifierClip(apiClip().CreateSession(environnementClip(), chemin.c_str(), o, &s));
        apiClip().ReleaseSessionOptions(o);
        return s;
    } catch (...) {
        // The options are ours on both paths: the session does not need them once created, and a
        // failed step must not leak them.
        apiClip().ReleaseSessionOptions(o);
        throw;
    }
}

// Mean and deviation per channel in red, green, blue order, applied by tenseurImageClip.
constexpr float kMoyennesClip[3] = {0.48145467f, 0.4578275f, 0.40821072f};
constexpr float kEcartsClip[3] = {0.26862955f, 0.2613026f, 0.2757771f};

}  // namespace

// Owns both sessions. The destructor accepts null ones, so when the second fails to open during
// creation, the first is still released.
struct EncodeurClipOnnx::Prive {
    std::unique_ptr<TokeniseurClip> tokeniseur;
    std::string empreinteVision;
    OrtSession* vision = nullptr;
    OrtSession* texte = nullptr;

    ~Prive() {
        if (texte != nullptr) apiClip().ReleaseSession(texte);
        if (vision != nullptr) apiClip().ReleaseSession(vision);
    }

    // One run of `session` on `entree`: the 512 floats of `sortie`,
    // normalised.
    bool executer(OrtSession* session, const char* entree, OrtValue* valeur, const char* sortie,
                  std::vector<float>* vecteur, std::string* erreur) const {
        // resultat starts null so that the runtime allocates the output itself; the wrapper then
        // frees it after the copy below.
        ValeurClip resultat;
        const OrtValue* entrees[] = {valeur};
        verifierClip(apiClip().Run(session, nullptr, &entree, entrees, 1, &sortie, 1, &resultat.v));
        int tenseur = 0;
        if (resultat.v == nullptr) return echecEncodeurClip(erreur, "le modèle n'a pas rendu de tenseur");
        verifierClip(apiClip().IsTensor(resultat.v, &tenseur));
        if (!tenseur) return echecEncodeurClip(erreur, "le modèle n'a pas rendu de tenseur");
        OrtTensorTypeAndShapeInfo* info = nullptr;
        verifierClip(apiClip().GetTensorTypeAndShape(resultat.v, &info));
        ONNXTensorElementDataType type{};
        std::size_t n = 0;
        // The status is held, not thrown at once, so that info is released first. The second query
        // runs only if the first succeeded, which keeps an error from being overwritten.
        OrtStatus* s = apiClip().GetTensorElementType(info, &type);
        if (s == nullptr) s = apiClip().GetTensorShapeElementCount(info, &n);
        apiClip().ReleaseTensorTypeAndShapeInfo(info);
        verifierClip(s);
        // The element count is the total over all dimensions, so a 1 x 512 output passes and a
        // batch of two does not.
        if (type != ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT || n != std::size_t(kDimensionClip))
            return echecEncodeurClip(erreur, "sortie du modèle inattendue");
        float* donnees = nullptr;
        verifierClip(apiClip().GetTensorMutableData(resultat.v, reinterpret_cast<void**>(&donnees)));
        // The data belongs to resultat and dies with it, hence the copy. *vecteur is assigned only
        // after normalisation succeeds, so a failure leaves the caller's vector as it was.
        std::vector<float> v(donnees, donnees + kDimensionClip);
        if (!normaliserVecteur(&v)) return echecEncodeurClip(erreur, "vecteur nul");
        *vecteur = std::move(v);
        return true;
    }
};

EncodeurClipOnnx::EncodeurClipOnnx(std::unique_ptr<Prive> p) : p_(std::move(p)) {}
EncodeurClipOnnx::~EncodeurClipOnnx() = default;

// The store gives only the two graph paths; vocab.json and merges.txt are looked for in the folder
// of the image graph.
EncodeurClipOnnx::Fichiers fichiersClipDuMagasin(const ModelStore& store) {
    EncodeurClipOnnx::Fichiers f;
    f.vision = store.chemin(kModeleClipImage);
    f.texte = store.chemin(kModeleClipTexte);
    const std::filesystem::path dossier = std::filesystem::path(f.vision).parent_path();
    f.vocab = (dossier / "vocab.json").string();
    f.fusions = (dossier / "merges.txt").string();
    return f;
}

std::unique_ptr<EncodeurClipOnnx> EncodeurClipOnnx::creer(const ModelStore& store, std::string* erreur) {
    if (!store.present(kModeleClipImage) || !store.present(kModeleClipTexte)) {
        echecEncodeurClip(erreur, messageModeleVisuelAbsent());
        return nullptr;
    }
    // Files from the store are always checked against the catalogue, and each session gets a
    // single intra-operation thread.
    return creerDepuisFichiers(fichiersClipDuMagasin(store), true, erreur, 1);
}

std::unique_ptr<EncodeurClipOnnx> EncodeurClipOnnx::creerDepuisFichiers(const Fichiers& fichiers, bool verifier,
                                                                      std::string* erreur, int nombreFils) {
    for (const std::string* chemin : {&fichiers.vision, &fichiers.texte, &fichiers.vocab, &fichiers.fusions}) {
        // The error_code form keeps an unreadable path from throwing; it simply counts as absent.
        std::error_code ec;
        if (chemin->empty() || !std::filesystem::is_regular_file(*chemin, ec)) {
            echecEncodeurClip(erreur, "modèle de ressemblance visuelle incomplet (" + *chemin + " absent)");
            return nullptr;
        }
    }
    auto p = std::make_unique<Prive>();
    std::string message;
    // Computed even when verifier is false, because empreinteVision() exposes it to callers.
    p->empreinteVision = empreinteMemorisee(fichiers.vision, &message);
    if (p->empreinteVision.empty()) {
        echecEncodeurClip(erreur, message);
        return nullptr;
    }
    if (verifier) {
        const std::string empreinteTexte = empreinteMemorisee(fichiers.texte, &message);
        const ModelInfo* image = infoDuModele(kModeleClipImage);
        const ModelInfo* texte = infoDuModele(kModeleClipTexte);
        // A model missing from the catalogue, or listed without a fingerprint, is refused as well.
        // If the text graph's fingerprint cannot be computed it is empty, which never equals the
        // non-empty expected one.
        const bool attendues = image != nullptr && texte != nullptr && !image->empreinteGraphe.empty() &&
                               !texte->empreinteGraphe.empty() && p->empreinteVision == image->empreinteGraphe &&
                               empreinteTexte == texte->empreinteGraphe;
        if (!attendues) {
            echecEncodeurClip(erreur, "modèle de ressemblance visuelle refusé : empreinte inattendue (" +
                                          p->empreinteVision + ", " + empreinteTexte + ")");
            return nullptr;
        }
    }
    p->tokeniseur = TokeniseurClip::charger(fichiers.vocab, fichiers.fusions, erreur);
    if (!p->tokeniseur) return nullptr;
    try {
        p->vision = ouvrirSessionClip(fichiers.vision, nombreFils);
        p->texte = ouvrirSessionClip(fichiers.texte, nombreFils);
    } catch (const std::exception& e) {
        echecEncodeurClip(erreur, std::string("chargement du modèle impossible : ") + e.what());
        return nullptr;
    }
    return std::unique_ptr<EncodeurClipOnnx>(new EncodeurClipOnnx(std::move(p)));
}

const std::string& EncodeurClipOnnx::empreinteVision() const { return p_->empreinteVision; }

const TokeniseurClip& EncodeurClipOnnx::tokeniseur() const { return *p_->tokeniseur; }

bool EncodeurClipOnnx::encoderImage(const PlanF32& image, std::vector<float>* vecteur, std::string* erreur) {
    if (vecteur == nullptr) return echecEncodeurClip(erreur, "sortie nulle");
    std::vector<float> tenseur = tenseurImageClip(image);
    if (tenseur.empty()) return echecEncodeurClip(erreur, "image incohérente (224 x 224 RGB attendu)");
    signalerActiviteIA();
    try {
        const int64_t forme[] = {1, 3, kCoteImageClip, kCoteImageClip};
        ValeurClip entree;
        // The runtime does not copy tenseur: the value points into it, so the vector must outlive
        // the run and must not be resized before it ends. Being declared outside the try block, it
        // does.
        verifierClip(apiClip().CreateTensorWithDataAsOrtValue(memoireClip(), tenseur.data(),
                                                              tenseur.size() * sizeof(float), forme, 4,
                                                              ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT, &entree.v));
        return p_->executer(p_->vision, "pixel_values", entree.v, "image_embeds", vecteur, erreur);
    } catch (const std::exception& e) {
        return echecEncodeurClip(erreur, e.what());
    }
}

bool EncodeurClipOnnx::encoderTexte(const std::string& texte, std::vector<float>* vecteur, std::string* erreur) {
    if (vecteur == nullptr) return echecEncodeurClip(erreur, "sortie nulle");
    std::vector<long long> ids = p_->tokeniseur->encoder(texte);
    // A CLIP sequence carries a start and an end marker, so fewer than three ids means no actual
    // word.
    if (ids.size() < 3) return echecEncodeurClip(erreur, "description vide");
    // Copied element by element because long long and int64_t may be distinct types, while the
    // tensor is declared as 64-bit integers over this buffer.
    std::vector<int64_t> valeurs(ids.begin(), ids.end());
    signalerActiviteIA();
    try {
        const int64_t forme[] = {1, int64_t(valeurs.size())};
        ValeurClip entree;
        verifierClip(apiClip().CreateTensorWithDataAsOrtValue(memoireClip(), valeurs.data(),
                                                              valeurs.size() * sizeof(int64_t), forme, 2,
                                                              ONNX_TENSOR_ELEMENT_DATA_TYPE_INT64, &entree.v));
        return p_->executer(p_->texte, "input_ids", entree.v, "text_embeds", vecteur, erreur);
    } catch (const std::exception& e) {
        return echecEncodeurClip(erreur, e.what());
    }
}

// Returns an empty vector unless the image is exactly 224 x 224 with three channels and 150528
// samples; encoderImage turns that into its error. No resizing happens here.
std::vector<float> tenseurImageClip(const PlanF32& image) {
    constexpr std::size_t n = std::size_t(kCoteImageClip) * kCoteImageClip;
    if (image.width != kCoteImageClip || image.height != kCoteImageClip || image.channels != 3 ||
        image.data.size() != 3 * n)
        return {};
    std::vector<float> t(3 * n);
    for (std::size_t c = 0; c < 3; ++c) {
        const float m = kMoyennesClip[c], e = kEcartsClip[c];
        float* plan = t.data() + c * n;
        const float* source = image.data.data() + c;
        // Goes from interleaved pixels to one plane per channel: green of pixel 1 is read at
        // data[4] and written at t[50177]. A red sample of 1.0 becomes (1 - 0.4815) / 0.2686,
        // about 1.93, and 0 becomes about -1.79.
        for (std::size_t i = 0; i < n; ++i) plan[i] = (source[3 * i] - m) / e;
    }
    return t;
}

// Scales in place to length 1, so a dot product of two results is their cosine: (3, 4) has a sum
// of 25 and becomes (0.6, 0.8).
bool normaliserVecteur(std::vector<float>* vecteur) {
    if (vecteur == nullptr || vecteur->empty()) return false;
    double somme = 0;
    for (float v : *vecteur) somme += double(v) * double(v);
    // Rejects a zero vector, NaN and infinity before anything is written, leaving the input
    // unchanged.
    if (!(somme > 0) || !std::isfinite(somme)) return false;
    const double inverse = 1.0 / std::sqrt(somme);
    for (float& v : *vecteur) v = float(double(v) * inverse);
    return true;
}

// Every successful call opens two new sessions, so a caller with several encodings to do should
// keep the encoder it receives.
std::unique_ptr<EncodeurClip> FabriqueOutilsOnnx::encodeurClip(const ModelStore& store, std::string* erreur) {
    return EncodeurClipOnnx::creer(store, erreur);
}

}  // namespace vantorel::ai
