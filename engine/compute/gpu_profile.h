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

// True when ARL_TIMING_GPU is exactly "1" (read once per process). Any thread.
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

// The pending kernels of one batch on one in-order queue. Owned by the thread
// that queues on that queue.
class OclLotProfil {
public:
    OclLotProfil(uint32_t largeur, uint32_t hauteur) : largeur_(largeur), hauteur_(hauteur) {}
    ~OclLotProfil();
    OclLotProfil(const OclLotProfil&) = delete;
    OclLotProfil& operator=(const OclLotProfil&) = delete;

    // Where the kernel's event should go (null: the event is not wanted).
    cl_event* evenement();
    // After kernel k was queued on q (ev from evenement(), or null), under
    // the current stage label (else the kernel's name) and radius.
    void noyauEnfile(cl_command_queue q, cl_kernel k, int32_t rayon = 0);
    // Just before the host waits for the batch.
    void debutAttente();
    // After the wait: the kernel times, the profile lines and log when on.
    // Returns the batch time in ms (device time of its kernels when the queue
    // profiles; else host time from the first kernel to the end of the wait),
    // or a negative value when nothing was pending.
    double finAttente();

private:
    struct Pending {
        cl_event event = nullptr;
        std::string etage;
        std::string noyau;
        int32_t rayon = 0;
        double ms = -1.0;  // measured at once in the one-batch-per-kernel mode
    };
    void oublier();

    uint32_t largeur_ = 0;
    uint32_t hauteur_ = 0;
    cl_event slot_ = nullptr;
    std::vector<Pending> pending_;
    int64_t debutNs_ = 0;        // host time at the first kernel
    int64_t attenteNs_ = 0;      // host time at the start of the wait
    bool repli_ = false;
};

#endif

}  // namespace vantorel::compute
