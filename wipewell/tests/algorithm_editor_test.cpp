// The algorithm editor and the Shred Options page's algorithm list: user algorithms made,
// edited and deleted through the windows, as the registry stores them.
#include <gtest/gtest.h>

#include "platform/testing/scripted_user.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/desktop.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_queue.h"
#include "sheet_fixture.h"
#include "wipewell/algorithm_editor_dlg.h"

namespace wipewell {
namespace {

namespace ui = platform::ui;
namespace reg = platform::registry;
using testing::SheetTest;

constexpr const char* kAlgorithms = "Software\\Quorvane Grellon\\Algorithms";

// A key with everything below it, one line per value ("Pass 0\write=Pattern"), values in
// creation order, subkeys in sorted order.
std::string Dump(const reg::Key& key, const std::string& prefix = {}) {
    std::string out;
    for (const reg::Value& value : key.values()) {
        out += prefix + value.name + "=";
        // Numbers are printed in decimal, so the byte 0xBC appears as 188 in the expected texts.
        out += value.type == reg::ValueType::DWord ? std::to_string(*value.dword()) : value.data;
        out += "\n";
    }
    for (const std::string& name : key.subKeyNames()) {
        // The prefix grows with each level, so a value two keys down reads "Mine\Pass
        // 0\write=Pattern".
        out += Dump(key.open(name), prefix + name + "\\");
    }
    return out;
}

// "(none)" means the Algorithms key does not exist, an empty text that it exists with nothing in
// it. The tests use the difference to tell "never written" from "written and removed".
std::string StoredAlgorithms() {
    reg::Key key = reg::root(reg::Root::CurrentUser).open(kAlgorithms);
    return key ? Dump(key) : "(none)";
}

class EditorTest : public SheetTest {
  protected:
    // Creates the program's key but not Algorithms below it, so StoredAlgorithms starts out as
    // "(none)".
    EditorTest() { reg::root(reg::Root::CurrentUser).create("Software\\Quorvane Grellon"); }

