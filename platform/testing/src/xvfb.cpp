#include "platform/testing/xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

extern char** environ;

// The tests on a display lay text out with Pango: the leak checker skips the font libraries'
// own bookkeeping (platform/x11display/leaks.supp says why).
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libpangoft2-1.0.so\n";
}

namespace platform::testing {

namespace {

constexpr const char* kXvfb = "/usr/bin/Xvfb";
constexpr const char* kXdotool = "/usr/bin/xdotool";

std::vector<char*> argvOf(std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    return argv;
}

// This process's environment with DISPLAY replaced.
std::vector<std::string> environmentWith(const std::string& display) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::strncmp(*e, "DISPLAY=", 8) != 0) {
            env.emplace_back(*e);
        }
    }
    env.push_back("DISPLAY=" + display);
    return env;
}

}  // namespace

bool haveXvfb() {
    return ::access(kXvfb, X_OK) == 0 && ::access(kXdotool, X_OK) == 0;
}

Xvfb::Xvfb(int width, int height) {
    if (!haveXvfb()) {
        return;
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return;
    }
    // Xvfb picks a free display number and writes it to the descriptor we give it.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    const int devnull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    posix_spawn_file_actions_adddup2(&actions, devnull, 2);
    std::vector<std::string> args = {kXvfb,   "-displayfd", "3",     "-screen",
                                     "0",     std::to_string(width) + "x" + std::to_string(height) + "x24",
                                     "-nolisten", "tcp",    "-noreset"};
    std::vector<char*> argv = argvOf(args);
    pid_t pid = -1;
    const int started = posix_spawn(&pid, kXvfb, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(devnull);
    ::close(fds[1]);
    if (started != 0) {
        ::close(fds[0]);
        return;
    }
    pid_ = pid;
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        if (::poll(&p, 1, 200) > 0) {
            char buffer[16];
            const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            number.append(buffer, static_cast<std::size_t>(n));
            if (number.find('\n') != std::string::npos) {
                break;
            }
        }
    }
    ::close(fds[0]);
    while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) {
        number.pop_back();
    }
    if (number.empty()) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
        return;
    }
    name_ = ":" + number;
}

Xvfb::~Xvfb() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
}

namespace {

constexpr const char* kOpenbox = "/usr/bin/openbox";

// A 32-bit value of a window's property; nothing when it has none.
std::optional<std::uint32_t> cardinalOf(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property) {
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1), nullptr);
    std::optional<std::uint32_t> value;
    if (reply != nullptr && reply->format == 32 && xcb_get_property_value_length(reply) >= 4) {
        value = *static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    }
    std::free(reply);
    return value;
}

}  // namespace

WindowManager::WindowManager(const std::string& display) {
    if (::access(kOpenbox, X_OK) != 0) {
        return;
    }
    std::string folder = (std::filesystem::temp_directory_path() / "qv-wm-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) {
        return;
    }
    home_ = folder;
    std::vector<std::string> env = environmentWith(display);
    env.push_back("HOME=" + home_.string());
    std::vector<char*> envp = argvOf(env);
    std::vector<std::string> args = {kOpenbox, "--sm-disable"};
    std::vector<char*> argv = argvOf(args);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // What the manager says goes to a file of its home, beside its settings.
    const std::string log = (home_ / "openbox.log").string();
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    const int started = posix_spawn(&pid, kOpenbox, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) {
        return;
    }
    pid_ = pid;
    // It has taken the screen once it lists the windows it manages on the root (EWMH), which
    // it does when it has taken on those shown before it came.
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    bool ready = false;
    if (xcb_connection_has_error(c) == 0) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        const xcb_atom_t clients = internAtom(c, "_NET_CLIENT_LIST");
        for (int i = 0; i < 600 && !ready; ++i) {
            xcb_get_property_reply_t* reply = xcb_get_property_reply(
                c, xcb_get_property(c, 0, root, clients, XCB_GET_PROPERTY_TYPE_ANY, 0, 0),
                nullptr);
            ready = reply != nullptr && reply->type != XCB_ATOM_NONE;
            std::free(reply);
            if (!ready) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        }
    }
    xcb_disconnect(c);
    if (!ready) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
}

WindowManager::~WindowManager() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    if (!home_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(home_, ignored);
    }
}

