#include "veilproxy/anonymising_layer.h"

#include <sys/socket.h>

#include <chrono>

#include "platform/clock.h"
#include "platform/ui.h"
#include "platform/ui/keyboard.h"
#include "proxyengine/body_filter.h"
#include "veilproxy/header_filter.h"

namespace veilproxy {

namespace pe = proxyengine;

pe::ProxySettings VeilProxySettings() {
    pe::ProxySettings settings;
    settings.PopupPort = 8100;
    settings.UseDefaultBufferSizes = 1;
    settings.BufferSize = 8192;
    settings.UseDefaultTimeOut = 1;
    settings.ConnectionTimeOut = 240;
    settings.DNSCacheSize = 10;
    settings.DNSCacheDisable = 1;
    settings.Disabled = 0;
    settings.GatewayEnable = 0;
    return settings;
}

pe::EngineBehaviour VeilProxyBehaviour() {
    pe::EngineBehaviour behaviour;
    behaviour.listenBacklog = SOMAXCONN;
    behaviour.bindFailure = pe::BindFailureText::ListenSocket;
    behaviour.idleTimeoutEndsConnection = true;
    behaviour.traceMissingScript = true;
    return behaviour;
}

pe::BodyFilterOptions VeilFilterOptions() {
    pe::BodyFilterOptions options;
    options.sound = false;
    options.isControlKeyDown = [] { return platform::ui::isKeyDown(platform::ui::key::kControl); };
    return options;
}

std::shared_ptr<pe::ProxyEngine> MakeSurferEngine(std::shared_ptr<CSurferState> state) {
    auto engine = std::make_shared<pe::ProxyEngine>(VeilProxyBehaviour(),
                                                    std::make_shared<CAnonymisingHooks>(state),
                                                    std::make_shared<CSurferDiagnostics>(state));
    engine->SetSettings(VeilProxySettings());
    engine->Filter().SetOptions(VeilFilterOptions());
    return engine;
}

void LoadPageResources(CSurferState& state, pe::ProxyEngine& engine,
                       const std::string& programFolder) {
    state.blockPage.path = programFolder + "\\Block\\Block.htm";
    state.blockImage.path = programFolder + "\\Block\\Block.gif";
    state.hubListFile = programFolder + "\\Block\\AnonPS.txt";
    ReadFileBytes(state.blockPage.bytes, state.blockPage.path);
    ReadFileBytes(state.blockImage.bytes, state.blockImage.path);
    engine.Filter().SetPopupGuardScript(std::string(kPopupGuardScript));
}

CAnonymisingHooks::CAnonymisingHooks(std::shared_ptr<CSurferState> state)
    : state_(std::move(state)) {}

std::uint32_t CAnonymisingHooks::Now() const {
    if (state_->now) {
        return state_->now();
    }
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
        platform::clock::now().time_since_epoch());
    return static_cast<std::uint32_t>(seconds.count());
}

CRequestData& CAnonymisingHooks::Data(pe::ProxyExchange& exchange) {
    return *static_cast<CRequestData*>(exchange.Data());
}

std::unique_ptr<pe::ConnectionData> CAnonymisingHooks::NewConnectionData() {
    return std::make_unique<CRequestData>();
}

bool CAnonymisingHooks::ApplySitePolicy(pe::ProxyExchange& exchange) {
    CRequestData& data = Data(exchange);
    data.refererRemoved = false;
    {
        std::lock_guard lock(state_->listLock);
        SiteRecord* site = state_->sites.FindByHost(exchange.Host());
        if (site != nullptr) {
            site->lastAccess = Now();
            site->hits += 1;
            data.policy = PolicyFor(*site, state_->defaults);
        } else {
            SiteRecord record;
            record.site = exchange.Host();
            record.lastAccess = Now();
            record.hits = 1;
            state_->sites.Append(std::move(record));
            data.policy = PolicyFromDefaults(state_->defaults);
        }
    }
    // While no hub can be reached every request is dropped without a reply, whether or not
    // its site goes through the hub; each one looks for a hub again.
    if (state_->hub.Available()) {
        return true;
    }
    return state_->hub.Select(exchange.Engine(), state_->hubListFile);
}

pe::UpstreamRoute CAnonymisingHooks::GetUpstreamProxy(pe::ProxyExchange& exchange) {
    CRequestData& data = Data(exchange);
    if (data.policy.RouteViaHub == 0) {
        return pe::UpstreamRoute::Direct();
    }
    // Host and port are taken together; a request for the hub never goes direct.
    AnonymousHub::State hub = state_->hub.Current();
    if (!hub.available) {
        return pe::UpstreamRoute::Refuse();
    }
    data.hub = {hub.host, hub.port};
    return pe::UpstreamRoute::Via(data.hub);
}

