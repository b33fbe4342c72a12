// The engine as a stand-alone proxy for the peer benchmark (bench/proxyengine/peers.py): the
// standard body filter with the page script read from a file and the popup guard on, as the
// popup blocker runs it. Listens on 127.0.0.1 at the port given, prints "ready" and serves
// until its standard input closes. With BUFFER-BYTES, the connections' socket buffers are set
// to that size (the settings' UseDefaultBufferSizes off and BufferSize), as a user may set them;
// without, the system's defaults stay.
//
//   proxyengine_serve PORT PAGE-SCRIPT-FILE [BUFFER-BYTES]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "proxyengine/body_filter.h"
#include "proxyengine/listener.h"

using namespace proxyengine;

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s PORT PAGE-SCRIPT-FILE [BUFFER-BYTES]\n", argv[0]);
        return 2;
    }
    std::ifstream file(argv[2], std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "cannot read %s\n", argv[2]);
        return 2;
    }
    std::ostringstream script;
    script << file.rdbuf();

    auto engine = std::make_shared<ProxyEngine>();
    engine->Filter().SetPopupGuardScript(script.str());
    BodyFilterOptions options;
    options.popupGuard = true;
    engine->Filter().SetOptions(std::move(options));
    ProxySettings settings = engine->Settings();
    settings.PopupPort = std::atoi(argv[1]);
    if (argc == 4) {
        settings.UseDefaultBufferSizes = 0;
        settings.BufferSize = std::atoi(argv[3]);
    }
    engine->SetSettings(settings);
    ProxyListener listener(engine);
    if (listener.Start() != 1) {
        std::fprintf(stderr, "the listener did not start\n");
        return 1;
    }
    std::printf("ready %u\n", static_cast<unsigned>(listener.BoundPort()));
    std::fflush(stdout);
    char byte;
    while (::read(0, &byte, 1) > 0) {
    }
    listener.Stop();
    return 0;
}
