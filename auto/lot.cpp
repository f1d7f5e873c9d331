#include "auto/lot.h"

namespace vantorel::lot {

int64_t prochainNumeroGeste() {
    static int64_t numero = 0;
    return ++numero;
}

}  // namespace vantorel::lot
