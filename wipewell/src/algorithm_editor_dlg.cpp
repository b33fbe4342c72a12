/*
 * Lets the user build or edit a custom shredding algorithm as a list of passes: a byte pattern,
 * random data or the complement of the previous pass. The text in the list's second column is the
 * working copy: loading writes it from the stored passes, the buttons and the pattern box change
 * it, and saving turns it back into bytes. Selecting a row sets the radio buttons and the pattern
 * box to match it. A negative edit index means a new algorithm. Saving checks the rows and texts,
 * writes to the registry, and then updates the application's list.
 */
#include "wipewell/algorithm_editor_dlg.h"

#include <memory>

#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/dialog.h"
#include "wipewell/shredder_app.h"

namespace wipewell {

namespace ui = platform::ui;

namespace {

constexpr unsigned kPassList = 1000;
constexpr unsigned kPatternEdit = 1019;
constexpr unsigned kPatternRadio = 1020;
constexpr unsigned kRandomRadio = 1021;
constexpr unsigned kComplementRadio = 1022;
constexpr unsigned kSave = 1023;
constexpr unsigned kDescriptionEdit = 1024;
constexpr unsigned kNameEdit = 1025;
constexpr unsigned kAddPass = 1028;
constexpr unsigned kDeletePass = 1029;
constexpr unsigned kMoveUp = 1030;
constexpr unsigned kMoveDown = 1031;

// Both limits are set on the edit boxes and checked again in OnSave before anything is stored.
constexpr std::size_t kNameLimit = 30;
constexpr std::size_t kDescriptionLimit = 199;

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Takes either case, so 'B' and 'b' both give 11. Other characters count as 0; OnSave rejects them
// before the bytes are used.
int DigitValue(char c) {
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return c >= '0' && c <= '9' ? c - '0' : 0;
}

std::string WithoutBlanks(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c != ' ') {
            out += c;
        }
    }
    return out;
}

}  // namespace

// Splits typed digits into byte pairs for the list. An odd count gets a leading zero, so "ABC"
// becomes "0ABC" and then "0A BC"; empty text stays empty. Blanks count as characters here and
// would shift the pairs, which is why row texts pass through WithoutBlanks on their way to the
// pattern box.
std::string GroupPatternText(std::string_view typed) {
    std::string text(typed);
    if (text.size() % 2 != 0) {
        text.insert(text.begin(), '0');
    }
    std::string grouped;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        if (!grouped.empty()) {
            grouped += ' ';
        }
        grouped.append(text, i, 2);
    }
    return grouped;
}

// Reads the groups from right to left, so the last one shown becomes the first byte: "AA 12 BB"
// gives BB, 12, AA. The result has at least one byte, as empty text yields a single 0.
std::vector<std::uint8_t> PatternBytesOf(std::string_view shown) {
    std::vector<std::uint8_t> bytes;
    std::size_t end = shown.size();
    while (true) {
        // With end at 0, end - 1 would wrap round to the largest size and rfind would search the
        // whole text again, so text with a leading blank would loop forever.
        const std::size_t blank = end == 0 ? std::string_view::npos : shown.rfind(' ', end - 1);
        const std::size_t start = blank == std::string_view::npos ? 0 : blank + 1;
        unsigned value = 0;
        for (char c : shown.substr(start, end - start)) {
            value = value * 16 + static_cast<unsigned>(DigitValue(c));
        }
        // Two hex digits fit in a byte; of a longer group only the last two survive the mask, so
        // "1AB" gives AB.
        bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
        if (blank == std::string_view::npos) {
            break;
        }
        end = blank;
    }
    return bytes;
}

