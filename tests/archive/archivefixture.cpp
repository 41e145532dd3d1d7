/*
 * Sets up hard conditions for the archive tests and undoes them in destructors: a thread without
 * its file permission override, and tmpfs mounts that are full or can be filled. Dropping and
 * mounting may both fail; a flag records the outcome, and the destructor undoes only what
 * succeeded.
 */
#include "archivefixture.h"

#include <linux/capability.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace archivetest {

namespace {

bool CapGet(__user_cap_data_struct (&data)[2]) {
    // Version 3 of the interface spreads the bits over two structs, hence the array of 2. Pid 0
    // means the calling thread.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capget, &header, data) == 0;
}

bool CapSet(__user_cap_data_struct (&data)[2]) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capset, &header, data) == 0;
}

constexpr unsigned DacBits = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

}  // namespace

ObeyFilePermissions::ObeyFilePermissions() {
    __user_cap_data_struct data[2]{};
    if (!CapGet(data)) return;
    m_saved[0] = data[0].effective;
    if ((data[0].effective & DacBits) == 0) return;
    // Only the effective set loses the bits. They stay in the permitted set, without which the
    // destructor could not raise them again.
    data[0].effective &= ~DacBits;
    m_dropped = CapSet(data);
}

ObeyFilePermissions::~ObeyFilePermissions() {
    if (!m_dropped) return;
    __user_cap_data_struct data[2]{};
    if (!CapGet(data)) return;
    data[0].effective = m_saved[0];
    CapSet(data);
}

FullFilesystem::FullFilesystem(const QString& mountPoint) : m_mountPoint(mountPoint) {
    QDir().mkpath(mountPoint);
    const QByteArray target = QFile::encodeName(mountPoint);
    m_mounted = ::mount("tmpfs", target.constData(), "tmpfs", 0, "size=64k,mode=0755") == 0;
    // Without the mount the filler would land on the disk below and grow until that is full.
    if (!m_mounted) return;
    // Fill it to the last block.
    QFile filler(mountPoint + QStringLiteral("/filler"));
    if (filler.open(QIODevice::WriteOnly)) {
        const QByteArray block(4096, 'x');
        // QFile buffers writes, so the flush is what brings a full filesystem to light.
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
}

FullFilesystem::~FullFilesystem() {
    // MNT_DETACH takes the mount out of the tree even while a file on it is open.
    if (m_mounted) ::umount2(QFile::encodeName(m_mountPoint).constData(), MNT_DETACH);
}

SmallFilesystem::SmallFilesystem(const QString& mountPoint) : m_mountPoint(mountPoint) {
    QDir().mkpath(mountPoint);
    m_mounted = ::mount("tmpfs", QFile::encodeName(mountPoint).constData(), "tmpfs", 0,
                        "size=2m,mode=0755") == 0;
}

SmallFilesystem::~SmallFilesystem() {
    if (m_mounted) ::umount2(QFile::encodeName(m_mountPoint).constData(), MNT_DETACH);
}

void SmallFilesystem::Fill() {
    QFile filler(m_mountPoint + QStringLiteral("/filler"));
    // Append lets a repeated Fill go on after the existing filler. Call it only when Mounted() is
    // true, since the loop stops only once a write fails.
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Append)) return;
    const QByteArray block(4096, 'x');
    while (filler.write(block) == block.size() && filler.flush()) {
    }
}

void SmallFilesystem::Free() { QFile::remove(m_mountPoint + QStringLiteral("/filler")); }

}  // namespace archivetest
