// The extended combo box: items with images from an image list.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/controls/combo_box.h"

namespace platform::ui {

namespace classname {
inline constexpr const char* kImageCombo = "ComboBoxEx32";
}  // namespace classname

class ImageList;

struct ImageComboItem {
    int index = -1;  // -1 appends
    std::string text{};
    int image = -1;
    int selectedImage = -1;
    int indent = 0;
    std::intptr_t data = 0;
};

class ImageCombo : public ComboBox {
  public:
    ImageCombo();
    int insertItem(const ImageComboItem& item);
    bool deleteItem(int index) { return deleteString(index); }
    ImageComboItem getItem(int index) const;
    void setImageList(ImageList* list) { images_ = list; }
    ImageList* imageList() const { return images_; }

  protected:
    void paint(DeviceContext& dc) override;

  private:
    ImageList* images_ = nullptr;
};

}  // namespace platform::ui
