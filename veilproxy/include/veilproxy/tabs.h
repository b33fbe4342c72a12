// The main dialog's vertical strip of bitmap tabs and the container that shows one page at a
// time in a fixed rectangle.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/resources.h"

namespace veilproxy {

namespace ui = platform::ui;

// Tab to strip: wParam the tab's id (its index), lParam its new selected flag.
constexpr ui::MessageId WM_TAB_TOGGLED = 1280;
// Strip to its parent: wParam the strip's id, lParam the selected index.
constexpr ui::MessageId WM_TAB_SELECTED = 1282;

constexpr unsigned kTabUnselectedBitmap = 11003;
constexpr unsigned kTabSelectedBitmap = 11004;
constexpr unsigned kTabCursor = 11005;

// Loads the tab bitmaps, the brush and font, and registers "ButtonAnimate" and "GoldButton"
// (each once per process).
void RegisterTabClasses(const ui::ResourceModule& module = ui::resources());
const ui::Bitmap& TabBitmap(unsigned id);

class CGoldButton : public ui::Window {
  public:
    CGoldButton();
    bool Create(const std::string& text, const ui::Rect& rect, ui::Window* parent, unsigned id);
    void SetTabBitmaps(const ui::Bitmap* unselected, const ui::Bitmap* selected, bool stretch);
    void SetFrameColours(ui::Color normal, ui::Color hover);
    void Toggle();
    bool IsSelected() const { return selected_; }
    bool IsHovering() const { return hover_; }
    void SetSelected(bool on) { selected_ = on; }

  protected:
    ui::LResult defaultProc(ui::Message& m) override;
    void paint(ui::DeviceContext& dc) override;

  private:
    ui::Rect TabRect() const;
    void Click();
    void RedrawFrame();

    bool hover_ = false;
    bool selected_ = false;
    bool stretch_ = true;
    const ui::Bitmap* unselected_ = nullptr;
    const ui::Bitmap* selectedBitmap_ = nullptr;
    ui::Color normal_ = ui::rgb(255, 0, 0);
    ui::Color hoverColour_ = ui::rgb(0, 128, 0);
};

class CButtonAnimate : public ui::Window {
  public:
    static constexpr int kMaxTabs = 20;

    CButtonAnimate();
    bool Create(const ui::Rect& rect, ui::Window* parent, unsigned id);
    void SetTabHeight(int height);
    void AddTab(const std::string& text, const ui::Bitmap* unselected, const ui::Bitmap* selected,
                bool stretch, ui::Color normal, ui::Color hover);
    int TabCount() const { return count_; }
    int SelectedIndex() const { return selected_; }
    CGoldButton& Tab(int index) { return tabs_[static_cast<std::size_t>(index)]; }

  private:
    unsigned id_ = 0;
    std::array<CGoldButton, kMaxTabs> tabs_;
    int count_ = 0;
    int height_ = 0;
    int width_ = 0;
    int selected_ = 0;
};

class CPageContainer {
  public:
    CPageContainer() = default;
    ~CPageContainer();
    CPageContainer(const CPageContainer&) = delete;
    CPageContainer& operator=(const CPageContainer&) = delete;

    void SetRect(const ui::Rect& screenRect) { rect_ = screenRect; }
    void SetCentring(bool on) { centre_ = on; }
    // Takes the page over (null: false), creates it as a child of `parent` and places it.
    bool AddPage(unsigned templateId, ui::Window* parent, ui::Dialog* page);
    bool ShowPage(int index);
    int SelectedIndex() const { return selected_; }
    int PageCount() const { return static_cast<int>(pages_.size()); }
    ui::Dialog* Page(int index) const;

  private:
    std::vector<std::unique_ptr<ui::Dialog>> pages_;
    int selected_ = -1;
    ui::Rect rect_;
    bool centre_ = false;
};

}  // namespace veilproxy
