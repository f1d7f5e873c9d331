/*
 * Times GPU work and records it in one mutex-guarded log shared by the process, while stage labels
 * are kept per thread. For OpenCL, a batch object goes through avantCommande, the enqueue,
 * commandeEnfilee, debutAttente, the host's wait and finAttente, which reads the event times,
 * publishes them and resets the batch. On a queue without profiling, each command is instead
 * finished and published as soon as it is queued.
 */
#include "engine/compute/gpu_profile.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "engine/compute/engine_options.h"

namespace vantorel::compute {

namespace {

// The mutex guards both other fields. Emptying the log does not reset sequence, so batch numbers
// keep growing across readings.
struct ProfilGpuJournal {
    std::mutex mutex;
    uint64_t sequence = 0;
    std::vector<ProfilGpuEnregistrement> lignes;
};

// The local static is built on first use, which C++ makes safe between threads.
ProfilGpuJournal& profilGpuJournal() {
    static ProfilGpuJournal journal;
    return journal;
}

thread_local const char* tlsEtiquetteGpu = nullptr;

// The steady clock does not jump when the system time is changed. The batch fields use 0 to mean
// that no time was taken yet.
int64_t profilGpuMaintenantNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

bool profilGpuActif() { return engine::engineOptions().timingGpu; }

std::vector<ProfilGpuEnregistrement> profilGpuReleve(bool clear) {
    ProfilGpuJournal& j = profilGpuJournal();
    std::lock_guard<std::mutex> lock(j.mutex);
    std::vector<ProfilGpuEnregistrement> copie = j.lignes;
    if (clear) j.lignes.clear();
    return copie;
}

// Saves the label it replaces and the destructor puts it back, so objects must be destroyed in
// reverse order and on the thread that built them. Only the pointer is kept.
EtiquetteGpu::EtiquetteGpu(const char* etage) : previous_(tlsEtiquetteGpu) { tlsEtiquetteGpu = etage; }

EtiquetteGpu::~EtiquetteGpu() { tlsEtiquetteGpu = previous_; }

const char* EtiquetteGpu::courante() { return tlsEtiquetteGpu; }

// The lock is held while printing as well, so the lines of two batches published at once do not
// mix, and their records stay contiguous in the log.
uint64_t detail::publierLotGpu(const std::vector<NoyauMesure>& noyaux, double gpuMs, double attenteHoteMs,
                               uint32_t largeur, uint32_t hauteur, bool repli) {
    ProfilGpuJournal& j = profilGpuJournal();
    std::lock_guard<std::mutex> lock(j.mutex);
    const uint64_t seq = ++j.sequence;
    double somme = 0.0;
    for (const NoyauMesure& n : noyaux) {
        std::fprintf(stderr, "[ARL_TIMING_GPU] #%lu %-16s %-14s r=%-4d %9.3f ms (%ux%u)\n",
                     static_cast<unsigned long>(seq), n.etage.c_str(), n.noyau.c_str(), static_cast<int>(n.rayon),
                     n.ms, static_cast<unsigned>(largeur), static_cast<unsigned>(hauteur));
        // A negative time means not measured: it is logged as it is but left out of the sum, so
        // 2.0, -1.0 and 3.5 add up to 5.5.
        if (n.ms >= 0.0) somme += n.ms;
        j.lignes.push_back({seq, n.etage, n.noyau, n.rayon, n.ms, largeur, hauteur});
    }
    std::fprintf(stderr,
                 "[ARL_TIMING_GPU] #%lu command_buffer : %zu noyaux, somme %.1f ms, GPU %.1f ms, attente hote %.1f ms "
                 "(%ux%u)%s\n",
                 static_cast<unsigned long>(seq), noyaux.size(), somme, gpuMs, attenteHoteMs,
                 static_cast<unsigned>(largeur), static_cast<unsigned>(hauteur),
                 repli ? " [repli : 1 cb par noyau]" : "");
    j.lignes.push_back({seq, std::string(), "cb_gpu_total", 0, gpuMs, largeur, hauteur});
    j.lignes.push_back({seq, std::string(), "cb_attente_hote", 0, attenteHoteMs, largeur, hauteur});
    return seq;
}

#if ARL_HAVE_OPENCL

namespace {

bool oclProfilDisponible(cl_device_id device) {
    cl_command_queue_properties props = 0;
    return clGetDeviceInfo(device, CL_DEVICE_QUEUE_PROPERTIES, sizeof props, &props, nullptr) == CL_SUCCESS &&
           (props & CL_QUEUE_PROFILING_ENABLE) != 0;
}

// Device start and end of a completed command, in ns; false when the queue
// does not profile.
bool oclTempsEvenement(cl_event ev, cl_ulong& start, cl_ulong& end) {
    // The last test matters because the times are unsigned: an end before the start would give a
    // huge duration.
    return ev != nullptr &&
           clGetEventProfilingInfo(ev, CL_PROFILING_COMMAND_START, sizeof start, &start, nullptr) == CL_SUCCESS &&
           clGetEventProfilingInfo(ev, CL_PROFILING_COMMAND_END, sizeof end, &end, nullptr) == CL_SUCCESS &&
           end >= start;
}

}  // namespace

cl_command_queue_properties oclProprietesFile(cl_device_id device) {
    return profilGpuActif() && oclProfilDisponible(device) ? CL_QUEUE_PROFILING_ENABLE : 0;
}

void oclAnnoncerProfil(cl_device_id device, const std::string& nomBackend) {
    if (!profilGpuActif()) return;
    std::fprintf(stderr, "[ARL_TIMING_GPU] actif sur %s : %s\n", nomBackend.c_str(),
                 oclProfilDisponible(device)
                     ? "timestamps GPU aux frontieres d'encodeur, un encodeur par noyau dans le MEME command buffer"
                     : "REPLI un command buffer par noyau (device sans echantillonnage de compteurs)");
}

OclLotProfil::~OclLotProfil() { oublier(); }

// Releases the references taken in commandeEnfilee and clears the times. The image size and repli_
// stay for the next batch.
void OclLotProfil::oublier() {
    for (Pending& p : pending_)
        if (p.event != nullptr) clReleaseEvent(p.event);
    pending_.clear();
    debutNs_ = 0;
    soumisNs_ = 0;
    attenteNs_ = 0;
}

void OclLotProfil::avantCommande() {
    if (profilGpuActif()) soumisNs_ = profilGpuMaintenantNs();
}

void OclLotProfil::commandeEnfilee(cl_command_queue q, cl_event ev, const char* etage, const char* noyau,
                                   int32_t rayon) {
    // Set even with profiling off, since finAttente then returns the host time counted from here.
    if (debutNs_ == 0) debutNs_ = profilGpuMaintenantNs();
    if (!profilGpuActif()) return;
    Pending p;
    p.noyau = noyau != nullptr ? noyau : "?";
    // The label is the caller's if it has text, else the thread's current one, else the kernel
    // name.
    if (etage == nullptr || *etage == '\0') etage = EtiquetteGpu::courante();
    p.etage = etage != nullptr ? etage : p.noyau;
    p.rayon = rayon;
    cl_command_queue_properties props = 0;
    // Only a successful query that shows no profiling selects the fallback. If the query fails,
    // the event path is taken and unreadable times are logged as negative.
    repli_ = clGetCommandQueueInfo(q, CL_QUEUE_PROPERTIES, sizeof props, &props, nullptr) == CL_SUCCESS &&
             (props & CL_QUEUE_PROFILING_ENABLE) == 0;
    if (!repli_) {
        // The times are read after the wait, when the caller may have released its own reference,
        // so the batch holds one too. If that fails, the event stays null and the kernel is logged
        // without a time.
        if (ev != nullptr && clRetainEvent(ev) == CL_SUCCESS) p.event = ev;
        pending_.push_back(std::move(p));
        return;
    }
    // No device timestamps: this command is a batch of its own, waited for at once.
    const int64_t submitted = soumisNs_ != 0 ? soumisNs_ : profilGpuMaintenantNs();
    clFinish(q);
    const double ms = static_cast<double>(profilGpuMaintenantNs() - submitted) / 1e6;
    // The batch holds one command, so its host time from submission to completion serves as
    // kernel, GPU and wait time alike.
    detail::publierLotGpu({{p.etage, p.noyau, p.rayon, ms}}, ms, ms, largeur_, hauteur_, true);
    // Cleared so that a later command without avantCommande is not timed from this one's
    // submission.
    soumisNs_ = 0;
}

void OclLotProfil::debutAttente() {
    if (attenteNs_ == 0) attenteNs_ = profilGpuMaintenantNs();
}

double OclLotProfil::finAttente() {
    const int64_t fin = profilGpuMaintenantNs();
    // No command was queued since the last wait, so there is nothing to publish.
    if (debutNs_ == 0) {
        oublier();
        return -1.0;
    }
    const double hoteMs = static_cast<double>(fin - debutNs_) / 1e6;
    // In the fallback each command was already published when queued, so only the host time is
    // left to return.
    if (!profilGpuActif() || repli_) {
        oublier();
        return hoteMs;
    }
    std::vector<detail::NoyauMesure> mesures;
    mesures.reserve(pending_.size());
    // Opposite extremes, so the first measured command replaces both.
    cl_ulong premier = ~cl_ulong(0), dernier = 0;
    for (Pending& p : pending_) {
        cl_ulong start = 0, end = 0;
        double ms = -1.0;
        if (oclTempsEvenement(p.event, start, end)) {
            ms = static_cast<double>(end - start) * 1e-6;
            premier = std::min(premier, start);
            dernier = std::max(dernier, end);
        }
        mesures.push_back({p.etage, p.noyau, p.rayon, ms});
    }
    // The span from the first start to the last end, gaps included: kernels at 1 to 3 ms and 3.5
    // to 5 ms give 4 ms, though they sum to 3.5. With no measured command dernier is still 0 and
    // the result is 0.
    const double gpuMs = dernier >= premier && dernier > 0 ? static_cast<double>(dernier - premier) * 1e-6 : 0.0;
    const double attenteMs = attenteNs_ != 0 ? static_cast<double>(fin - attenteNs_) / 1e6 : 0.0;
    if (!mesures.empty()) detail::publierLotGpu(mesures, gpuMs, attenteMs, largeur_, hauteur_, false);
    oublier();
    return gpuMs;
}

#endif

}  // namespace vantorel::compute
