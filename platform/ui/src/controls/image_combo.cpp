// The extended combo box: items with images from an image list.
#include "control_colors.h"
#include "internal.h"
#include "platform/ui/controls/image_combo.h"
#include "platform/ui/controls/image_list.h"

namespace platform::ui {

// The extended combo box keeps its items in the order they were inserted.
ImageCombo::ImageCombo() : ComboBox(0) {}

int ImageCombo::insertItem(const ImageComboItem& item) {
    return ItemList::insertItem(
        item.index, {item.text, item.data, item.image, item.selectedImage, item.indent});
}

ImageComboItem ImageCombo::getItem(int index) const {
    ImageComboItem out;
    if (!validItem(index)) {
        return out;
    }
    const Item& it = this->item(index);
    out.index = index;
    out.text = it.text;
    out.image = it.image;
    out.selectedImage = it.selectedImage;
    out.indent = it.indent;
    out.data = it.data;
    return out;
}

void ImageCombo::paint(DeviceContext& dc) {
    const Rect field = paintFrame(dc);
    int x = field.left + 2;
    int sel = currentSelection();
    if (sel >= 0 && images_ != nullptr) {
        int image = item(sel).selectedImage;
        if (image >= 0 && image < images_->count()) {
            images_->draw(dc, image,
                          {x, field.top + (field.height() - images_->imageSize().height) / 2});
        }
        x += images_->imageSize().width + 4;
    }
    dc.setBackgroundMode(draw::BackgroundMode::Transparent);
    dc.drawText(text(), Rect{x, field.top, field.right, field.bottom},
                draw::text::kSingleLine | draw::text::kVerticalCenter);
}

}  // namespace platform::ui
