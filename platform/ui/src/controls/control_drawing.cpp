#include "control_drawing.h"

#include <algorithm>

#include "control_colors.h"
#include "platform/ui/dialog_colors.h"

namespace platform::ui {

namespace {

// One-pixel lines along the top and left of `r` in one colour, along its bottom and right in
// another.
void edge(DeviceContext& dc, const Rect& r, Color topLeft, Color bottomRight) {
    if (r.empty()) {
        return;
    }
    dc.fill({r.left, r.top, r.right - 1, r.top + 1}, topLeft);
    dc.fill({r.left, r.top, r.left + 1, r.bottom - 1}, topLeft);
    dc.fill({r.left, r.bottom - 1, r.right, r.bottom}, bottomRight);
    dc.fill({r.right - 1, r.top, r.right, r.bottom}, bottomRight);
}

// A solid triangle pointing `arrow`, `size` pixels from its base to its point, centred on
// `centre`.
void triangle(DeviceContext& dc, Point centre, Arrow arrow, int size, Color c) {
    for (int i = 0; i < size; ++i) {
        // Row i from the base: as wide as the base less two pixels a row.
        const int half = size - 1 - i;
        const int along = i - size / 2;
        switch (arrow) {
            case Arrow::Down:
                dc.fill({centre.x - half, centre.y + along, centre.x + half + 1, centre.y + along + 1}, c);
                break;
            case Arrow::Up:
                dc.fill({centre.x - half, centre.y - along, centre.x + half + 1, centre.y - along + 1}, c);
                break;
            case Arrow::Right:
                dc.fill({centre.x + along, centre.y - half, centre.x + along + 1, centre.y + half + 1}, c);
                break;
            case Arrow::Left:
                dc.fill({centre.x - along, centre.y - half, centre.x - along + 1, centre.y + half + 1}, c);
                break;
        }
    }
}

// The trough of a scroll bar, between the face and white as the desktop's dithered one looks.
const Color kScrollTrough = rgb(233, 231, 227);

}  // namespace

void raisedEdge(DeviceContext& dc, const Rect& r) {
    edge(dc, r, kHighlightEdge, kDarkShadowEdge);
    edge(dc, r.inflate(-1, -1), dialogBackground(), kShadowEdge);
}

void sunkenEdge(DeviceContext& dc, const Rect& r) {
    edge(dc, r, kShadowEdge, kHighlightEdge);
    edge(dc, r.inflate(-1, -1), kDarkShadowEdge, dialogBackground());
}

void arrowButton(DeviceContext& dc, const Rect& r, Arrow arrow, bool enabled, bool pressed) {
    dc.fill(r, dialogBackground());
    if (pressed) {
        dc.frame(r, kShadowEdge);
    } else {
        raisedEdge(dc, r);
    }
    const int room = std::min(r.width(), r.height());
    const int size = std::clamp((room - 4) / 3, 2, 4);
    Point centre = r.center();
    if (pressed) {
        centre = {centre.x + 1, centre.y + 1};
    }
    if (!enabled) {
        triangle(dc, {centre.x + 1, centre.y + 1}, arrow, size, kHighlightEdge);
    }
    triangle(dc, centre, arrow, size, enabled ? rgb(0, 0, 0) : kShadowEdge);
}

Rect scrollThumb(const Rect& r, int total, int shown, int position) {
    const bool horizontal = r.width() > r.height();
    const int thickness = horizontal ? r.height() : r.width();
    const int length = horizontal ? r.width() : r.height();
    const int track = length - 2 * thickness;
    if (total <= 0 || shown >= total || track < 8) {
        return {};
    }
    const int thumb = std::max(8, static_cast<int>(static_cast<long long>(track) * shown / total));
    const int range = total - shown;
    const int offset = static_cast<int>(static_cast<long long>(track - thumb) *
                                        std::clamp(position, 0, range) / range);
    const int start = thickness + offset;
    return horizontal ? Rect{r.left + start, r.top, r.left + start + thumb, r.bottom}
                      : Rect{r.left, r.top + start, r.right, r.top + start + thumb};
}

void scrollBar(DeviceContext& dc, const Rect& r, int total, int shown, int position) {
    const bool horizontal = r.width() > r.height();
    const int thickness = horizontal ? r.height() : r.width();
    dc.fill(r, kScrollTrough);
    const bool can = shown < total;
    if (horizontal) {
        arrowButton(dc, {r.left, r.top, r.left + thickness, r.bottom}, Arrow::Left, can);
        arrowButton(dc, {r.right - thickness, r.top, r.right, r.bottom}, Arrow::Right, can);
    } else {
        arrowButton(dc, {r.left, r.top, r.right, r.top + thickness}, Arrow::Up, can);
        arrowButton(dc, {r.left, r.bottom - thickness, r.right, r.bottom}, Arrow::Down, can);
    }
    const Rect thumb = scrollThumb(r, total, shown, position);
    if (!thumb.empty()) {
        dc.fill(thumb, dialogBackground());
        raisedEdge(dc, thumb);
    }
}

void etchedText(DeviceContext& dc, std::string_view text, const Rect& r, unsigned flags) {
    const Color color = dc.setTextColor(kHighlightEdge);
    dc.drawText(text, r.offset(1, 1), flags);
    // The grey copy lies on the white one without hiding it behind a background of its own.
    const draw::BackgroundMode mode = dc.setBackgroundMode(draw::BackgroundMode::Transparent);
    dc.setTextColor(kGrayText);
    dc.drawText(text, r, flags);
    dc.setBackgroundMode(mode);
    dc.setTextColor(color);
}

}  // namespace platform::ui