ui::DialogTemplate AlgorithmEditorDialogTemplate() {
    using ui::ControlKind;
    using ui::ControlTemplate;
    ui::DialogTemplate t;
    t.id = 131;
    t.caption = "Custom Algorithm Editor";
    t.size = {420, 360};
    t.style = ui::style::kPopup | ui::style::kCaption | ui::style::kSysMenu;
    t.controls = {
        ControlTemplate(ControlKind::Static, 0, "Name:", {10, 12, 90, 28}),
        ControlTemplate(ControlKind::Edit, kNameEdit, "", {95, 10, 410, 30}),
        ControlTemplate(ControlKind::Static, 0, "Description:", {10, 40, 90, 56}),
        ControlTemplate(ControlKind::Edit, kDescriptionEdit, "", {95, 38, 410, 58}),
        ControlTemplate(ControlKind::ListView, kPassList, "", {10, 68, 300, 220})
            .withStyle(ui::lvs::kReport | ui::lvs::kSingleSelection | ui::lvs::kShowSelectionAlways),
        ControlTemplate(ControlKind::Button, kAddPass, "&Add Pass", {310, 68, 410, 92}),
        ControlTemplate(ControlKind::Button, kDeletePass, "&Delete Pass", {310, 100, 410, 124}),
        ControlTemplate(ControlKind::Button, kMoveUp, "Move &Up", {310, 132, 410, 156}),
        ControlTemplate(ControlKind::Button, kMoveDown, "Move D&own", {310, 164, 410, 188}),
        ControlTemplate(ControlKind::RadioButton, kPatternRadio,
                        "Write &pattern (using Hexadecimal number system 0-9 && A-F).  ex. AA12BB",
                        {10, 230, 410, 248})
            .withStyle(ui::style::kGroup)
            .disable(),
        ControlTemplate(ControlKind::Edit, kPatternEdit, "", {30, 252, 300, 272}).disable(),
        ControlTemplate(ControlKind::RadioButton, kRandomRadio, "Write &random data.",
                        {10, 278, 410, 296})
            .disable(),
        ControlTemplate(ControlKind::RadioButton, kComplementRadio,
                        "Write &complementary to previous pass pattern.", {10, 300, 410, 318})
            .disable(),
        ControlTemplate(ControlKind::DefaultButton, kSave, "&Save", {240, 330, 320, 354}).disable(),
        ControlTemplate(ControlKind::Button, ui::id::kCancel, "Cancel", {330, 330, 410, 354}),
    };
    return t;
}

CAlgorithmEditorDlg::CAlgorithmEditorDlg(CShredderApp& app, int editIndex, ui::Window* parent)
    : ui::Dialog(AlgorithmEditorDialogTemplate(), parent), m_nEditIndex(editIndex), app_(app) {
    bindControl(kPassList, m_PassList);
    // Enter must reach OnSave, and the save button does not use the standard OK id.
    setDefaultButtonId(kSave);
    onCommand(kSave, [this] { OnSave(); });
    onCommand(kAddPass, [this] { OnAddPass(); });
    onCommand(kDeletePass, [this] { OnDeletePass(); });
    onCommand(kMoveUp, [this] { OnMove(-1); });
    onCommand(kMoveDown, [this] { OnMove(1); });
    onCommand(kPatternRadio, [this] { OnPattern(); });
    onCommand(kRandomRadio, [this] { OnRandom(); });
    onCommand(kComplementRadio, [this] { OnComplement(); });
    onControl(ui::en::kChange, kPatternEdit, [this] { OnPatternChange(); });
    onNotify(ui::lvn::kItemChanged, kPassList, [this](ui::NotifyHeader& h, ui::LResult&) {
        const auto& n = static_cast<const ui::ListViewNotify&>(h);
        // Acts just on the change from unselected to selected. Focus changes and the old row
        // losing its selection raise the same notification and must not reload the controls.
        if ((n.newState & ui::lvis::kSelected) != 0 && (n.oldState & ui::lvis::kSelected) == 0) {
            OnPassSelected(n.item);
        }
    });
}

// OnSave needs this exchange for the name and description. The passes come from the list rows, and
// m_strPattern plays no part in BuildAlgorithm.
void CAlgorithmEditorDlg::exchangeData(ui::DataExchange& dx) {
    dx.text(kNameEdit, m_strName);
    dx.text(kDescriptionEdit, m_strDescription);
    dx.text(kPatternEdit, m_strPattern);
}

