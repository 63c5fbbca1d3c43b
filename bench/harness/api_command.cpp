#include "bench/harness/commands.h"

namespace zorbel::bench {

int runApiCommand(const QStringList&) {
    printError(QStringLiteral("api: todavía no disponible."));
    return 2;
}

} // namespace zorbel::bench
