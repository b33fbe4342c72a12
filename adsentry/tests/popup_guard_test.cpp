// The page script: QVBlk.js read and its sound statement filled in.
#include "adsentry/popup_guard.h"

#include "adsentry/proxy_diagnostics.h"
#include "app_fixture.h"
#include "installed.h"
#include "platform/atomic_file.h"
#include "platform/clock.h"
#include "platform/net.h"
#include "platform/ui/input.h"
#include "platform/ui/keyboard.h"
#include "proxyengine/testing/support.h"

namespace adsentry::testing {
namespace {

// The filler puts text in place of the first "%s" and leaves every other percent sign alone. With
// the sound on it inserts the statement that sets RQ_beep.src, with it off two spaces, and a
// script without a placeholder comes back unchanged.
TEST(PopupGuardScript, FillsOnlyTheFirstPlaceholder) {
    struct Case {
        const char* script;
        bool playWave;
        const char* sound;
        const char* filled;
    };
    // The last case shows that this is a plain search and not printf formatting. In "100%%s%d" the
    // "%s" begins at the fifth character, so "100%" stays in front and "%d" behind. The "%s"
    // inside the sound path is not filled in again.
    const Case cases[] = {
        {"no placeholder 100%", true, "C:\\a.wav", "no placeholder 100%"},
        {"no placeholder", false, "C:\\a.wav", "no placeholder"},
        {"[%s] 100% %s", false, "C:\\a.wav", "[  ] 100% %s"},
        {"[%s] 100% %s", true, "C:\\Program Files\\X\\PopUp.wav",
         "[if( RQ_beep ) RQ_beep.src=\"C:/Program Files/X/PopUp.wav\";] 100% %s"},
        {"100%%s%d", true, "C:\\%s.wav", "100%if( RQ_beep ) RQ_beep.src=\"C:/%s.wav\";%d"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FillPopupGuardScript(c.script, c.playWave, c.sound), c.filled) << c.script;
    }
}

// Backslashes become slashes and quotes get a backslash, so the path cannot close the script
// string around it. Angle brackets and control characters become \x codes, which keeps "</script>"
// from appearing in the page.
TEST(PopupGuardScript, ASoundPathCannotLeaveItsString) {
    EXPECT_EQ(ScriptStringForPath("C:\\Q\"+alert(1)+\"\\PopUp.wav"),
              "C:/Q\\\"+alert(1)+\\\"/PopUp.wav");
    EXPECT_EQ(ScriptStringForPath("C:\\a'b<\x01>\\x.wav"), "C:/a\\'b\\x3C\\x01\\x3E/x.wav");
    EXPECT_EQ(ScriptStringForPath("C:\\line\xe2\x80\xa8sep\xe2\x80\xa9.wav \xc3\xa9"),
              "C:/line\\u2028sep\\u2029.wav \xc3\xa9");
}

TEST_F(AppTest, TheScriptComesFromQvBlkBesideTheProgram) {
    // No file at start-up: no script, so pages pass without one.
    app_->ReloadIniSettings();
    EXPECT_EQ(app_->PopupGuardScript(), "");

    machine_.writeFile(File("QVBlk.js"), "<script>try{%s}catch(e){}</script>");
    app_->BuildPopupGuardScript();
    EXPECT_EQ(app_->PopupGuardScript(),
              "<script>try{if( RQ_beep ) RQ_beep.src=\"C:/Program Files/Quorvane/Popup "
              "Killer/PopUp.wav\";}catch(e){}</script>");

    // The file gone: the last script it gave stays, and follows the sound switch.
    std::filesystem::remove(machine_.host(File("QVBlk.js")));
    // The filled script has no placeholder left, so the unfilled text must have been kept as well.
    // With the sound off it is filled again, this time with two spaces.
    app_->m_settings.proxy.PlayWave = 0;
    app_->BuildPopupGuardScript();
    EXPECT_EQ(app_->PopupGuardScript(), "<script>try{  }catch(e){}</script>");

    // A file too large to be a page script is not read.
    machine_.writeFile(File("QVBlk.js"), std::string(kMaxScriptFileBytes + 1, ' '));
    app_->BuildPopupGuardScript();
    EXPECT_EQ(app_->PopupGuardScript(), "<script>try{  }catch(e){}</script>");
    ASSERT_FALSE(traces_.empty());
    EXPECT_NE(traces_.back().find("QVBlk.js"), std::string::npos);
}

TEST(PopupGuardScript, TheShippedScriptCarriesThePlaceholderAndTheMarker) {
    std::string script;
    std::error_code ec;
    ASSERT_TRUE(platform::readFile(QV_GENERATED_DATA_DIR "/adsentry/QVBlk.js", script, ec))
        << ec.message();
    const std::size_t placeholder = script.find("%s");
    ASSERT_NE(placeholder, std::string::npos);
    // The filler handles one placeholder, so a second one would reach the browser as a bare "%s".
    EXPECT_EQ(script.find("%s", placeholder + 1), std::string::npos);
    // The marker must stand in the script as a quoted string equal to kPopupMarker, because the
    // scan over the window titles looks for that same text.
    EXPECT_NE(script.find("\"" + std::string(kPopupMarker) + "\""), std::string::npos);
    EXPECT_EQ(script.find("<script"), 0u);
    EXPECT_NE(script.find("</script>"), std::string::npos);
    EXPECT_EQ(script.find('@'), std::string::npos);  // every build setting filled in
}

// Codes with a text of their own give that text, and others fall back to the number, as 10048
// does. The text is returned and also put into the buffer.
TEST(ProxyDiagnostics, SocketErrorsHaveTheirTexts) {
    struct Case {
        int code;
        const char* text;
    };
    const Case cases[] = {
        {10022, "The socket has not been bound with Bind."},
        {10054, "Connection reset"},
        {10058, "The socket has been shut down."},
        {10048, "Winsock error = (10048)"},
        {11001, "Winsock error = (11001)"},
    };
    for (const Case& c : cases) {
        platform::net::setLastError(c.code);
        std::string buffer = "old";
        EXPECT_EQ(WinsockErrorText(&buffer), c.text);
        EXPECT_EQ(buffer, c.text);
    }
    platform::net::clearLastError();
    // Without an error the result is empty and the buffer is not touched, so a caller reading the
    // buffer would still find its old content.
    std::string buffer = "old";
    EXPECT_EQ(WinsockErrorText(&buffer), "");
    EXPECT_EQ(buffer, "old");
}

TEST_F(AppTest, HoldingCtrlLeavesThePageWithoutTheScript) {
    const std::string page = "<html><head></head><body>hi</body></html>";
    Origin origin({{"/page.html", {"text/html", page}}});
    machine_.writeFile(File("QVBlk.js"), "<script>guard()</script>");
    // A port that nothing listens on is picked at run time, so the listener can start whatever
    // else the machine is running.
    machine_.writeFile(File("QVINI.ini"), "[QuorvaneRevarIzivar]\r\nPlayWave=0\r\nPopupPort=" +
                                             std::to_string(testsupport::ClosedPort()) + "\r\n");
    app_->ReloadIniSettings();
    app_->SetCatchingEnabled(true);
    ASSERT_EQ(app_->StartProxyListener(), 1);
    // Fetches the page through the running proxy, so the body is what a browser would get: the
    // script in front of the page, or the page alone.
    const auto fetch = [&] {
        const auto result = testsupport::RunCurl(
            {"--noproxy", "", "-x", "http://127.0.0.1:" + std::to_string(app_->ListeningPort()),
             origin.Url("/page.html")});
        EXPECT_EQ(result.exitCode, 0);
        return result.body;
    };
    const auto key = [](platform::ui::InputEvent::Kind kind) {
        platform::ui::InputEvent event;
        event.kind = kind;
        event.key = platform::ui::key::kControl;
        platform::ui::inject(event);
    };
    EXPECT_EQ(fetch(), "<script>guard()</script>" + page);
    key(platform::ui::InputEvent::Kind::KeyDown);
    EXPECT_EQ(fetch(), page);
    // Another key released while Ctrl stays down changes nothing.
    platform::ui::InputEvent shift;
    shift.kind = platform::ui::InputEvent::Kind::KeyUp;
    shift.key = platform::ui::key::kShift;
    platform::ui::inject(shift);
    EXPECT_EQ(fetch(), page);
    key(platform::ui::InputEvent::Kind::KeyUp);
    EXPECT_EQ(fetch(), "<script>guard()</script>" + page);
    // The program is ended here because it would otherwise outlive origin, a local that goes away
    // before the fixture's members do.
    app_.reset();
}

TEST_F(AppTest, AListenerThatCannotStartIsReportedAndTheProgramGoesOn) {
    platform::clock::ScopedSource quick(platform::clock::makeSystemSource(0.0));
    // This server holds its port for the whole test, so the program's attempt to listen on the
    // same one must fail.
    auto taken = testsupport::LoopbackServer([](auto&, auto&) {});
    machine_.writeFile(File("QVINI.ini"), "[QuorvaneRevarIzivar]\r\nPopupPort=" +
                                             std::to_string(taken.Port()) + "\r\n");
    app_->LoadIniSettings();
    EXPECT_EQ(app_->StartProxyListener(), 0);
    EXPECT_EQ(app_->ListeningPort(), 0);
    ASSERT_EQ(traces_.size(), 1u);
    // The trace joins the listener's message, an empty line and the text from WinsockErrorText.
    // 10048 is Winsock's code for an address already in use.
    EXPECT_EQ(traces_[0], "Error creating blocking socket.\n\nWinsock error = (10048)");
    app_.reset();
}

}  // namespace
}  // namespace adsentry::testing
