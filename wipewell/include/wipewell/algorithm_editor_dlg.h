// "Custom Algorithm Editor": creates a user algorithm or edits one: its name, description
// and ordered passes, each writing a hexadecimal pattern, random data or the complement of
// the pass before. Saving puts the algorithm into the list and the registry.
#pragma once

#include <string>
#include <string_view>

#include "platform/ui_dialog.h"
#include "wipewell/algorithms.h"
#include "wipewell/listctrl.h"

namespace wipewell {

class CShredderApp;

// Dialog 131 as the program declares it.
platform::ui::DialogTemplate AlgorithmEditorDialogTemplate();

// The result of a dialog that saved its algorithm.
inline constexpr platform::ui::LResult kAlgorithmSaved = 1023;

// The pass-list texts of the two passes without a pattern.
inline constexpr std::string_view kRandomPassText = "Write random data.";
inline constexpr std::string_view kComplementPassText =
    "Write complementary to previous pass pattern.";

// A typed pattern as the pass list shows it: an odd-length text gets a leading "0", then the
// text is cut into two-character groups joined by single blanks ("ABC" shows "0A BC").
std::string GroupPatternText(std::string_view typed);
// The pattern bytes of a pass-list text: one byte per blank-separated group, the last group
// first ("AA 12 BB" gives BB 12 AA).
std::vector<std::uint8_t> PatternBytesOf(std::string_view shown);

class CAlgorithmEditorDlg : public platform::ui::Dialog {
  public:
    // `editIndex`: the index in the algorithm list of the algorithm to edit, -1 for a new one.
    explicit CAlgorithmEditorDlg(CShredderApp& app, int editIndex = -1,
                                 platform::ui::Window* parent = nullptr);

    int m_nEditIndex = -1;
    std::string m_strName;
    std::string m_strDescription;
    std::string m_strPattern;
    CAutoWidthListCtrl m_PassList;

  protected:
    bool onInitDialog() override;
    void exchangeData(platform::ui::DataExchange& dx) override;

  private:
    void OnSave();
    void OnAddPass();
    void OnDeletePass();
    void OnMove(int step);
    void OnRandom();
    void OnComplement();
    void OnPattern();
    void OnPatternChange();
    void OnPassSelected(int row);

    // The selected row, or -1 after telling the user to select one.
    int SelectedPassOrWarn();
    void SelectRow(int row);
    void CheckKind(unsigned radioId);
    void EnablePassControls(bool on);
    int Warn(std::string_view key, std::string_view text, unsigned style);
    ShredAlgorithm BuildAlgorithm() const;
    CShredderApp& app_;
};

}  // namespace wipewell
