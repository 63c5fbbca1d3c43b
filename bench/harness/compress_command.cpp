#include "bench/harness/commands.h"

namespace zorbel::bench {

int runCompressCommand(const QStringList&) {
    printError(QStringLiteral("compress: todavía no disponible."));
    return 2;
}

} // namespace zorbel::bench