    // The editor open now (run modally by the page or the test).
    static CAlgorithmEditorDlg& Editor() {
        // Looks at the active window, so it has to be called from a scripted step while the editor
        // is open.
        auto* editor = dynamic_cast<CAlgorithmEditorDlg*>(ui::activeWindow());
        EXPECT_NE(editor, nullptr);
        return *editor;
    }
    // The click gives the field the focus, the old text is cleared, and the new text arrives as
    // keystrokes, so the dialog reacts as it would to a user.
    static void Type(ui::Dialog& dialog, unsigned id, std::string_view text) {
        ui::Window* edit = dialog.item(id);
        ui::user::click(*edit);
        edit->setText("");
        ui::user::type(text);
    }
    static void Press(ui::Dialog& dialog, unsigned id) { ui::user::click(*dialog.item(id)); }
    // Column 1 holds the pass text; column 0 holds its number.
    static std::string Row(ui::Dialog& dialog, int row) {
        return dialog.control<ui::ListView>(1000)->itemText(row, 1);
    }
    ui::ComboBox& AlgorithmList() { return *Sheet().page(0)->control<ui::ComboBox>(1001); }
};

// Digits are paired from the right and an odd one gets a leading zero, so "ABC" is shown as "0A
// BC". The bytes are kept last pair first, BC then 0A. Empty text stays empty on screen but still
// stands for one zero byte.
TEST(PatternText, GroupsAndBytes) {
    struct Case {
        const char* typed;
        const char* shown;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {"ABC", "0A BC", {0xBC, 0x0A}},
        {"AA12BB", "AA 12 BB", {0xBB, 0x12, 0xAA}},
        {"00", "00", {0x00}},
        {"f", "0f", {0x0F}},
        {"", "", {0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(GroupPatternText(c.typed), c.shown);
        EXPECT_EQ(PatternBytesOf(c.shown), c.bytes);
    }
}

// Goes from the list page through the editor to the registry. The scripted steps must be set up
// before the click on button 1018, since that click runs the editor modally and returns only when
// it closes.
TEST_F(EditorTest, NewAlgorithmIsListedAndStoredExactly) {
    OpenSheet();
    platform::testing::ScriptedUser user({[&] {
        CAlgorithmEditorDlg& editor = Editor();
        EXPECT_FALSE(editor.item(1023)->isEnabled()) << "Save waits for a pass";
        Type(editor, 1025, "Mine");
        Type(editor, 1024, "Two passes");
        Press(editor, 1028);
        EXPECT_FALSE(editor.item(1022)->isEnabled()) << "the first pass cannot complement";
        Type(editor, 1019, "ABC");
        EXPECT_EQ(Row(editor, 0), "0A BC");
        Press(editor, 1028);
        EXPECT_TRUE(editor.item(1022)->isEnabled());
        // The second pass becomes a complement, which is allowed because a pass now stands before
        // it.
        Press(editor, 1022);
        Press(editor, 1028);
        Press(editor, 1021);
        // The third pass, just made random, trades places with the complement: the rows end as
        // pattern, random, complement, the order the registry must show.
        Press(editor, 1030);  // the random pass moves up
        EXPECT_EQ(Row(editor, 1), std::string(kRandomPassText));
        EXPECT_EQ(Row(editor, 2), std::string(kComplementPassText));
        Press(editor, 1023);
    }});
    ui::user::click(*Sheet().page(0)->item(1018));
    // Five built-in algorithms plus the new one, which is added at the end, at index 5.
    ASSERT_EQ(AlgorithmList().count(), 6);
    EXPECT_EQ(AlgorithmList().itemText(5), "Mine");
    EXPECT_EQ(AlgorithmList().currentSelection(), 0) << "the selection stays";
    ASSERT_EQ(app_.m_Algorithms.size(), 6u);
    // The exact text pins the storage format: 188 and 10 are 0xBC and 0x0A in stored order, and
    // only the pattern pass has a length and bytes.
    EXPECT_EQ(StoredAlgorithms(),
              "Mine\\Description=Two passes\n"
              "Mine\\PassesCount=3\n"
              "Mine\\Pass 0\\write=Pattern\n"
              "Mine\\Pass 0\\Pattern Length=2\n"
              "Mine\\Pass 0\\Byte 0=188\n"
              "Mine\\Pass 0\\Byte 1=10\n"
              "Mine\\Pass 1\\write=Random\n"
              "Mine\\Pass 2\\write=Complement\n");
}

TEST_F(EditorTest, EditingRenamesAndDeletingRemovesTheKey) {
    ShredAlgorithm mine;
    mine.Name = "Mine";
    mine.Description = "One pass";
    // Bytes in stored order, last pair first; the editor has to show them as AA 12 BB.
    mine.Passes = {ShredPass{pass_kind::kPattern, 3, {0xBB, 0x12, 0xAA}}};
    mine.PassesCount = 1;
    mine.IsCustom = true;
    ASSERT_TRUE(app_.SaveAlgorithm(mine));
    // Reloading makes the list come from the registry, so the test also covers reading back what
    // SaveAlgorithm wrote.
    app_.m_Algorithms.clear();
    app_.LoadAlgorithms();
    OpenSheet();
    AlgorithmList().choose(5);
    ui::pumpMessages();
    EXPECT_TRUE(Sheet().page(0)->item(1015)->isEnabled());
    EXPECT_EQ(Sheet().page(0)->item(1002)->text(), "One pass");

    platform::testing::ScriptedUser user({[&] {
        CAlgorithmEditorDlg& editor = Editor();
        EXPECT_EQ(Row(editor, 0), "AA 12 BB") << "shown as typed";
        EXPECT_EQ(editor.itemText(1019), "AA12BB");
        // The name of a built-in algorithm, which a new algorithm may not take, as the refusal
        // test below shows.
        Type(editor, 1025, "Quick Shred");  // an existing name is fine for an edited one
        Press(editor, 1021);
        Press(editor, 1023);
    }});
    ui::user::click(*Sheet().page(0)->item(1015));
    EXPECT_EQ(AlgorithmList().itemText(5), "Quick Shred");
    EXPECT_EQ(AlgorithmList().currentSelection(), 5);
    // The rename leaves no "Mine" key behind, and turning the pattern into a random pass leaves no
    // old length or byte values.
    EXPECT_EQ(StoredAlgorithms(),
              "Quick Shred\\Description=One pass\n"
              "Quick Shred\\PassesCount=1\n"
              "Quick Shred\\Pass 0\\write=Random\n");

    ui::user::click(*Sheet().page(0)->item(1017));
    // Empty rather than "(none)": deleting the last user algorithm removes its own key and leaves
    // the Algorithms key.
    EXPECT_EQ(StoredAlgorithms(), "");
    EXPECT_EQ(AlgorithmList().count(), 5);
    // The deleted entry was the selected one, so the choice returns to the first, in the list, in
    // m_nMethod and in the stored profile alike.
    EXPECT_EQ(AlgorithmList().currentSelection(), 0);
    EXPECT_EQ(app_.m_nMethod, 0);
    EXPECT_EQ(Profile().readDword("Method"), 0u);
    EXPECT_FALSE(Sheet().page(0)->item(1017)->isEnabled());
}

// The list has five entries, so 9 points past its end. Opening the sheet must also correct the
// stored value, or the bad number would come back at the next start.
TEST_F(EditorTest, AMethodBeyondTheListFallsBackToTheFirst) {
    Profile().setDword("Method", 9);
    app_.m_nMethod = 9;
    OpenSheet();
    EXPECT_EQ(AlgorithmList().currentSelection(), 0);
    EXPECT_EQ(Profile().readDword("Method"), 0u);
}

// Every case breaks one rule and leaves the other fields valid, so the expected message shows
// which check refused it. The last name passes the field checks and fails in the save itself,
// because a backslash separates keys in a registry path.
TEST_F(EditorTest, SaveRefusesWhatCannotBeStoredAndKeepsTheDialogOpen) {
    struct Case {
        const char* name;
        const char* description;
        const char* pattern;
        const char* message;
    };
    const Case cases[] = {
        {"", "text", "00", "Please, Enter the algorithm name."},
        {"Quick Shred", "text", "00", "There's an algorithm with the same name."},
        {"Mine", "", "00", "Please, Enter the algorithm description."},
        {"Mine", "text", "0G", "out of the Hexadecimal number system"},
        {"My\\Own", "text", "00", "Failed to save the shredding algorithm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // A fresh editor for each case, opened without the sheet, so nothing typed carries over.
        CAlgorithmEditorDlg editor(app_);
        ASSERT_TRUE(editor.createModeless());
        editor.show(ui::Show::Normal);
        editor.activate();
        Press(editor, 1028);
        Type(editor, 1019, c.pattern);
        Type(editor, 1025, c.name);
        Type(editor, 1024, c.description);
        // The answer is queued before the press because the message box opens inside it. The zero
        // pending count afterwards proves that the box with this text did appear.
        host_.answerMessageBox(ui::id::kOk, c.message);
        Press(editor, 1023);
        EXPECT_EQ(host_.pending(), 0u);
        EXPECT_TRUE(editor.isShown());
        EXPECT_EQ(app_.m_Algorithms.size(), 5u);
        // Even the save that fails must not create the Algorithms key.
        EXPECT_EQ(StoredAlgorithms(), "(none)");
        editor.destroy();
    }
}

// The fault refuses creation of the "Pass 1" key only, so the save breaks midway, after the
// algorithm's first part was written. What was written must be taken back, in the registry and in
// the list.
TEST_F(EditorTest, AFailedSaveLeavesNoHalfAlgorithm) {
    reg::current().setFault([](const reg::FaultQuery& q) {
        return q.operation == reg::Operation::Create && q.key.find("Pass 1") != std::string::npos
                   ? reg::Status::AccessDenied
                   : reg::Status::Success;
    });
    OpenSheet();
    platform::testing::ScriptedUser user({[&] {
        CAlgorithmEditorDlg& editor = Editor();
        Type(editor, 1025, "Mine");
        Type(editor, 1024, "Two passes");
        Press(editor, 1028);
        // A second pass is needed; with just one, "Pass 1" would not be created and the fault
        // would not strike.
        Press(editor, 1028);
        host_.answerMessageBox(ui::id::kOk, "Failed to save the shredding algorithm");
        Press(editor, 1023);
    }});
    ui::user::click(*Sheet().page(0)->item(1018));
    reg::current().setFault(nullptr);
    // Empty, not "(none)": the Algorithms key was made before the failure and stays, without
    // "Mine" below it.
    EXPECT_EQ(StoredAlgorithms(), "");
    EXPECT_EQ(AlgorithmList().count(), 5);
    EXPECT_EQ(app_.m_Algorithms.size(), 5u);
}

// The fields are filled and a pass is added first, so the editor holds a complete algorithm and
// only the Cancel button keeps it from being stored.
TEST_F(EditorTest, CancelChangesNothing) {
    OpenSheet();
    platform::testing::ScriptedUser user({[&] {
        CAlgorithmEditorDlg& editor = Editor();
        Type(editor, 1025, "Mine");
        Type(editor, 1024, "text");
        Press(editor, 1028);
        Press(editor, ui::id::kCancel);
    }});
    ui::user::click(*Sheet().page(0)->item(1018));
    EXPECT_EQ(AlgorithmList().count(), 5);
    EXPECT_EQ(StoredAlgorithms(), "(none)");
}

TEST_F(EditorTest, PassRowsNeedASelection) {
    CAlgorithmEditorDlg editor(app_);
    ASSERT_TRUE(editor.createModeless());
    Press(editor, 1028);
    Press(editor, 1028);
    auto* list = editor.control<ui::ListView>(1000);
    // Index -1 addresses all rows at once, so this clears the selection.
    list->setItemState(-1, 0, ui::lvis::kSelected);
    host_.answerMessageBox(ui::id::kOk, "There's no selected pass.");
    Press(editor, 1029);
    EXPECT_EQ(list->itemCount(), 2);
    list->setItemState(0, ui::lvis::kSelected, ui::lvis::kSelected);
    // Removes the first of two rows; the one that remains must take number 1.
    Press(editor, 1029);
    ASSERT_EQ(list->itemCount(), 1);
    EXPECT_EQ(list->itemText(0, 0), "1") << "renumbered";
    // No message answer is queued here, because the remaining row is expected to be selected after
    // the first removal.
    Press(editor, 1029);
    EXPECT_EQ(list->itemCount(), 0);
    // With no passes left, saving is off again, as it is in a newly opened editor.
    EXPECT_FALSE(editor.item(1023)->isEnabled());
    EXPECT_FALSE(editor.item(1020)->isEnabled());
    editor.destroy();
}

}  // namespace
}  // namespace wipewell
