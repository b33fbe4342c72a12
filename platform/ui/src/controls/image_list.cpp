// Image lists: pictures of one size, with an optional mask colour.
#include <utility>

#include "internal.h"
#include "platform/ui/controls/image_list.h"

namespace platform::ui {

int ImageList::add(const Bitmap& picture, std::optional<Color> maskColor) {
    if (picture.empty()) {
        return -1;
    }
    Bitmap image(size_.width, size_.height, draw::kTransparentPixel, picture.name());
    for (int y = 0; y < size_.height && y < picture.height(); ++y) {
        for (int x = 0; x < size_.width && x < picture.width(); ++x) {
            Color c = picture.pixel(x, y);
            if (maskColor && (c & 0x00FFFFFFu) == (*maskColor & 0x00FFFFFFu)) {
                c = draw::kTransparentPixel;
            }
            image.setPixel(x, y, c);
        }
    }
    images_.push_back(std::move(image));
    return count() - 1;
}

const Bitmap* ImageList::image(int index) const {
    return index >= 0 && index < count() ? &images_[static_cast<std::size_t>(index)] : nullptr;
}

bool ImageList::remove(int index) {
    if (index < 0 || index >= count()) {
        return false;
    }
    images_.erase(images_.begin() + index);
    return true;
}

void ImageList::draw(DeviceContext& dc, int index, Point at) const {
    if (const Bitmap* b = image(index)) {
        dc.drawIcon(Rect::fromSize(at.x, at.y, b->width(), b->height()), *b);
    }
}

}  // namespace platform::ui
