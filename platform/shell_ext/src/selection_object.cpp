#include "platform/shell_selection.h"

#include "platform/shell_file_drop.h"

namespace platform::shell_ext {

namespace {

class SelectionObject : public com::Implements<DataObject> {
  public:
    explicit SelectionObject(std::vector<std::string> paths)
        : block_(encodeFileDrop(paths, true)) {}

    com::HResult getData(const FormatRequest& format, StorageMedium* medium) override {
        if (medium == nullptr) {
            return com::hr::kInvalidPointer;
        }
        *medium = StorageMedium{};
        if (com::HResult r = queryFormat(format); r != com::hr::kOk) {
            return r;
        }
        medium->storage = kGlobalMemory;
        medium->bytes = block_;
        return com::hr::kOk;
    }

    com::HResult queryFormat(const FormatRequest& format) override {
        const bool matches = format.format == kFileDropFormat &&
                             format.aspect == kContentAspect && format.index == -1 &&
                             (format.storage & kGlobalMemory) != 0;
        return matches ? com::hr::kOk : hr::kFormatNotAvailable;
    }

  private:
    std::vector<std::uint8_t> block_;
};

}  // namespace

com::Ptr<DataObject> makeSelectionObject(std::vector<std::string> paths) {
    return com::make<SelectionObject>(std::move(paths));
}

}  // namespace platform::shell_ext
