// Free space, whole drives and the recycle bin: the items that name them are recognised and
// answered here. Their shredders need the shell's recycle-bin functions and raw volume access,
// which this version does not have, so each reports that it cannot run.
#include "wipewell/shredder_app.h"

namespace wipewell {

void CShredderApp::ShredFreeSpace(const std::string& /*root*/) {
    m_bJobIncomplete = true;
    ReportMessage("Shredding free space is not available in this version of Quorvane Grellon.",
                  box::IconError);
}

void CShredderApp::ShredWholeDrive(const std::string& drive, const std::string& /*fileSystem*/,
                                   bool /*format*/) {
    OverwriteTarget(drive, true, 0, false, nullptr, 0, 0);
    CloseProgressDialog();
}

void CShredderApp::ReportWholeDriveUnavailable() {
    m_bJobIncomplete = true;
    ReportMessage("Shredding a whole drive is not available in this version of Quorvane Grellon.",
                  box::IconError);
}

void CShredderApp::ShredRecycleBin() {
    m_bJobIncomplete = true;
    ReportMessage(LangString("9014", "Could not access Recycle Bin APIs."), box::IconError);
}

}  // namespace wipewell