bool CAlgorithmEditorDlg::onInitDialog() {
    // Null means a new algorithm: the list starts empty, and Save and the pass kind controls stay
    // disabled, as the template sets them, until a pass is added.
    const ShredAlgorithm* edited = app_.AlgorithmAt(m_nEditIndex);
    if (edited != nullptr) {
        // Set before the base initialisation, so that a data exchange made there puts the stored
        // texts in the edit boxes.
        m_strName = edited->Name;
        m_strDescription = edited->Description;
    }
    ui::Dialog::onInitDialog();
    app_.ApplySkinTo(*this);
    control<ui::Edit>(kNameEdit)->setLimit(kNameLimit);
    control<ui::Edit>(kDescriptionEdit)->setLimit(kDescriptionLimit);
    m_PassList.setExtendedStyle(0, ui::lvsx::kFullRowSelect);
    m_PassList.insertColumn(0, {"#", 40, 0});
    const std::string heading = app_.LangString("13012", "Data");
    m_PassList.insertColumn(1, {heading, m_PassList.stringWidth(heading) + 15, 0});
    setItemText(kPatternEdit, "00");

    if (edited == nullptr) {
        CheckKind(kPatternRadio);
        return true;
    }
    // Must come before SelectRow(0): selecting the first row turns the complement button off
    // again, and enabling the group afterwards would undo that. OnAddPass keeps the same order.
    EnablePassControls(true);
    std::string lastPattern;
    for (std::size_t p = 0; p < edited->Passes.size(); ++p) {
        const ShredPass& pass = edited->Passes[p];
        std::string text;
        if (pass.Kind == pass_kind::kRandom) {
            text = kRandomPassText;
        } else if (pass.Kind == pass_kind::kComplement) {
            text = kComplementPassText;
        } else {
            // Undoes the order PatternBytesOf produces, so stored bytes BB, 12, AA appear as "AA
            // 12 BB".
            for (auto byte = pass.Pattern.rbegin(); byte != pass.Pattern.rend(); ++byte) {
                if (!text.empty()) {
                    text += ' ';
                }
                text += FormatPatternByte(*byte);
            }
            lastPattern = WithoutBlanks(text);
        }
        const int row = m_PassList.insertItem(static_cast<int>(p), std::to_string(p + 1));
        m_PassList.setItemText(row, 1, text);
    }
    // Seeds the box with the last pattern found. Selecting row 0 replaces it if that row is a
    // pattern; if it is random or a complement, this text stays and is what OnPattern would write.
    if (!lastPattern.empty()) {
        setItemText(kPatternEdit, lastPattern);
    }
    SelectRow(0);
    return true;
}

int CAlgorithmEditorDlg::Warn(std::string_view key, std::string_view text, unsigned style) {
    return app_.ShowMessageBox(app_.LangString(key, text), style, this);
}

// Has already told the user when it returns a negative row, so callers need only stop.
int CAlgorithmEditorDlg::SelectedPassOrWarn() {
    const int row = m_PassList.selectedItem();
    if (row < 0) {
        Warn("9074", "There's no selected pass. Please, Select a pass first.", box::kIconWarning);
    }
    return row;
}

void CAlgorithmEditorDlg::SelectRow(int row) {
    m_PassList.setItemState(row, ui::lvis::kSelected | ui::lvis::kFocused,
                            ui::lvis::kSelected | ui::lvis::kFocused);
}

void CAlgorithmEditorDlg::CheckKind(unsigned radioId) {
    for (unsigned id : {kPatternRadio, kRandomRadio, kComplementRadio}) {
        checkButton(id, id == radioId ? 1 : 0);
    }
}

// Save belongs to this group, so deleting the last pass disables it until a pass is added.
void CAlgorithmEditorDlg::EnablePassControls(bool on) {
    for (unsigned id : {kSave, kPatternEdit, kPatternRadio, kRandomRadio, kComplementRadio}) {
        enableItem(id, on);
    }
}

// For random and complement rows the pattern box is disabled but keeps its old text, which
// OnPattern writes to the row if the user goes back to a pattern.
void CAlgorithmEditorDlg::OnPassSelected(int row) {
    // The first pass has nothing before it to complement.
    enableItem(kComplementRadio, row != 0);
    const std::string text = m_PassList.itemText(row, 1);
    if (text == kRandomPassText) {
        enableItem(kPatternEdit, false);
        CheckKind(kRandomRadio);
    } else if (text == kComplementPassText) {
        enableItem(kPatternEdit, false);
        CheckKind(kComplementRadio);
    } else {
        enableItem(kPatternEdit, true);
        CheckKind(kPatternRadio);
        setItemText(kPatternEdit, WithoutBlanks(text));
    }
}

