#include "drop.h"

#include <ostream>
#include <vector>

#include "platform/ui/input.h"

namespace platform::console {

namespace {

// The first shown window in `w` (itself included, then its children in order) that accepts
// dropped files.
ui::Window* acceptingWindow(ui::Window& w) {
    if (!w.isShown()) {
        return nullptr;
    }
    if ((w.exStyle() & ui::exstyle::kAcceptFiles) != 0) {
        return &w;
    }
    for (ui::Window* child : w.children()) {
        if (ui::Window* found = acceptingWindow(*child)) {
            return found;
        }
    }
    return nullptr;
}

}  // namespace

std::optional<std::vector<std::string>> dropPaths(std::string_view args) {
    std::vector<std::string> paths;
    std::size_t i = 0;
    while (i < args.size()) {
        if (args[i] == ' ' || args[i] == '\t') {
            ++i;
            continue;
        }
        if (args[i] == '"') {
            const std::size_t close = args.find('"', i + 1);
            if (close == std::string_view::npos) {
                return std::nullopt;
            }
            paths.emplace_back(args.substr(i + 1, close - i - 1));
            i = close + 1;
            continue;
        }
        const std::size_t end = args.find_first_of(" \t", i);
        paths.emplace_back(args.substr(i, end == std::string_view::npos ? end : end - i));
        i = end == std::string_view::npos ? args.size() : end;
    }
    std::erase(paths, std::string());
    return paths;
}

void dropCommand(ui::Window& top, std::string_view args, std::ostream& out) {
    const std::optional<std::vector<std::string>> paths = dropPaths(args);
    if (!paths) {
        out << "A path's opening quote has no closing one.\n";
        return;
    }
    if (paths->empty()) {
        out << "Name what to drop: drop <path> [<path>...]\n";
        return;
    }
    ui::Window* target = top.isVisible() ? acceptingWindow(top) : nullptr;
    if (target == nullptr) {
        out << "This window takes no dropped files.\n";
        return;
    }
    for (ui::Window* w = target; w != nullptr && w != &top; w = w->parent()) {
        if (!w->isEnabled()) {
            out << "This window takes no dropped files now.\n";
            return;
        }
    }
    ui::InputEvent drop;
    drop.kind = ui::InputEvent::Kind::DropFiles;
    drop.window = target->handle();
    drop.files = *paths;
    ui::inject(drop);
}

}  // namespace platform::console
