/*
 * Drives the vwin32 device through register sets, as a Windows 9x program would, and checks its
 * volume locks, sector transfers and error codes. Requests go through the fixture's call(), which
 * keeps the returned registers in last_, where the tests read the DOS error from eax. Writes
 * succeed only between a lock and its unlock, so the order of calls within a test matters. Drive
 * numbers differ by service: the absolute ones count from 0, the others from 1.
 */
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
    // The machine has to exist before the device opens, hence m_ is declared ahead of device_. The
    // check is an EXPECT because a fatal assertion returns from its function, which a constructor
    // does not allow.
    Vwin32() : m_(platform::machine::versions::windows98()) {
        for (const char* name : {"e.img", "f.img"}) {
            std::ofstream(m_.root() / name, std::ios::binary) << std::string(64 * 512, '\x11');
        }
        m_.appendMachineIni("[Drive E]\nImage = e.img\nFileSystem = FAT\n"
                           "[Drive F]\nImage = f.img\nFileSystem = FAT32\n");
        EXPECT_EQ(device_.open(), Error::None);
    }

    // Carry is set beforehand, so a service has to clear it to count as successful. False means
    // either that the device refused the call or that the service left carry set.
    bool call(vw::Service service, vw::Registers r, vw::DiskIoPacket* packet = nullptr) {
        r.flags = vw::kCarry;
        last_ = r;
        return device_.call(service, last_, packet) && (last_.flags & vw::kCarry) == 0;
    }
    // The drive sits in the low byte with a 1 in the byte above: lock(5), for E:, gives 0x105.
    vw::Registers lock(std::uint32_t drive) { return {drive | 1u << 8, 1, 0x084A, 0x440D}; }
    vw::Registers unlock(std::uint32_t drive, std::uint32_t code) {
        return {drive, 0, code, 0x440D};
    }

    TempMachine m_;
    vw::Device device_;
    vw::Registers last_;
};

TEST_F(Vwin32, WritesNeedTheVolumeLocked) {
    char sector[512];
    std::memset(sector, 0x5A, sizeof sector);
    // Start sector 3, one sector, then the buffer and its size in bytes.
    vw::DiskIoPacket packet{3, 1, sector, sizeof sector};
    // Interrupt 26h on E: (drive 4 counted from 0).
    EXPECT_FALSE(call(vw::Service::AbsoluteWrite, {0, 0, 0xFFFF, 4}, &packet));
    EXPECT_EQ(last_.eax, vw::doserror::kAccessDenied);
    ASSERT_TRUE(call(vw::Service::DosIoctl, lock(5)));
    EXPECT_TRUE(call(vw::Service::AbsoluteWrite, {0, 0, 0xFFFF, 4}, &packet));
    EXPECT_TRUE(call(vw::Service::DosIoctl, unlock(5, 0x086A)));
    EXPECT_FALSE(call(vw::Service::DosIoctl, unlock(5, 0x086A))) << "nothing left to unlock";

    // Zeroed, so a match can only come from the read. The volume is unlocked by now: reading needs
    // no lock.
    char back[512] = {};
    vw::DiskIoPacket read{3, 1, back, sizeof back};
    ASSERT_TRUE(call(vw::Service::AbsoluteRead, {0, 0, 0xFFFF, 4}, &read));
    EXPECT_EQ(std::memcmp(back, sector, sizeof back), 0);
    // Past the end of the volume.
    vw::DiskIoPacket past{64, 1, back, sizeof back};
    // Two sectors need 1024 bytes and the buffer has 512, which is refused as an invalid function,
    // unlike a sector past the end.
    vw::DiskIoPacket tooMany{0, 2, back, sizeof back};
    EXPECT_FALSE(call(vw::Service::AbsoluteRead, {0, 0, 0xFFFF, 4}, &tooMany));
    EXPECT_EQ(last_.eax, vw::doserror::kInvalidFunction);
    EXPECT_FALSE(call(vw::Service::AbsoluteRead, {0, 0, 0xFFFF, 4}, &past));
    EXPECT_EQ(last_.eax, vw::doserror::kSectorNotFound);
}

