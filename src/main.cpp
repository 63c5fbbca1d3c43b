#include "app/zorbel_tools_app.h"

int main(int argc, char** argv) {
    return zorbel::runZorbelTools(argc, argv);
}
