// Documents the shell opens, shown on the console: their text as a terminal can show it safely,
// the end of a long one with where the whole file is; programs and addresses are only printed.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "../src/document.h"
#include "platform/console.h"
#include "platform/testing/temp_machine.h"

namespace console = platform::console;
namespace ui = platform::ui;

namespace {

std::string lines(int first, int last) {
    std::string text;
    for (int i = first; i <= last; ++i) {
        text += "line " + std::to_string(i) + "\r\n";
    }
    return text;
}

TEST(ConsoleDocument, TheTextIsShownAsATerminalShowsItSafely) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string shown;
    };
    const Case cases[] = {
        {"line ends", "a\r\nb\rc\nd", "a\nb\nc\nd\n"},
        {"tabs stay", "a\tb\n", "a\tb\n"},
        {"escape and other controls", "\x1b[2Jx\x07y\x7f\n", "?[2Jx?y?\n"},
        {"UTF-8 stays", "gr\xc3\xbc\xc3\x9f \xe2\x82\xac \xf0\x9f\x98\x80\n",
         "gr\xc3\xbc\xc3\x9f \xe2\x82\xac \xf0\x9f\x98\x80\n"},
        {"C1 controls, overlong forms, surrogates and stray bytes", "\xc2\x9b" "1m\xc0\xaf\xed\xa0\x80\xe9t\xe2\x82\n",
         "??1m??????t??\n"},
        {"empty", "", ""},
    };
    for (const Case& c : cases) {
        const console::DocumentView view = console::viewOf(c.bytes, false);
        EXPECT_FALSE(view.binary) << c.name;
        EXPECT_FALSE(view.cut) << c.name;
        EXPECT_EQ(view.text, c.shown) << c.name;
    }
    EXPECT_TRUE(console::viewOf(std::string("MZ\0\x90", 4), false).binary);
}

TEST(ConsoleDocument, ALongDocumentShowsItsLastLines) {
    const console::DocumentView exact = console::viewOf(lines(1, 200), false);
    EXPECT_FALSE(exact.cut);
    EXPECT_EQ(exact.text.rfind("line 1\n", 0), 0u);

    const console::DocumentView longer = console::viewOf(lines(1, 201), false);
    EXPECT_TRUE(longer.cut);
    EXPECT_EQ(longer.text.rfind("line 2\n", 0), 0u);
    EXPECT_TRUE(longer.text.ends_with("line 201\n"));

    // Read from the middle of a file: the part of a line before it is left out.
    const console::DocumentView tail = console::viewOf("ne 7\r\nline 8\r\nline 9", true);
    EXPECT_TRUE(tail.cut);
    EXPECT_EQ(tail.text, "line 8\nline 9\n");
}

TEST(ConsoleDocument, TheShellsDocumentsAreShownAndOtherRequestsPrinted) {
    platform::testing::TempMachine machine;
    machine.writeFile("C:\\Logs\\log.txt", "Task Name: Nightly\r\n\r\nSuccess\r\n\r\n");
    machine.writeFile("C:\\Logs\\big.log", lines(1, 20000));
    machine.writeFile("C:\\Logs\\tool.exe", "MZ");
    std::istringstream in;
    std::ostringstream out;
    console::ConsoleHost host(in, out);

    struct Case {
        ui::ShellRequest request;
        std::string printed;
    };
    const std::string whole = machine.host("C:\\Logs\\big.log").string();
    const Case cases[] = {
        {{{}, "open", "log.txt", "", "C:\\Logs"},
         "== C:\\Logs\\log.txt ==\nTask Name: Nightly\n\nSuccess\n\n"},
        {{{}, "", "C:\\Logs\\big.log"},
         "== C:\\Logs\\big.log ==\n(Only the end is shown; the whole file is " + whole + ")\n" +
             "line 19801\n"},
        {{{}, "open", "C:\\Logs\\tool.exe", "/quiet"}, "[Shell open] C:\\Logs\\tool.exe /quiet\n"},
        {{{}, "open", "http://example.com/"}, "[Shell open] http://example.com/\n"},
        {{{}, "print", "C:\\Logs\\log.txt"}, "[Shell print] C:\\Logs\\log.txt\n"},
        {{{}, "open", "C:\\Logs\\missing.txt"}, "[Shell open] C:\\Logs\\missing.txt\n"},
    };
    for (const Case& c : cases) {
        out.str("");
        EXPECT_GT(host.shellExecute(c.request), 32) << c.request.file;
        EXPECT_EQ(out.str().rfind(c.printed, 0), 0u) << c.request.file << "\n" << out.str();
    }
    EXPECT_TRUE(out.str().empty() || out.str().back() == '\n');
}

}  // namespace
