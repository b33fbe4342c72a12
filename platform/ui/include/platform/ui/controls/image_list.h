// Image lists: lists of equally sized pictures.
#pragma once

#include <optional>
#include <vector>

#include "platform/ui/message.h"

namespace platform::ui {

// A list of equally sized pictures.
class ImageList {
  public:
    ImageList() = default;
    ImageList(int width, int height) : size_{width, height} {}
    Size imageSize() const { return size_; }
    // Adds a picture; with a mask colour, its pixels of that colour become transparent.
    // Returns the index, or -1 when the picture is empty.
    int add(const Bitmap& picture, std::optional<Color> maskColor = std::nullopt);
    int count() const { return static_cast<int>(images_.size()); }
    const Bitmap* image(int index) const;
    bool remove(int index);
    void clear() { images_.clear(); }
    void draw(DeviceContext& dc, int index, Point at) const;

  private:
    Size size_{16, 16};
    std::vector<Bitmap> images_{};
};

}  // namespace platform::ui
