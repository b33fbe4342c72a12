// The machine as the setup tool lays it down, on an X display: every installed program and
// library needs both display libraries, every program's first window shows on the display,
// takes a click and the program ends cleanly, and a library loaded into a host that chose no
// display gives it one. A program that cannot open its display goes on with the console. Under
// openbox the About items of the programs' window menus are reached from the keyboard.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/com_server.h"
#include "platform/console.h"
#include "platform/displays.h"
#include "platform/machine.h"
#include "platform/testing/program_on_display.h"
#include "platform/ui/display.h"
#include "platform/ui/host.h"

namespace {

using namespace std::chrono_literals;
namespace pt = platform::testing;

// The displays a program chooses among: the X11 display and the console.
constexpr const char* kDisplayLibraries[] = {"libplatform_x11display.so",
                                             "libplatform_console.so"};
constexpr const char* kReadelf = "/usr/bin/readelf";

// The libraries a program or library needs by name: its NEEDED entries as readelf lists them.
std::vector<std::string> NeededLibraries(const pt::TempMachine& machine,
                                         const std::filesystem::path& file) {
    platform::process::StartOptions options;
    options.standardOutput = machine.root() / "readelf.txt";
    std::error_code error;
    platform::process::Process readelf =
        platform::process::start(kReadelf, {"-d", "--wide", file.string()}, error, options);
    EXPECT_TRUE(readelf.valid()) << error.message();
    EXPECT_EQ(readelf.valid() ? readelf.waitFor(1min).value_or(-1) : -1, 0) << file;
    std::ifstream listing(options.standardOutput);
    std::vector<std::string> needed;
    for (std::string line; std::getline(listing, line);) {
        const std::size_t open = line.find("(NEEDED)");
        const std::size_t from = line.find('[', open);
        const std::size_t to = line.find(']', from);
        if (open != std::string::npos && from != std::string::npos && to != std::string::npos) {
            needed.push_back(line.substr(from + 1, to - from - 1));
        }
    }
    return needed;
}

bool IsElf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    char magic[4] = {};
    in.read(magic, sizeof magic);
    return in.gcount() == 4 && std::string_view(magic, 4) == "\x7f" "ELF";
}

// The programs and libraries the setup tool installed: the host files of the machine's drive C
// named *.exe or *.dll that are executables of ours (winhlp32.exe, laid down only for the hand
// cursor it carries, is a resource file).
std::vector<std::filesystem::path> InstalledModules(const pt::TempMachine& machine) {
    std::vector<std::filesystem::path> modules;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(machine.host("C:\\"))) {
        std::string extension = entry.path().extension().string();
        std::transform(extension.begin(), extension.end(), extension.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (entry.is_regular_file() && (extension == ".exe" || extension == ".dll") &&
            IsElf(entry.path())) {
            modules.push_back(entry.path());
        }
    }
    std::sort(modules.begin(), modules.end());
    return modules;
}

TEST(InstalledModules, EveryProgramAndLibraryNeedsBothDisplayLibraries) {
    pt::TempMachine machine;
    pt::layDownWithSetup(machine, QV_SETUP_PROGRAM);
    const std::vector<std::filesystem::path> modules = InstalledModules(machine);
    ASSERT_FALSE(modules.empty());
    for (const std::filesystem::path& module : modules) {
        const std::vector<std::string> needed = NeededLibraries(machine, module);
        for (const char* library : kDisplayLibraries) {
            EXPECT_NE(std::find(needed.begin(), needed.end(), library), needed.end())
                << module.filename() << " does not need " << library;
        }
    }
}

// A program whose X display cannot be opened says so once and goes on with the console (here
// in a child of this test: the display a process chose stays for its life).
TEST(DisplayChoice, AProgramThatCannotOpenItsDisplaySaysSoOnceAndGoesOnWithTheConsole) {
    EXPECT_EXIT(
        {
            // No server listens at a display number that high.
            ::setenv("DISPLAY", ":65000", 1);
            ::unsetenv("QUORVANE_DISPLAY");
            platform::displays::choose();
            platform::displays::choose();
            const bool noDisplay = platform::ui::display() == nullptr;
            const bool console =
                dynamic_cast<platform::console::ConsoleHost*>(&platform::ui::host()) != nullptr;
            std::_Exit(noDisplay && console && platform::ui::display() == nullptr ? 0 : 1);
        },
        ::testing::ExitedWithCode(0),
        "^The X display could not be opened; the console serves instead\\.\n$");
}

struct Point {
    int x;
    int y;
};

