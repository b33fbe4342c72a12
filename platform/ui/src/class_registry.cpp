// Window classes, the factories of built-in control classes, creation of model-owned windows,
// and registered message numbers.
#include "internal.h"
#include "platform/text.h"
#include "platform/ui/window.h"
#include "platform/ui/window_class.h"

namespace platform::ui {

// Keeps the name tables of the shared WindowSystem, each reached under its mutex: window classes,
// control factories and registered message numbers. A class name is taken once and a second
// registration returns false, while a later factory replaces the earlier one. createWindow builds
// from the factory of the class name, or a plain Window when there is none, and leaves the window
// to the model.
bool registerWindowClass(WindowClass windowClass) {
    auto& sys = WindowSystem::get();
    std::lock_guard lock(sys.mutex);
    if (sys.classes.count(windowClass.name) != 0) {
        return false;
    }
    // A separate copy for the key, as windowClass is moved into the entry with its own name.
    std::string name = windowClass.name;
    sys.classes.emplace(std::move(name), std::move(windowClass));
    return true;
}

bool isWindowClassRegistered(std::string_view name) {
    auto& sys = WindowSystem::get();
    std::lock_guard lock(sys.mutex);
    return sys.classes.find(name) != sys.classes.end();
}

const WindowClass* findWindowClass(std::string_view name) {
    auto& sys = WindowSystem::get();
    std::lock_guard lock(sys.mutex);
    auto it = sys.classes.find(name);
    return it == sys.classes.end() ? nullptr : &it->second;
}

void registerWindowFactory(std::string name, WindowFactory factory) {
    auto& sys = WindowSystem::get();
    std::lock_guard lock(sys.mutex);
    sys.factories[std::move(name)] = std::move(factory);
}

Window* createWindow(const CreateParams& params) {
    registerBuiltInControls();
    WindowFactory factory;
    {
        // The factory is copied out so that the lock is released before it and create() run;
        // either may then use the registry.
        auto& sys = WindowSystem::get();
        std::lock_guard lock(sys.mutex);
        auto it = sys.factories.find(params.className);
        if (it != sys.factories.end()) {
            factory = it->second;
        }
    }
    std::unique_ptr<Window> w = factory ? factory() : std::make_unique<Window>();
    // On failure the unique_ptr destroys the window here.
    if (!w->create(params)) {
        return nullptr;
    }
    WindowSystem::ownByModel(*w);
    return w.release();
}

MessageId registerMessage(std::string_view name) {
    if (name.empty()) {
        return 0;
    }
    std::string key = text::toLower(name);
    auto& sys = WindowSystem::get();
    std::lock_guard lock(sys.mutex);
    auto it = sys.registered.find(key);
    if (it != sys.registered.end()) {
        return it->second;
    }
    // FNV-1a of the lower-cased name decides the number, so every process agrees; a clash
    // within this process moves on to the next free number.
    std::uint32_t hash = 2166136261u;
    for (char c : key) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    // Numbers span 0x4000 values from kFirstRegistered; a clash at offset 0x3FFF wraps round to
    // offset 0.
    MessageId id = msg::kFirstRegistered + (hash % 0x4000u);
    auto taken = [&](MessageId candidate) {
        for (auto& [n, v] : sys.registered) {
            if (v == candidate) {
                return true;
            }
        }
        return false;
    };
    while (taken(id)) {
        id = msg::kFirstRegistered + ((id - msg::kFirstRegistered + 1) % 0x4000u);
    }
    sys.registered.emplace(std::move(key), id);
    return id;
}

}  // namespace platform::ui