std::uint32_t waitForManagerState(const std::string& display, std::uint32_t window,
                                  std::uint32_t wanted, std::chrono::milliseconds timeout) {
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    std::uint32_t state = 0;
    if (xcb_connection_has_error(c) == 0) {
        const xcb_atom_t wmState = internAtom(c, "WM_STATE");
        const auto end = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            state = cardinalOf(c, window, wmState).value_or(0);
            if (state == wanted || std::chrono::steady_clock::now() >= end) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    xcb_disconnect(c);
    return state;
}

int runOnDisplay(const std::string& display, const std::filesystem::path& tool,
                 const std::vector<std::string>& given, std::string* output) {
    int fds[2] = {-1, -1};
    if (output != nullptr && ::pipe2(fds, O_CLOEXEC) != 0) {
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output != nullptr) {
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    }
    std::vector<std::string> args = {tool.string()};
    args.insert(args.end(), given.begin(), given.end());
    std::vector<char*> argv = argvOf(args);
    std::vector<std::string> env = environmentWith(display);
    std::vector<char*> envp = argvOf(env);
    pid_t pid = -1;
    const int started =
        posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (output != nullptr) {
        ::close(fds[1]);
        if (started == 0) {
            char buffer[4096];
            ssize_t n = 0;
            while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) {
                output->append(buffer, static_cast<std::size_t>(n));
            }
        }
        ::close(fds[0]);
    }
    if (started != 0) {
        return -1;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int xdotool(const std::string& display, const std::vector<std::string>& args,
            std::string* output) {
    return runOnDisplay(display, kXdotool, args, output);
}

std::uint32_t internAtom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

namespace {

std::string titleOf(xcb_connection_t* c, xcb_window_t w, xcb_atom_t netWmName) {
    for (xcb_atom_t property : {netWmName, static_cast<xcb_atom_t>(XCB_ATOM_WM_NAME)}) {
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            c, xcb_get_property(c, 0, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
        std::string value;
        const bool found = reply != nullptr && reply->format == 8;
        if (found) {
            value.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                         static_cast<std::size_t>(xcb_get_property_value_length(reply)));
        }
        std::free(reply);
        if (found) {
            return value;
        }
    }
    return {};
}

// The shown top-level windows of the screen with their titles, bottom to top.
// The window in `window`'s tree (itself included) that a window manager keeps WM_STATE on, the
// program's window inside the manager's frame (ICCCM); `window` itself when there is none.
xcb_window_t clientWindow(xcb_connection_t* c, xcb_window_t window, xcb_atom_t wmState, int depth = 0) {
    xcb_get_property_reply_t* state = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, wmState, XCB_GET_PROPERTY_TYPE_ANY, 0, 0), nullptr);
    const bool managed = state != nullptr && state->type != XCB_ATOM_NONE;
    std::free(state);
    if (managed || depth == 3) {
        return managed ? window : 0;
    }
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
    xcb_window_t found = 0;
    if (tree != nullptr) {
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree) && found == 0; ++i) {
            found = clientWindow(c, children[i], wmState, depth + 1);
        }
        std::free(tree);
    }
    return found == 0 && depth == 0 ? window : found;
}

std::vector<ShownWindow> shownWindowsOn(xcb_connection_t* c, xcb_atom_t netWmName) {
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_atom_t wmState = internAtom(c, "WM_STATE");
    std::vector<ShownWindow> shown;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, screen->root), nullptr);
    if (tree == nullptr) {
        return shown;
    }
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr);
        const bool viewable =
            attributes != nullptr && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        if (!viewable) {
            continue;
        }
        // A top-level window of a screen without a window manager lies on the root itself;
        // under one, inside the manager's frame.
        const xcb_window_t client = clientWindow(c, children[i], wmState);
        ShownWindow w{client, titleOf(c, client, netWmName)};
        if (xcb_get_geometry_reply_t* geometry =
                xcb_get_geometry_reply(c, xcb_get_geometry(c, client), nullptr)) {
            w.width = geometry->width;
            w.height = geometry->height;
            std::free(geometry);
        }
        if (xcb_translate_coordinates_reply_t* at = xcb_translate_coordinates_reply(
                c, xcb_translate_coordinates(c, client, screen->root, 0, 0), nullptr)) {
            w.x = at->dst_x;
            w.y = at->dst_y;
            std::free(at);
        }
        shown.push_back(std::move(w));
    }
    std::free(tree);
    return shown;
}

}  // namespace

std::vector<ShownWindow> shownWindows(const std::string& display) {
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    std::vector<ShownWindow> shown;
    if (xcb_connection_has_error(c) == 0) {
        shown = shownWindowsOn(c, internAtom(c, "_NET_WM_NAME"));
    }
    xcb_disconnect(c);
    return shown;
}

std::uint32_t waitForWindow(const std::string& display, const std::string& title,
                            std::chrono::milliseconds timeout, std::uint32_t except) {
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(c) != 0) {
        xcb_disconnect(c);
        return 0;
    }
    const xcb_atom_t netWmName = internAtom(c, "_NET_WM_NAME");
    std::uint32_t found = 0;
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (found == 0 && std::chrono::steady_clock::now() < end) {
        for (const ShownWindow& w : shownWindowsOn(c, netWmName)) {
            if (w.title == title && w.id != except) {
                found = w.id;
                break;
            }
        }
        if (found == 0) {
            ::usleep(50 * 1000);
        }
    }
    xcb_disconnect(c);
    return found;
}

bool isViewable(const std::string& display, std::uint32_t window) {
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    bool viewable = false;
    if (xcb_connection_has_error(c) == 0) {
        xcb_get_window_attributes_reply_t* reply =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
        viewable = reply != nullptr && reply->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(reply);
    }
    xcb_disconnect(c);
    return viewable;
}

