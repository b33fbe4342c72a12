// Settings of the popup blocker: the registry key under HKEY_CURRENT_USER and the settings
// file QVINI.ini beside the program file.
#include <optional>

#include "adsentry/app.h"
#include "adsentry/file_bytes.h"
#include "adsentry/popup_guard.h"
#include "adsentry/texts.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/ui/message_box.h"
#include "proxyengine/engine.h"

namespace adsentry {
namespace {

namespace reg = platform::registry;
namespace profile = platform::profile;

// Registry strings are read into a buffer of this size, passed anew for every read.
constexpr std::uint32_t kValueBufferSize = 260;
// Settings-file strings are read up to 260 characters.
constexpr std::size_t kIniStringBuffer = 261;

constexpr std::string_view kRunKey = "Microsoft\\Windows\\CurrentVersion\\Run";
constexpr std::string_view kRunValue = "Quorvane Popup Killer";

// A string value (REG_SZ or REG_EXPAND_SZ) up to its first zero byte; empty when it cannot be
// read into the buffer.
std::optional<std::string> ReadText(const reg::Key& key, std::string_view name) {
    char buffer[kValueBufferSize];
    std::uint32_t size = kValueBufferSize;
    reg::ValueType type = reg::ValueType::None;
    if (key.queryValue(name, &type, buffer, &size) != reg::Status::Success ||
        (type != reg::ValueType::String && type != reg::ValueType::ExpandString)) {
        return std::nullopt;
    }
    std::string_view text(buffer, size);
    return std::string(text.substr(0, text.find('\0')));
}

// Integers go into the settings file as unsigned decimal text.
std::string UnsignedText(int value) {
    return std::to_string(static_cast<std::uint32_t>(value));
}

}  // namespace

int CAdsentryApp::LoadRegistrySettings() {
    auto missing = [this] {
        ShowMessage(GetLangString(texts::kSettingsMissing.key, texts::kSettingsMissing.text),
                    ProgramFileName(), platform::ui::mb::kOk);
        return -1;
    };
    reg::Key key = reg::root(reg::Root::CurrentUser).open(kProductKey, reg::Access::All);
    if (!key) {
        return missing();
    }
    std::string wizardMessage = ReadText(key, "Wizard Message").value_or("A");
    std::optional<std::string> language = ReadText(key, "Language");
    std::optional<std::string> path = ReadText(key, "Path");
    std::optional<std::string> blockedPopups = ReadText(key, "Blocked Popups");
    std::optional<std::string> userWavPath = ReadText(key, "User Wav Path");
    if (!language || !path || !blockedPopups || !userWavPath) {
        return missing();
    }
    m_wizardMessage = std::move(wizardMessage);
    m_language = std::move(*language);
    m_path = std::move(*path);
    m_blockedPopups = std::move(*blockedPopups);
    m_userWavPath = std::move(*userWavPath);
    m_closeToTray = key.readDword("Close To Tray").value_or(0);
    return 0;
}

bool CAdsentryApp::SaveRegistrySettings() {
    bool ok = true;
    auto check = [&](reg::Status status, std::string_view what) {
        if (status != reg::Status::Success) {
            ok = false;
            Trace("Error writing to the registry: " + std::string(what) + ": " +
                  std::string(reg::describe(status)));
        }
    };
    const reg::Key user = reg::root(reg::Root::CurrentUser);
    reg::Key software = user.open("Software", reg::Access::All);
    if (!software) {
        check(software.status(), "HKEY_CURRENT_USER\\Software");
        return false;
    }
    const std::string_view productName = kProductKey.substr(kProductKey.find('\\') + 1);
    {
        reg::Key product = software.create(productName);
        if (!product) {
            check(product.status(), kProductKey);
            return false;
        }
        check(product.setString("Blocked Popups", m_blockedPopups), "Blocked Popups");
        check(product.setString("User Wav Path", m_userWavPath), "User Wav Path");
        check(product.setString("Wizard Message", m_wizardMessage), "Wizard Message");
        if (m_languageChanged) {
            check(product.setString("Language", m_language), "Language");
        }
        if (m_counterCleared) {
            check(product.setString("Installation Date", m_installationDate), "Installation Date");
        }
    }
    {
        reg::Key run = software.create(kRunKey);
        if (!run) {
            check(run.status(), kRunKey);
        } else {
            const std::string command =
                m_settings.Startup == 2 ? "\"" + m_path + "\\adsentry.exe\"" : std::string();
            check(run.setString(kRunValue, command), kRunValue);
        }
    }
    reg::Key product = software.open(productName, reg::Access::All);
    if (!product) {
        check(product.status(), kProductKey);
        return false;
    }
    check(product.setDword("Close To Tray", m_closeToTray), "Close To Tray");
    return ok;
}

void CAdsentryApp::LoadIniSettings() {
    const std::string file = GetModuleDirFile("QVINI.ini");
    if (!file.empty()) {
        profile::IniFile ini = profile::IniFile::read(file);
        if (ini.error()) {
            Trace(ini.errorText());
        }
    }
    auto text = [&](std::string_view key, std::string_view fallback) {
        return file.empty()
                   ? std::string(fallback)
                   : profile::readString(file, kSettingsSection, key, fallback, kIniStringBuffer);
    };
    auto number = [&](std::string_view key, int fallback) {
        return file.empty() ? fallback : profile::readInt(file, kSettingsSection, key, fallback);
    };
    IniSettings s;
    EngineSettings& p = s.proxy;
    s.PopupIP = text("PopupIP", kProxyAlias);
    p.PopupPort = number("PopupPort", 0);
    p.GatewayIP = text("GatewayIP", "");
    p.GatewayPort = number("GatewayPort", 80);
    p.GatewayEnable = number("GatewayEnable", 0);
    s.BannerBlock = number("BannerBlock", 0);
    s.Startup = number("Startup", 2);
    s.EventMask = number("EventMask", -1);
    s.DisplayOnTop = number("DisplayOnTop", 1);
    s.ResetStats = m_settings.ResetStats;
    p.Disabled = number("Disabled", 0);
    p.UseDefaultBufferSizes = number("UseDefaultBufferSizes", 1);
    p.BufferSize = number("BufferSize", 8192);
    p.DNSCacheSize = number("DNSCacheSize", 10);
    p.DNSCacheDisable = number("DNSCacheDisable", 1);
    s.DisableProxy = number("DisableProxy", 0);
    p.CatchingEnabled = number("PopupCheckDisabled", 0) == 0 ? 1 : 0;
    p.PlayWave = number("PlayWave", 1);
    p.ConnectionTimeOut = number("ConnectionTimeOut", 60);
    p.UseDefaultTimeOut = number("UseDefaultTimeOut", 1);
    // The browsers are pointed at 8100: a missing or zero port must not leave the listener on
    // a port the system picks.
    if (p.PopupPort == 0) {
        p.PopupPort = kDefaultPopupPort;
        Trace("QVINI.ini names no port for the proxy (PopupPort); it listens on port " +
              std::to_string(kDefaultPopupPort));
    }
    m_settings = std::move(s);
    PublishEngineSettings();
}

bool CAdsentryApp::SaveIniSettings() {
    const std::string file = GetModuleDirFile("QVINI.ini");
    bool ok = true;
    auto put = [&](std::string_view key, const std::string& value) {
        profile::WriteResult result = profile::writeString(file, kSettingsSection, key, value);
        if (result) {
            return;
        }
        // The first failed write of this save is reported; the other keys are still written.
        if (ok) {
            Trace("Error writing to file:\n" + file);
            Trace(result.message);
        }
        ok = false;
    };
    const IniSettings& s = m_settings;
    const EngineSettings& p = s.proxy;
    put("PopupIP", s.PopupIP);
    put("PopupPort", UnsignedText(p.PopupPort));
    put("GatewayIP", p.GatewayIP);
    put("GatewayPort", UnsignedText(p.GatewayPort));
    put("GatewayEnable", UnsignedText(p.GatewayEnable));
    put("BannerBlock", UnsignedText(s.BannerBlock));
    put("Startup", UnsignedText(s.Startup));
    put("DisplayOnTop", UnsignedText(s.DisplayOnTop));
    put("ResetStats", UnsignedText(s.ResetStats));
    put("UseDefaultBufferSizes", UnsignedText(p.UseDefaultBufferSizes));
    put("Disabled", UnsignedText(p.Disabled));
    put("DisableProxy", UnsignedText(s.DisableProxy));
    put("BufferSize", UnsignedText(p.BufferSize));
    put("DNSCacheSize", UnsignedText(p.DNSCacheSize));
    put("DNSCacheDisable", UnsignedText(p.DNSCacheDisable));
    put("PopupCheckDisabled", UnsignedText(p.CatchingEnabled ? 0 : 1));
    put("PlayWave", UnsignedText(p.PlayWave));
    put("ConnectionTimeOut", UnsignedText(p.ConnectionTimeOut));
    put("UseDefaultTimeOut", UnsignedText(p.UseDefaultTimeOut));
    return ok;
}

void CAdsentryApp::ReloadIniSettings() {
    LoadIniSettings();
    m_scriptFile = GetModuleDirFile("QVBlk.js");
    BuildPopupGuardScript();
}

bool CAdsentryApp::ApplySettings() {
    PublishEngineSettings();
    bool ok = SaveRegistrySettings();
    ok = SaveIniSettings() && ok;
    BuildPopupGuardScript();
    return ok;
}

void CAdsentryApp::BuildPopupGuardScript() {
    std::string bytes;
    switch (ReadFileBytes(m_scriptFile, kMaxScriptFileBytes, bytes)) {
        case ReadResult::Read:
            m_scriptSource = std::move(bytes);
            break;
        case ReadResult::TooLarge:
            Trace(m_scriptFile + " is larger than " + std::to_string(kMaxScriptFileBytes) +
                  " bytes and was not read");
            break;
        case ReadResult::Unreadable:
            break;
    }
    m_popupGuardScript = FillPopupGuardScript(m_scriptSource, m_settings.proxy.PlayWave != 0,
                                              GetModuleDirFile("PopUp.wav"));
    m_engine->Filter().SetPopupGuardScript(m_popupGuardScript);
}

std::string CAdsentryApp::GetModuleDirFile(std::string_view name) const {
    const std::size_t slash = m_moduleFile.rfind('\\');
    if (slash == std::string::npos) {
        return {};
    }
    return m_moduleFile.substr(0, slash + 1) + std::string(name);
}

std::string CAdsentryApp::ProgramFileName() const {
    const std::size_t slash = m_moduleFile.rfind('\\');
    return slash == std::string::npos ? std::string("adsentry.exe")
                                      : m_moduleFile.substr(slash + 1);
}

}  // namespace adsentry
