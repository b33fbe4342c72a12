// The tuning wizard's resources: the sheet's caption and the templates of its nine pages.
#include <mutex>

#include "linktuner/resource.h"
#include "linktuner/tuning_wizard.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/static.h"
#include "platform/ui/resources.h"

namespace linktuner {

namespace ui = platform::ui;
using ui::ControlKind;
using ui::ControlTemplate;

namespace {

constexpr ui::Size kPageSize{400, 250};

ui::DialogTemplate Page(unsigned id, std::vector<ControlTemplate> controls) {
    ui::DialogTemplate t;
    t.id = id;
    t.size = kPageSize;
    t.style = ui::style::kChild | ui::style::kCaption;
    t.controls = std::move(controls);
    return t;
}

ControlTemplate Text(unsigned id, ui::Rect r) {
    return ControlTemplate(ControlKind::Static, id, "", r);
}

ControlTemplate NumberBox(unsigned id, ui::Rect r) {
    return ControlTemplate(ControlKind::Edit, id, "", r).withStyle(ui::es::kNumber);
}

ControlTemplate ReadOnlyBox(unsigned id, ui::Rect r) {
    return ControlTemplate(ControlKind::Edit, id, "", r).withStyle(ui::es::kReadOnly);
}

}  // namespace

void RegisterWizardResources() {
    static std::once_flag once;
    std::call_once(once, [] {
        ui::ResourceModule& module = ui::resources();
        module.addString(IDS_WIZARD, "Wizard");
        module.addDialog(Page(
            IDD_CONNECTION_TYPE,
            {Text(IDC_step2_Explain, {10, 10, 390, 30}),
             ControlTemplate(ControlKind::RadioButton, IDC_RADIO_LAN, "", {20, 40, 390, 60})
                 .withStyle(ui::style::kGroup),
             ControlTemplate(ControlKind::RadioButton, IDC_RADIO_DSL, "", {20, 65, 390, 85}),
             ControlTemplate(ControlKind::RadioButton, IDC_RADIO_DialUp, "", {20, 90, 390, 110}),
             ControlTemplate(ControlKind::RadioButton, IDC_RADIO_CableModem, "",
                             {20, 115, 390, 135})}));
        module.addDialog(Page(IDD_MTU, {Text(IDC_step3_MTUExplain, {10, 10, 390, 70}),
                                        Text(IDC_RecommendedMTU, {10, 75, 280, 95}),
                                        NumberBox(IDC_MTU, {290, 75, 390, 95}),
                                        Text(IDC_step3_MSSExplain, {10, 105, 390, 165}),
                                        Text(IDC_RecommendedMSS, {10, 170, 280, 190}),
                                        NumberBox(IDC_MSS, {290, 170, 390, 190})}));
        module.addDialog(Page(
            IDD_OTHER_MTU,
            {Text(IDC_step4_MTUDiscoveryExplain, {10, 10, 390, 80}),
             Text(IDC_RecommendedDiscovery, {10, 85, 280, 105}),
             ControlTemplate(ControlKind::CheckBox, IDC_chk_MTUDiscovery, "", {290, 85, 390, 105}),
             Text(IDC_step4_BlackHoleExplain, {10, 115, 390, 185}),
             Text(IDC_RecommendedBlackHole, {10, 190, 280, 225}),
             ControlTemplate(ControlKind::CheckBox, IDC_chk_BlackHoleDetection, "",
                             {290, 190, 390, 210})}));
        module.addDialog(Page(IDD_RWIN, {Text(IDC_step5_Explain, {10, 10, 390, 100}),
                                         Text(IDC_RecommendedRWIN, {10, 105, 390, 125}),
                                         ControlTemplate(ControlKind::Static, 0xFFFF, "MSS", {10, 135, 70, 150}),
                                         ReadOnlyBox(IDC_RWIN_MSS, {10, 155, 70, 175}),
                                         Text(IDC_STATIC_MULTIPLIER, {90, 135, 170, 150}),
                                         NumberBox(IDC_RWIN_MULTIPLIER, {90, 155, 170, 175}),
                                         Text(IDC_STATIC_SCALING_FACTOR, {190, 135, 280, 150}),
                                         ReadOnlyBox(IDC_RWIN_SCALING, {190, 155, 280, 175}),
                                         ReadOnlyBox(IDC_RWIN, {300, 155, 390, 175})}));
        module.addDialog(Page(
            IDD_TTL,
            {Text(IDC_step6_Explain, {10, 10, 390, 50}), Text(IDC_RecommendedTTL, {10, 55, 280, 75}),
             NumberBox(IDC_TTL, {290, 55, 390, 75}),
             ControlTemplate(ControlKind::GroupBox, IDC_IE_GROUP_BOX, "", {5, 85, 395, 245}),
             Text(IDC_IE_OPTIMIZATION, {10, 100, 390, 130}),
             Text(IDC_CURRENT_HTTP_1_0, {10, 135, 390, 155}),
             Text(IDC_RECOMMENDED_HTTP_1_0, {10, 160, 280, 180}),
             NumberBox(IDC_HTTP_1_0, {290, 160, 390, 180}),
             Text(IDC_CURRENT_HTTP_1_1, {10, 185, 390, 205}),
             Text(IDC_RECOMMENDED_HTTP_1_1, {10, 210, 280, 230}),
             NumberBox(IDC_HTTP_1_1, {290, 210, 390, 230})}));
        module.addDialog(Page(IDD_KEEP_ALIVE,
                              {Text(IDC_step7_KeepAliveTimeExplain, {10, 10, 390, 80}),
                               Text(IDC_RecommendedKeepAliveTime, {10, 85, 280, 112}),
                               NumberBox(IDC_KEEP_ALIVE_TIME, {290, 85, 390, 105}),
                               Text(IDC_step7_KeepAliveIntervalExplain, {10, 115, 390, 185}),
                               Text(IDC_RecommendedKeepAliveInterval, {10, 190, 280, 210}),
                               NumberBox(IDC_KEEP_ALIVE_INTERVAL, {290, 190, 390, 210})}));
        module.addDialog(Page(IDD_SYN_FLOOD, {Text(IDC_step8_SYNExplain, {10, 10, 390, 60}),
                                              Text(IDC_RecommendedSYN, {10, 65, 390, 190}),
                                              Text(IDC_STATIC_SYN, {10, 200, 280, 220}),
                                              ControlTemplate(ControlKind::Edit, IDC_SYN, "",
                                                              {290, 200, 390, 220})}));
        module.addDialog(Page(
            IDD_ICMP_REDIRECT,
            {Text(IDC_step9_ICMPExplain, {10, 10, 390, 30}),
             Text(IDC_step9_ICMPExplain2, {10, 35, 390, 55}),
             Text(IDC_step9_ICMPExplain3, {10, 58, 390, 86}),
             Text(IDC_step9_ICMPExplain4, {10, 90, 390, 170}),
             Text(IDC_RecommendedICMP, {10, 180, 280, 200}),
             ControlTemplate(ControlKind::CheckBox, IDC_chk_ICMP, "", {290, 180, 390, 200})}));
        module.addDialog(Page(IDD_MODEM_BOOST,
                              {ControlTemplate(ControlKind::Picture, IDC_MODEM_PICTURE, "",
                                               {10, 10, 74, 74})
                                   .withStyle(ui::ss::kBitmap),
                               Text(IDC_DESCRIBTION, {85, 10, 390, 240})}));
    });
}

}  // namespace linktuner