// What a program shows first.
enum class First {
    Window,
    TrayIcon,   // its click brings up the icon's menu
    PopupMenu,  // a menu at the pointer, as the desktop shell shows a context menu
};

// How a program's run on the display ends.
enum class Ending {
    ByItself,    // the click let it run to its end
    CloseBox,    // the close box of its first window
    Interrupt,   // Ctrl+C, as for a program that lives on in the notification area
};

// A program started as a user starts it from the desktop, what it shows first, and a click
// there that the program answers.
struct FirstRun {
    const char* name;
    const char* program;
    std::vector<std::string> args;
    First first;
    const char* title;  // of the first window
    // Where the click goes in the first window, of that size; in a menu, how far below its top.
    Point (*click)(int width, int height);
    // The title of the window the click brings up; nullptr: the click changes the first window,
    // or lets the program end.
    const char* answer;
    // Where a click closes that window, of that size; nullptr: its close box.
    Point (*dismiss)(int width, int height);
    Ending ending;
};

void PrintTo(const FirstRun& run, std::ostream* out) {
    *out << run.name;
}

// The buttons centred in the bottom row of a message box: the one button, and the second of
// two (No of Yes and No).
Point OnlyBoxButton(int width, int height) {
    return {width / 2, height - 12 - 11};
}
Point SecondBoxButton(int width, int height) {
    return {width / 2 + 40, height - 12 - 11};
}

constexpr const char* kNotes = "C:\\notes.txt";

// iexplore.exe shows no window of its own; the library it loads is below.
const FirstRun kFirstRuns[] = {
    // The first run shows the blocker's sheet; a tab past the first brings up its page.
    {"adsentry", "C:\\Program Files\\Quorvane\\Popup Killer\\adsentry.exe", {}, First::Window,
     "Quorvane Popup Killer", [](int, int) { return Point{100, 17}; }, nullptr, nullptr,
     Ending::Interrupt},
    // Without the blocker's backups the helper says so; OK lets it run to its end.
    {"adsentryoff", "C:\\Program Files\\Quorvane\\Popup Killer\\adsentryoff.exe", {},
     First::Window, "Pelko Popup Killer & Ads Filter & Ads Filter", OnlyBoxButton, nullptr,
     nullptr, Ending::ByItself},
    // The surfer starts hidden behind its tray icon; Exit, the menu's second row, ends it.
    {"veilproxy", "C:\\Program Files\\Quorvane\\Anonymous Surfer\\veilproxy.exe", {},
     First::TrayIcon, nullptr, [](int, int) { return Point{0, 13 + 20}; }, nullptr, nullptr,
     Ending::ByItself},
    {"wipewell", "C:\\Program Files\\Quorvane\\Grellon\\wipewell.exe", {}, First::Window,
     "Quorvane Grellon", [](int, int) { return Point{200, 17}; }, nullptr, nullptr,
     Ending::CloseBox},
    // Add Task, the last button of the row under the list.
    {"bootlister", "C:\\Program Files\\Quorvane\\DidadIr Edozido\\bootlister.exe", {},
     First::Window, "Quorvane DidadIr Edozido",
     [](int, int height) { return Point{424, height - 98}; }, "Add Task", nullptr,
     Ending::CloseBox},
    // Set Connection Settings, the upper button at the bottom right, starts the tuning wizard.
    {"linktuner", "C:\\Program Files\\Quorvane\\Connection Accelerator\\linktuner.exe", {},
     First::Window, "Quorvane Connection Accelerator",
     [](int, int height) { return Point{309, height - 73}; },
     "Step 1 of 8 : Choose Connection Type", nullptr, Ending::CloseBox},
    // The shell's context menu of a file: the shredder's item, its one row, starts the shredder,
    // which asks whether to shred; No.
    {"explorer", "C:\\WINDOWS\\explorer.exe", {"/menu", kNotes}, First::PopupMenu, nullptr,
     [](int, int) { return Point{0, 13}; }, "Quorvane Grellon", SecondBoxButton,
     Ending::ByItself},
};

// The close box of a top-level window, as a window manager asks for it.
void PressCloseBox(const std::string& display, std::uint32_t window) {
    xcb_connection_t* connection = xcb_connect(display.c_str(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(connection), 0) << display;
    xcb_client_message_event_t close{};
    close.response_type = XCB_CLIENT_MESSAGE;
    close.format = 32;
    close.window = window;
    close.type = pt::internAtom(connection, "WM_PROTOCOLS");
    close.data.data32[0] = pt::internAtom(connection, "WM_DELETE_WINDOW");
    close.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&close));
    xcb_flush(connection);
    xcb_disconnect(connection);
}

