#include "host_session.h"

#include <iostream>
#include <string>

namespace tools::hosts {

void ReportHelpers(const std::vector<platform::webhost::HelperObject>& helpers, std::ostream& out) {
    for (const platform::webhost::HelperObject& helper : helpers) {
        out << "helper " << helper.classId << ": ";
        if (helper.object) {
            out << "loaded\n";
        } else {
            out << "not loaded: " << platform::com::describe(helper.result) << "\n";
        }
    }
    out.flush();
}

void WaitForClose() {
    std::string line;
    while (std::getline(std::cin, line)) {
        if (line == "quit") {
            return;
        }
    }
}

}  // namespace tools::hosts
