// A complete response body on its way to the browser, as a filter sees it.
#pragma once

#include <string>
#include <vector>

#include "proxyengine/http_text.h"

namespace proxyengine {

// The body with its header lines; a filter may change both, keeping them consistent.
struct ResponseView {
    std::string& body;
    std::vector<std::string>& headerLines;
    ContentClass contentClass;
};

}  // namespace proxyengine
