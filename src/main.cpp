#include "app/zorbel_tools_app.h"
#include "platform/memory.h"

int main(int argc, char** argv) {
    zorbel::setUpProcess(); // before anything else allocates much or starts a thread
    const int code = zorbel::runZorbelTools(argc, argv);
    // Everything is written and closed by now (settings are synced on every change).
    zorbel::endProcess(code);
    return code;
}
