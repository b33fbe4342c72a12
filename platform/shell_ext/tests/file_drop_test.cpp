#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/shell_file_drop.h"
#include "platform/shell_selection.h"

namespace {

namespace shell_ext = platform::shell_ext;
namespace com = platform::com;

std::vector<std::string> readAll(const std::vector<std::uint8_t>& block, std::size_t max = 259) {
    shell_ext::FileDropReader reader(block);
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < reader.count(); ++i) {
        if (auto path = reader.path(i, max)) {
            paths.push_back(*path);
        }
    }
    return paths;
}

TEST(FileDrop, PathsComeBackInOrderInBothWidths) {
    const std::vector<std::string> paths = {"C:\\a.txt", "C:\\Program Files\\b c.doc",
                                            "Z:\\home\\caf\xC3\xA9"};
    for (bool wide : {true, false}) {
        const auto block = shell_ext::encodeFileDrop(paths, wide);
        EXPECT_EQ(readAll(block), paths) << "wide " << wide;
    }
    // The header as the shell writes it: paths at offset 20, the width flag at 16.
    const auto block = shell_ext::encodeFileDrop({"C:\\a"}, true);
    EXPECT_EQ(block[0], 20);
    EXPECT_EQ(block[16], 1);
    EXPECT_EQ(block.size(), 20u + 2 * 5 + 2);
}

TEST(FileDrop, DamagedBlocksYieldOnlyTheWholePathsBeforeTheDamage) {
    auto good = shell_ext::encodeFileDrop({"C:\\one", "C:\\two"}, false);

    EXPECT_TRUE(readAll({good.begin(), good.begin() + 12}).empty());  // header cut short

    auto farOffset = good;
    farOffset[0] = 0xFF;
    farOffset[1] = 0xFF;
    EXPECT_TRUE(readAll(farOffset).empty());

    // The second path without its zero character at the end of the block.
    std::vector<std::uint8_t> unterminated(good.begin(), good.end() - 2);
    EXPECT_EQ(readAll(unterminated), std::vector<std::string>{"C:\\one"});

    // A wide list whose last character is cut in half.
    auto wide = shell_ext::encodeFileDrop({"C:\\one"}, true);
    wide.resize(wide.size() - 3);
    EXPECT_TRUE(readAll(wide).empty());
}

TEST(FileDrop, APathLongerThanAllowedIsLeftOutNotCut) {
    const std::string longPath = "C:\\" + std::string(300, 'x');
    const auto block = shell_ext::encodeFileDrop({longPath, "C:\\short"}, true);
    EXPECT_EQ(readAll(block, 259), std::vector<std::string>{"C:\\short"});
    EXPECT_EQ(readAll(block, 303), (std::vector<std::string>{longPath, "C:\\short"}));
}

TEST(SelectionObject, HandsOutTheFileDropFormatOnly) {
    com::Ptr<shell_ext::DataObject> selection =
        shell_ext::makeSelectionObject({"C:\\a.txt", "C:\\dir"});
    shell_ext::StorageMedium medium;
    shell_ext::FormatRequest drop{shell_ext::kFileDropFormat};
    ASSERT_EQ(selection->getData(drop, &medium), com::hr::kOk);
    EXPECT_EQ(medium.storage, shell_ext::kGlobalMemory);
    EXPECT_EQ(readAll(medium.bytes), (std::vector<std::string>{"C:\\a.txt", "C:\\dir"}));

    shell_ext::FormatRequest text{1};
    EXPECT_EQ(selection->getData(text, &medium), shell_ext::hr::kFormatNotAvailable);
    EXPECT_TRUE(medium.bytes.empty());
    shell_ext::FormatRequest onDisk{shell_ext::kFileDropFormat, shell_ext::kContentAspect, -1, 2};
    EXPECT_EQ(selection->queryFormat(onDisk), shell_ext::hr::kFormatNotAvailable);
}

}  // namespace