void CAlgorithmEditorDlg::OnAddPass() {
    const int row = m_PassList.insertItem(m_PassList.itemCount(),
                                          std::to_string(m_PassList.itemCount() + 1));
    // Must be set before SelectRow, which leads to OnPassSelected reading this cell; an empty cell
    // there would clear the box.
    m_PassList.setItemText(row, 1, "00");
    setItemText(kPatternEdit, "00");
    CheckKind(kPatternRadio);
    EnablePassControls(true);
    SelectRow(row);
}

void CAlgorithmEditorDlg::OnDeletePass() {
    const int row = SelectedPassOrWarn();
    if (row < 0) {
        return;
    }
    m_PassList.deleteItem(row);
    // Rows after the deleted one move up, so their numbers are rewritten: deleting index 1 of four
    // leaves indexes 1 and 2 labelled 2 and 3.
    for (int i = row; i < m_PassList.itemCount(); ++i) {
        m_PassList.setItemText(i, 0, std::to_string(i + 1));
    }
    if (m_PassList.itemCount() == 0) {
        EnablePassControls(false);
        return;
    }
    // Selects the row that took the deleted one's place, or the new last row: deleting index 3 of
    // four selects index 2.
    SelectRow(std::min(row, m_PassList.itemCount() - 1));
}

// Swaps the pass texts and leaves the numbers in column 0 alone, so these stay in order. The
// selection follows the moved pass, and a move past either end does nothing.
void CAlgorithmEditorDlg::OnMove(int step) {
    const int row = SelectedPassOrWarn();
    const int neighbour = row + step;
    // The test on row matters for a move down with nothing selected: -1 + 1 gives neighbour 0,
    // which can be a valid index.
    if (row < 0 || neighbour < 0 || neighbour >= m_PassList.itemCount()) {
        return;
    }
    const std::string mine = m_PassList.itemText(row, 1);
    m_PassList.setItemText(row, 1, m_PassList.itemText(neighbour, 1));
    m_PassList.setItemText(neighbour, 1, mine);
    SelectRow(neighbour);
}

void CAlgorithmEditorDlg::OnRandom() {
    const int row = SelectedPassOrWarn();
    if (row >= 0) {
        m_PassList.setItemText(row, 1, std::string(kRandomPassText));
        enableItem(kPatternEdit, false);
    }
}

void CAlgorithmEditorDlg::OnComplement() {
    const int row = SelectedPassOrWarn();
    if (row >= 0) {
        m_PassList.setItemText(row, 1, std::string(kComplementPassText));
        enableItem(kPatternEdit, false);
    }
}

void CAlgorithmEditorDlg::OnPattern() {
    enableItem(kPatternEdit, true);
    const int row = SelectedPassOrWarn();
    if (row >= 0) {
        m_PassList.setItemText(row, 1, GroupPatternText(itemText(kPatternEdit)));
    }
}

void CAlgorithmEditorDlg::OnPatternChange() {
    ui::Window* edit = item(kPatternEdit);
    // Text set by code can raise the same change event as typing. Without the focus test, the
    // first "00" set in onInitDialog, when no row is selected, could bring up the warning.
    if (edit == nullptr || !edit->hasFocus()) {
        return;
    }
    const int row = SelectedPassOrWarn();
    if (row < 0) {
        return;
    }
    CheckKind(kPatternRadio);
    m_PassList.setItemText(row, 1, GroupPatternText(edit->text()));
}

// Relies on updateData(true) having filled the name and description. The kind of a row is known
// from its text alone, so the two marker texts must be exactly those the handlers wrote; other
// text is parsed as a pattern.
ShredAlgorithm CAlgorithmEditorDlg::BuildAlgorithm() const {
    ShredAlgorithm algorithm;
    algorithm.Name = m_strName;
    algorithm.Description = m_strDescription;
    algorithm.IsCustom = true;
    for (int row = 0; row < m_PassList.itemCount(); ++row) {
        const std::string text = m_PassList.itemText(row, 1);
        ShredPass pass;
        if (text == kRandomPassText) {
            pass.Kind = pass_kind::kRandom;
        } else if (text == kComplementPassText) {
            pass.Kind = pass_kind::kComplement;
        } else {
            pass.Kind = pass_kind::kPattern;
            pass.Pattern = PatternBytesOf(text);
            // Clearing the pattern box leaves an empty cell, which has no bad digit for OnSave to
            // find and becomes one byte of 0, so the length is then 1.
            pass.PatternLength = static_cast<std::int32_t>(pass.Pattern.size());
        }
        algorithm.Passes.push_back(std::move(pass));
    }
    algorithm.PassesCount = static_cast<std::int32_t>(algorithm.Passes.size());
    return algorithm;
}

