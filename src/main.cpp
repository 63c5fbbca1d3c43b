#include "app/zorbel_tools_app.h"
#include "platform/memory.h"

int main(int argc, char** argv) {
    zorbel::setUpProcess(); // before anything else allocates much or starts a thread
    return zorbel::runZorbelTools(argc, argv);
}