// Whether a shown window goes within `limit`.
bool Goes(const std::string& display, std::uint32_t window, std::chrono::milliseconds limit = 30s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (pt::isViewable(display, window) && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(100ms);
    }
    return !pt::isViewable(display, window);
}

// Closes a window by its close box, pressed again as a user does while the window stays (its
// close box does nothing while another window of the program is modal over it, or was a moment
// ago); whether the window went within half a minute.
bool CloseByItsBox(const std::string& display, std::uint32_t window) {
    for (int press = 0; press < 30; ++press) {
        PressCloseBox(display, window);
        if (Goes(display, window, 1s)) {
            return true;
        }
    }
    return false;
}

// A window's size, once it has drawn something.
std::optional<Point> SizeOf(const std::string& display, std::uint32_t window) {
    const std::optional<platform::draw::Bitmap> picture = pt::settledPicture(display, window);
    if (!picture) {
        return std::nullopt;
    }
    return Point{picture->width(), picture->height()};
}

// The machine as `./build.sh run` lays it down: the main job's values first (Internet Explorer
// pointed at the blocker), then what the setup tool installs.
class ProgramsOnDisplay : public ::testing::TestWithParam<FirstRun> {
  protected:
    void SetUp() override {
        if (!server_.available()) {
            GTEST_SKIP() << "Xvfb or xdotool is not installed";
        }
        std::error_code error;
        platform::process::Process mainJob = platform::process::start(
            QV_SETUP_PROGRAM,
            {"--root", machine_.root().string(), "--table", QV_MAIN_JOB_TABLE}, error);
        ASSERT_TRUE(mainJob.valid()) << error.message();
        ASSERT_EQ(mainJob.waitFor(2min).value_or(-1), 0);
        pt::layDownWithSetup(machine_, QV_SETUP_PROGRAM);
        machine_.writeFile(kNotes, "notes");
    }

    pt::Xvfb server_;
    pt::TempMachine machine_;
};

TEST_P(ProgramsOnDisplay, FirstWindowShowsTakesAClickAndTheProgramEndsCleanly) {
    const FirstRun& run = GetParam();
    const std::string& display = server_.name();
    std::optional<pt::TestTray> tray;
    if (run.first == First::TrayIcon) {
        tray.emplace(display);
        ASSERT_TRUE(tray->running());
    }
    pt::ProgramOnDisplay program(server_, run.program, run.args);
    std::uint32_t first = 0;
    switch (run.first) {
        case First::Window: {
            first = program.window(run.title);
            ASSERT_NE(first, 0u);
            const std::optional<Point> size = SizeOf(display, first);
            ASSERT_TRUE(size) << "the first window shows nothing";
            const Point at = run.click(size->x, size->y);
            if (run.answer == nullptr && run.ending != Ending::ByItself) {
                ASSERT_TRUE(program.clickToChange(first, at.x, at.y)) << "the click changed nothing";
            } else {
                program.click(first, at.x, at.y);
            }
            break;
        }
        case First::TrayIcon:
            for (int i = 0; i < 300 && tray->icons().empty(); ++i) {
                std::this_thread::sleep_for(100ms);
            }
            ASSERT_EQ(tray->icons().size(), 1u) << "the tray icon did not dock";
            ASSERT_TRUE(pt::chooseFromTrayMenu(display, tray->icons()[0], run.click(0, 0).y))
                << "no tray menu showed";
            break;
        case First::PopupMenu:
            ASSERT_TRUE(pt::chooseFromMenu(display, run.click(0, 0).y)) << "no menu showed";
            break;
    }
    if (run.answer != nullptr) {
        const std::uint32_t answer = pt::waitForWindow(display, run.answer, 30s, first);
        ASSERT_NE(answer, 0u) << "the click brought up no window \"" << run.answer << "\"";
        if (run.dismiss != nullptr) {
            const std::optional<Point> size = SizeOf(display, answer);
            ASSERT_TRUE(size) << "\"" << run.answer << "\" shows nothing";
            const Point at = run.dismiss(size->x, size->y);
            program.click(answer, at.x, at.y);
            ASSERT_TRUE(Goes(display, answer)) << "\"" << run.answer << "\" did not close";
        } else {
            ASSERT_TRUE(CloseByItsBox(display, answer)) << "\"" << run.answer << "\" did not close";
        }
    }
    switch (run.ending) {
        case Ending::ByItself:
            break;
        case Ending::CloseBox:
            ASSERT_TRUE(CloseByItsBox(display, first)) << "the first window did not close";
            break;
        case Ending::Interrupt:
            ASSERT_EQ(::kill(program.process().id(), SIGINT), 0);
            break;
    }
    EXPECT_EQ(program.process().waitFor(60s).value_or(-1), 0);
}

