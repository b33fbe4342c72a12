// wipewell.exe: the shredder.
#include <cstdio>

#include "platform/displays.h"
#include "platform/machine.h"
#include "wipewell/shredder_app.h"

int main() {
    platform::displays::choose();
    try {
        wipewell::CShredderApp app;
        return app.Run();
    } catch (const platform::machine::MachineError& error) {
        std::fprintf(stderr, "wipewell: %s\n", error.what());
        return 1;
    }
}
