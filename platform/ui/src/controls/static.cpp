// Static controls: texts, frames and pictures.
#include "control_colors.h"
#include "internal.h"
#include "platform/ui/controls/static.h"
#include "platform/ui/dialog_colors.h"

namespace platform::ui {

Static::Static() = default;

void Static::setImage(const Bitmap* image) {
    image_ = image;
    invalidate();
}

LResult Static::defaultProc(Message& m) {
    switch (m.id) {
        case msg::HitTest:
            return (style() & ss::Notify) ? hit::Client : hit::Transparent;
        case msg::LeftButtonUp:
            if (style() & ss::Notify) {
                notifyParent(stn::Clicked);
            }
            return 0;
        case msg::LeftButtonDoubleClick:
            if (style() & ss::Notify) {
                notifyParent(stn::DoubleClicked);
            }
            return 0;
        default:
            return Window::defaultProc(m);
    }
}

void Static::paint(DeviceContext& dc) {
    dc.setTextColor(dialogTextColor());
    dc.setBackgroundColor(dialogBackground());
    ControlColorRequest answer = askColors(dc, ControlColorRequest::Kind::Static);
    Colors colors =
        controlColors(*this, dc, ControlColorRequest::Kind::Static, answer, dialogBackground());
    Rect r = clientRect();
    paintBackground(dc, r, colors);
    std::uint32_t type = style() & ss::TypeMask;
    if (type == ss::GrayRect || type == ss::WhiteRect) {
        dc.fill(r, type == ss::GrayRect ? kGrayText : kWindowColor);
        return;
    }
    if ((type == ss::Bitmap || type == ss::Icon) && image_ != nullptr) {
        Rect dest = Rect::fromSize(0, 0, image_->width(), image_->height());
        if (style() & ss::CenterImage) {
            dest = dest.offset((r.width() - dest.width()) / 2, (r.height() - dest.height()) / 2);
        }
        if (type == ss::Icon) {
            dc.drawIcon(dest, *image_);
        } else {
            dc.blit(dest, *image_, Rect::fromSize(0, 0, image_->width(), image_->height()));
        }
        return;
    }
    unsigned flags = draw::text::WordBreak;
    if (type == ss::Center) {
        flags |= draw::text::Center;
    } else if (type == ss::Right) {
        flags |= draw::text::Right;
    }
    if (style() & ss::CenterImage) {
        flags |= draw::text::VerticalCenter | draw::text::SingleLine;
    }
    if (!isEnabled()) {
        dc.setTextColor(kGrayText);
    }
    dc.drawText(text(), r, flags);
}

}  // namespace platform::ui