std::uint32_t waitForMenu(const std::string& display) {
    for (int i = 0; i < 100; ++i) {
        std::string found;
        xdotool(display, {"search", "--onlyvisible", "--classname", "quorvane-menu"}, &found);
        if (!found.empty()) {
            return static_cast<std::uint32_t>(std::stoul(found.substr(0, found.find('\n'))));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return 0;
}

bool chooseFromMenu(const std::string& display, int y) {
    const std::uint32_t menu = waitForMenu(display);
    return menu != 0 && xdotool(display, {"mousemove", "--sync", "--window", std::to_string(menu),
                                          "40", std::to_string(y), "click", "1"}) == 0;
}

bool chooseFromTrayMenu(const std::string& display, std::uint32_t icon, int y) {
    return xdotool(display, {"mousemove", "--sync", "--window", std::to_string(icon), "12", "12",
                             "click", "3"}) == 0 &&
           chooseFromMenu(display, y);
}

std::optional<draw::Bitmap> grabWindow(const std::string& display, std::uint32_t window) {
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(c) != 0) {
        xcb_disconnect(c);
        return std::nullopt;
    }
    std::optional<draw::Bitmap> picture;
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr);
    if (geometry != nullptr) {
        xcb_get_image_reply_t* image = xcb_get_image_reply(
            c,
            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, geometry->width,
                          geometry->height, ~0u),
            nullptr);
        // A 24-bit screen keeps 32 bits a pixel: blue, green, red, unused.
        if (image != nullptr && image->depth == 24 &&
            xcb_get_image_data_length(image) >= geometry->width * geometry->height * 4) {
            const std::uint8_t* data = xcb_get_image_data(image);
            draw::Bitmap b(geometry->width, geometry->height);
            for (int y = 0; y < geometry->height; ++y) {
                for (int x = 0; x < geometry->width; ++x) {
                    const std::uint8_t* px = data + (static_cast<std::size_t>(y) * geometry->width + x) * 4;
                    b.setPixel(x, y, draw::rgb(px[2], px[1], px[0]));
                }
            }
            picture = std::move(b);
        }
        std::free(image);
        std::free(geometry);
    }
    xcb_disconnect(c);
    return picture;
}

std::optional<draw::Bitmap> settledPicture(const std::string& display, std::uint32_t window,
                                           const std::optional<draw::Bitmap>& before) {
    std::optional<draw::Bitmap> picture;
    bool usable = false;
    int agreeing = 0;
    for (int i = 0; i < 100 && agreeing < 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        std::optional<draw::Bitmap> again = grabWindow(display, window);
        const bool drawn =
            again && std::any_of(again->pixels().begin(), again->pixels().end(),
                                 [&](draw::Color c) { return c != again->pixels().front(); });
        const bool changed = !before || !again || again->pixels() != before->pixels();
        agreeing = drawn && changed && usable && picture->pixels() == again->pixels() ? agreeing + 1 : 0;
        usable = drawn && changed;
        picture = std::move(again);
    }
    return usable ? picture : std::nullopt;
}

draw::Bitmap partOf(const draw::Bitmap& picture, const draw::Rect& r) {
    const draw::Rect cut = r.intersect({0, 0, picture.width(), picture.height()});
    draw::Bitmap part(cut.width(), cut.height());
    for (int y = 0; y < cut.height(); ++y) {
        for (int x = 0; x < cut.width(); ++x) {
            part.setPixel(x, y, picture.pixel(cut.left + x, cut.top + y));
        }
    }
    return part;
}

bool matchesReference(const draw::Bitmap& picture, const std::filesystem::path& reference,
                      std::string& why, double maxDifferent, int channelSlack) {
    const char* update = std::getenv("QV_UPDATE_PICTURES");
    if (update != nullptr && std::strcmp(update, "1") == 0) {
        std::filesystem::create_directories(reference.parent_path());
        std::ofstream(reference, std::ios::binary) << draw::writeBmp(picture);
        return true;
    }
    std::string error;
    std::optional<draw::Bitmap> expected = draw::loadBmpFile(reference, &error);
    if (!expected) {
        why = "no reference picture " + reference.string() + ": " + error;
        return false;
    }
    if (expected->size() != picture.size()) {
        std::ostringstream text;
        text << "size " << picture.width() << "x" << picture.height() << ", reference "
             << expected->width() << "x" << expected->height();
        why = text.str();
        return false;
    }
    std::size_t different = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const draw::Color a = picture.pixel(x, y);
            const draw::Color b = expected->pixel(x, y);
            if (std::abs(draw::redOf(a) - draw::redOf(b)) > channelSlack ||
                std::abs(draw::greenOf(a) - draw::greenOf(b)) > channelSlack ||
                std::abs(draw::blueOf(a) - draw::blueOf(b)) > channelSlack) {
                ++different;
            }
        }
    }
    const double share = static_cast<double>(different) /
                         static_cast<double>(std::max(1, picture.width() * picture.height()));
    if (share > maxDifferent) {
        std::ostringstream text;
        text << different << " pixels differ (" << share * 100 << "%)";
        why = text.str();
        return false;
    }
    return true;
}

}  // namespace platform::testing
