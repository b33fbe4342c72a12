// The surfer's own window look: skin bitmaps loaded once at start-up, the bitmap drawing
// functions, the skinned dialog frame and the skinned push button.
#pragma once

#include <array>
#include <optional>

#include "platform/ui/controls/button.h"
#include "platform/ui/controls/tool_tip.h"
#include "platform/ui/dialog.h"
#include "platform/ui/resources.h"

namespace veilproxy {

namespace ui = platform::ui;

// Skin bitmap resources.
namespace skinbmp {
constexpr unsigned kClientFill = 10004;
constexpr unsigned kTitleMiddle = 10008;
constexpr unsigned kTopLeft = 10009;
constexpr unsigned kTopRight = 10010;
constexpr unsigned kLeftEdge = 10011;
constexpr unsigned kRightEdge = 10012;
constexpr unsigned kBottomEdge = 10005;
constexpr unsigned kBottomLeft = 10006;
constexpr unsigned kBottomRight = 10007;
constexpr unsigned kCloseNormal = 10014;
constexpr unsigned kClosePressed = 10015;
constexpr unsigned kCloseFocusHover = 10013;
constexpr unsigned kMinimiseNormal = 10017;
constexpr unsigned kMinimisePressed = 10018;
constexpr unsigned kMinimiseFocusHover = 10016;
constexpr unsigned kButtonNormal = 10002;
constexpr unsigned kButtonPressed = 10003;
constexpr unsigned kButtonFocused = 10000;
constexpr unsigned kButtonHover = 10001;
}  // namespace skinbmp

constexpr ui::Color kTransparentGreen = ui::rgb(0, 255, 0);
constexpr unsigned kProgramIcon = 128;
constexpr unsigned ID_SKIN_MINIMIZE = 15000;
constexpr unsigned ID_SKIN_CLOSE = 15001;

// Loads the skin bitmaps from the program's resources and sets the push-button defaults
// (style 4, bitmaps 10002, 10003, 10000, 10001, colours magenta, dark and mid gray).
void LoadSkinBitmaps(const ui::ResourceModule& module = ui::resources());
void FreeSkinBitmaps();
// A loaded skin bitmap; an empty one when it was missing (drawing it draws nothing).
const ui::Bitmap& SkinBitmap(unsigned id);

// The rectangle tiled with the bitmap from its top-left corner (last column and row cut), or
// the whole bitmap scaled into it. Empty rectangles and empty bitmaps draw nothing.
void DrawBitmap(ui::DeviceContext& dc, const ui::Rect& rect, const ui::Bitmap& bitmap,
                bool stretch);
// The source rectangle scaled to width x height at (x, y); source pixels of the key colour
// leave the destination as it was.
void TransparentBlt(ui::DeviceContext& dc, int x, int y, int width, int height,
                    const ui::Bitmap& source, int sourceX, int sourceY, int sourceWidth,
                    int sourceHeight, ui::Color key);
void DrawTransparentBitmap(ui::DeviceContext& dc, const ui::Rect& rect, const ui::Bitmap& bitmap,
                           bool stretch, ui::Color key);
// The background scaled to the button, the overlay scaled into its rectangle over it with the
// key colour, the result copied to the context at (0, 0).
void DrawOverlayBitmap(ui::DeviceContext& dc, const ui::Rect& buttonRect,
                       const ui::Rect& overlayRect, const ui::Bitmap& background,
                       const ui::Bitmap& overlay, ui::Color key);

// The colouring of static controls on skinned windows: transparent text, no background.
bool ColourStaticTransparent(ui::ControlColorRequest& request);

// An owner-drawn push button painted from skin bitmaps.
class CSkinButton : public ui::Button {
  public:
    enum Style { RoundBorder = 0, Strip = 1, Offset = 2, StateBitmap = 3, StateBevel = 4 };

    CSkinButton();
    void SetStyle(int style);
    int style() const { return style_; }
    void SetBitmaps(const ui::Bitmap* normal, const ui::Bitmap* pressed, const ui::Bitmap* focused,
                    const ui::Bitmap* hover, const ui::Bitmap* icon = nullptr,
                    const ui::Bitmap* disabledIcon = nullptr);
    bool IsHovering() const { return hover_; }
    const ui::ToolTip& ToolTip() const { return toolTip_; }

    static void SetDefaultStyle(int style);
    static void SetDefaultBitmaps(const ui::Bitmap* normal, const ui::Bitmap* pressed,
                                  const ui::Bitmap* focused, const ui::Bitmap* hover,
                                  const ui::Bitmap* icon = nullptr,
                                  const ui::Bitmap* disabledIcon = nullptr);
    static void SetDefaultColours(ui::Color first, ui::Color second, ui::Color third);

  protected:
    void onAttach() override;
    void drawItem(ui::DrawItemInfo& info) override;
    ui::LResult defaultProc(ui::Message& m) override;
    bool preTranslateMessage(ui::Message& m) override;

  private:
    const ui::Bitmap* BitmapForState(bool pressed) const;
    void DrawText(ui::DeviceContext& dc, const ui::Rect& r, bool pressed, bool atBottom);

    int style_ = StateBevel;
    bool hover_ = false;
    ui::Color shadow_ = ui::rgb(255, 255, 255);
    ui::Color text_ = ui::rgb(0, 0, 0);
    std::array<const ui::Bitmap*, 4> bitmaps_{};
    const ui::Bitmap* icon_ = nullptr;
    const ui::Bitmap* disabledIcon_ = nullptr;
    ui::Color first_;
    ui::Color second_;
    ui::Color third_;
    ui::ToolTip toolTip_;
};

// A dialog drawn with the skin frame, dragged by its painted title bar, with skinned minimise
// and close buttons.
class CDialogSkin1 : public ui::Dialog {
  public:
    explicit CDialogSkin1(ui::DialogTemplate dialogTemplate, ui::Window* parent = nullptr);
    explicit CDialogSkin1(unsigned templateId, ui::Window* parent = nullptr);
    static constexpr const char* kRuntimeClass = "CDialogSkin1";

    int TitleHeight() const { return SkinBitmap(skinbmp::kTitleMiddle).height(); }
    CSkinButton& CloseButton() { return close_; }
    CSkinButton& MinimiseButton() { return minimise_; }

  protected:
    bool onInitDialog() override;
    void paint(ui::DeviceContext& dc) override;
    void eraseBackground(ui::DeviceContext&) override {}

  private:
    void BindHandlers();
    CSkinButton close_;
    CSkinButton minimise_;
    ui::Icon icon_;
};

}  // namespace veilproxy