// A failed check leaves the dialog open for the user to correct the entry; a failed registry write
// closes it as cancelled.
void CAlgorithmEditorDlg::OnSave() {
    for (int row = 0; row < m_PassList.itemCount(); ++row) {
        const std::string text = m_PassList.itemText(row, 1);
        if (text == kRandomPassText || text == kComplementPassText) {
            continue;
        }
        bool valid = true;
        for (char c : text) {
            valid = valid && (IsHexDigit(c) || c == ' ');
        }
        // A pattern longer than the pass buffer is one the reader would refuse.
        if (!valid || PatternBytesOf(text).size() > kPassBufferSize) {
            Warn("9085",
                 "Your pattern include characters out of the Hexadecimal number system.\nPlease "
                 "fix your pattern.",
                 box::kIconError);
            item(kPatternEdit)->setFocus();
            return;
        }
    }
    if (!updateData(true)) {
        return;
    }
    if (m_strName.empty()) {
        Warn("9070", "Please, Enter the algorithm name.", box::kIconError);
        item(kNameEdit)->setFocus();
        return;
    }
    // An edited algorithm skips this test, since its own record is in the list and would match an
    // unchanged name.
    if (m_nEditIndex < 0) {
        for (const auto& algorithm : app_.m_Algorithms) {
            if (algorithm->Name == m_strName) {
                Warn("9071",
                     "There's an algorithm with the same name.\nPlease change the algorithm name.",
                     box::kIconError);
                return;
            }
        }
    }
    if (m_strDescription.empty()) {
        Warn("9072", "Please, Enter the algorithm description.", box::kIconError);
        item(kDescriptionEdit)->setFocus();
        return;
    }
    // A name that cannot name a registry key, or texts longer than the reader takes, would
    // be saved as an algorithm the next start drops: the user fixes them here instead.
    if (!IsStorableAlgorithmName(m_strName) || m_strName.size() > kNameLimit ||
        m_strDescription.size() > kDescriptionLimit) {
        Warn("9073", "Failed to save the shredding algorithm in the system registry.",
             box::kIconError);
        item(kNameEdit)->setFocus();
        return;
    }

    auto record = std::make_unique<ShredAlgorithm>(BuildAlgorithm());
    if (m_nEditIndex < 0) {
        // The list grows only after the registry write succeeds, so a failed save leaves both the
        // list and its count as they were.
        if (!app_.SaveAlgorithm(*record)) {
            Warn("9073", "Failed to save the shredding algorithm in the system registry.",
                 box::kIconError);
            endDialog(ui::id::kCancel);
            return;
        }
        app_.m_Algorithms.push_back(std::move(record));
        app_.m_nAlgorithmCount = static_cast<int>(app_.m_Algorithms.size());
        endDialog(kAlgorithmSaved);
        return;
    }
    // The reference stays in use after DeleteAlgorithm, so that call must leave the record in
    // m_Algorithms. The old record is replaced only once the new one is stored, as it is needed to
    // write the old entry back on failure.
    auto& slot = app_.m_Algorithms[static_cast<std::size_t>(m_nEditIndex)];
    // The old entry goes first because the name may have been changed, and saving under a new name
    // would not replace it.
    app_.DeleteAlgorithm(m_nEditIndex);
    if (!app_.SaveAlgorithm(*record)) {
        // The edited algorithm stays as it was, in the list and in the registry.
        app_.SaveAlgorithm(*slot);
        Warn("9073", "Failed to save the shredding algorithm in the system registry.",
             box::kIconError);
        endDialog(ui::id::kCancel);
        return;
    }
    slot = std::move(record);
    endDialog(kAlgorithmSaved);
}

}  // namespace wipewell
