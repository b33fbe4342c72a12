/*
 * Loads the skin's bitmaps and uses them to draw push buttons and the frame and title bar of
 * dialogs. LoadSkinBitmaps fills one shared table and sets the button defaults, so it has to run
 * before the buttons and dialogs that are to show the skin are made. Each button copies those
 * defaults and picks its picture when drawn, while a dialog paints its own frame and creates two
 * title buttons from the same table. Bitmaps are passed around as plain pointers into the table,
 * so it has to outlive the windows that use it.
 */
#include "platform/ui/controls/button.h"
#include "platform/ui/desktop.h"
#include "platform/ui/dialog.h"
#include "platform/ui/dialog_colors.h"
#include "platform/ui/resources.h"
#include "veilproxy/skin.h"

#include <algorithm>
#include <map>

namespace veilproxy {

namespace {

// A map keeps its entries in place as it grows, which the pointers taken from SkinBitmap rely on.
std::map<unsigned, ui::Bitmap>& SkinBitmaps() {
    static std::map<unsigned, ui::Bitmap> bitmaps;
    return bitmaps;
}

struct ButtonDefaults {
    int style = CSkinButton::StateBevel;
    std::array<const ui::Bitmap*, 4> bitmaps{};
    const ui::Bitmap* icon = nullptr;
    const ui::Bitmap* disabledIcon = nullptr;
    ui::Color first = ui::rgb(255, 0, 255);
    ui::Color second = ui::rgb(96, 96, 96);
    ui::Color third = ui::rgb(128, 128, 128);
} g_defaults;

constexpr unsigned kSkinIds[] = {
    skinbmp::kClientFill,     skinbmp::kTitleMiddle,     skinbmp::kTopLeft,
    skinbmp::kTopRight,       skinbmp::kLeftEdge,        skinbmp::kRightEdge,
    skinbmp::kBottomEdge,     skinbmp::kBottomLeft,      skinbmp::kBottomRight,
    skinbmp::kCloseNormal,    skinbmp::kClosePressed,    skinbmp::kCloseFocusHover,
    skinbmp::kMinimiseNormal, skinbmp::kMinimisePressed, skinbmp::kMinimiseFocusHover,
    skinbmp::kButtonNormal,   skinbmp::kButtonPressed,   skinbmp::kButtonFocused,
    skinbmp::kButtonHover};

}  // namespace

void LoadSkinBitmaps(const ui::ResourceModule& module) {
    for (unsigned id : kSkinIds) {
        // A bitmap that fails to load is stored empty, and drawing an empty one does nothing.
        // Loading again assigns into the same entries, so pointers held by existing buttons then
        // lead to the new pictures.
        SkinBitmaps()[id] = module.loadBitmap(id).value_or(ui::Bitmap());
    }
    CSkinButton::SetDefaultStyle(CSkinButton::StateBevel);
    CSkinButton::SetDefaultBitmaps(
        &SkinBitmap(skinbmp::kButtonNormal), &SkinBitmap(skinbmp::kButtonPressed),
        &SkinBitmap(skinbmp::kButtonFocused), &SkinBitmap(skinbmp::kButtonHover));
    CSkinButton::SetDefaultColours(ui::rgb(255, 0, 255), ui::rgb(96, 96, 96),
                                   ui::rgb(128, 128, 128));
}

void FreeSkinBitmaps() {
    // The defaults point into the table, so they are reset before it is cleared. Buttons hold such
    // pointers too and must not draw after this.
    g_defaults = ButtonDefaults{};
    SkinBitmaps().clear();
}

// An unknown id yields a shared empty bitmap, so callers can take the address or the size without
// a test.
const ui::Bitmap& SkinBitmap(unsigned id) {
    static const ui::Bitmap empty;
    auto it = SkinBitmaps().find(id);
    return it == SkinBitmaps().end() ? empty : it->second;
}

// ---- drawing functions ----

void TransparentBlt(ui::DeviceContext& dc, int x, int y, int width, int height,
                    const ui::Bitmap& source, int sourceX, int sourceY, int sourceWidth,
                    int sourceHeight, ui::Color key) {
    dc.transparentBlit(ui::Rect::fromSize(x, y, width, height), source,
                       ui::Rect::fromSize(sourceX, sourceY, sourceWidth, sourceHeight), key);
}

namespace {

// Tiles or stretches `bitmap` over `rect`; `draw` puts one piece (destination, source).
template <class Draw>
void LayBitmap(const ui::Rect& rect, const ui::Bitmap& bitmap, bool stretch, Draw draw) {
    // An empty rectangle or an empty bitmap draws nothing (and never loops).
    if (rect.empty() || bitmap.empty()) {
        return;
    }
    if (stretch) {
        draw(rect, ui::Rect::fromSize(0, 0, bitmap.width(), bitmap.height()));
        return;
    }
    for (int y = rect.top; y < rect.bottom; y += bitmap.height()) {
        for (int x = rect.left; x < rect.right; x += bitmap.width()) {
            // The last column and row are cut to what is left, and the source is cut alike, so
            // nothing is scaled. A 40-pixel bitmap across 100 pixels gives pieces of 40, 40 and
            // 20.
            int w = std::min(bitmap.width(), rect.right - x);
            int h = std::min(bitmap.height(), rect.bottom - y);
            draw(ui::Rect::fromSize(x, y, w, h), ui::Rect::fromSize(0, 0, w, h));
        }
    }
}

}  // namespace

void DrawBitmap(ui::DeviceContext& dc, const ui::Rect& rect, const ui::Bitmap& bitmap,
                bool stretch) {
    LayBitmap(rect, bitmap, stretch,
              [&](const ui::Rect& dest, const ui::Rect& src) { dc.blit(dest, bitmap, src); });
}

void DrawTransparentBitmap(ui::DeviceContext& dc, const ui::Rect& rect, const ui::Bitmap& bitmap,
                           bool stretch, ui::Color key) {
    LayBitmap(rect, bitmap, stretch, [&](const ui::Rect& dest, const ui::Rect& src) {
        TransparentBlt(dc, dest.left, dest.top, dest.width(), dest.height(), bitmap, src.left,
                       src.top, src.width(), src.height(), key);
    });
}

// Composes background and overlay in memory and copies the finished picture in one go, so the bare
// background does not flash up first. overlayRect is relative to the button; buttonRect gives only
// the size, as the result lands at the origin of dc.
void DrawOverlayBitmap(ui::DeviceContext& dc, const ui::Rect& buttonRect,
                       const ui::Rect& overlayRect, const ui::Bitmap& background,
                       const ui::Bitmap& overlay, ui::Color key) {
    if (buttonRect.empty()) {
        return;
    }
    ui::Bitmap memory(buttonRect.width(), buttonRect.height(), 0, "overlay");
    ui::DeviceContext mem(memory);
    if (!background.empty()) {
        mem.blit(ui::Rect::fromSize(0, 0, buttonRect.width(), buttonRect.height()), background,
                 ui::Rect::fromSize(0, 0, background.width(), background.height()));
    }
    if (!overlay.empty()) {
        TransparentBlt(mem, overlayRect.left, overlayRect.top, overlayRect.width(),
                       overlayRect.height(), overlay, 0, 0, overlay.width(), overlay.height(), key);
    }
    dc.blit(ui::Rect::fromSize(0, 0, buttonRect.width(), buttonRect.height()), memory,
            ui::Rect::fromSize(0, 0, memory.width(), memory.height()));
}

// Leaves the request alone unless it is for a static control. For those, a transparent text
// background and a hollow brush let the dialog's own picture show behind the label.
bool ColourStaticTransparent(ui::ControlColorRequest& request) {
    if (request.kind != ui::ControlColorRequest::Kind::Static) {
        return false;
    }
    request.dc->setBackgroundMode(platform::draw::BackgroundMode::Transparent);
    request.hollow = true;
    request.brush.reset();
    request.handled = true;
    return true;
}

// ---- CSkinButton ----

void CSkinButton::SetDefaultStyle(int style) {
    g_defaults.style = style;
}

// Null means keep the present default, so a picture can be replaced here but not removed. Only
// buttons built afterwards pick the change up, as the constructor copies the pointers.
void CSkinButton::SetDefaultBitmaps(const ui::Bitmap* normal, const ui::Bitmap* pressed,
                                    const ui::Bitmap* focused, const ui::Bitmap* hover,
                                    const ui::Bitmap* icon, const ui::Bitmap* disabledIcon) {
    const ui::Bitmap* given[4] = {normal, pressed, focused, hover};
    for (int i = 0; i < 4; ++i) {
        if (given[i] != nullptr) {
            g_defaults.bitmaps[static_cast<std::size_t>(i)] = given[i];
        }
    }
    if (icon != nullptr) {
        g_defaults.icon = icon;
    }
    if (disabledIcon != nullptr) {
        g_defaults.disabledIcon = disabledIcon;
    }
}

void CSkinButton::SetDefaultColours(ui::Color first, ui::Color second, ui::Color third) {
    g_defaults.first = first;
    g_defaults.second = second;
    g_defaults.third = third;
}

CSkinButton::CSkinButton()
    : bitmaps_(g_defaults.bitmaps),
      icon_(g_defaults.icon),
      disabledIcon_(g_defaults.disabledIcon),
      first_(g_defaults.first),
      second_(g_defaults.second),
      third_(g_defaults.third) {
    toolTip_.activate(false);
    toolTip_.setMaxTipWidth(120);
    on(ui::msg::kEraseBackground, [](ui::WParam, ui::LParam) -> ui::LResult { return 1; });
}

// Owner draw is one of the button type values, so the old type bits are cleared first; it is what
// brings drawItem its calls. The default style is put in here and replaces any earlier SetStyle,
// so a button's own style must be set after attaching.
void CSkinButton::onAttach() {
    modifyStyle(ui::bs::kTypeMask, ui::bs::kOwnerDraw);
    style_ = g_defaults.style;
    toolTip_.createFor(topLevel());
    toolTip_.activate(false);
}

void CSkinButton::SetStyle(int style) {
    style_ = style;
    invalidate();
}

// Null keeps the present picture. The bitmaps are not copied, so they must live as long as the
// button draws them.
void CSkinButton::SetBitmaps(const ui::Bitmap* normal, const ui::Bitmap* pressed,
                             const ui::Bitmap* focused, const ui::Bitmap* hover,
                             const ui::Bitmap* icon, const ui::Bitmap* disabledIcon) {
    const ui::Bitmap* given[4] = {normal, pressed, focused, hover};
    for (int i = 0; i < 4; ++i) {
        if (given[i] != nullptr) {
            bitmaps_[static_cast<std::size_t>(i)] = given[i];
        }
    }
    if (icon != nullptr) {
        icon_ = icon;
    }
    if (disabledIcon != nullptr) {
        disabledIcon_ = disabledIcon;
    }
    // The fallback looks at the current style, so SetStyle has to come before this call for it to
    // work.
    if (style_ == StateBitmap && disabledIcon_ == nullptr) {
        disabledIcon_ = icon_;
    }
    invalidate(true);
}

// Pressed beats hover, and hover beats focus: a focused button under the pointer shows bitmap 3,
// and bitmap 2 once the pointer leaves.
const ui::Bitmap* CSkinButton::BitmapForState(bool pressed) const {
    if (pressed) {
        return bitmaps_[1];
    }
    if (hover_) {
        return bitmaps_[3];
    }
    if (hasFocus()) {
        return bitmaps_[2];
    }
    return bitmaps_[0];
}

void CSkinButton::DrawText(ui::DeviceContext& dc, const ui::Rect& r, bool pressed, bool atBottom) {
    if (text().empty()) {
        return;
    }
    dc.setBackgroundMode(platform::draw::BackgroundMode::Transparent);
    unsigned flags =
        platform::draw::text::kCenter | platform::draw::text::kSingleLine |
        (atBottom ? platform::draw::text::kBottom : platform::draw::text::kVerticalCenter);
    ui::Rect place = r;
    if (pressed) {
        place = atBottom ? place.offset(1, 1) : place.offset(2, 2);
    }
    if (!isEnabled()) {
        // Etched: the shadow colour one pixel right and down, then the text colour.
        dc.setTextColor(shadow_);
        dc.drawText(text(), place.offset(1, 1), flags);
    }
    dc.setTextColor(text_);
    dc.drawText(text(), place, flags);
}

// Draws the button in its current style and then the caption. A style that lacks its bitmap still
// gets the caption, except for the two state styles, which then draw nothing at all.
void CSkinButton::drawItem(ui::DrawItemInfo& info) {
    ui::DeviceContext& dc = *info.dc;
    ui::Rect r = info.rect;
    bool pressed = isPushed();
    bool disabled = !isEnabled();
    bool withIcon = false;
    switch (style_) {
        case StateBitmap:
        case StateBevel: {
            if (std::any_of(bitmaps_.begin(), bitmaps_.end(),
                            [](const ui::Bitmap* b) { return b == nullptr; })) {
                return;  // needs all four state bitmaps
            }
            const ui::Bitmap* chosen = BitmapForState(pressed);
            const ui::Bitmap* icon = disabled ? disabledIcon_ : icon_;
            // Style 4 draws as style 3, icon included, before its bevel; only style 3 puts
            // the text at the bottom edge.
            if (icon_ != nullptr) {
                withIcon = style_ == StateBitmap;
                // A caption, if there is one, gets 11 pixels at the bottom. A 60 by 40 button at
                // the origin has its icon in {2, 2, 57, 26} with text and in {2, 2, 57, 37}
                // without; pressing adds 2 to each number.
                ui::Rect iconRect{r.left + 2, r.top + 2, r.right - 3,
                                  r.bottom - 3 - (text().empty() ? 0 : 11)};
                if (pressed) {
                    iconRect = iconRect.offset(2, 2);
                }
                // A disabled button without a disabled icon still comes this way and shows just
                // the background, under an empty overlay. The key colour changes with the icon:
                // second_ when disabled, otherwise first_.
                DrawOverlayBitmap(dc, r, iconRect, *chosen, icon != nullptr ? *icon : ui::Bitmap(),
                                  disabled ? second_ : first_);
            } else {
                DrawBitmap(dc, r, *chosen, true);
            }
            if (style_ == StateBevel) {
                // Swapping the two colours when pressed turns the raised edge into a sunken one.
                ui::Color topLeft = pressed ? text_ : shadow_;
                ui::Color bottomRight = pressed ? shadow_ : text_;
                dc.line({r.left, r.top}, {r.right, r.top}, topLeft);
                dc.line({r.left, r.top}, {r.left, r.bottom}, topLeft);
                dc.line({r.left, r.bottom - 1}, {r.right, r.bottom - 1}, bottomRight);
                dc.line({r.right - 1, r.top}, {r.right - 1, r.bottom}, bottomRight);
            }
            break;
        }
        case RoundBorder: {
            const ui::Bitmap* picture = pressed ? bitmaps_[0] : bitmaps_[1];
            if (bitmaps_[0] == nullptr || bitmaps_[1] == nullptr) {
                break;
            }
            dc.blit(ui::Rect::fromSize(1, 1, r.width() - 2, r.height() - 2), *picture,
                    ui::Rect::fromSize(0, 0, r.width() - 2, r.height() - 2));
            ui::Color a = pressed ? second_ : first_;
            ui::Color b = pressed ? first_ : second_;
            // The same round rectangle is drawn twice, each time clipped to a 4-pixel band: first
            // top and left, then bottom and right. The reset between is needed because exclusions
            // add up. The bands share the top-right and bottom-left corners, where the second
            // colour ends up on top.
            dc.excludeClip({r.left + 4, r.top + 4, r.right, r.bottom});
            dc.roundRect(r, {8, 8}, a);
            dc.resetClip();
            dc.excludeClip({r.left, r.top, r.right - 4, r.bottom - 4});
            dc.roundRect(r, {8, 8}, b);
            dc.resetClip();
            break;
        }
        case Strip: {
            const ui::Bitmap* strip = bitmaps_[2];
            if (strip == nullptr || strip->empty()) {
                break;
            }
            // The strip holds two pictures, released above pressed. At a height of 40, released
            // takes rows 0 to 19 and pressed rows 20 to 39. Black pixels are left out.
            int half = strip->height() / 2;
            TransparentBlt(dc, r.left, r.top, r.width(), r.height(), *strip, 0, pressed ? half : 0,
                           strip->width(), half, ui::rgb(0, 0, 0));
            break;
        }
        case Offset: {
            if (pressed) {
                if (bitmaps_[0] != nullptr) {
                    DrawBitmap(dc, r.offset(4, 4), *bitmaps_[0], true);
                }
                if (ui::Window* p = parent()) {
                    // The band along the top and left that the button no longer covers.
                    const ui::Rect at = rect();
                    p->invalidate({at.left, at.top, at.right, at.top + 4}, true);
                    p->invalidate({at.left, at.top, at.left + 4, at.bottom}, true);
                }
            } else {
                // The released picture is two pixels smaller at the right and bottom, which leaves
                // room for this shadow. The shadow starts two pixels in, so it looks cast by the
                // button.
                dc.fill({r.left + 2, r.bottom - 2, r.right, r.bottom}, third_);
                dc.fill({r.right - 2, r.top + 2, r.right, r.bottom}, third_);
                if (bitmaps_[1] != nullptr) {
                    DrawBitmap(dc, {r.left, r.top, r.right - 2, r.bottom - 2}, *bitmaps_[1], true);
                }
            }
            dc.frame(r, hover_ ? second_ : first_);
            break;
        }
        default:
            break;
    }
    DrawText(dc, r, pressed, withIcon);
}

ui::LResult CSkinButton::defaultProc(ui::Message& m) {
    switch (m.id) {
        case ui::msg::kMouseMove:
            if (!hover_) {
                hover_ = true;
                // Tracking is what makes the leave message arrive; without it hover_ would stay
                // set after the pointer had gone. It is requested on entry, not on each move.
                trackMouse(true, true);
            }
            invalidate(false);
            return Button::defaultProc(m);
        case ui::msg::kMouseLeave:
            hover_ = false;
            invalidate(false);
            return 0;
        case ui::msg::kMouseHover:
            // A hover report ends hover tracking, so it is requested anew.
            trackMouse(true, true);
            return 0;
        default:
            return Button::defaultProc(m);
    }
}

bool CSkinButton::preTranslateMessage(ui::Message& m) {
    if (m.window == handle()) {
        toolTip_.relayEvent(m);
    }
    return Button::preTranslateMessage(m);
}

// ---- CDialogSkin1 ----

CDialogSkin1::CDialogSkin1(ui::DialogTemplate dialogTemplate, ui::Window* parent)
    : ui::Dialog(std::move(dialogTemplate), parent) {
    BindHandlers();
}

CDialogSkin1::CDialogSkin1(unsigned templateId, ui::Window* parent)
    : ui::Dialog(templateId, parent) {
    BindHandlers();
}

void CDialogSkin1::BindHandlers() {
    icon_ = ui::resources().loadIcon(kProgramIcon);
    // With the left button down, the title strip of the client area poses as a caption, so the
    // system lets the user drag the window by its painted title. In other cases the default answer
    // stands.
    on(ui::msg::kHitTest, [this](ui::WParam, ui::LParam l) {
        ui::LResult answer = callDefault();
        if (answer == ui::hit::kClient && ui::isMouseButtonDown(ui::MouseButton::Left)) {
            ui::Point p = screenToClient(ui::pointFromParam(l));
            if (p.y >= 0 && p.y < TitleHeight()) {
                return ui::hit::kCaption;
            }
        }
        return answer;
    });
    on(ui::msg::kActivate, [this](ui::WParam, ui::LParam) {
        ui::LResult r = callDefault();
        // The title text, in its active or inactive colour.
        const int t = TitleHeight();
        // Starts at t + 7, where paint puts the title text, so the icon is left out.
        invalidate(ui::Rect{t + 7, 0, clientRect().width(), t}, false);
        return r;
    });
    on(ui::msg::kQueryDragIcon,
       [this](ui::WParam, ui::LParam) { return reinterpret_cast<ui::LResult>(icon_.get()); });
    // The default runs first, so the settings made afterwards for static controls are the ones
    // that stay.
    on(ui::msg::kControlColor, [this](ui::WParam, ui::LParam l) {
        ui::LResult r = callDefault();
        ColourStaticTransparent(*reinterpret_cast<ui::ControlColorRequest*>(l));
        return r;
    });
    onCommand(ID_SKIN_MINIMIZE, [this] { show(ui::Show::Minimized); });
    // Gives the same result as Cancel, so callers that compare with kOk drop the edits.
    onCommand(ID_SKIN_CLOSE, [this] { endDialog(ui::id::kCancel); });
}

bool CDialogSkin1::onInitDialog() {
    ui::Dialog::onInitDialog();
    setIcon(icon_, true);
    setIcon(icon_, false);
    // The button positions are worked out once, from the client width. With w at 300, close spans
    // x 276 to 292 and minimise 256 to 272, both 16 pixels square.
    int w = clientRect().width();
    auto makeButton = [this](CSkinButton& b, unsigned id, ui::Rect r, unsigned normal,
                             unsigned pressed, unsigned focusHover) {
        ui::CreateParams params;
        params.className = ui::classname::kButton;
        params.style = ui::style::kChild | ui::style::kVisible;
        params.rect = r;
        params.parent = this;
        params.id = id;
        b.create(params);
        // The order counts: attaching puts in the default style, so SetStyle follows create. All
        // four bitmaps are given, since drawItem draws nothing if one is null; focus and hover
        // share a picture.
        b.SetStyle(CSkinButton::StateBitmap);
        b.SetBitmaps(&SkinBitmap(normal), &SkinBitmap(pressed), &SkinBitmap(focusHover),
                     &SkinBitmap(focusHover));
    };
    makeButton(close_, ID_SKIN_CLOSE, {w - 24, 8, w - 8, 24}, skinbmp::kCloseNormal,
               skinbmp::kClosePressed, skinbmp::kCloseFocusHover);
    makeButton(minimise_, ID_SKIN_MINIMIZE, {w - 44, 8, w - 28, 24}, skinbmp::kMinimiseNormal,
               skinbmp::kMinimisePressed, skinbmp::kMinimiseFocusHover);
    return true;
}

void CDialogSkin1::paint(ui::DeviceContext& dc) {
    ui::Rect client = clientRect();
    int width = client.width();
    int height = client.height();
    // Minimised, the window shows only its icon, centred: at a width of 100 it starts at x 34.
    if (isMinimized()) {
        if (icon_) {
            dc.fill(client, ui::dialogBackground());
            dc.drawIcon(ui::Rect::fromSize((width - 32) / 2, (height - 32) / 2, 32, 32), *icon_);
        }
        return;
    }
    auto w = [](unsigned id) { return SkinBitmap(id).width(); };
    auto h = [](unsigned id) { return SkinBitmap(id).height(); };
    int t = TitleHeight();
    using namespace skinbmp;
    // The fill and the title middle are stretched, while the edges are tiled at their own size.
    // The corners come after them, so a corner taller than the title covers the start of the side
    // edge. Positions follow from the bitmap sizes, so a skin with other sizes needs no change
    // here.
    DrawBitmap(dc, {w(kLeftEdge), t, width - w(kRightEdge), height - h(kBottomEdge)}, SkinBitmap(kClientFill),
               true);
    DrawBitmap(dc, {w(kTopLeft), 0, width - w(kTopRight), t}, SkinBitmap(kTitleMiddle), true);
    DrawBitmap(dc, {w(kBottomLeft), height - h(kBottomEdge), width - w(kBottomRight), height},
               SkinBitmap(kBottomEdge), false);
    DrawBitmap(dc, {0, t, w(kLeftEdge), height - h(kBottomLeft)}, SkinBitmap(kLeftEdge), false);
    DrawBitmap(dc, {width - w(kRightEdge), t, width, height - h(kBottomRight)}, SkinBitmap(kRightEdge), false);
    DrawTransparentBitmap(dc, {0, 0, w(kTopLeft), h(kTopLeft)}, SkinBitmap(kTopLeft), false,
                          kTransparentGreen);
    DrawTransparentBitmap(dc, {width - w(kTopRight), 0, width, h(kTopRight)}, SkinBitmap(kTopRight), false,
                          kTransparentGreen);
    DrawBitmap(dc, {0, height - h(kBottomLeft), w(kBottomLeft), height}, SkinBitmap(kBottomLeft), false);
    DrawBitmap(dc, {width - w(kBottomRight), height - h(kBottomRight), width, height}, SkinBitmap(kBottomRight), false);
    // The icon is a square of side t - 8, so a title of 8 pixels or less has no room for it. At t
    // = 30 it is 22 pixels wide, from x 8 to 30, and the text starts at 37.
    if (icon_ && t > 8) {
        dc.drawIcon(ui::Rect::fromSize(8, 5, t - 8, t - 8), *icon_);
    }
    dc.setBackgroundMode(platform::draw::BackgroundMode::Transparent);
    dc.setTextColor(isActive() ? ui::rgb(0, 0, 0) : ui::rgb(255, 255, 255));
    dc.drawText(text(), ui::Rect{t + 7, 0, width, t},
                platform::draw::text::kSingleLine | platform::draw::text::kVerticalCenter);
}

}  // namespace veilproxy
