#pragma once
// GPU profiling under ARL_TIMING_GPU=1: the device time of every kernel of a
// batch (the work queued on one resident image, or one direct call, between
// two waits), printed on standard error and kept in a process-wide log that
// the GPU benches read.

#include <cstdint>
#include <string>
#include <vector>

#if ARL_HAVE_OPENCL
#ifndef CL_TARGET_OPENCL_VERSION
#define CL_TARGET_OPENCL_VERSION 120
#endif
#include <CL/cl.h>
#endif

namespace vantorel::compute {

// One line of the profile log. Every line of one batch shares its sequence
// number and its image size; a batch ends with two lines of empty stage
// label: "cb_gpu_total" (device time of the batch) and "cb_attente_hote"
// (host wait, from the submission to the end of the wait).
struct ProfilGpuEnregistrement {
    uint64_t sequence = 0;
    std::string etage;  // stage label ("exposition", "courbes"...)
    std::string noyau;  // kernel name
    int32_t rayon = 0;  // radius of a neighbourhood kernel, else 0
    double ms = 0.0;    // negative: not measured
    uint32_t largeur = 0;
    uint32_t hauteur = 0;
};

// The engine options' timingGpu (ARL_TIMING_GPU exactly "1"). Any thread.
bool profilGpuActif();
// A copy of the log; with clear, the log is emptied in the same locked
// section. Any thread.
std::vector<ProfilGpuEnregistrement> profilGpuReleve(bool clear);

// The stage label that GPU kernels queued by the calling thread are logged
// under while this object lives (labels nest; the text must outlive it).
class EtiquetteGpu {
public:
    explicit EtiquetteGpu(const char* etage);
    ~EtiquetteGpu();
    EtiquetteGpu(const EtiquetteGpu&) = delete;
    EtiquetteGpu& operator=(const EtiquetteGpu&) = delete;

    // The calling thread's innermost label, or null.
    static const char* courante();

private:
    const char* previous_;
};

// Benches of the GPU box-pass building blocks on the OpenCL backend (any
// device, a CPU one included). Each needs profiling on, reads its device
// times from the profile log (cleared on the way) and is meant to run alone;
// every failure gives ok false and empty lists.
enum class BancTransposition : int {
    AllerRetour = 0,   // there and back
    PasseComplete = 1, // there, vertical sliding pass, back
    Aller = 2,         // the outward transposition alone
    Retour = 3,        // the return transposition alone
};

struct BancTranspositionResultat {
    bool ok = false;
    std::vector<double> aller;    // "T_aller" ms
    std::vector<double> retour;   // "T_retour" ms
    std::vector<double> passesV;  // "boxVSlideT" ms
};

struct BancPasseHResultat {
    bool ok = false;
    std::vector<double> transpositions;  // "transpose" ms
    std::vector<double> passesV;         // "boxVSlideT" ms
};

struct BancPasseVResultat {
    bool ok = false;
    std::vector<double> passesV;  // "boxVSlideDroit" ms
};

// repetitions rounds of the mode on a width x height plane, after two
// rounds of warm-up, on a backend built for the call; none below 1.
BancTranspositionResultat bancTranspositionGpu(int width, int height, int repetitions, BancTransposition mode,
                                               int radius);
// repetitions (at least one) horizontal box passes by transposition of in
// (null: whatever the plane holds) into out (null: not read back), with
// segments segments down the transposed plane (1 or less: one thread per line).
BancPasseHResultat bancPasseHGpu(const float* in, float* out, int width, int height, int radius, int segments,
                                 int repetitions);
// repetitions (at least one) vertical sliding box passes of in into out,
// with segments segments per column (below 1 counts as 1).
BancPasseVResultat bancPasseVGpu(const float* in, float* out, int width, int height, int radius, int repetitions,
                                 int segments);

namespace detail {

// One measured kernel of a batch.
struct NoyauMesure {
    std::string etage;
    std::string noyau;
    int32_t rayon = 0;
    double ms = -1.0;
};

// Prints the batch's lines and appends its records to the log under one new
// sequence number; returns that number. repli: one batch per kernel.
uint64_t publierLotGpu(const std::vector<NoyauMesure>& noyaux, double gpuMs, double attenteHoteMs,
                       uint32_t largeur, uint32_t hauteur, bool repli);

}  // namespace detail

#if ARL_HAVE_OPENCL

// Queue properties for a new command queue on device: event profiling only
// while profiling is on and the device has it.
cl_command_queue_properties oclProprietesFile(cl_device_id device);
// Once a backend is set up: under profiling, its line naming the device and
// the measuring mode.
void oclAnnoncerProfil(cl_device_id device, const std::string& nomBackend);

// The profile of one batch on one in-order queue: the commands queued since
// the last wait. Owned by the thread that queues on that queue.
class OclLotProfil {
public:
    OclLotProfil() = default;
    OclLotProfil(uint32_t largeur, uint32_t hauteur) : largeur_(largeur), hauteur_(hauteur) {}
    ~OclLotProfil();
    OclLotProfil(const OclLotProfil&) = delete;
    OclLotProfil& operator=(const OclLotProfil&) = delete;

    void dimensions(uint32_t largeur, uint32_t hauteur) {
        largeur_ = largeur;
        hauteur_ = hauteur;
    }
    // Just before a command is queued.
    void avantCommande();
    // After a command was queued on q with event ev (the caller keeps its
    // own reference), logged under etage (null or empty: the current
    // EtiquetteGpu, else the command's name noyau) and radius rayon.
    void commandeEnfilee(cl_command_queue q, cl_event ev, const char* etage, const char* noyau, int32_t rayon);
    // Just before the host waits for the batch (the first call since the
    // last wait counts).
    void debutAttente();
    // After the wait: the command times, the profile lines and log when on.
    // Returns the batch time in ms (device time of its commands when the
    // queue profiles; else host time from the first command to the end of
    // the wait), or a negative value when nothing was pending.
    double finAttente();

private:
    struct Pending {
        cl_event event = nullptr;
        std::string etage;
        std::string noyau;
        int32_t rayon = 0;
    };
    void oublier();

    uint32_t largeur_ = 0;
    uint32_t hauteur_ = 0;
    std::vector<Pending> pending_;
    int64_t debutNs_ = 0;     // host time at the first command
    int64_t soumisNs_ = 0;    // host time just before the latest command
    int64_t attenteNs_ = 0;   // host time at the start of the wait
    bool repli_ = false;
};

#endif

}  // namespace vantorel::compute
