#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "platform/testing/temp_machine.h"
#include "platform/vwin32.h"

namespace vw = platform::fs::vwin32;
using platform::fs::Error;
using platform::testing::TempMachine;

namespace {

// A Windows 98 machine with a FAT16 image E: and a FAT32 image F: of 64 sectors each.
class Vwin32 : public ::testing::Test {
  protected:
    Vwin32() : m(platform::machine::versions::windows98()) {
        for (const char* name : {"e.img", "f.img"}) {
            std::ofstream(m.root() / name, std::ios::binary) << std::string(64 * 512, '\x11');
        }
        m.appendMachineIni("[Drive E]\nImage = e.img\nFileSystem = FAT\n"
                           "[Drive F]\nImage = f.img\nFileSystem = FAT32\n");
        EXPECT_EQ(device.open(), Error::None);
    }

    bool Call(vw::Service service, vw::Registers r, vw::DiskIoPacket* packet = nullptr) {
        r.flags = vw::kCarry;
        last = r;
        return device.call(service, last, packet) && (last.flags & vw::kCarry) == 0;
    }
    vw::Registers Lock(std::uint32_t drive) { return {drive | 1u << 8, 1, 0x084A, 0x440D}; }
    vw::Registers Unlock(std::uint32_t drive, std::uint32_t code) {
        return {drive, 0, code, 0x440D};
    }

    TempMachine m;
    vw::Device device;
    vw::Registers last;
};

TEST_F(Vwin32, WritesNeedTheVolumeLocked) {
    char sector[512];
    std::memset(sector, 0x5A, sizeof sector);
    vw::DiskIoPacket packet{3, 1, sector, sizeof sector};
    // Interrupt 26h on E: (drive 4 counted from 0).
    EXPECT_FALSE(Call(vw::Service::AbsoluteWrite, {0, 0, 0xFFFF, 4}, &packet));
    EXPECT_EQ(last.eax, vw::doserror::AccessDenied);
    ASSERT_TRUE(Call(vw::Service::DosIoctl, Lock(5)));
    EXPECT_TRUE(Call(vw::Service::AbsoluteWrite, {0, 0, 0xFFFF, 4}, &packet));
    EXPECT_TRUE(Call(vw::Service::DosIoctl, Unlock(5, 0x086A)));
    EXPECT_FALSE(Call(vw::Service::DosIoctl, Unlock(5, 0x086A))) << "nothing left to unlock";

    char back[512] = {};
    vw::DiskIoPacket read{3, 1, back, sizeof back};
    ASSERT_TRUE(Call(vw::Service::AbsoluteRead, {0, 0, 0xFFFF, 4}, &read));
    EXPECT_EQ(std::memcmp(back, sector, sizeof back), 0);
    // Past the end of the volume.
    vw::DiskIoPacket past{64, 1, back, sizeof back};
    vw::DiskIoPacket tooMany{0, 2, back, sizeof back};
    EXPECT_FALSE(Call(vw::Service::AbsoluteRead, {0, 0, 0xFFFF, 4}, &tooMany));
    EXPECT_EQ(last.eax, vw::doserror::InvalidFunction);
    EXPECT_FALSE(Call(vw::Service::AbsoluteRead, {0, 0, 0xFFFF, 4}, &past));
    EXPECT_EQ(last.eax, vw::doserror::SectorNotFound);
}

// A test can make the lock or the unlock fail, as another program holding the volume would.
TEST_F(Vwin32, LockAndUnlockFailWhereTheFaultSwitchSays) {
    using platform::fs::Operation;
    char sector[512] = {};
    vw::DiskIoPacket packet{3, 1, sector, sizeof sector};
    {
        platform::fs::ScopedFault fault([](Operation op, std::string_view path) {
            return op == Operation::LockVolume && path == "E:" ? Error::AccessDenied : Error::None;
        });
        EXPECT_FALSE(Call(vw::Service::DosIoctl, Lock(5)));
        EXPECT_EQ(last.eax, vw::doserror::AccessDenied);
        EXPECT_FALSE(Call(vw::Service::AbsoluteWrite, {0, 0, 0xFFFF, 4}, &packet))
            << "the failed lock left the volume unlocked";
        EXPECT_TRUE(Call(vw::Service::DosIoctl, Lock(6))) << "another drive locks";
    }
    ASSERT_TRUE(Call(vw::Service::DosIoctl, Lock(5)));
    {
        platform::fs::ScopedFault fault([](Operation op, std::string_view) {
            return op == Operation::UnlockVolume ? Error::WriteFault : Error::None;
        });
        EXPECT_FALSE(Call(vw::Service::DosIoctl, Unlock(5, 0x086A)));
        EXPECT_EQ(last.eax, vw::doserror::WriteFault);
    }
    EXPECT_TRUE(Call(vw::Service::DosIoctl, Unlock(5, 0x086A))) << "the lock was kept";
}

TEST_F(Vwin32, Fat32TakesOnlyTheExtendedServices) {
    char sector[512] = {};
    vw::DiskIoPacket packet{0, 1, sector, sizeof sector};
    EXPECT_FALSE(Call(vw::Service::AbsoluteRead, {0, 0, 0xFFFF, 5}, &packet));
    EXPECT_EQ(last.eax, vw::doserror::WrongMedia);
    ASSERT_TRUE(Call(vw::Service::DriveFunctions, {0, 6, 0xFFFF, 0x7305, 0, 0}, &packet));
    EXPECT_EQ(sector[0], '\x11');
    std::memset(sector, 0x22, sizeof sector);
    EXPECT_FALSE(Call(vw::Service::DriveFunctions, {0, 6, 0xFFFF, 0x7305, 0, 0x6001}, &packet));
    ASSERT_TRUE(Call(vw::Service::DosIoctl, Lock(6)));
    EXPECT_TRUE(Call(vw::Service::DriveFunctions, {0, 6, 0xFFFF, 0x7305, 0, 0x6001}, &packet));
    EXPECT_TRUE(Call(vw::Service::DosIoctl, Unlock(6, 0x486A)));
    std::ifstream in(m.root() / "f.img", std::ios::binary);
    EXPECT_EQ(in.get(), 0x22);
    // Unknown drives and services.
    EXPECT_FALSE(Call(vw::Service::DosIoctl, Lock(17)));
    EXPECT_EQ(last.eax, vw::doserror::InvalidDrive);
    EXPECT_FALSE(Call(vw::Service::DriveFunctions, {0, 6, 0xFFFF, 0x7300}, &packet));
}

TEST(Vwin32Device, OnlyTheNineXFamilyHasIt) {
    TempMachine m(platform::machine::versions::windowsXp());
    vw::Device device;
    EXPECT_EQ(device.open(), Error::FileNotFound);
    vw::Registers r;
    EXPECT_FALSE(device.call(vw::Service::DosIoctl, r));
}

}  // namespace
