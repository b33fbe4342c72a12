// The texts of the tuning wizard's pages: the key of each in the language files (the name of
// the control it is shown in) and the English text built in as its default. The
// explanations end with a blank line and the setting's name, so that the current value
// follows them as a sentence about that name.
#pragma once

#include "linktuner/lang_texts.h"

namespace linktuner::texts {

// Step 1: the connection type.
inline constexpr LangText kDialUp{"IDC_step2_RADIO_DialUp", "Dial Up Connection (&Modem)."};
// The ampersand marks the access key of a radio button. The four choices use M, C, D and L, all
// different, so a changed or translated label has to keep its letter distinct from the other
// three.
inline constexpr LangText kCableModem{"IDC_step2_RADIO_CableModem", "&Cable Modem."};
inline constexpr LangText kDsl{"IDC_step2_RADIO_DSL", "&Digital Subscriber Line (DSL)."};
inline constexpr LangText kLan{"IDC_step2_RADIO_LAN", "&LAN Connection (Ethernet)."};
// The question stands above the four choices and carries no setting name at its end, because the
// answer is not a registry value with a current state to report.
inline constexpr LangText kConnectionQuestion{"IDC_static_step2_Explain",
                                              "How do you connect to the internet?"};

// Step 2: MTU and MSS.
inline constexpr LangText kMtuExplain{
    "IDC_static_step3_MTUExplain",
    "The Maximum Transmission Unit is the largest packet your connection sends in one piece; "
    "a larger packet is cut into pieces, which costs time.\n\nMTU"};
// "MTU less the headers" is 40 bytes less for plain IPv4 and TCP headers without options: an
// Ethernet MTU of 1500 leaves an MSS of 1460. A smaller MTU therefore always means a smaller MSS.
inline constexpr LangText kMssExplain{
    "IDC_static_step3_MSSExplain",
    "The Maximum Segment Size is the largest amount of data a packet carries, the MTU less "
    "the headers of the packet.\n\nMSS"};
// The %d is where the recommended number goes, so a translation needs it as well. The same holds
// for the other recommended texts that contain one.
inline constexpr LangText kRecommendedMtu{"IDC_static_RecommendedMTU",
                                          "Recommended MTU size  :  %d bytes."};
inline constexpr LangText kRecommendedMss{"IDC_static_RecommendedMSS",
                                          "Recommended MSS size  :  %d bytes."};

// Step 3: path-MTU discovery and black-hole detection.
inline constexpr LangText kDisableDiscovery{"IDC_chk_MTUDiscovery", "Disable It?"};
// This box asks the opposite way round from the discovery box above it: a tick there turns a
// feature off, a tick here turns one on. Since discovery is recommended on and detection off, the
// recommended state of both boxes is unticked. Rewording either question would reverse what its
// tick means to the user.
inline constexpr LangText kEnableBlackHoleDetection{"IDC_chk_BlackHoleDetection", "Enable It?"};
// Adjacent literals are joined without anything between them, so each piece carries its own
// trailing space or line break. The last piece is the subject of the sentence about the current
// value and therefore ends without a full stop.
inline constexpr LangText kMtuDiscoveryExplain{
    "IDC_static_step4_MTUDiscoveryExplain",
    "With path-MTU discovery your computer finds the largest packet that reaches a remote "
    "network without being cut into pieces on the way, and sends packets of that size.\n\n"
    "Remote networks' MTU"};
// The key is an identifier shared with the language files, not a text for the user. Its spelling
// can change only together with the entries there, or the translation is no longer found under it.
inline constexpr LangText kBlackHoleExplain{
    "IDC_static_step4_BlackHoeDetectExplain",
    "Some routers drop large packets without telling the sender. Black-hole detection finds "
    "such routers by sending smaller packets when larger ones get no answer.\n\n"
    "Black hole routers"};
// This recommendation has no %d, because the setting is a switch and not a number. It speaks of
// the feature itself, while the check box asks about disabling it.
inline constexpr LangText kRecommendedDiscovery{"IDC_static_MTUDiscovery",
                                                "Recommended to be ENABLED."};
inline constexpr LangText kRecommendedBlackHole{
    "IDC_static_BlackHoleDetect",
    "Recommended to be DISABLED since it imposes extra transmission overhead."};

// Step 4: the receive window.
inline constexpr LangText kRwinExplain{
    "IDC_static_step5_Explain",
    "The receive window is the amount of data your computer accepts before it must answer "
    "the sender. It is best made a multiple of the MSS: MSS x multiplier x scaling factor.\n\n"
    "RWIN"};
// The number follows from the formula in the explanation. With an MSS of 1460, a multiplier of 11
// and the scaling factor 4 it is 1460 x 11 x 4 = 64240 bytes, a whole number of segments.
inline constexpr LangText kRecommendedRwin{"IDC_static_RecommendedRWIN",
                                           "Recommended RWIN size  :  %d bytes."};
inline constexpr LangText kScalingFactor{"IDC_STATIC_SCALING_FACTOR", "Scaling Factor"};
// Of the three factors, this is the one the user edits on the page; the MSS comes from the step
// before.
inline constexpr LangText kMultiplier{"IDC_STATIC_MULTIPLIER", "Multiplier"};

// Step 5: TTL and Internet Explorer.
inline constexpr LangText kTtlExplain{
    "IDC_static_step6_Explain",
    "The time to live limits how long a packet may travel before it is dropped.\n\nTTL"};
inline constexpr LangText kRecommendedTtl{"IDC_static_RecommendedTTL",
                                          "Recommended TTL  :  %d seconds."};
inline constexpr LangText kIeGroup{"IDC_IE_GROUP_BOX", "Internet Explorer Optimization"};
// This explanation does not end with a setting's name, since it covers two values. The separate
// current-value texts for HTTP 1.0 and 1.1 supply the two subjects instead.
inline constexpr LangText kIeOptimization{
    "IDC_IE_OPTIMIZATION",
    "Optimize Internet Explorer by setting the maximum number of simultaneous requests for "
    "accessing type 1.0 or 1.1 HTTP servers."};
inline constexpr LangText kCurrentHttp10{"IDC_CURRENT_HTTP_1_0", "HTTP 1.0 value"};
inline constexpr LangText kRecommendedHttp10{"IDC_RECOMMENDED_HTTP_1_0",
                                             "Recommended value for HTTP 1.0  :  %d."};
// HTTP 1.1 has its own pair of texts because the limit is kept separately for each protocol
// version, so the two current values can differ.
inline constexpr LangText kCurrentHttp11{"IDC_CURRENT_HTTP_1_1", "HTTP 1.1 value"};
inline constexpr LangText kRecommendedHttp11{"IDC_RECOMMENDED_HTTP_1_1",
                                             "Recommended value for HTTP 1.1  :  %d."};

// Step 6: keep-alive.
inline constexpr LangText kKeepAliveTimeExplain{
    "IDC_static_step7_KeepAliveTimeExplain",
    "Keep-alive packets check that an idle connection still works. The keep-alive time is "
    "how long a connection stays idle before the first one is sent.\n\nKeep Alive Time"};
// The interval matters only after the keep-alive time has run out: the time sets when the first
// probe goes out, the interval how soon an unanswered one is repeated.
inline constexpr LangText kKeepAliveIntervalExplain{
    "IDC_static_step7_KeepLAliveIntervalExplain",
    "When a keep-alive packet gets no answer it is sent again after the keep-alive "
    "interval.\n\nKeep Alive Interval"};
// The unit is part of the text, so the number filled in must be in milliseconds: two hours appears
// as 7200000.
inline constexpr LangText kRecommendedKeepAliveTime{
    "IDC_static_RecommendedKeepAliveTime", "Recommended Keep Alive Time  :  %d milliseconds."};
inline constexpr LangText kRecommendedKeepAliveInterval{
    "IDC_static_RecommendedKeepAliveInterval",
    "Recommended Keep Alive Interval  :  %d milliseconds."};

// Step 7: SYN flood protection (Windows NT 4, 2000 and XP).
inline constexpr LangText kSynExplain{
    "IDC_static_step8_SYNExplain",
    "A SYN flood attack opens a great many connections to your computer and never completes "
    "them. Windows can protect itself by giving up such half-open connections sooner."};
// The digits at the line starts are the values the user chooses between, so they must stay 0 to 2
// in a translation. "This value" at the end is the subject for the current value; the explanation
// above has none for that reason.
inline constexpr LangText kSynOptions{
    "IDC_static_RecommendedSYN",
    "0 : Default, typical protection against SYN attacks.\n"
    "1 : Better protection against SYN attacks.\n"
    "2 : Recommended, the best protection against SYN attacks.\n\n"
    "The higher the option, the sooner Windows gives up connections that are not completed, "
    "so an attack cannot use up your computer's resources.\n\nThis value"};
inline constexpr LangText kSynQuestion{"IDC_STATIC_SYN", "What will be your decision?"};

// Step 8: ICMP redirects (Windows NT 4, 2000 and XP).
inline constexpr LangText kEnableIcmp{"IDC_chk_ICMP", "Enable It?"};
// As with black-hole detection, a tick means on, and the recommendation below is to leave it off.
inline constexpr LangText kIcmpSymptom1{
    "IDC_static_step9_ICMPExplain",
    "Does your computer stop responding or slow down while you are connected?"};
inline constexpr LangText kIcmpSymptom2{
    "IDC_static_step9_ICMPExplain2",
    "Does the processor show full use although you run nothing heavy?"};
inline constexpr LangText kIcmpSymptom3{
    "IDC_static_step9_ICMPExplain3",
    "Does the problem go away when you disconnect, and come back only when you reconnect?"};
// The three symptoms before this text are questions without a setting name. This one draws the
// conclusion from them and ends with the name that the current value follows.
inline constexpr LangText kIcmpCause{
    "IDC_static_step9_ICMPExplain4",
    "Then your computer may be flooded with ICMP redirect packets, which tell it to send "
    "its packets another way. Ignoring them stops the attack.\n\nICMP"};
inline constexpr LangText kRecommendedIcmp{"IDC_RecommendedICMP", "Recommended to be DISABLED."};

// Every page text, so the shipped language file can be checked against the built-in texts.
inline constexpr LangText kAllPageTexts[] = {
    kDialUp, kCableModem, kDsl, kLan, kConnectionQuestion,
    kMtuExplain, kMssExplain, kRecommendedMtu, kRecommendedMss,
    kDisableDiscovery, kEnableBlackHoleDetection, kMtuDiscoveryExplain, kBlackHoleExplain,
    kRecommendedDiscovery, kRecommendedBlackHole,
    kRwinExplain, kRecommendedRwin, kScalingFactor, kMultiplier,
    kTtlExplain, kRecommendedTtl, kIeGroup, kIeOptimization, kCurrentHttp10,
    kRecommendedHttp10, kCurrentHttp11, kRecommendedHttp11,
    kKeepAliveTimeExplain, kKeepAliveIntervalExplain, kRecommendedKeepAliveTime,
    kRecommendedKeepAliveInterval,
    kSynExplain, kSynOptions, kSynQuestion,
    kEnableIcmp, kIcmpSymptom1, kIcmpSymptom2, kIcmpSymptom3, kIcmpCause, kRecommendedIcmp,
};

}  // namespace linktuner::texts