bool CAnonymisingHooks::ServeBlockReply(pe::ProxyExchange& exchange) {
    if (exchange.Settings().Disabled != 0) {
        return false;
    }
    const SitePolicy& policy = Data(exchange).policy;
    const BlockContent* content = nullptr;
    if (policy.BlockWholeSite != 0) {
        LogEvent(exchange, pe::ProxyEventType::EVENT_SITE_BLOCKED, "", "");
        content = &state_->blockPage;
    } else if (policy.BlockImages != 0 && NamesImage(exchange.RequestLine())) {
        LogEvent(exchange, pe::ProxyEventType::EVENT_IMAGE_BLOCKED, "", "");
        content = &state_->blockImage;
    } else {
        return false;
    }
    if (content->bytes.empty()) {
        return false;
    }
    exchange.ReplyAndClose(BlockReplyHeader(*content) + content->bytes);
    return true;
}

void CAnonymisingHooks::LogEvent(pe::ProxyExchange& exchange, pe::ProxyEventType type,
                                 const std::string& before, const std::string& after) {
    using Type = pe::ProxyEventType;
    std::string requestLine = exchange.RequestLine();
    std::erase_if(requestLine, [](char c) { return c == '\r' || c == '\n'; });
    std::lock_guard lock(state_->listLock);
    state_->eventsChanged = true;
    if (type == Type::EVENT_CONNECTED || type == Type::EVENT_CONNECTED_HUB) {
        state_->sitesChanged = true;
    }
    if (type >= Type::EVENT_CONNECTED && type <= Type::EVENT_USER_INFO_BLOCKED) {
        state_->events.Append(
            {type, exchange.Host(), std::move(requestLine), Now(), before, after});
    }
}

void CAnonymisingHooks::StripRequestHeaders(pe::ProxyExchange& exchange) {
    if (exchange.Settings().Disabled != 0) {
        return;
    }
    CRequestData& data = Data(exchange);
    std::vector<std::string>& lines = exchange.RequestHeaderLines();
    const std::string before = pe::JoinLines(lines);
    data.refererRemoved = false;
    bool removed = false;
    if (data.policy.DropCrossSiteReferer != 0) {
        for (const std::string& line : RemoveCrossSiteReferer(lines, exchange.Host())) {
            exchange.Trace(pe::TraceLevel::TRACE_CONNECTION,
                           "Removed cross site referer field " + line + ".");
            data.refererRemoved = removed = true;
        }
    }
    removed = RemoveUserInfoLines(lines, data.policy) || removed;
    if (removed) {
        LogEvent(exchange, pe::ProxyEventType::EVENT_USER_INFO_BLOCKED, before,
                 pe::JoinLines(lines));
    }
}

void CAnonymisingHooks::OnUpstreamFailed(pe::ProxyExchange& exchange) {
    if (exchange.ViaUpstream()) {
        state_->hub.MarkUnavailable(Data(exchange).hub);
    }
}

void CAnonymisingHooks::FilterResponseBody(pe::ProxyExchange& exchange,
                                           pe::ResponseView& response) {
    const CRequestData& data = Data(exchange);
    const bool rename = data.refererRemoved && data.policy.DropCrossSiteReferer != 0 &&
                        exchange.Settings().Disabled == 0 &&
                        (response.contentClass & pe::CONTENT_FILTERABLE) != 0;
    const pe::ContentClass contentClass = response.contentClass;
    pe::PageFilter page;
    page.popupGuard = data.policy.BlockPopups != 0;
    page.afterScan = [rename, contentClass](const pe::TagScan& tags, std::string& body) {
        if (rename) {
            RenameDocumentReferrer(body, tags, contentClass);
        }
    };
    exchange.Engine().Filter().FilterResponseBody(exchange, response, page);
}

CSurferDiagnostics::CSurferDiagnostics(std::shared_ptr<CSurferState> state)
    : state_(std::move(state)) {}

void CSurferDiagnostics::ReportListenerError(const std::string& text, pe::ListenerFailure failure) {
    if (state_->listenerError) {
        state_->listenerError(text);
    }
    if (failure == pe::ListenerFailure::SocketNotCreated && state_->listenerMessage) {
        state_->listenerMessage(text, "Socket");
    }
}

}  // namespace veilproxy