INSTANTIATE_TEST_SUITE_P(Installed, ProgramsOnDisplay, ::testing::ValuesIn(kFirstRuns),
                         [](const ::testing::TestParamInfo<FirstRun>& test) {
                             return std::string(test.param.name);
                         });

// The About items the tuner and the shredder add to their window menus, reached under openbox
// with its default configuration, which keeps Alt+Space and the frame's right click for its own
// window menu: Alt pressed and released alone, then Space, opens the program's window menu, and
// the About item's access letter brings up the About box.
struct WindowMenuAbout {
    const char* name;
    const char* program;
    const char* title;
    const char* about;
};
constexpr WindowMenuAbout kWindowMenuAbouts[] = {
    {"wipewell", "C:\\Program Files\\Quorvane\\Grellon\\wipewell.exe", "Quorvane Grellon",
     "About Quorvane Grellon"},
    {"linktuner", "C:\\Program Files\\Quorvane\\Connection Accelerator\\linktuner.exe",
     "Quorvane Connection Accelerator", "About Quorvane Connection Accelerator"},
};

void PrintTo(const WindowMenuAbout& tried, std::ostream* out) {
    *out << tried.name;
}

class WindowMenuUnderOpenbox : public pt::ProgramDisplayTest,
                               public ::testing::WithParamInterface<WindowMenuAbout> {};

TEST_P(WindowMenuUnderOpenbox, AltAloneThenSpaceOpensItAndItsAboutItemAnswers) {
    const WindowMenuAbout& tried = GetParam();
    pt::ProgramOnDisplay program(server_, tried.program);
    const std::uint32_t main = program.window(tried.title);
    ASSERT_NE(main, 0u);
    pt::WindowManager manager(server_.name());
    if (!manager.running()) {
        GTEST_SKIP() << "openbox is not installed";
    }
    ASSERT_EQ(pt::waitForManagerState(server_.name(), main, 1), 1u) << "openbox took no window";
    ASSERT_NE(pt::openWindowMenuWithAltAlone(server_.name(), main), 0u) << "no window menu showed";
    // "a", the access letter of the About item.
    ASSERT_EQ(pt::xdotool(server_.name(), {"key", "a"}), 0);
    EXPECT_NE(program.window(tried.about), 0u);
}

INSTANTIATE_TEST_SUITE_P(Installed, WindowMenuUnderOpenbox, ::testing::ValuesIn(kWindowMenuAbouts),
                         [](const ::testing::TestParamInfo<WindowMenuAbout>& test) {
                             return std::string(test.param.name);
                         });

// The in-process libraries, loaded as the browser and the desktop shell load them into a
// process that chose no display: each chooses it.
struct Library {
    const char* name;
    const char* file;
};
const Library kLibraries[] = {
    {"adsentrybho", "C:\\Program Files\\Quorvane\\Popup Killer\\adsentrybho.dll"},
    {"taskclock", "C:\\WINDOWS\\system32\\taskclock.dll"},
    {"wipewellmenu", "C:\\Program Files\\Quorvane\\Grellon\\wipewellmenu.dll"},
};

void PrintTo(const Library& library, std::ostream* out) {
    *out << library.name;
}

class LibrariesInAHost : public pt::ProgramDisplayTest,
                         public ::testing::WithParamInterface<Library> {};

TEST_P(LibrariesInAHost, ALibraryLoadedIntoAHostThatChoseNoDisplayGivesItTheDisplay) {
    const std::filesystem::path file = machine_.host(GetParam().file);
    // The host is a child of this test: the display a process chose stays for its life.
    EXPECT_EXIT(
        {
            ::setenv("DISPLAY", server_.name().c_str(), 1);
            ::setenv("QUORVANE_DISPLAY", "x11", 1);
            platform::com::HResult loaded = platform::com::hr::kFail;
            std::string why;
            if (!platform::com::Library::load(file, loaded, &why)) {
                std::fprintf(stderr, "not loaded: %s\n", why.c_str());
                std::_Exit(2);
            }
            std::_Exit(platform::ui::display() != nullptr ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(Installed, LibrariesInAHost, ::testing::ValuesIn(kLibraries),
                         [](const ::testing::TestParamInfo<Library>& test) {
                             return std::string(test.param.name);
                         });

}  // namespace
