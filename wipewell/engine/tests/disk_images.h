// Real file systems for the drive tests: disk images made by mkfs.fat and mkntfs, and files
// planted in them with mtools and ntfs-3g's tools.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/process.h"

namespace wipewell::testing {

// Runs a tool by its absolute path; its exit code (-1 when it cannot start).
inline int RunTool(const std::filesystem::path& program, const std::vector<std::string>& args) {
    std::error_code error;
    platform::process::Process p = platform::process::start(program, args, error);
    return p ? p.wait() : -1;
}

// The first of the places a Debian package puts a tool.
inline std::filesystem::path Tool(const std::string& name) {
    for (const char* folder : {"/usr/sbin/", "/sbin/", "/usr/bin/", "/bin/"}) {
        std::filesystem::path p = std::string(folder) + name;
        if (std::filesystem::exists(p)) {
            return p;
        }
    }
    ADD_FAILURE() << name << " is missing (see .ci/packages)";
    return "/nonexistent/" + name;
}

inline std::string ReadHostFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The content a planted file gets: a marker that occurs nowhere else, repeated.
inline std::string Secret(const std::string& tag, std::size_t size) {
    std::string out;
    while (out.size() < size) {
        out += "<<SECRET " + tag + " " + std::to_string(out.size()) + ">>";
    }
    out.resize(size);
    return out;
}

// Whether any 24-byte piece of `secret` (at 4 KiB spacing) is still in `image`.
inline bool Leaks(const std::string& image, const std::string& secret) {
    for (std::size_t at = 0; at + 24 <= secret.size(); at += 4096) {
        if (image.find(secret.substr(at, 24)) != std::string::npos) {
            return true;
        }
    }
    return false;
}

enum class ImageKind { Fat16, Fat32, Ntfs };

// Makes an image of `mib` MiB with a file system and a label.
inline bool MakeImage(const std::filesystem::path& image, ImageKind kind, int mib,
                      const std::string& label = "DATA") {
    std::filesystem::remove(image);
    std::ofstream(image, std::ios::binary).close();
    std::filesystem::resize_file(image, std::uint64_t(mib) << 20);
    switch (kind) {
        case ImageKind::Fat16:
            return RunTool(Tool("mkfs.fat"), {"-F", "16", "-n", label, image.string()}) == 0;
        case ImageKind::Fat32:
            return RunTool(Tool("mkfs.fat"),
                           {"-F", "32", "-s", "1", "-n", label, image.string()}) == 0;
        case ImageKind::Ntfs:
            return RunTool(Tool("mkntfs"),
                           {"-F", "-q", "-Q", "-s", "512", "-L", label, image.string()}) == 0;
    }
    return false;
}

// Puts a file with `content` into the image's root under `name`.
inline bool Plant(const std::filesystem::path& image, ImageKind kind, const std::string& name,
                  const std::string& content, const std::filesystem::path& scratch) {
    const std::filesystem::path source = scratch / ("plant-" + name);
    std::ofstream(source, std::ios::binary) << content;
    if (kind == ImageKind::Ntfs) {
        return RunTool(Tool("ntfscp"), {"-f", "-q", image.string(), source.string(), name}) == 0;
    }
    return RunTool(Tool("mcopy"), {"-i", image.string(), source.string(), "::" + name}) == 0;
}

// The label the file system's own tool reads from the image ("?" when it reads none).
inline std::string LabelOf(const std::filesystem::path& image, ImageKind kind,
                           const std::filesystem::path& scratch) {
    const std::filesystem::path said = scratch / "label.txt";
    platform::process::StartOptions options;
    options.standardOutput = said;
    std::error_code error;
    platform::process::Process p = platform::process::start(
        Tool(kind == ImageKind::Ntfs ? "ntfslabel" : "fatlabel"), {image.string()}, error, options);
    if (!p || p.wait() != 0) {
        return "?";
    }
    std::string label = ReadHostFile(said);
    label.erase(label.find_last_not_of(" \n") + 1);
    return label;
}

// Whether the tools still recognise the image as its file system.
inline bool Recognised(const std::filesystem::path& image, ImageKind kind) {
    if (kind == ImageKind::Ntfs) {
        return RunTool(Tool("ntfsinfo"), {"-m", "-f", image.string()}) == 0;
    }
    return RunTool(Tool("fsck.fat"), {"-n", image.string()}) == 0;
}

}  // namespace wipewell::testing
