// A program that saves a large options file over and over, for the test that kills it in
// the middle of a save: options_saver <options file in the system's syntax> <sites>.
#include <cstdlib>
#include <iostream>
#include <string>

#include "veilproxy/options_file.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: options_saver FILE SITES\n";
        return 2;
    }
    veilproxy::COptions options;
    veilproxy::CSiteList sites;
    const int count = std::atoi(argv[2]);
    for (int i = 0; i < count; ++i) {
        veilproxy::SiteRecord site;
        site.site = "site" + std::to_string(i) + ".example" + std::string(200, 'x');
        site.hits = i;
        sites.Append(site);
    }
    for (unsigned round = 0;; ++round) {
        options.Cookies = static_cast<int>(round & 1);
        const std::string error = veilproxy::SaveOptions(argv[1], options, sites);
        if (!error.empty()) {
            std::cerr << error << "\n";
            return 1;
        }
        if (round == 0) {
            std::cout << "saved" << std::endl;
        }
    }
}