// A test can make the lock or the unlock fail, as another program holding the volume would.
TEST_F(Vwin32, LockAndUnlockFailWhereTheFaultSwitchSays) {
    using platform::fs::Operation;
    char sector[512] = {};
    vw::DiskIoPacket packet{3, 1, sector, sizeof sector};
    {
        // The fault lasts until the end of the block and hits E: alone, so F: can still be locked
        // inside it.
        platform::fs::ScopedFault fault([](Operation op, std::string_view path) {
            return op == Operation::LockVolume && path == "E:" ? Error::AccessDenied : Error::None;
        });
        EXPECT_FALSE(call(vw::Service::DosIoctl, lock(5)));
        EXPECT_EQ(last_.eax, vw::doserror::kAccessDenied);
        EXPECT_FALSE(call(vw::Service::AbsoluteWrite, {0, 0, 0xFFFF, 4}, &packet))
            << "the failed lock left the volume unlocked";
        EXPECT_TRUE(call(vw::Service::DosIoctl, lock(6))) << "another drive locks";
    }
    ASSERT_TRUE(call(vw::Service::DosIoctl, lock(5)));
    {
        platform::fs::ScopedFault fault([](Operation op, std::string_view) {
            return op == Operation::UnlockVolume ? Error::WriteFault : Error::None;
        });
        // A failed unlock must not drop the lock: the same call succeeds once the fault is gone,
        // whereas unlocking an unlocked volume fails.
        EXPECT_FALSE(call(vw::Service::DosIoctl, unlock(5, 0x086A)));
        EXPECT_EQ(last_.eax, vw::doserror::kWriteFault);
    }
    EXPECT_TRUE(call(vw::Service::DosIoctl, unlock(5, 0x086A))) << "the lock was kept";
}

TEST_F(Vwin32, Fat32TakesOnlyTheExtendedServices) {
    char sector[512] = {};
    vw::DiskIoPacket packet{0, 1, sector, sizeof sector};
    // Drive 5 counted from 0 is F:, the same volume that DriveFunctions below addresses as 6.
    EXPECT_FALSE(call(vw::Service::AbsoluteRead, {0, 0, 0xFFFF, 5}, &packet));
    EXPECT_EQ(last_.eax, vw::doserror::kWrongMedia);
    ASSERT_TRUE(call(vw::Service::DriveFunctions, {0, 6, 0xFFFF, 0x7305, 0, 0}, &packet));
    EXPECT_EQ(sector[0], '\x11');
    std::memset(sector, 0x22, sizeof sector);
    // The last register value turns the transfer into a write: 0 read the sector above, 0x6001
    // stores it and needs the lock.
    EXPECT_FALSE(call(vw::Service::DriveFunctions, {0, 6, 0xFFFF, 0x7305, 0, 0x6001}, &packet));
    ASSERT_TRUE(call(vw::Service::DosIoctl, lock(6)));
    EXPECT_TRUE(call(vw::Service::DriveFunctions, {0, 6, 0xFFFF, 0x7305, 0, 0x6001}, &packet));
    EXPECT_TRUE(call(vw::Service::DosIoctl, unlock(6, 0x486A)));
    // Looks at the image on the host, past the device, to prove that the write reached its first
    // byte.
    std::ifstream in(m_.root() / "f.img", std::ios::binary);
    EXPECT_EQ(in.get(), 0x22);
    // Unknown drives and services.
    EXPECT_FALSE(call(vw::Service::DosIoctl, lock(17)));
    // Drive 17 counted from 1 is Q:, which this machine lacks.
    EXPECT_EQ(last_.eax, vw::doserror::kInvalidDrive);
    EXPECT_FALSE(call(vw::Service::DriveFunctions, {0, 6, 0xFFFF, 0x7300}, &packet));
}

// Uses no fixture, since that one builds a Windows 98 machine and expects open to succeed. A call
// on the device that failed to open has to return false.
TEST(Vwin32Device, OnlyTheNineXFamilyHasIt) {
    TempMachine m(platform::machine::versions::windowsXp());
    vw::Device device;
    EXPECT_EQ(device.open(), Error::FileNotFound);
    vw::Registers r;
    EXPECT_FALSE(device.call(vw::Service::DosIoctl, r));
}

}  // namespace
