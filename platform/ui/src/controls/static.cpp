// Static controls: texts, frames and pictures.
#include <algorithm>
#include <string>

#include "control_colors.h"
#include "control_drawing.h"
#include "internal.h"
#include "platform/ui/controls/static.h"
#include "platform/ui/dialog_colors.h"
#include "platform/ui/resources.h"

namespace platform::ui {

Static::Static() = default;

void Static::setImage(const Bitmap* image) {
    image_ = image;
    invalidate();
}

LResult Static::defaultProc(Message& m) {
    switch (m.id) {
        case msg::kCreate: {
            // A picture static whose text is a resource number shows that icon or bitmap of
            // the program's resources, as a template names the picture it shows.
            const std::uint32_t type = style() & ss::kTypeMask;
            const std::string& name = text();
            if ((type == ss::kIcon || type == ss::kBitmap) && !name.empty() && name.size() <= 9 &&
                std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) {
                const auto id = static_cast<unsigned>(std::stoul(name));
                if (type == ss::kIcon) {
                    loaded_ = resources().loadIcon(id);
                } else if (auto bitmap = resources().loadBitmap(id)) {
                    loaded_ = std::make_shared<const Bitmap>(std::move(*bitmap));
                }
                if (loaded_ != nullptr) {
                    image_ = loaded_.get();
                }
            }
            return Window::defaultProc(m);
        }
        case msg::kHitTest:
            return (style() & ss::kNotify) ? hit::kClient : hit::kTransparent;
        case msg::kLeftButtonUp:
            if (style() & ss::kNotify) {
                notifyParent(stn::kClicked);
            }
            return 0;
        case msg::kLeftButtonDoubleClick:
            if (style() & ss::kNotify) {
                notifyParent(stn::kDoubleClicked);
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
    std::uint32_t type = style() & ss::kTypeMask;
    if (type == ss::kGrayRect || type == ss::kWhiteRect) {
        dc.fill(r, type == ss::kGrayRect ? kGrayText : kWindowColor);
        return;
    }
    if ((type == ss::kBitmap || type == ss::kIcon) && image_ != nullptr) {
        Rect dest = Rect::fromSize(0, 0, image_->width(), image_->height());
        if (style() & ss::kCenterImage) {
            dest = dest.offset((r.width() - dest.width()) / 2, (r.height() - dest.height()) / 2);
        }
        if (type == ss::kIcon) {
            dc.drawIcon(dest, *image_);
        } else {
            dc.blit(dest, *image_, Rect::fromSize(0, 0, image_->width(), image_->height()));
        }
        return;
    }
    unsigned flags = draw::text::kWordBreak;
    if (type == ss::kCenter) {
        flags |= draw::text::kCenter;
    } else if (type == ss::kRight) {
        flags |= draw::text::kRight;
    }
    if (style() & ss::kCenterImage) {
        flags |= draw::text::kVerticalCenter | draw::text::kSingleLine;
    }
    if (isEnabled()) {
        dc.drawText(text(), r, flags);
    } else {
        etchedText(dc, text(), r, flags);
    }
}

}  // namespace platform::ui
