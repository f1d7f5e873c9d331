#include "ai/avancement_deflou.h"

namespace vantorel::ai {

namespace {
std::atomic<int> gTuilesFaites{0};
std::atomic<int> gTuilesTotal{0};
}  // namespace

std::atomic<int>& tuilesDeflouFaites() { return gTuilesFaites; }
std::atomic<int>& tuilesDeflouTotal() { return gTuilesTotal; }

void avancementDeflou(int* faites, int* total) {
    if (faites != nullptr) *faites = gTuilesFaites.load(std::memory_order_seq_cst);
    if (total != nullptr) *total = gTuilesTotal.load(std::memory_order_seq_cst);
}

}  // namespace vantorel::ai
